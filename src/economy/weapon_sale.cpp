/*
 * Gives the field visitor the names and members it needs to read goods records from content, and
 * maps goods kinds to armor numbers.
 */
#include "economy/weapon_sale.hpp"

#include <array>

#include "economy/weapon_typ.hpp"
#include "platform/engine/fields.hpp"

namespace gb {

namespace {
// The names stand in the order of the WeaponTyp enumerators, so position 4 names Helm, whose value
// is 4. A new kind needs its name at the matching place.
constexpr std::array<std::string_view, 7> kWeaponTyps = {"None", "Sword", "Shield", "Mixed",
                                                         "Helm", "OArm",  "UArm"};
}

std::span<const std::string_view> enum_members(WeaponTyp) {
    return kWeaponTyps;
}

int armor_kind(WeaponTyp kind) {
    switch (kind) {
        case WeaponTyp::Helm: return 0;
        case WeaponTyp::OArm: return 1;
        case WeaponTyp::UArm: return 2;
        default: return -1;
    }
}

void WeaponSale::fields(FieldVisitor& v) {
    if (v.enter("itemIconButton")) {  // a sprite, checked when content loads
        v.sprite_name(itemIconButton);
        v.leave();
    }
    field(v, "WeaponName", WeaponName);
    field(v, "cost", cost);
    field(v, "damage", damage);
    field(v, "staminaCost", staminaCost);
    field(v, "defense", defense);
    field(v, "description", description);
}

}  // namespace gb
