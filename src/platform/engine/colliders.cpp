#include "platform/engine/colliders.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Bit for bit, so that -0 and 0 (or two NaNs) count as different values.
template <class T>
bool same_bits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool OrientedBox::contains(const Vec3& p) const {
    const Vec3 d = p - center;
    return std::abs(dot(d, axes[0])) <= half.x && std::abs(dot(d, axes[1])) <= half.y &&
           std::abs(dot(d, axes[2])) <= half.z;
}

namespace {

// Whether the other box's centre lies well inside a box with these axes
// and half sizes, given the centres' offset along each axis (`along`): well
// inside a box that is regular_box(). Then no axis can separate the two:
// along any axis the offset is below 0.94 of this box's own reach, a margin
// far beyond rounding for boxes this regular. Not finite values fail here.
bool centre_well_inside(const float half[3], const float along[3]) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(along[i]) <= 0.9f * half[i])) return false;
    }
    return true;
}

// Axes unit and square to within 1e-5 and sides within a factor of 200,
// given each axis's squared length (`self`).
bool regular_box(const std::array<Vec3, 3>& axes, const float half[3], const float self[3]) {
    const float lo = std::min({half[0], half[1], half[2]});
    const float hi = std::max({half[0], half[1], half[2]});
    if (!(lo > 0) || !(hi <= 200 * lo)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(self[i] - 1) <= 2e-5f)) return false;
    }
    return std::abs(dot(axes[0], axes[1])) <= 1e-5f && std::abs(dot(axes[0], axes[2])) <= 1e-5f &&
           std::abs(dot(axes[1], axes[2])) <= 1e-5f;
}

bool centre_deep_inside(const std::array<Vec3, 3>& axes, const float half[3],
                        const float along[3], const float self[3]) {
    return centre_well_inside(half, along) && regular_box(axes, half, self);
}

}  // namespace

bool overlaps(const OrientedBox& a, const OrientedBox& b) {
    // Separating axis test: the 3 + 3 face axes and the 9 edge cross
    // products; the answer does not depend on the order they are tried in.
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    const float hb[3] = {b.half.x, b.half.y, b.half.z};
    const Vec3 t = b.center - a.center;
    auto separated = [&](const Vec3& axis, float& along, float& self) {
        self = dot(axis, axis);
        along = 0;
        if (self < 1e-10f) return false;  // parallel edges give no axis
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += ha[i] * std::abs(dot(a.axes[i], axis));
            rb += hb[i] * std::abs(dot(b.axes[i], axis));
        }
        along = dot(t, axis);
        return std::abs(along) > ra + rb;
    };
    float along_a[3], self_a[3], along_b[3], self_b[3];
    for (int i = 0; i < 3; ++i) {
        if (separated(a.axes[i], along_a[i], self_a[i])) return false;
    }
    // One centre deep inside the other box: the edge axes need not be tried.
    if (centre_deep_inside(a.axes, ha, along_a, self_a)) return true;
    for (int i = 0; i < 3; ++i) {
        if (separated(b.axes[i], along_b[i], self_b[i])) return false;
    }
    if (centre_deep_inside(b.axes, hb, along_b, self_b)) return true;
    float along = 0, self = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (separated(cross(a.axes[i], b.axes[j]), along, self)) return false;
        }
    }
    return true;
}

namespace {

// dot(u, v) where u.y or v.y is zero: the same sum without its zero term.
inline float dot_level(const Vec3& u, const Vec3& v) {
    return u.x * v.x + u.z * v.z;
}

}  // namespace

bool upright(const OrientedBox& box) {
    const Vec3& x = box.axes[0];
    const Vec3& y = box.axes[1];
    const Vec3& z = box.axes[2];
    if (!(x.y == 0 && z.y == 0 && y.x == 0 && y.y == 1 && y.z == 0)) return false;
    const float values[] = {box.center.x, box.center.y, box.center.z, x.x, x.z, z.x, z.z,
                            box.half.x,   box.half.y,   box.half.z};
    for (const float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

UprightFacts upright_facts(const OrientedBox& box) {
    UprightFacts f;
    f.known = true;
    f.upright = upright(box);
    if (!f.upright) return f;
    const Vec3& a0 = box.axes[0];
    const Vec3& a2 = box.axes[2];
    const float h[3] = {box.half.x, box.half.y, box.half.z};
    f.self0 = dot_level(a0, a0);
    f.self2 = dot_level(a2, a2);
    // What overlaps() sums for the box itself along its level axes: the
    // terms of the up axis are zeros.
    f.reach0 = h[0] * std::abs(f.self0) + h[2] * std::abs(dot_level(a2, a0));
    f.reach2 = h[0] * std::abs(dot_level(a0, a2)) + h[2] * std::abs(f.self2);
    const float self[3] = {f.self0, 1, f.self2};
    f.regular = regular_box(box.axes, h, self);
    return f;
}

namespace {

// What overlaps_upright() has worked out when it leaves a's face axes.
struct UprightPair {
    Vec3 t;
    float m00, m02, m20, m22;
};

// The rest of overlaps_upright(): b's face axes and the edge axes, which
// few pairs reach (most end on a's face axes or deep inside a), kept out
// of line so the common part stays small.
[[gnu::noinline]] bool upright_rest(const OrientedBox& a, const OrientedBox& b,
                                    const UprightFacts& fb, const UprightPair& p) {
    const Vec3& t = p.t;
    const Vec3& a0 = a.axes[0];
    const Vec3& a2 = a.axes[2];
    const Vec3& b0 = b.axes[0];
    const Vec3& b2 = b.axes[2];
    const float ha0 = a.half.x, ha1 = a.half.y, ha2 = a.half.z;
    const float hb0 = b.half.x, hb1 = b.half.y, hb2 = b.half.z;
    // The face axes of b.
    float along_b[3] = {0, t.y, 0};
    if (!(fb.self0 < 1e-10f)) {
        along_b[0] = dot_level(t, b0);
        if (std::abs(along_b[0]) > (ha0 * std::abs(p.m00) + ha2 * std::abs(p.m20)) + fb.reach0)
            return false;
    }
    if (!(fb.self2 < 1e-10f)) {
        along_b[2] = dot_level(t, b2);
        if (std::abs(along_b[2]) > (ha0 * std::abs(p.m02) + ha2 * std::abs(p.m22)) + fb.reach2)
            return false;
    }
    const float hb[3] = {hb0, hb1, hb2};
    if (fb.regular && centre_well_inside(hb, along_b)) return true;
    // Edge axes. Two level axes cross to an upright one, (0, c, 0).
    const float crossings[4] = {a0.z * b0.x - a0.x * b0.z, a0.z * b2.x - a0.x * b2.z,
                                a2.z * b0.x - a2.x * b0.z, a2.z * b2.x - a2.x * b2.z};
    for (const float c : crossings) {
        if (c * c < 1e-10f) continue;
        if (std::abs(t.y * c) > ha1 * std::abs(c) + hb1 * std::abs(c)) return false;
    }
    // A level axis crossed with up, or up with a level axis, lies level.
    const Vec3 level[4] = {{-a0.z, 0, a0.x}, {-a2.z, 0, a2.x}, {b0.z, 0, -b0.x}, {b2.z, 0, -b2.x}};
    for (const Vec3& axis : level) {
        if (dot_level(axis, axis) < 1e-10f) continue;
        const float ra = ha0 * std::abs(dot_level(a0, axis)) + ha2 * std::abs(dot_level(a2, axis));
        const float rb = hb0 * std::abs(dot_level(b0, axis)) + hb2 * std::abs(dot_level(b2, axis));
        if (std::abs(dot_level(t, axis)) > ra + rb) return false;
    }
    return true;  // up crossed with up gives no axis
}

}  // namespace

// The separating axis test of overlaps() with every term that is zero for
// upright boxes left out. With all values finite, a left-out term is a zero
// (of either sign) that adds nothing, and the sign of a zero never reaches a
// comparison (they all go through abs), so each axis is tried with the very
// same numbers and the shortcuts are taken on the same conditions. The up
// axis is both boxes' second axis; the edge axes come in another order,
// which does not change the answer.
bool overlaps_upright(const OrientedBox& a, const UprightFacts& fa, const OrientedBox& b,
                      const UprightFacts& fb) {
    UprightPair p;
    p.t = b.center - a.center;
    const Vec3& t = p.t;
    if (!(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z))) return overlaps(a, b);
    const Vec3& a0 = a.axes[0];
    const Vec3& a2 = a.axes[2];
    const Vec3& b0 = b.axes[0];
    const Vec3& b2 = b.axes[2];
    const float hb0 = b.half.x, hb2 = b.half.z;
    // dot(a_i, b_j) of the level axes (the same products in either order).
    p.m00 = dot_level(a0, b0);
    p.m02 = dot_level(a0, b2);
    p.m20 = dot_level(a2, b0);
    p.m22 = dot_level(a2, b2);
    // The face axes of a, then whether b's centre lies deep inside a.
    float along_a[3] = {0, t.y, 0};
    if (!(fa.self0 < 1e-10f)) {
        along_a[0] = dot_level(t, a0);
        if (std::abs(along_a[0]) > fa.reach0 + (hb0 * std::abs(p.m00) + hb2 * std::abs(p.m02)))
            return false;
    }
    if (std::abs(t.y) > a.half.y + b.half.y) return false;  // up, for a and b alike
    if (!(fa.self2 < 1e-10f)) {
        along_a[2] = dot_level(t, a2);
        if (std::abs(along_a[2]) > fa.reach2 + (hb0 * std::abs(p.m20) + hb2 * std::abs(p.m22)))
            return false;
    }
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    if (fa.regular && centre_well_inside(ha, along_a)) return true;
    return upright_rest(a, b, fb, p);
}

bool overlaps_upright(const OrientedBox& a, const OrientedBox& b) {
    return overlaps_upright(a, upright_facts(a), b, upright_facts(b));
}

// closest_point() and the distance test for an upright box, leaving out the
// terms that are zero as overlaps_upright() does.
bool overlaps_upright(const OrientedBox& box, const Sphere& sphere) {
    const Vec3& p = sphere.center;
    const Vec3 d = p - box.center;
    if (!(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z))) return overlaps(box, sphere);
    const Vec3& a0 = box.axes[0];
    const Vec3& a2 = box.axes[2];
    const float s0 = std::clamp(dot_level(d, a0), -box.half.x, box.half.x);
    const float s1 = std::clamp(d.y, -box.half.y, box.half.y);
    const float s2 = std::clamp(dot_level(d, a2), -box.half.z, box.half.z);
    const Vec3 closest{(box.center.x + a0.x * s0) + a2.x * s2, box.center.y + s1,
                       (box.center.z + a0.z * s0) + a2.z * s2};
    const Vec3 off = closest - p;
    return dot(off, off) <= sphere.radius * sphere.radius;
}

bool overlaps(const OrientedBox& box, const Sphere& sphere) {
    const Vec3 d = box.closest_point(sphere.center) - sphere.center;
    return dot(d, d) <= sphere.radius * sphere.radius;
}

bool overlaps(const Sphere& a, const Sphere& b) {
    const Vec3 d = a.center - b.center;
    const float r = a.radius + b.radius;
    return dot(d, d) <= r * r;
}

std::uint64_t Collider::next_generation() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Collider::on_enable() {
    world().service<Physics>().add(*this);
}

void Collider::on_disable() {
    if (auto* physics = world().find_service<Physics>()) physics->remove(*this);
}

void visit_value(FieldVisitor& v, TriggerSwitch& s) {
    bool on = s;
    v.value(on);
    s = on;
}

void Collider::collider_fields(FieldVisitor& v) {
    field(v, "trigger", trigger);
    field(v, "center", center);
}

namespace {

const UprightFacts& facts_of(const ShapeView& v) {
    if (!v.facts->known) *v.facts = upright_facts(*v.box);
    return *v.facts;
}

}  // namespace

bool Collider::overlaps(const ShapeView& a, const ShapeView& b) {
    if (a.box) facts_of(a);
    if (b.box) facts_of(b);
    if (a.box && b.box) {
        if (a.facts->upright && b.facts->upright)
            return overlaps_upright(*a.box, *a.facts, *b.box, *b.facts);
        return gb::overlaps(*a.box, *b.box);
    }
    if (a.box && b.sphere)
        return a.facts->upright ? overlaps_upright(*a.box, *b.sphere) : gb::overlaps(*a.box, *b.sphere);
    if (a.sphere && b.box)
        return b.facts->upright ? overlaps_upright(*b.box, *a.sphere) : gb::overlaps(*b.box, *a.sphere);
    return gb::overlaps(*a.sphere, *b.sphere);
}

bool Collider::overlaps(const Collider& other) const {
    if (shape_ != Shape::Other && other.shape_ != Shape::Other) return overlaps(view(), other.view());
    return gb::overlaps(bounds(), other.bounds());
}

bool Collider::contains(const Vec3& world_point) const {
    if (shape_ == Shape::Box) return static_cast<const BoxVolume*>(this)->box().contains(world_point);
    if (shape_ == Shape::Sphere) {
        const Sphere s = static_cast<const SphereVolume*>(this)->sphere();
        const Vec3 d = world_point - s.center;
        return dot(d, d) <= s.radius * s.radius;
    }
    return bounds().contains(world_point);
}

void BoxVolume::fields(FieldVisitor& v) {
    collider_fields(v);
    field(v, "size", size);
}

OrientedBox BoxVolume::box() const {
    return kept_box();
}

const OrientedBox& BoxVolume::refresh_box() const {
    const Object& o = object();
    const std::uint64_t version = o.transform_version();
    const Quat r = o.rotation();
    const Vec3 s = o.lossy_scale();
    const OrientedBox before = box_;
    box_.center = o.transform_point(center);
    box_.axes = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
    box_.half = {std::abs(size.x * s.x) / 2, std::abs(size.y * s.y) / 2,
                 std::abs(size.z * s.z) / 2};
    if (generation_ == 0 || !same_bits(before, box_)) generation_ = next_generation();
    facts_.known = false;  // worked out for the first test
    // The axis-aligned box around it.
    bounds_ = OrientedBox{};
    bounds_.center = box_.center;
    const float h[3] = {box_.half.x, box_.half.y, box_.half.z};
    float extent[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        extent[0] += std::abs(box_.axes[i].x) * h[i];
        extent[1] += std::abs(box_.axes[i].y) * h[i];
        extent[2] += std::abs(box_.axes[i].z) * h[i];
    }
    bounds_.half = {extent[0], extent[1], extent[2]};
    kept_ = {version, center, size};
    return box_;
}

OrientedBox BoxVolume::bounds() const {
    kept_box();
    return bounds_;
}

void SphereVolume::fields(FieldVisitor& v) {
    collider_fields(v);
    field(v, "radius", radius);
}

Sphere SphereVolume::sphere() const {
    return kept_sphere();
}

const Sphere& SphereVolume::refresh_sphere() const {
    const Object& o = object();
    const std::uint64_t version = o.transform_version();
    const Vec3 s = o.lossy_scale();
    const float largest = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const Sphere before = sphere_;
    sphere_ = {o.transform_point(center), radius * largest};
    if (generation_ == 0 || !same_bits(before, sphere_)) generation_ = next_generation();
    bounds_ = OrientedBox{};
    bounds_.center = sphere_.center;
    bounds_.half = {sphere_.radius, sphere_.radius, sphere_.radius};
    kept_ = {version, center, {radius, 0, 0}};
    return sphere_;
}

OrientedBox SphereVolume::bounds() const {
    kept_sphere();
    return bounds_;
}

}  // namespace gb
