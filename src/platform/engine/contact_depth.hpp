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

#include <array>

#include "platform/engine/colliders.hpp"

namespace gb {

// A lower bound of how far a and b (both box or sphere) overlap, less a
// margin for the rounding of the exact tests: above 0 only where the exact
// test finds them overlapping and will, while they move less than it. 0
// when nothing is known (values that are not finite, volumes apart).
float parting_distance(const ShapeView& a, const ShapeView& b);

// A box or sphere as far as its movement goes: its centre, and the half
// axes of a box (axis times half size) or the radius of a sphere.
struct ShapeReach {
    bool box = false;
    Vec3 centre;
    std::array<Vec3, 3> reach{};
    float radius = 0;
};
ShapeReach shape_reach(const ShapeView& view);

// How far, at most, any point of the shape went from `before` to `now`
// (infinite when a box became a sphere or back; not a number when values
// are not finite, which no test treats as small).
float moved_at_most(const ShapeReach& before, const ShapeReach& now);

// What is left of a contact's parting distance after its volumes moved by
// `moved` together, rounded down: the rounding of many small steps never
// adds up to more than was taken away.
inline float parting_left(float parting, float moved) {
    constexpr float kShrink = 1.0f - 1.0f / (1 << 20);
    constexpr float kGrow = 1.0f + 1.0f / (1 << 20);
    return parting * kShrink - moved * kGrow;
}

}  // namespace gb
