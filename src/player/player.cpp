#include "player/player.hpp"

#include "platform/character/pickup.hpp"
#include "player/health_items.hpp"

namespace gb {

void register_player_components(ComponentRegistry& registry) {
    registry.add<HealthUse>();
    registry.add<HealthAndStaminaPlus>();
    registry.add<HealthStaminaText>();
}

void reset_player_state() {
    HealthUse::reset();
    HealthAndStaminaPlus::reset();
    Pickup::add_potion = [] { HealthUse::healthScore += 1; };
}

}  // namespace gb
