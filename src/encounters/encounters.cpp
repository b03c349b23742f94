/*
 * Makes this folder's component types known to the registry and puts its static counters and flags
 * back to their starting values.
 */
#include "encounters/encounters.hpp"

#include "encounters/doors.hpp"
#include "encounters/exit_checkpoint.hpp"
#include "encounters/music.hpp"
#include "encounters/spawn_point_enemy.hpp"
#include "encounters/spawner.hpp"
#include "platform/character/enemy_character.hpp"

namespace gb {

void register_encounter_components(ComponentRegistry& registry) {
    registry.add<Spawner>();
    registry.add<SpawnPointEnemy>();
    registry.add<DoorOpener>();
    registry.add<DoorCloser>();
    registry.add<W2DoorOpener>();
    registry.add<Music>();
    registry.add<LevelSounds>();
    registry.add<PlaySound>();
    registry.add<MenuSounds>();
    registry.add<Exit>();
    registry.add<Checkpoint>();
}

void reset_encounter_state() {
    Spawner::EnemyOnLife = 0;
    W2DoorOpener::SpawnerCount = 0;
    W2DoorOpener::ExitAktivated = false;
    Exit::LevelMenuEnable = false;
    // The callback lets the character code lower the arena count without knowing Spawner: with
    // three enemies alive, one call leaves 2. Until this function has run, this link is not set up
    // here.
    EnemyCharacter::count_death = [] { Spawner::EnemyOnLife -= 1; };
}

}  // namespace gb
