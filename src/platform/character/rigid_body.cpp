/*
 * Integrates a body's linear and angular velocity once per fixed step until it lies still on the
 * ground. Added forces and torques gather in accumulators that the next step uses up and clears;
 * adding either also wakes a resting body.
 */
#include "platform/character/rigid_body.hpp"

#include <algorithm>

#include "platform/engine/clock.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/ground.hpp"

namespace gb {

namespace {
constexpr float kGravity = 9.81f;
}

void RigidBody::fields(FieldVisitor& v) {
    field(v, "mass", mass);
    field(v, "drag", drag);
    field(v, "angularDrag", angularDrag);
    field(v, "useGravity", useGravity);
}

void RigidBody::add_force(const Vec3& force) {
    force_ += force;
    resting_ = false;
}

void RigidBody::add_torque(const Vec3& torque) {
    torque_ += torque;
    resting_ = false;
}

void RigidBody::fixed_update() {
    if (resting_) return;
    const float dt = Clock::kFixedStep;
    // A zero or negative mass is raised to this floor, so the divisions below stay finite.
    const float m = mass > 1e-4f ? mass : 1e-4f;
    velocity += force_ * (dt / m);
    angularVelocity += torque_ * (dt / m);  // a unit inertia per unit mass
    force_ = {};
    torque_ = {};
    if (useGravity) velocity.y -= kGravity * dt;
    // Without the floor at 0, a drag whose product with the step exceeds 1 would reverse the
    // velocity.
    velocity = velocity * std::max(0.0f, 1 - drag * dt);
    angularVelocity = angularVelocity * std::max(0.0f, 1 - angularDrag * dt);

    Object& o = object();
    Vec3 p = o.position() + velocity * dt;
    float floor = 0;
    if (const Ground* ground = world().find_service<Ground>()) {
        if (auto height = ground->height_at(p.x, p.z)) floor = *height;
    }
    if (p.y <= floor) {
        p.y = floor;
        velocity = {};
        // Spin halves on each step in contact: from 1 rad/s, drag aside, the fifth contact gives
        // 0.031, below 0.05, and the body rests.
        angularVelocity = angularVelocity * 0.5f;
        if (length(angularVelocity) < 0.05f) resting_ = true;
    }
    o.set_position(p);
    const float spin = length(angularVelocity) * dt;
    if (spin > 1e-6f) {
        o.set_rotation(normalized(Quat::angle_axis(spin / kDegToRad, angularVelocity) * o.rotation()));
    }
}

}  // namespace gb
