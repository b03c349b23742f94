#pragma once
// The equipment screen's handler (on the object tagged "Inventory"): holds
// the sword and shield chosen on screen in this run, saves them under
// "SelectedWeapon" and "SelectedShields", and asks the attach points that
// registered with it to show the choice.

#include <cstdint>

#include "platform/engine/component.hpp"

namespace gb {

class WeaponSpawn;
class ShieldSpawn;

class SelectButton : public Component {
    GB_COMPONENT(SelectButton)
public:
    SelectButton();

    Ref<WeaponSpawn> WeaponSpawnScript;
    Ref<ShieldSpawn> ShieldSpawnScript;
    // Chosen on screen in this run; never loaded from the store.
    static inline std::int32_t selectionIndexSwords = 0;
    static inline std::int32_t selectionIndexShields = 0;

    void SelectSwordInt(std::int32_t index);
    void SelectShieldInt(std::int32_t index);
    void SafeSwordNumber();
    void SafeShieldNumber();
    void WeaponSpawnFunktion();
    void ShieldSpawnFunktion();

    static void reset();
};

}  // namespace gb
