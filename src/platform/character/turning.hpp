#pragma once
// Turning helpers shared by the camera turn, the lock-on and the hero's
// combat assist.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/ref.hpp"
#include "platform/engine/tag_list.hpp"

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

// What the last search put in `gos`, by address and creation serial, so a
// handle that already names the same object is not made again (handles are
// the costly part of a search). It never skips the search itself and is never
// read through: an address only counts when the live object found now has
// the same serial. `gos` is written by the search alone.
// It also keeps the world's handle on the tag "Enemy", so a search does not
// hash the tag.
struct EnemySearchMemo {
    std::vector<std::pair<const Object*, std::uint64_t>> seen;
    // The world's hierarchy version when `seen` was filled: while it stays,
    // no object has been destroyed, so none of those seen has been freed
    // and its address taken by another.
    std::uint64_t seen_version = 0;
    const World* world = nullptr;  // the world `enemies` was taken from
    TagList enemies;
};

// The nearest-enemy search: `gos` takes every active object tagged "Enemy",
// in the order the world returns them; `closest` becomes the one with the
// smallest squared 3D distance to `from` (the first of equals) and keeps its
// old value when none is found.
void find_closest_enemy(World& world, const Vec3& from, std::vector<Ref<Object>>& gos,
                        Ref<Object>& closest, EnemySearchMemo& memo);

}  // namespace gb
