/*
 * Passes the operations "WeaponDown" and "WeaponUp" on to the hero held in PlayerScript. The
 * reference is read anew on each call, and an empty one ends in a StepError.
 */
#include "economy/find_player_script.hpp"

#include "platform/character/hero_character.hpp"
#include "platform/engine/errors.hpp"

namespace gb {

FindPlayerScript::FindPlayerScript() {
    register_operation("WeaponDown", [this] { WeaponDown(); });
    register_operation("WeaponUp", [this] { WeaponUp(); });
}

void FindPlayerScript::WeaponDown() {
    HeroCharacter* hero = PlayerScript.get();
    if (!hero) throw StepError("no player character registered");
    hero->pickUpEquipment = false;
    hero->dropWeapon = true;
}

void FindPlayerScript::WeaponUp() {
    HeroCharacter* hero = PlayerScript.get();
    if (!hero) throw StepError("no player character registered");
    hero->WeaponUp();
}

}  // namespace gb
