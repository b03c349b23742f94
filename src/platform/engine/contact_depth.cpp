#include "platform/engine/contact_depth.hpp"

#include <algorithm>
#include <cmath>

namespace gb {

namespace {

// Rounding in the exact tests and here stays far below this share of the
// sizes and distances involved.
constexpr float kRounding = 1e-4f;

// The distance from p to the box (0 inside it).
float distance_to(const OrientedBox& box, const Vec3& p) {
    return length(p - box.closest_point(p));
}

// The radius of the largest ball about the centre that the box holds.
float inner_radius(const OrientedBox& box) {
    return std::min({box.half.x, box.half.y, box.half.z});
}

// The size of the values a test of the two reads, for its rounding.
float size_of(const ShapeView& v) {
    const Vec3& c = v.box ? v.box->center : v.sphere->center;
    const float extent = v.box ? v.box->half.x + v.box->half.y + v.box->half.z : std::abs(v.sphere->radius);
    return std::abs(c.x) + std::abs(c.y) + std::abs(c.z) + extent;
}

// How far a and b overlap, at least: a ball inside one shape (a sphere
// itself, or the largest about a box's centre) overlaps the other by its
// radius less its centre's distance from it, and the shapes cannot part
// before that ball and the other shape do.
float overlap_at_least(const ShapeView& a, const ShapeView& b) {
    if (a.sphere && b.sphere) return a.sphere->radius + b.sphere->radius - length(a.sphere->center - b.sphere->center);
    if (a.box && b.sphere) return b.sphere->radius - distance_to(*a.box, b.sphere->center);
    if (a.sphere && b.box) return a.sphere->radius - distance_to(*b.box, a.sphere->center);
    const float by_b = inner_radius(*b.box) - distance_to(*a.box, b.box->center);
    const float by_a = inner_radius(*a.box) - distance_to(*b.box, a.box->center);
    // Both must be finite, so that both boxes' axes are.
    return std::isfinite(by_a) && std::isfinite(by_b) ? std::max(by_a, by_b) : 0;
}

}  // namespace

float parting_distance(const ShapeView& a, const ShapeView& b) {
    if (!(a.box || a.sphere) || !(b.box || b.sphere)) return 0;
    // A value that is not finite makes the margin infinite, or the overlap
    // not a number (an axis that is not finite multiplies into the closest
    // point): either way what is left is not above 0.
    const float left = overlap_at_least(a, b) - kRounding * (1 + size_of(a) + size_of(b));
    return left > 0 ? left : 0;
}

}  // namespace gb
