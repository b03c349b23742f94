// How far two volumes are from parting and how far a volume moved: the
// physics keeps a pair without testing it while the second stays below the
// first, so the two must never let a pair through that the test would part.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/engine/contact_depth.hpp"

namespace gb {
namespace {

// A box or sphere with what a view of it points at.
struct Shape {
    bool box = false;
    OrientedBox b;
    mutable UprightFacts facts;  // as a volume keeps them
    Sphere s;

    ShapeView view() const {
        ShapeView v;
        v.generation = 1;
        if (box) {
            v.box = &b;
            v.facts = &facts;
        } else {
            v.sphere = &s;
        }
        return v;
    }
};

Shape make_box(const Vec3& centre, const Quat& turn, const Vec3& size) {
    Shape shape;
    shape.box = true;
    shape.b.center = centre;
    shape.b.axes = {turn * Vec3{1, 0, 0}, turn * Vec3{0, 1, 0}, turn * Vec3{0, 0, 1}};
    shape.b.half = size * 0.5f;
    shape.facts = upright_facts(shape.b);
    return shape;
}

Shape make_sphere(const Vec3& centre, float radius) {
    Shape shape;
    shape.s = {centre, radius};
    return shape;
}

class Shapes {
public:
    explicit Shapes(unsigned seed) : random_(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
    Vec3 spot(float reach) { return {uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)}; }
    // Half of the boxes stand upright (the physics' quicker tests), half are tilted.
    Quat turn() {
        const float tilt = uniform(0, 1) < 0.5f ? 0.0f : uniform(-60, 60);
        return Quat::from_euler({tilt, uniform(-180, 180), tilt * 0.5f});
    }
    Vec3 size() { return {uniform(0.2f, 4), uniform(0.2f, 4), uniform(0.2f, 4)}; }

    Shape shape(bool box, const Vec3& far) {
        const Vec3 centre = far + spot(1.5f);
        if (box) {
            const Quat turned = turn();
            return make_box(centre, turned, size());
        }
        return make_sphere(centre, uniform(0.2f, 2));
    }
    // The same shape moved, turned and resized by up to about `step`.
    Shape moved(const Shape& from, float step) {
        if (!from.box) return make_sphere(from.s.center + spot(step), std::max(0.0f, from.s.radius + uniform(-step, step)));
        Shape shape = from;
        const Quat nudge = Quat::from_euler({uniform(-20, 20) * step, uniform(-40, 40) * step, uniform(-20, 20) * step});
        shape.b.axes = {nudge * from.b.axes[0], nudge * from.b.axes[1], nudge * from.b.axes[2]};
        shape.b.center = from.b.center + spot(step);
        const Vec3 grow = spot(step) * 0.5f;
        shape.b.half = {std::max(0.05f, from.b.half.x + grow.x), std::max(0.05f, from.b.half.y + grow.y),
                        std::max(0.05f, from.b.half.z + grow.z)};
        shape.facts = upright_facts(shape.b);
        return shape;
    }

private:
    std::mt19937 random_;
};

// Generated pairs of every kind, near the origin and hundreds of metres out
// (where rounding is larger), moved by amounts from far below their parting
// distance to far above it.
TEST(ContactDepth, ShapesMovedLessThanTheirPartingDistanceStillOverlap) {
    Shapes gen(11);
    int overlapping[3] = {0, 0, 0}, kept[3] = {0, 0, 0};
    for (int trial = 0; trial < 30000; ++trial) {
        const int kind = trial % 3;  // box and box, box and sphere, sphere and sphere
        const Vec3 far = trial % 4 == 0 ? gen.spot(500) : Vec3{};
        const Shape a = gen.shape(kind < 2, far);
        const Shape b = gen.shape(kind == 0, far);
        const float parting = parting_distance(a.view(), b.view());
        ASSERT_GE(parting, 0);
        if (parting == 0) continue;
        ASSERT_TRUE(Collider::overlaps(a.view(), b.view())) << "trial " << trial;
        ++overlapping[kind];
        const float step = parting * gen.uniform(0.05f, 1.5f);
        const Shape a2 = gen.moved(a, step), b2 = gen.moved(b, step);
        const float moved = moved_at_most(shape_reach(a.view()), shape_reach(a2.view())) +
                            moved_at_most(shape_reach(b.view()), shape_reach(b2.view()));
        if (!(parting_left(parting, moved) > 0)) continue;
        ++kept[kind];
        ASSERT_TRUE(Collider::overlaps(a2.view(), b2.view())) << "trial " << trial << ", moved " << moved
                                                              << " of " << parting;
    }
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_GT(overlapping[kind], 1000) << kind;
        EXPECT_GT(kept[kind], 300) << kind;
    }
}

// No point of a box goes further than moved_at_most() says: its corners
// (the furthest points of a move) checked one by one.
TEST(ContactDepth, NoCornerOfABoxMovesFurtherThanItsBound) {
    Shapes gen(5);
    for (int trial = 0; trial < 5000; ++trial) {
        const Shape a = gen.shape(true, {});
        const Shape b = gen.moved(a, gen.uniform(0.01f, 2));
        const float bound = moved_at_most(shape_reach(a.view()), shape_reach(b.view()));
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 from = a.b.center, to = b.b.center;
            const float half_a[3] = {a.b.half.x, a.b.half.y, a.b.half.z};
            const float half_b[3] = {b.b.half.x, b.b.half.y, b.b.half.z};
            for (int i = 0; i < 3; ++i) {
                const float sign = (corner >> i) & 1 ? 1.0f : -1.0f;
                from += a.b.axes[i] * (sign * half_a[i]);
                to += b.b.axes[i] * (sign * half_b[i]);
            }
            ASSERT_LE(length(to - from), bound * (1 + 1e-5f) + 1e-6f) << "trial " << trial;
        }
    }
}

TEST(ContactDepth, NothingIsKnownOfShapesApartOrNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Shape box = make_box({0, 0, 0}, Quat{}, {2, 2, 2});
    const Shape ball = make_sphere({0.5f, 0, 0}, 1);
    ASSERT_GT(parting_distance(box.view(), ball.view()), 0.5f);
    Shape bad_centre = box, bad_half = box, bad_axis = box, bad_radius = ball;
    bad_centre.b.center.x = nan;
    bad_half.b.half.y = inf;
    bad_axis.b.axes[2].x = nan;
    bad_radius.s.radius = inf;
    const struct {
        const char* name;
        const Shape& a;
        const Shape& b;
    } cases[] = {{"apart", box, make_sphere({5, 0, 0}, 1)},
                 {"centre not a number", bad_centre, ball},
                 {"infinite half size", bad_half, ball},
                 {"axis not a number", bad_axis, ball},
                 {"axis not a number, two boxes", box, bad_axis},
                 {"infinite radius", box, bad_radius}};
    for (const auto& c : cases) EXPECT_EQ(parting_distance(c.a.view(), c.b.view()), 0) << c.name;

    // A move that is not a number, or a box become a sphere, keeps nothing.
    EXPECT_FALSE(parting_left(1, moved_at_most(shape_reach(box.view()), shape_reach(bad_centre.view()))) > 0);
    EXPECT_EQ(moved_at_most(shape_reach(box.view()), shape_reach(ball.view())), inf);
    EXPECT_EQ(moved_at_most(shape_reach(ball.view()), shape_reach(ball.view())), 0);
}

// Many moves too small to change a float by themselves still add up: what
// is left is never more than the distance less all the moves.
TEST(ContactDepth, WhatIsLeftAfterManySmallMovesIsRoundedDown) {
    float left = 1;
    const int moves = 1000000;
    for (int i = 0; i < moves; ++i) left = parting_left(left, 1e-8f);
    EXPECT_LE(left, 1 - moves * 1e-8);
    EXPECT_GT(left, 0);
}

}  // namespace
}  // namespace gb
