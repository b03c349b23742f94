/*
 * Connects the economy components to the engine: one function makes their types known to the
 * registry, the other puts class-wide state back to its starting point and links score payments to
 * ScoreManager.
 */
#include "economy/economy.hpp"

#include "economy/character_armor.hpp"
#include "economy/delete_all_prefs.hpp"
#include "economy/find_player_script.hpp"
#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/score_manager.hpp"
#include "economy/select_button.hpp"
#include "economy/weapon_relay.hpp"
#include "economy/weapon_sale.hpp"
#include "economy/weapon_spawn.hpp"
#include "economy/weapon_spawn_enemy.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/pickup.hpp"

namespace gb {

void register_economy_components(ComponentRegistry& registry) {
    registry.add<DeleteAllPrefs>();
    registry.add<ScoreManager>();
    registry.add<WeaponSale>();
    registry.add<SelectButton>();
    registry.add<WeaponSpawn>();
    registry.add<ShieldSpawn>();
    registry.add<FindPlayerScript>();
    registry.add<WeaponRelay>();
    registry.add<WeaponSpawnEnemy>();
    registry.add<InventoryManager>();
    registry.add<GameManager>();
    registry.add<CharacterArmor>();
}

// These values are static and outlive a world, so without this call a second run in the same
// process would begin with the selections of the first.
void reset_economy_state() {
    ScoreManager::reset();
    SelectButton::reset();
    WeaponSpawn::selectionIndex = 0;
    ShieldSpawn::selectionIndex = 0;
    GameManager::reset();
    // The hooks capture nothing and add to a static score, so they do not depend on a particular
    // world.
    EnemyCharacter::pay_score = [](std::int32_t value) { ScoreManager::score += value; };
    Pickup::pay_score = [](std::int32_t value) { ScoreManager::score += value; };
}

}  // namespace gb
