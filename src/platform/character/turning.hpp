#pragma once
// Turning helpers shared by the camera turn, the lock-on and the hero's
// combat assist.

#include <vector>

#include "platform/engine/math.hpp"

namespace gb {

class World;
class Object;

// `current` turned toward `target` by at most `max_radians`, its length
// unchanged; exactly along `target` once the angle left is within the limit.
Vec3 rotate_towards(const Vec3& current, const Vec3& target, float max_radians);

// Spherical interpolation from `a` to `b` by `t`; t is not clamped below 0,
// and t of 1 or more gives `b`.
Quat slerp(const Quat& a, const Quat& b, float t);

// The yaw (degrees about the vertical axis, 0 along +z) of a direction.
float yaw_of(const Vec3& direction);

// The nearest-enemy search: `gos` takes every active object tagged "Enemy",
// in the order the world returns them; `closest` becomes the one with the
// smallest squared 3D distance to `from` (the first of equals) and keeps its
// old value when none is found.
template <class Handle>
void find_closest_enemy(World& world, const Vec3& from, std::vector<Handle>& gos,
                        Handle& closest);

}  // namespace gb
