/*
 * Finds the nearest enemy each frame and turns objects. The search leaves its result in closest,
 * which RotateToEnemy() reads, so the search has to run first.
 */
#include "player/targeting.hpp"

#include "platform/character/turning.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void CameraRotate::fields(FieldVisitor& v) {
    field(v, "target", target);
    field(v, "speed", speed);
}

void CameraRotate::update() {
    FindClosestEnemy();
    RotateToEnemy();
}

void CameraRotate::FindClosestEnemy() {
    find_closest_enemy(world(), object().position(), gos, closest, search_);
}

void CameraRotate::RotateToEnemy() {
    Object* enemy = closest.get();
    if (!enemy) return;
    Object& self = object();
    const Vec3 dir = enemy->position() - self.position();
    const Vec3 turned =
        rotate_towards(self.forward(), dir, speed * world().clock().delta_time());
    self.set_rotation(Quat::look_rotation(turned));
}

void myLockOn::update() {
    FindClosestEnemy();
}

void myLockOn::FindClosestEnemy() {
    find_closest_enemy(world(), object().position(), gos, closest, search_);
}

void AutoRotator::fields(FieldVisitor& v) {
    field(v, "RotationSpeed", RotationSpeed);
}

void AutoRotator::update() {
    Object& self = object();
    const Quat spin = Quat::angle_axis(RotationSpeed * world().clock().delta_time(), {0, 0, 1});
    // Multiplying on the right turns about the object's own z axis; normalizing stops rounding
    // errors from building up over many frames.
    self.set_local_rotation(normalized(self.local_rotation() * spin));
}

}  // namespace gb
