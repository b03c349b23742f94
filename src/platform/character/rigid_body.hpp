#pragma once
// A body that forces move: thrown items. It falls under gravity, slows by
// drag and comes to rest on the ground (the level's ground mesh, else the
// plane at height 0). Forces and torques added with add_force and
// add_torque act for one fixed step (continuous force: the change of
// velocity is force / mass times the step).

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

class RigidBody : public Component {
    GB_COMPONENT(RigidBody)
public:
    float mass = 1;
    float drag = 0.5f;          // share of the velocity lost per second
    float angularDrag = 2;      // share of the spin lost per second
    bool useGravity = true;

    Vec3 velocity;
    Vec3 angularVelocity;  // radians per second about the world axes

    void fields(FieldVisitor& v) override;
    void fixed_update() override;

    void add_force(const Vec3& force);
    void add_torque(const Vec3& torque);
    bool resting() const { return resting_; }

private:
    Vec3 force_;
    Vec3 torque_;
    bool resting_ = false;
};

}  // namespace gb
