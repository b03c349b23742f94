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
    if (box_a && box_b) return gb::overlaps(box_a->box(), box_b->box());
    if (box_a && sphere_b) return gb::overlaps(box_a->box(), sphere_b->sphere());
    if (sphere_a && box_b) return gb::overlaps(box_b->box(), sphere_a->sphere());
    if (sphere_a && sphere_b) return gb::overlaps(sphere_a->sphere(), sphere_b->sphere());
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
