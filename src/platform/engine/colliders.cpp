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

Vec3 OrientedBox::closest_point(const Vec3& p) const {
    const Vec3 d = p - center;
    Vec3 result = center;
    const float limits[3] = {half.x, half.y, half.z};
    for (int i = 0; i < 3; ++i) {
        const float distance = std::clamp(dot(d, axes[i]), -limits[i], limits[i]);
        result += axes[i] * distance;
    }
    return result;
}

bool OrientedBox::contains(const Vec3& p) const {
    const Vec3 d = p - center;
    return std::abs(dot(d, axes[0])) <= half.x && std::abs(dot(d, axes[1])) <= half.y &&
           std::abs(dot(d, axes[2])) <= half.z;
}

namespace {

// Whether the other box's centre lies well inside a box with these axes
// and half sizes, given the centres' offset along each axis (`along`) and
// each axis's squared length (`self`). Then no axis can separate the two:
// along any axis the offset is below 0.94 of this box's own reach, a margin
// far beyond rounding for boxes this regular (axes unit and square to
// within 1e-5, sides within a factor of 200). Not finite values fail here.
bool centre_deep_inside(const std::array<Vec3, 3>& axes, const float half[3],
                        const float along[3], const float self[3]) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(along[i]) <= 0.9f * half[i])) return false;
    }
    const float lo = std::min({half[0], half[1], half[2]});
    const float hi = std::max({half[0], half[1], half[2]});
    if (!(lo > 0) || !(hi <= 200 * lo)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(self[i] - 1) <= 2e-5f)) return false;
    }
    return std::abs(dot(axes[0], axes[1])) <= 1e-5f && std::abs(dot(axes[0], axes[2])) <= 1e-5f &&
           std::abs(dot(axes[1], axes[2])) <= 1e-5f;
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

namespace {

// dot(u, v) where u.y or v.y is zero: the same sum without its zero term.
inline float dot_level(const Vec3& u, const Vec3& v) {
    return u.x * v.x + u.z * v.z;
}

}  // namespace

// The separating axis test of overlaps() with every term that is zero for
// upright boxes left out. With all values finite, a left-out term is a zero
// (of either sign) that adds nothing, and the sign of a zero never reaches a
// comparison (they all go through abs), so each axis is tried with the very
// same numbers; the early outs come in the same places.
bool overlaps_upright(const OrientedBox& a, const OrientedBox& b) {
    const Vec3 t = b.center - a.center;
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) return overlaps(a, b);
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    const float hb[3] = {b.half.x, b.half.y, b.half.z};
    // The level axes are 0 and 2; axis 1 points up in both boxes.
    const Vec3& a0 = a.axes[0];
    const Vec3& a2 = a.axes[2];
    const Vec3& b0 = b.axes[0];
    const Vec3& b2 = b.axes[2];
    // dot(a_i, b_j) of the level axes (the same products in either order).
    const float m00 = dot_level(a0, b0), m02 = dot_level(a0, b2);
    const float m20 = dot_level(a2, b0), m22 = dot_level(a2, b2);
    // A level axis, with the projections of the boxes' level axes onto it.
    auto level_separated = [&](const Vec3& axis, float self, float a_on0, float a_on2, float b_on0,
                               float b_on2, float& along) {
        along = 0;
        if (self < 1e-10f) return false;
        const float ra = ha[0] * std::abs(a_on0) + ha[2] * std::abs(a_on2);
        const float rb = hb[0] * std::abs(b_on0) + hb[2] * std::abs(b_on2);
        along = dot_level(t, axis);
        return std::abs(along) > ra + rb;
    };
    // The vertical axis: reach ha1 + hb1 (both boxes' up axes are it).
    const bool apart_vertically = std::abs(t.y) > ha[1] + hb[1];

    float along_a[3], self_a[3], along_b[3], self_b[3];
    self_a[0] = dot_level(a0, a0);
    self_a[1] = 1;
    self_a[2] = dot_level(a2, a2);
    if (level_separated(a0, self_a[0], self_a[0], dot_level(a2, a0), m00, m02, along_a[0]))
        return false;
    along_a[1] = t.y;
    if (apart_vertically) return false;
    if (level_separated(a2, self_a[2], dot_level(a0, a2), self_a[2], m20, m22, along_a[2]))
        return false;
    if (centre_deep_inside(a.axes, ha, along_a, self_a)) return true;
    self_b[0] = dot_level(b0, b0);
    self_b[1] = 1;
    self_b[2] = dot_level(b2, b2);
    if (level_separated(b0, self_b[0], m00, m20, self_b[0], dot_level(b2, b0), along_b[0]))
        return false;
    along_b[1] = t.y;
    if (level_separated(b2, self_b[2], m02, m22, dot_level(b0, b2), self_b[2], along_b[2]))
        return false;
    if (centre_deep_inside(b.axes, hb, along_b, self_b)) return true;
    // Edge axes. Two level axes cross to an upright one (0, c, 0).
    auto upright_separated = [&](float c) {
        if (c * c < 1e-10f) return false;
        return std::abs(t.y * c) > ha[1] * std::abs(c) + hb[1] * std::abs(c);
    };
    const Vec3* level_a[2] = {&a0, &a2};
    const Vec3* level_b[2] = {&b0, &b2};
    for (const Vec3* u : level_a) {
        for (const Vec3* v : level_b) {
            if (upright_separated(u->z * v->x - u->x * v->z)) return false;
        }
    }
    // A level axis crossed with up, and up with a level axis, lie level.
    auto level_axis_separated = [&](const Vec3& axis) {
        float along = 0;
        return level_separated(axis, dot_level(axis, axis), dot_level(a0, axis),
                               dot_level(a2, axis), dot_level(b0, axis), dot_level(b2, axis),
                               along);
    };
    for (const Vec3* u : level_a) {
        if (level_axis_separated(Vec3{-u->z, 0, u->x})) return false;
    }
    for (const Vec3* v : level_b) {
        if (level_axis_separated(Vec3{v->z, 0, -v->x})) return false;
    }
    return true;  // up crossed with up gives no axis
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

void Collider::collider_fields(FieldVisitor& v) {
    field(v, "trigger", trigger);
    field(v, "center", center);
}

bool Collider::overlaps(const Collider& other) const {
    const auto* box_a = as_box();
    const auto* box_b = other.as_box();
    const auto* sphere_a = as_sphere();
    const auto* sphere_b = other.as_sphere();
    if (box_a && box_b) {
        const OrientedBox& a = box_a->kept_box();
        const OrientedBox& b = box_b->kept_box();
        if (box_a->upright_ && box_b->upright_) return overlaps_upright(a, b);
        return gb::overlaps(a, b);
    }
    if (box_a && sphere_b) return gb::overlaps(box_a->kept_box(), sphere_b->kept_sphere());
    if (sphere_a && box_b) return gb::overlaps(box_b->kept_box(), sphere_a->kept_sphere());
    if (sphere_a && sphere_b) return gb::overlaps(sphere_a->kept_sphere(), sphere_b->kept_sphere());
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
    upright_ = upright(box_);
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
    kept_ = {version, center, size, 0};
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
    kept_ = {version, center, Vec3{}, radius};
    return sphere_;
}

OrientedBox SphereVolume::bounds() const {
    kept_sphere();
    return bounds_;
}

}  // namespace gb
