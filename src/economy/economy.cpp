#include "economy/economy.hpp"

#include "economy/delete_all_prefs.hpp"
#include "economy/score_manager.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/pickup.hpp"

namespace gb {

void register_economy_components(ComponentRegistry& registry) {
    registry.add<DeleteAllPrefs>();
    registry.add<ScoreManager>();
}

void reset_economy_state() {
    ScoreManager::reset();
    EnemyCharacter::pay_score = [](std::int32_t value) { ScoreManager::score += value; };
    Pickup::pay_score = [](std::int32_t value) { ScoreManager::score += value; };
}

}  // namespace gb
