/*
 * At start, creates the configured weapon at the hand's pose and under the hand; an unset hand or
 * an unusable template ends start with a StepError.
 */
#include "economy/weapon_spawn_enemy.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void WeaponSpawnEnemy::fields(FieldVisitor& v) {
    field(v, "WeaponPrefab", WeaponPrefab);
    field(v, "WeaponHandler", WeaponHandler);
}

void WeaponSpawnEnemy::start() {
    Object* hand = WeaponHandler.get();
    if (!hand) throw StepError("no weapon hand set");
    if (!WeaponPrefab) throw StepError("no weapon template at '" + WeaponPrefab.path + "'");
    world().instantiate(WeaponPrefab, hand->pose(), hand);
}

}  // namespace gb
