/*
 * Adds the highlight row, the general shop panel and the shield-only panel to the registry the
 * caller passes in.
 */
#include "economy/shop/shop.hpp"

#include "economy/shop/selected_button.hpp"
#include "economy/shop/tooltip_shield.hpp"
#include "economy/shop/weapon_button.hpp"

namespace gb {

void register_shop_components(ComponentRegistry& registry) {
    registry.add<SelectedButton>();
    registry.add<WeaponButton>();
    registry.add<TooltipShield>();
}

}  // namespace gb
