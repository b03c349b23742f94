#pragma once
// The squared distance from a point to the nearest point of an upright box,
// with the terms that are zero left out: the same number, to the bit, as
// squaring p - box.closest_point(p), wherever it answers.

#include <algorithm>
#include <cmath>

#include "platform/engine/colliders.hpp"

namespace gb {

// For a box that upright() accepts. False (and `squared` untouched) for a
// point or offset that is not finite: the full reckoning multiplies it by
// the zero axis terms, which gives no number.
//
// Why the same: the full reckoning adds products with the exactly zero axis
// terms, each +0 or -0 for finite factors. Adding a zero leaves a value as
// it is but for the sign of a zero result, and the signs of zeros are lost
// in the squares. A level offset along an axis that is not a number (two
// terms that overflow) makes both reckonings no number.
inline bool upright_squared_distance(const OrientedBox& box, const Vec3& p, float& squared) {
    const Vec3 d = p - box.center;
    if (!(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z))) return false;
    const Vec3& a0 = box.axes[0];
    const Vec3& a2 = box.axes[2];
    const float s0 = std::clamp(d.x * a0.x + d.z * a0.z, -box.half.x, box.half.x);
    const float s1 = std::clamp(d.y, -box.half.y, box.half.y);
    const float s2 = std::clamp(d.x * a2.x + d.z * a2.z, -box.half.z, box.half.z);
    const Vec3 away{p.x - ((box.center.x + a0.x * s0) + a2.x * s2), p.y - (box.center.y + s1),
                    p.z - ((box.center.z + a0.z * s0) + a2.z * s2)};
    squared = dot(away, away);
    return true;
}

}  // namespace gb
