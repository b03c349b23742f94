/*
 * Keeps the picked sword and shield in two class-wide indices. Picking, saving and showing are
 * separate operations: one sets an index, one writes it to the store, one passes it to the attach
 * point. The pick therefore has to come before the other two.
 */
#include "economy/select_button.hpp"

#include "economy/progress_keys.hpp"
#include "economy/weapon_spawn.hpp"
#include "platform/engine/world.hpp"

namespace gb {

SelectButton::SelectButton() {
    register_int_operation("SelectSwordInt", [this](std::int32_t i) { SelectSwordInt(i); });
    register_int_operation("SelectShieldInt", [this](std::int32_t i) { SelectShieldInt(i); });
    register_operation("SafeSwordNumber", [this] { SafeSwordNumber(); });
    register_operation("SafeShieldNumber", [this] { SafeShieldNumber(); });
    register_operation("WeaponSpawnFunktion", [this] { WeaponSpawnFunktion(); });
    register_operation("ShieldSpawnFunktion", [this] { ShieldSpawnFunktion(); });
}

void SelectButton::reset() {
    selectionIndexSwords = 0;
    selectionIndexShields = 0;
}

void SelectButton::SelectSwordInt(std::int32_t index) {
    selectionIndexSwords = index;
}

void SelectButton::SelectShieldInt(std::int32_t index) {
    selectionIndexShields = index;
}

// Writes whatever the index holds now, which is 0 if nothing was picked since the run began or
// since reset.
void SelectButton::SafeSwordNumber() {
    world().store().set_int(keys::SelectedWeapon, selectionIndexSwords);
}

void SelectButton::SafeShieldNumber() {
    world().store().set_int(keys::SelectedShields, selectionIndexShields);
}

// The index goes into the class-wide field first, so it is in place when the attach point is
// called. With no attach point set, only the call is skipped.
void SelectButton::WeaponSpawnFunktion() {
    WeaponSpawn::selectionIndex = selectionIndexSwords;
    if (WeaponSpawn* spawn = WeaponSpawnScript.get()) spawn->WeaponSpawndFunktion();
}

void SelectButton::ShieldSpawnFunktion() {
    ShieldSpawn::selectionIndex = selectionIndexShields;
    if (ShieldSpawn* spawn = ShieldSpawnScript.get()) spawn->WeaponSpawndFunktion();
}

}  // namespace gb
