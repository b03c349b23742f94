#pragma once
// An arena: when the player walks into its trigger volumes the battle begins.
// The other arenas and the doors tagged "CloseDoor" are switched off, battle
// music starts and a timed routine sends the cell's waves at random spawn
// points. Two repeated checks watch the living-enemy count: one pauses or
// drives the routine, the other ends the battle once the last wave has been
// announced and no spawned enemy is alive. A death of the player in the
// battle restarts the arena (Restart).

#include <string>
#include <vector>

#include "level/level_description.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/routine.hpp"
#include "platform/engine/screen_text.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class GameController;
class Music;
class SpawnPointEnemy;

class Spawner : public Component {
    GB_COMPONENT(Spawner)
public:
    Spawner();

    // Living spawned enemies, one count for every arena.
    static inline std::int32_t EnemyOnLife = 0;

    std::int32_t SpawnerNumber = 0;
    Ref<LevelManager> manager;
    std::vector<TemplateRef> Enemies;
    std::int32_t maxEnemiesArray = 0;
    std::vector<std::string> EnemieNames;
    TemplateRef currentEnemy;
    Routine spawnRoutine;
    std::vector<Ref<SpawnPointEnemy>> SpawnPoints;
    std::vector<std::int32_t> Waves;
    std::int32_t maxWaves = 0;
    std::int32_t maxArray = 0;
    std::int32_t EnemyCount = 0;
    float startWait = 2;
    float spawnWait = 1;
    float waveWait = 3;
    float invokeWait = 1;
    TemplateRef SpawnParticle;
    bool BossUse = false;
    TemplateRef Boss;
    std::string BossName;
    std::int32_t BossWaveNumber = 0;
    std::vector<Ref<Object>> EnemiesOnLife;
    std::vector<Ref<BoxVolume>> myColliders;
    Ref<Object> BattleImage;
    bool restart = false;
    Ref<gb::GameController> GameController;
    Ref<ScreenText> WavesText;
    bool Active = false;
    Ref<Music> musicSound;
    std::vector<Ref<Object>> DoorOpeners;
    std::vector<Ref<Object>> SpawnerOnLife;
    std::vector<Ref<Object>> DoorExitImage;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;

    void SetUp();
    Routine SpawnWaves();
    void CheckEnemyOnLife();
    void LockOutTrue();
    void DestroyAllObjects();
    void DeaktivAllSpawner();
    void AktivedAllSpawner();
    void Restart();
    Routine Example();

private:
    void PlayerEntry();
    void show_waves(std::int32_t announced);
    Pose spawn_pose(std::int32_t index) const;
    Music& music() const;

    bool set_up_before_ = false;
    std::vector<Routine> restartRoutines_;
};

}  // namespace gb
