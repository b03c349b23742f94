/*
 * Describes the armor catalogue to the field visitor and gives access by kind and piece number.
 * pieces() and piece() treat a bad number as an error, while count() answers 0, which lets a
 * caller test a number first.
 */
#include "economy/inventory_manager.hpp"

#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"

namespace gb {

void SerializableArmorTyp::fields(FieldVisitor& v) {
    // leave() belongs only to an enter() that returned true.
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
    field(v, "have", have);
}

void SerializableInventory::fields(FieldVisitor& v) {
    field(v, "armorName", armorName);
    field(v, "ArmorTyp", ArmorTyp);
}

void InventoryManager::fields(FieldVisitor& v) {
    field(v, "Inventory", Inventory);
}

std::vector<SerializableArmorTyp>& InventoryManager::pieces(int armorTyp) {
    return checked_at(Inventory, armorTyp, "the armor catalogue").ArmorTyp;
}

SerializableArmorTyp& InventoryManager::piece(int armorTyp, int objectNr) {
    // Built before the lookup so that an error names the kind concerned.
    const std::string what = "the pieces of armor kind " + std::to_string(armorTyp);
    return checked_at(pieces(armorTyp), objectNr, what);
}

// The sign is tested first, because a negative number cast to size_t would become huge.
int InventoryManager::count(int armorTyp) const {
    if (armorTyp < 0 || static_cast<std::size_t>(armorTyp) >= Inventory.size()) return 0;
    return static_cast<int>(Inventory[static_cast<std::size_t>(armorTyp)].ArmorTyp.size());
}

}  // namespace gb
