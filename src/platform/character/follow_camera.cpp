/*
 * Turns the hero's position and one heading into the camera's place and view. The late step first
 * settles `heading_`, from the pivot under a target lock and from `yaw` otherwise, then hands it
 * to the hero as `view_yaw` and moves the camera by it, so movement axes and view share the same
 * heading.
 */
#include "platform/character/follow_camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/character/hero_character.hpp"
#include "platform/character/turning.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {
constexpr float kReturnSpeed = 90;  // degrees per second back to the authored heading
}

void FollowCamera::fields(FieldVisitor& v) {
    field(v, "yaw", yaw);
    field(v, "distance", distance);
    field(v, "height", height);
    field(v, "follow", follow);
    field(v, "pivot", pivot);
}

FollowCamera* FollowCamera::find(World& world) {
    for (Object* object : world.objects()) {
        if (!object->active_in_hierarchy() || object->removed()) continue;
        if (auto* camera = object->get_component<FollowCamera>()) return camera;
    }
    return nullptr;
}

void FollowCamera::lock_on(Object& target) {
    if (lock_target_.get() == &target) return;
    lock_target_ = target.ref();
    world().emit_event("camera", "locked on " + target.name());
}

void FollowCamera::clear_target_lock() {
    // A target that is already gone reads as null, so its lock is dropped without an event.
    const bool was_live = lock_target_.get() != nullptr;
    lock_target_.reset();
    if (was_live) world().emit_event("camera", "lock released");
}

void FollowCamera::late_update() {
    World& w = world();
    if (!player_.taken()) player_ = w.tag_list("Player");
    Object* hero = w.find_with_tag(player_);
    if (!hero) return;
    if (!started_) {
        heading_ = yaw;
        started_ = true;
    }
    const float dt = w.clock().delta_time();
    Object* turn = pivot.get();
    if (turn) {
        turn->set_position(hero->position() + Vec3{0, 1, 0});
        const Vec3 ahead = turn->forward();
        // A pivot looking straight up or down has no horizontal direction to take a yaw from, so
        // the heading then eases back as if unlocked.
        if (lock_target_.get() && ahead.x * ahead.x + ahead.z * ahead.z > 1e-6f) {
            heading_ = yaw_of(ahead);
        } else {
            // Back toward the authored heading, the short way round.
            float off = std::remainder(yaw - heading_, 360.0f);
            // With `yaw` 10 and `heading_` 350, `off` is 20, not -340; a frame of 0.02 s turns at
            // most 1.8 degrees of it.
            const float most = kReturnSpeed * dt;
            heading_ += std::clamp(off, -most, most);
            turn->set_rotation(Quat::from_euler({0, heading_, 0}));
        }
    } else {
        heading_ = yaw;
    }
    if (auto* character = hero->get_component<HeroCharacter>()) character->view_yaw = heading_;
    const Quat heading = Quat::from_euler({0, heading_, 0});
    const Vec3 wanted = hero->position() + heading * Vec3{0, height, -distance};
    // At `follow` 6 a frame of 0.02 s covers 0.12 of the gap; one of 0.2 s would give 1.2, and the
    // clamp keeps the camera from overshooting `wanted`.
    const float blend = std::clamp(follow * dt, 0.0f, 1.0f);
    const Vec3 at = object().position() + (wanted - object().position()) * blend;
    object().set_position(at);
    object().set_rotation(Quat::look_rotation(hero->position() + Vec3{0, 1, 0} - at));
}

}  // namespace gb
