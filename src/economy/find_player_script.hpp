#pragma once
// The screens' way to the player character (on the object tagged
// "Inventory"): the hero's WeaponRelay registers the character here when it
// starts; the screens ask it to lower or raise the weapon.

#include "platform/engine/component.hpp"

namespace gb {

class HeroCharacter;

class FindPlayerScript : public Component {
    GB_COMPONENT(FindPlayerScript)
public:
    FindPlayerScript();

    Ref<HeroCharacter> PlayerScript;

    // Clears the character's equipment pick-up flag and sets its drop-weapon flag.
    void WeaponDown();
    // Clears the drop-weapon flag and starts the character's weapon-raise routine.
    void WeaponUp();
};

}  // namespace gb
