#pragma once
// Collision volumes: boxes and spheres attached to objects. A volume marked
// `trigger` does not block movement; it reports contacts instead (an object
// entering it). Solid volumes block characters.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"

namespace gb {

// A box in world space: centre, three unit axes and half sizes along them.
struct OrientedBox {
    Vec3 center;
    std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    Vec3 half;

    // Inline: the characters' motor asks it in its inner loop.
    Vec3 closest_point(const Vec3& p) const {
        const Vec3 d = p - center;
        Vec3 result = center;
        const float limits[3] = {half.x, half.y, half.z};
        for (int i = 0; i < 3; ++i) {
            const float distance = std::clamp(dot(d, axes[i]), -limits[i], limits[i]);
            result += axes[i] * distance;
        }
        return result;
    }
    bool contains(const Vec3& p) const;
};

struct Sphere {
    Vec3 center;
    float radius = 0;
};

bool overlaps(const OrientedBox& a, const OrientedBox& b);
// Whether a box stands upright: turned about the vertical axis only (its
// second axis exactly up, the others exactly level), all values finite.
bool upright(const OrientedBox& box);
// What the tests of an upright box share, worked out once per shape.
struct UprightFacts {
    bool known = false;    // set by upright_facts(); a volume works them out when first tested
    bool upright = false;  // upright(box); nothing else is set if not
    bool regular = false;  // axes unit and square, sides alike enough for a shortcut
    float self0 = 0, self2 = 0;    // squared lengths of the level axes 0 and 2
    float reach0 = 0, reach2 = 0;  // the box's own reach along them
};
UprightFacts upright_facts(const OrientedBox& box);
// overlaps(a, b) for two upright boxes, and overlaps(box, sphere) for an
// upright box: the same answers, found with fewer operations.
bool overlaps_upright(const OrientedBox& a, const OrientedBox& b);
bool overlaps_upright(const OrientedBox& a, const UprightFacts& fa, const OrientedBox& b,
                      const UprightFacts& fb);
bool overlaps_upright(const OrientedBox& box, const Sphere& sphere);
bool overlaps(const OrientedBox& box, const Sphere& sphere);
bool overlaps(const Sphere& a, const Sphere& b);

class BoxVolume;
class SphereVolume;

// A box or sphere volume's world shape as kept, read once for many tests in
// a row: valid while the volume's object and settings stay as they are.
struct ShapeView {
    const OrientedBox* bounds = nullptr;  // nullptr: neither box nor sphere
    std::uint64_t generation = 0;         // Collider::shape_generation()
    const OrientedBox* box = nullptr;     // one of box and sphere is set
    // With box: its upright facts, which a volume works out for the first
    // test of a shape (most shapes are never tested), and so not const.
    UprightFacts* facts = nullptr;
    const Sphere* sphere = nullptr;
};

// A box or sphere as far as its movement goes: its centre, and the half
// axes of a box (axis times half size) or the radius of a sphere.
struct ShapeReach {
    bool box = false;
    Vec3 centre;
    std::array<Vec3, 3> reach{};
    float radius = 0;
};

// A volume's trigger switch, which reads and is set as a bool. Every change
// of any volume's switch is counted, so the physics can tell that none has
// changed without reading every volume.
class TriggerSwitch {
public:
    TriggerSwitch(bool on = false) : on_(on) {}
    TriggerSwitch(const TriggerSwitch&) = default;
    // Setting one switch from another is a change like any other.
    TriggerSwitch& operator=(const TriggerSwitch& other) { return *this = static_cast<bool>(other); }
    TriggerSwitch& operator=(bool on) {
        if (on != on_) {
            on_ = on;
            changes_.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    operator bool() const { return on_; }
    // Changes of any switch so far, on every thread (never fewer).
    static std::uint64_t changes() { return changes_.load(std::memory_order_relaxed); }

private:
    bool on_;
    static inline std::atomic<std::uint64_t> changes_{0};
};

// A switch as a content field: a bool.
void visit_value(FieldVisitor& v, TriggerSwitch& s);

class Collider : public Component {
public:
    TriggerSwitch trigger;

    // True when the two volumes intersect in world space.
    bool overlaps(const Collider& other) const;
    bool contains(const Vec3& world_point) const;
    // The world-space box that holds the whole volume, axis aligned.
    virtual OrientedBox bounds() const = 0;

    // A volume takes part in contacts while it is switched on.
    void on_enable() override;
    void on_disable() override;

    // This volume as a box or a sphere, or nullptr: the answers of a
    // dynamic_cast, read from the shape set at construction.
    const BoxVolume* as_box() const;
    const SphereVolume* as_sphere() const;

    // Changes whenever the world-space shape changes value (never the same
    // number for two shapes, of this volume or another); 0 for volumes that
    // are neither box nor sphere. While both volumes' numbers stay, a test
    // between them gives the same answer again.
    std::uint64_t shape_generation() const;
    // bounds() without the copy: the kept world box of a box or sphere, or
    // nullptr for other volumes (ask bounds() then).
    const OrientedBox* kept_bounds() const;
    // The kept shape, bounds and generation at once (all unset for volumes
    // that are neither box nor sphere).
    ShapeView view() const;
    // overlaps() of the two volumes the views were taken from (both box or
    // sphere), while neither has changed since.
    static bool overlaps(const ShapeView& a, const ShapeView& b);
    // Whether the kept shape was worked out from the settings the volume has
    // now (its object's transform aside). The caller names the kind of
    // volume, as as_box() told it, so that this reads only the kept shape.
    bool box_settings_kept() const;
    bool sphere_settings_kept() const;

protected:
    // Which of the two volumes this is, so contact tests need no casts.
    enum class Shape : std::uint8_t { Other, Box, Sphere };
    explicit Collider(Shape shape = Shape::Other) : shape_(shape) {}
    void collider_fields(FieldVisitor& v);

    // The world-space shape is kept while the object's transform and the
    // volume's own settings stay as they were when it was worked out.
    // A number for a shape that has just changed value.
    static std::uint64_t next_generation();

    struct Kept {
        std::uint64_t transform_version = 0;  // 0: nothing kept yet
        Vec3 center;
        Vec3 extent;  // a box's size; a sphere's radius, then zeros
        bool matches(std::uint64_t version, const Vec3& c, const Vec3& e) const {
            return transform_version == version && same_settings(c, e);
        }
        // Worked out at all, and from these settings.
        bool holds_settings(const Vec3& c, const Vec3& e) const { return transform_version != 0 && same_settings(c, e); }
        bool same_settings(const Vec3& c, const Vec3& e) const { return center == c && extent == e; }
    };

    // Its shape at the last physics step it took part in, and how far it
    // moved to it from the step before: kept by the physics, worked out once
    // a step however often it gathers its lists. Each shape holds its own,
    // after the fields below (see there).
    struct Travel {
        ShapeReach shape;
        float moved = 0;
        std::uint64_t step = 0;  // the physics step that shape and moved belong to
    };

private:
    friend class Physics;
    Shape shape_;
    Travel& travel() const;

protected:
    // What telling whether the kept shape still holds reads sits together,
    // here and in the first field of each shape right after: a frame asks
    // that of every volume, and of most it asks nothing else.
    mutable std::uint64_t generation_ = 0;  // shape_generation()
    mutable Kept kept_;

public:
    Vec3 center;  // in the object's own space
};

class BoxVolume : public Collider {
    GB_COMPONENT(BoxVolume)
public:
    Vec3 size{1, 1, 1};

    BoxVolume() : Collider(Shape::Box) {}
    void fields(FieldVisitor& v) override;
    OrientedBox box() const;
    OrientedBox bounds() const override;

private:
    friend class Collider;
    // The kept box while the object's transform and the fields are unchanged
    // (the usual case, checked inline); otherwise recomputed out of line.
    const OrientedBox& kept_box() const {
        if (kept_.matches(object().transform_version(), center, size)) return box_;
        return refresh_box();
    }
    const OrientedBox& refresh_box() const;
    mutable OrientedBox box_, bounds_;
    mutable UprightFacts facts_;  // of box_
    mutable Travel travel_;
};

class SphereVolume : public Collider {
    GB_COMPONENT(SphereVolume)
public:
    float radius = 0.5f;

    SphereVolume() : Collider(Shape::Sphere) {}
    void fields(FieldVisitor& v) override;
    Sphere sphere() const;
    OrientedBox bounds() const override;

private:
    friend class Collider;
    const Sphere& kept_sphere() const {
        if (kept_.matches(object().transform_version(), center, {radius, 0, 0})) return sphere_;
        return refresh_sphere();
    }
    const Sphere& refresh_sphere() const;
    mutable Sphere sphere_;
    mutable OrientedBox bounds_;
    mutable Travel travel_;
};

inline const BoxVolume* Collider::as_box() const {
    return shape_ == Shape::Box ? static_cast<const BoxVolume*>(this) : nullptr;
}

inline const SphereVolume* Collider::as_sphere() const {
    return shape_ == Shape::Sphere ? static_cast<const SphereVolume*>(this) : nullptr;
}

// Only boxes and spheres have shapes to keep (the physics asks no other).
inline Collider::Travel& Collider::travel() const {
    if (const auto* box = as_box()) return box->travel_;
    return static_cast<const SphereVolume*>(this)->travel_;
}

inline std::uint64_t Collider::shape_generation() const {
    if (const auto* box = as_box()) {
        box->kept_box();
        return box->generation_;
    }
    if (const auto* ball = as_sphere()) {
        ball->kept_sphere();
        return ball->generation_;
    }
    return 0;
}

inline ShapeView Collider::view() const {
    ShapeView v;
    if (const auto* box = as_box()) {
        v.box = &box->kept_box();
        v.facts = &box->facts_;
        v.bounds = &box->bounds_;
        v.generation = box->generation_;
    } else if (const auto* ball = as_sphere()) {
        v.sphere = &ball->kept_sphere();
        v.bounds = &ball->bounds_;
        v.generation = ball->generation_;
    }
    return v;
}

inline bool Collider::box_settings_kept() const {
    return kept_.holds_settings(center, static_cast<const BoxVolume*>(this)->size);
}

inline bool Collider::sphere_settings_kept() const {
    return kept_.holds_settings(center, {static_cast<const SphereVolume*>(this)->radius, 0, 0});
}

inline const OrientedBox* Collider::kept_bounds() const {
    if (const auto* box = as_box()) {
        box->kept_box();
        return &box->bounds_;
    }
    if (const auto* ball = as_sphere()) {
        ball->kept_sphere();
        return &ball->bounds_;
    }
    return nullptr;
}

}  // namespace gb
