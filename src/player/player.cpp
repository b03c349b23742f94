/*
 * Connects this folder to the engine: one function makes its component types known to the
 * registry, the other puts the shared player values back to their starting state.
 */
#include "player/player.hpp"

#include "platform/character/pickup.hpp"
#include "player/health_items.hpp"
#include "player/hit_effects.hpp"
#include "player/targeting.hpp"
#include "player/touch_button.hpp"
#include "player/touch_joystick.hpp"

namespace gb {

void register_player_components(ComponentRegistry& registry) {
    registry.add<HealthUse>();
    registry.add<HealthAndStaminaPlus>();
    registry.add<HealthStaminaText>();
    registry.add<InstantiatePrefab>();
    registry.add<EnableDestroy>();
    registry.add<FadeOutAnim>();
    registry.add<CameraRotate>();
    registry.add<myLockOn>();
    registry.add<AutoRotator>();
    registry.add<TouchJoystick>();
    registry.add<TouchButton>();
}

void reset_player_state() {
    HealthUse::reset();
    HealthAndStaminaPlus::reset();
    // Works with no HealthUse in the scene, since it changes the class-wide count; the next
    // HealthUse::start() keeps the gain.
    Pickup::add_potion = [] { HealthUse::healthScore += 1; };
}

}  // namespace gb
