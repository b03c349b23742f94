#pragma once
// How far two overlapping volumes are from parting, and how far a volume
// has moved: while two volumes together have moved less than the first
// since they were found overlapping, they still overlap, and the physics
// need not test them again.
//
// Why that holds: two convex shapes overlap by `d` (no shift shorter than
// d parts them) when the set of differences a - b holds the ball of radius
// d about the origin. Moving each shape so that none of its points goes
// further than m_a (m_b) moves that set by no more than m_a + m_b, which
// leaves the origin inside it while m_a + m_b < d.

#include <cmath>
#include <limits>

#include "platform/engine/colliders.hpp"

namespace gb {

// A lower bound of how far a and b (both box or sphere) overlap, less a
// margin for the rounding of the exact tests: above 0 only where the exact
// test finds them overlapping and will, while they move less than it. 0
// when nothing is known (values that are not finite, volumes apart).
float parting_distance(const ShapeView& a, const ShapeView& b);

// A volume's shape as far as its movement goes (ShapeReach, colliders.hpp).
// (Inline, as the next: the physics asks them for every volume that moved.)
inline ShapeReach shape_reach(const ShapeView& view) {
    ShapeReach r;
    if (view.box) {
        const OrientedBox& b = *view.box;
        r.box = true;
        r.centre = b.center;
        r.reach = {b.axes[0] * b.half.x, b.axes[1] * b.half.y, b.axes[2] * b.half.z};
    } else if (view.sphere) {
        r.centre = view.sphere->center;
        r.radius = view.sphere->radius;
    }
    return r;
}

// How far, at most, any point of the shape went from `before` to `now`
// (infinite when a box became a sphere or back; not a number when values
// are not finite, which no test treats as small). A box's point centre +
// x*reach0 + y*reach1 + z*reach2 (|x|, |y|, |z| at most 1) moves by at most
// the sum of what each term moved; a sphere's reach is its radius.
inline float moved_at_most(const ShapeReach& before, const ShapeReach& now) {
    if (before.box != now.box) return std::numeric_limits<float>::infinity();
    float moved = length(now.centre - before.centre);
    if (now.box) {
        for (int i = 0; i < 3; ++i) moved += length(now.reach[i] - before.reach[i]);
    } else {
        moved += std::abs(now.radius - before.radius);
    }
    return moved;
}

// What is left of a contact's parting distance after its volumes moved by
// `moved` together, rounded down: the rounding of many small steps never
// adds up to more than was taken away.
inline float parting_left(float parting, float moved) {
    constexpr float kShrink = 1.0f - 1.0f / (1 << 20);
    constexpr float kGrow = 1.0f + 1.0f / (1 << 20);
    return parting * kShrink - moved * kGrow;
}

}  // namespace gb
