/*
 * Computes limited turns of directions, blends of rotations and headings, and keeps a list of
 * enemies with the nearest one picked out. The vector and quaternion functions are pure. The enemy
 * search instead carries state between calls: the caller's handle list and the memo must stay
 * paired, since the memo says which handles can be kept.
 */
#include "platform/character/turning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/ref.hpp"
#include "platform/engine/world.hpp"

namespace gb {

Vec3 rotate_towards(const Vec3& current, const Vec3& target, float max_radians) {
    const float len = length(current);
    const Vec3 from = normalized(current);
    const Vec3 to = normalized(target);
    if (len < 1e-6f || length(to) < 1e-6f) return current;
    const float cosine = std::clamp(dot(from, to), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    // With 20 degrees left and a limit of 30 the result lands on the target direction; with 90
    // left the code below turns by 30 only. The length of `current` is kept either way.
    if (angle <= max_radians || angle < 1e-6f) return to * len;
    if (max_radians <= 0) return current;
    // The axis of the turn; opposite directions turn about any perpendicular.
    Vec3 axis = cross(from, to);
    // Opposite vectors have a zero cross product, so the up axis stands in; if `from` is itself
    // vertical that fails too, and x is used.
    if (length(axis) < 1e-6f) {
        axis = cross(from, Vec3{0, 1, 0});
        if (length(axis) < 1e-6f) axis = cross(from, Vec3{1, 0, 0});
    }
    axis = normalized(axis);
    const Quat turn = Quat::angle_axis(max_radians / kDegToRad, axis);
    return normalized(turn * from) * len;
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    if (t >= 1) return normalized(b);
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quat end = b;
    // A quaternion and its negation are the same rotation, so flipping `b` changes the path and
    // not the end.
    if (cosine < 0) {  // the short way round
        cosine = -cosine;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1 - t, wb = t;
    // Near-equal rotations keep the linear weights, because the sine of their angle is close to
    // zero and would be a divisor; the final normalizing restores unit length.
    if (cosine < 0.9995f) {
        const float theta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return normalized(Quat{a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb,
                           a.w * wa + end.w * wb});
}

float yaw_of(const Vec3& direction) {
    // x comes first so that +z gives 0 and +x gives 90 degrees.
    return std::atan2(direction.x, direction.z) / kDegToRad;
}

void find_closest_enemy(World& world, const Vec3& from, std::vector<Ref<Object>>& gos,
                        Ref<Object>& closest, EnemySearchMemo& memo) {
    // A tag handle belongs to one world, so another world needs a new one and nothing remembered
    // still counts.
    if (memo.world != &world) {
        memo.world = &world;
        memo.enemies = world.tag_list("Enemy");
        memo.seen.clear();
        memo.seen_version = 0;
    }
    // gos and memo.seen run side by side; a handle is made only where the
    // object at that place in the list changed.
    if (memo.seen.size() != gos.size()) memo.seen.assign(gos.size(), {nullptr, 0});
    // The serial is read only where the address alone may not tell.
    const bool nothing_destroyed = memo.seen_version == world.hierarchy_version();
    memo.seen_version = world.hierarchy_version();
    float best = std::numeric_limits<float>::infinity();
    Object* nearest = nullptr;
    std::size_t found = 0;
    world.for_each_with_tag(memo.enemies, [&](Object* enemy) {
        if (found == gos.size()) {
            gos.emplace_back();
            memo.seen.emplace_back(nullptr, 0);
        }
        auto& seen = memo.seen[found];
        if (seen.first != enemy || (!nothing_destroyed && seen.second != enemy->serial())) {
            gos[found] = enemy->ref();
            seen = {enemy, enemy->serial()};
        }
        ++found;
        const Vec3 d = enemy->position() - from;
        const float squared = dot(d, d);
        if (squared < best) {
            best = squared;
            nearest = enemy;
        }
    });
    // Cuts off what a longer earlier search left: after five enemies and now three, both lists end
    // at three.
    gos.resize(found);
    memo.seen.resize(found);
    if (nearest && closest.weak().lock().get() != nearest) closest = nearest->ref();
}

}  // namespace gb
