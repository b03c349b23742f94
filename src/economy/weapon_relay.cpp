/*
 * Copies the figures of a sword or shield record into the fields the hero fights with, limiting
 * them on the way. The start hook and both take functions look the character up afresh on their
 * own object, so taking an item does not depend on start having run. Both take functions end with
 * an "equipment" event that carries the record's own damage or defense, before any limit.
 */
#include "economy/weapon_relay.hpp"

#include <algorithm>

#include "economy/find_player_script.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

HeroCharacter& hero_of(const Component& relay) {
    auto* hero = relay.object().get_component<HeroCharacter>();
    if (!hero) throw StepError("no player character on '" + relay.object().path() + "'");
    return *hero;
}

}  // namespace

void WeaponRelay::start() {
    HeroCharacter& hero = hero_of(*this);
    Object* inventory = world().find_with_tag("Inventory");
    if (auto* link = inventory ? inventory->get_component<FindPlayerScript>() : nullptr)
        link->PlayerScript = hero.ref_as<HeroCharacter>();
}

void WeaponRelay::take_sword(const WeaponSale& sword, std::int32_t index) {
    HeroCharacter& hero = hero_of(*this);
    hero.attackDamage = static_cast<float>(std::max<std::int32_t>(sword.damage, 0));
    // A cost of 0 or less counts as not set: the hero keeps the attackCost it already has.
    if (sword.staminaCost > 0) hero.attackCost = static_cast<float>(sword.staminaCost);
    world().emit_event("equipment", "sword " + std::to_string(index) + " \"" + sword.WeaponName +
                                        "\", damage " + std::to_string(sword.damage));
}

void WeaponRelay::take_shield(const WeaponSale& shield, std::int32_t index) {
    HeroCharacter& hero = hero_of(*this);
    // blockedShare is the part of a hit that still gets through, so it falls as defense rises: 30
    // gives (100 - 30) / 100 = 0.7, while 120 is clamped to 100 and gives 0.
    const std::int32_t stopped = std::clamp<std::int32_t>(shield.defense, 0, 100);
    hero.blockedShare = static_cast<float>(100 - stopped) / 100.0f;
    if (shield.staminaCost > 0) hero.blockCost = static_cast<float>(shield.staminaCost);
    world().emit_event("equipment", "shield " + std::to_string(index) + " \"" +
                                        shield.WeaponName + "\", defense " +
                                        std::to_string(shield.defense));
}

}  // namespace gb
