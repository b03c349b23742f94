#pragma once
// OrientedBox::closest_point() written out in line, for the motor's inner
// loop, where the call and its loop cost more than the sums: the same
// operations in the same order, so the same bits.

#include <algorithm>

#include "platform/engine/colliders.hpp"

namespace gb {

inline Vec3 closest_point_in_line(const OrientedBox& box, const Vec3& p) {
    const Vec3 d = p - box.center;
    Vec3 result = box.center;
    const float limits[3] = {box.half.x, box.half.y, box.half.z};
    for (int i = 0; i < 3; ++i) {
        const float distance = std::clamp(dot(d, box.axes[i]), -limits[i], limits[i]);
        result += box.axes[i] * distance;
    }
    return result;
}

}  // namespace gb
