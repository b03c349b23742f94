/*
 * Hands the registry the package's six component types and empties the hooks and the flag that
 * their classes share.
 */
#include "platform/character/character.hpp"

#include "platform/character/enemy_character.hpp"
#include "platform/character/follow_camera.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/pickup.hpp"
#include "platform/character/rigid_body.hpp"

namespace gb {

void register_character_components(ComponentRegistry& registry) {
    registry.add<GameController>();
    registry.add<EnemyCharacter>();
    registry.add<HeroCharacter>();
    registry.add<Pickup>();
    registry.add<FollowCamera>();
    registry.add<RigidBody>();
}

// These are statics and outlast any one world, so callbacks left set could reach into one that is
// gone. Enemies test their hooks before calling them.
void reset_character_state() {
    EnemyCharacter::pay_score = nullptr;
    EnemyCharacter::count_death = nullptr;
    GameController::request_interstitial = nullptr;
    Pickup::add_potion = nullptr;
    Pickup::pay_score = nullptr;
    HeroCharacter::CameraLockAt = false;
}

}  // namespace gb
