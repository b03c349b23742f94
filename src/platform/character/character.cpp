#include "platform/character/character.hpp"

#include "platform/character/enemy_character.hpp"
#include "platform/character/game_controller.hpp"

namespace gb {

void register_character_components(ComponentRegistry& registry) {
    registry.add<GameController>();
    registry.add<EnemyCharacter>();
}

void reset_character_state() {
    EnemyCharacter::pay_score = nullptr;
    EnemyCharacter::count_death = nullptr;
}

}  // namespace gb
