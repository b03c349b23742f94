/*
 * Checks box and sphere volumes at three levels: hand-placed cases with known answers, the world
 * shapes a volume keeps, and random pairs where quicker tests must match slower ones. The random
 * part is a chain: overlaps_by_every_axis() is the reference for overlaps(), overlaps() is the
 * reference for overlaps_upright(), and the volumes' own overlaps() must match overlaps() on their
 * world boxes. A wrong answer low in the chain therefore weakens the checks above it. The random
 * tests also count hits and misses, so that a generator that yields just one answer fails instead
 * of passing without proving anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/engine/colliders.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

TEST(Colliders, BoxesOverlapByTheirOrientedShape) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    // A long thin wall along x, and a small box that its bounds would hit once turned.
    Object& wall = world.create_object("wall");
    auto& wall_box = wall.add_component<BoxVolume>();
    wall_box.size = {16, 4, 1};
    Object& probe = world.create_object("probe");
    auto& probe_box = probe.add_component<BoxVolume>();
    probe_box.size = {1, 1, 1};

    struct Case {
        Vec3 probe_at;
        float wall_yaw;
        bool overlap;
    };
    const Case cases[] = {
        {{7, 0, 0}, 0, true},      // near the end of the wall
        {{0, 0, 1.2f}, 0, false},  // beside it
        {{7, 0, 0}, 90, false},    // the wall now runs along z
        {{0, 0, 7}, 90, true},
        {{5.3f, 0, -5.3f}, 45, true},  // turning by +45 about y takes +x toward -z
        {{5.3f, 0, 5.3f}, 45, false},
    };
    for (const auto& c : cases) {
        // Both the rotation and the position are set anew for each case, so no case depends on the
        // one before it.
        wall.set_rotation(Quat::from_euler({0, c.wall_yaw, 0}));
        probe.set_position(c.probe_at);
        EXPECT_EQ(wall_box.overlaps(probe_box), c.overlap)
            << c.probe_at.x << "," << c.probe_at.z << " yaw " << c.wall_yaw;
        // Asked the other way round as well, since the answer must not depend on which volume is
        // asked.
        EXPECT_EQ(probe_box.overlaps(wall_box), c.overlap);
    }
}

// The room is centred at x = 10 with a scaled half size of 8, so its faces lie at x = 2 and x =
// 18, and at z = -8 and z = 8.
TEST(Colliders, SpheresAgainstBoxesAndSpheres) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Object& room = world.create_object("room");
    room.set_position({10, 0, 0});
    room.set_local_scale({2, 1, 2});
    auto& volume = room.add_component<BoxVolume>();
    volume.trigger = true;
    volume.size = {8, 4, 8};  // 16 x 4 x 16 once scaled
    Object& hero = world.create_object("hero");
    auto& body = hero.add_component<SphereVolume>();
    body.radius = 0.5f;
    body.center = {0, 1, 0};

    // The sphere's centre is 0.4 past the face at x = 18, less than its radius of 0.5. At 18.6 the
    // gap is 0.6 and they part.
    hero.set_position({18.4f, 0, 0});
    EXPECT_TRUE(volume.overlaps(body));
    hero.set_position({18.6f, 0, 0});
    EXPECT_FALSE(volume.overlaps(body));
    // Points just inside and just outside the face at z = 8, with x kept inside, so z alone
    // decides.
    EXPECT_TRUE(volume.contains({17.9f, 0, 7.9f}));
    EXPECT_FALSE(volume.contains({17.9f, 0, 8.1f}));

    Object& other = world.create_object("other");
    auto& ball = other.add_component<SphereVolume>();
    ball.radius = 1;
    // The hero's sphere sits 1 above its object, so y = 1 puts both centres level. The radii add
    // up to 1.5: from x = 18.6 to 20 is 1.4, which overlaps, and to 20.2 is 1.6, which does not.
    other.set_position({20, 1, 0});
    hero.set_position({18.6f, 0, 0});
    EXPECT_TRUE(body.overlaps(ball));
    other.set_position({20.2f, 1, 0});
    EXPECT_FALSE(body.overlaps(ball));
}

// A volume keeps its world shape between questions; a move of its object or
// of a parent, and a change of its own settings, must all be seen.
TEST(Colliders, KeptWorldShapesFollowMovesAndSettings) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Object& holder = world.create_object("holder");
    Object& crate = world.create_object("crate", &holder);
    auto& box = crate.add_component<BoxVolume>();
    auto& ball = crate.add_component<SphereVolume>();
    // Asks for the shape in each form, since bounds() and box() or sphere() must all be fresh
    // after a change. Centres are compared in x and z because nothing here moves in y.
    const auto check = [&](const std::string& what, Vec3 centre, float half_x, float radius) {
        const OrientedBox b = box.bounds();
        EXPECT_NEAR(b.center.x, centre.x, 1e-5) << what;
        EXPECT_NEAR(b.center.z, centre.z, 1e-5) << what;
        EXPECT_NEAR(b.half.x, half_x, 1e-5) << what;
        EXPECT_NEAR(box.box().center.x, centre.x, 1e-5) << what;
        EXPECT_NEAR(ball.sphere().center.x, centre.x, 1e-5) << what;
        EXPECT_NEAR(ball.sphere().radius, radius, 1e-5) << what;
        EXPECT_NEAR(ball.bounds().half.y, radius, 1e-5) << what;
    };
    // This first question also makes the volumes work out their shapes before anything changes, so
    // a shape wrongly kept from here would show in the later checks.
    check("at first", {0, 0, 0}, 0.5f, 0.5f);
    crate.set_local_position({2, 0, 0});
    check("the crate moves", {2, 0, 0}, 0.5f, 0.5f);
    holder.set_local_position({10, 0, 0});
    check("its parent moves", {12, 0, 0}, 0.5f, 0.5f);
    // The parent's scale acts on the crate's offset as well as its size: 10 + 3 * 2 = 16, and the
    // half size 0.5 becomes 1.5.
    holder.set_local_scale({3, 3, 3});
    check("its parent grows", {16, 0, 0}, 1.5f, 1.5f);
    box.size = {2, 1, 1};
    ball.radius = 1;
    check("the sizes change", {16, 0, 0}, 3, 3);
    // The volume's own centre is scaled too: 10 + 3 * (2 + 1) = 19.
    box.center = {1, 0, 0};
    ball.center = {1, 0, 0};
    check("the centres move", {19, 0, 0}, 3, 3);
    // A turn of +90 takes +x to -z, so the offset of 9 along x becomes z = -9 around the parent at
    // x = 10. The half sizes 3 and 1.5 of the bounds change places.
    holder.set_local_rotation(Quat::from_euler({0, 90, 0}));
    const OrientedBox turned = box.bounds();
    EXPECT_NEAR(turned.half.x, 1.5f, 1e-5) << "its parent turns: the long side along z";
    EXPECT_NEAR(turned.half.z, 3, 1e-5);
    EXPECT_NEAR(turned.center.x, 10, 1e-4);
    EXPECT_NEAR(turned.center.z, -9, 1e-4);

    // Setting the value already held keeps the transform and the shapes as
    // kept; a zero of the other sign is another value.
    const std::uint64_t version = crate.transform_version();
    const std::uint64_t shape = box.shape_generation();
    holder.set_local_rotation(holder.local_rotation());
    crate.set_local_position(crate.local_position());
    EXPECT_EQ(crate.transform_version(), version);
    EXPECT_EQ(box.shape_generation(), shape);
    // -0.0f == 0.0f is true, so a setter that compared with == would miss this change. The sign is
    // read with signbit below for the same reason.
    crate.set_local_position({2, -0.0f, 0});
    EXPECT_NE(crate.transform_version(), version);
    EXPECT_EQ(std::signbit(crate.local_position().y), true);
}


// Every face and edge axis, in a fixed order, with nothing skipped: what the
// quicker paths of overlaps() must agree with.
bool overlaps_by_every_axis(const OrientedBox& a, const OrientedBox& b) {
    // A separating axis test: two boxes are apart if, along some axis, their centres are further
    // apart than the two half widths together. The candidates are the three axes of each box and
    // the nine cross products of one axis from each.
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    const float hb[3] = {b.half.x, b.half.y, b.half.z};
    const Vec3 t = b.center - a.center;
    auto separated = [&](const Vec3& axis) {
        // Parallel edges have a cross product near zero, which gives no direction to test, so it
        // must not count as separating.
        if (dot(axis, axis) < 1e-10f) return false;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += ha[i] * std::abs(dot(a.axes[i], axis));
            rb += hb[i] * std::abs(dot(b.axes[i], axis));
        }
        // The axis need not be unit length, as both sides grow with it. The comparison is strict,
        // so touching boxes overlap: half sizes 1 and 1 with centres 2 apart give 2 > 2, which is
        // false. With NaN on either side it is false too, so such an axis never separates.
        return std::abs(dot(t, axis)) > ra + rb;
    };
    bool apart = false;
    for (int i = 0; i < 3; ++i) apart = apart || separated(a.axes[i]) || separated(b.axes[i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) apart = apart || separated(cross(a.axes[i], b.axes[j]));
    return !apart;
}

TEST(Colliders, BoxTestsAgreeWithTryingEveryAxis) {
    // A fixed seed repeats the same pairs on each run with the same standard library, so the pair
    // number in a failure message can be found again. Adding or reordering draws changes every
    // later pair.
    std::mt19937 random(11);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const auto turned_box = [&](float spread, float smallest, float largest, float quat_scale) {
        OrientedBox b;
        b.center = {uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)};
        Quat r = Quat::from_euler({uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)});
        // Scaled before the axes are made, so the axes carry whatever the rotation makes of a
        // quaternion that is not unit.
        r = {r.x * quat_scale, r.y * quat_scale, r.z * quat_scale, r.w * quat_scale};
        b.axes = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
        b.half = {uniform(smallest, largest), uniform(smallest, largest), uniform(smallest, largest)};
        return b;
    };
    struct Case {
        const char* name;
        float spread, smallest, largest, quat_scale;
    };
    const Case cases[] = {
        {"crowded, one often inside the other", 0.5f, 0.2f, 2, 1},
        {"blades: long and thin", 1, 0.02f, 1.5f, 1},
        {"far more different sizes", 1, 0.001f, 5, 1},
        {"touching and apart", 3, 0.2f, 2, 1},
        {"rotations that are not quite unit", 0.5f, 0.2f, 2, 1.002f},
        {"rotations far from unit", 0.5f, 0.2f, 2, 1.5f},
    };
    int overlapping = 0, apart = 0;
    for (const Case& c : cases) {
        int here = 0;
        for (int k = 0; k < 20000; ++k) {
            const OrientedBox a = turned_box(c.spread, c.smallest, c.largest, c.quat_scale);
            const OrientedBox b = turned_box(c.spread, c.smallest, c.largest, c.quat_scale);
            const bool expected = overlaps_by_every_axis(a, b);
            ASSERT_EQ(overlaps(a, b), expected) << c.name << ", pair " << k;
            // The physics tests a pair of volumes once for both orders.
            ASSERT_EQ(overlaps(b, a), expected) << c.name << ", pair " << k << " swapped";
            here += expected ? 1 : 0;
        }
        // Guards against a case whose pairs hardly ever overlap, which would leave one of the two
        // answers untested.
        EXPECT_GT(here, 100) << c.name;
        overlapping += here;
        apart += 20000 - here;
    }
    EXPECT_GT(apart, 10000);
    EXPECT_GT(overlapping, 10000);
    // Values that are not finite give the same answer as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const OrientedBox a = turned_box(0.1f, 1, 1, 1);
    for (int which = 0; which < 3; ++which) {
        // Starts as an exact copy of a, so just the one spoiled value differs. Each of the three
        // spoils every axis of the reference test, which then answers that they overlap; a quicker
        // path that reversed a comparison, such as !(x <= y), would answer otherwise.
        OrientedBox odd = a;
        if (which == 0) odd.center.x = nan;
        if (which == 1) odd.half.y = nan;
        if (which == 2) odd.axes[1].z = nan;
        EXPECT_EQ(overlaps(a, odd), overlaps_by_every_axis(a, odd)) << which;
        EXPECT_EQ(overlaps(odd, a), overlaps_by_every_axis(odd, a)) << which;
        EXPECT_EQ(overlaps(a, odd), overlaps(odd, a)) << which;
    }
}

// Boxes turned about the vertical axis only take the upright path; it must
// give the plain test's answer for every pair, touching and parallel ones
// included, and leave values that are not finite to the plain test.
TEST(Colliders, UprightBoxTestsAgreeWithThePlainTest) {
    std::mt19937 random(23);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    // On a grid of quarters, so that faces meet exactly.
    const auto quarter = [&](float lo, float hi) { return std::round(uniform(lo, hi) * 4) / 4; };
    struct Case {
        const char* name;
        float spread, smallest, largest;
        bool square_turns;  // yaw in steps of 90 degrees, positions and sizes in quarters
        float height_spread;
        bool skewed = false;  // level axes of any length and angle: no rotation, still upright
    };
    const Case cases[] = {
        {"crowded, any yaw", 0.8f, 0.2f, 1.5f, false, 0.5f},
        {"blades: long and thin", 1.5f, 0.02f, 1.2f, false, 0.5f},
        {"touching, parallel or square", 2, 0.25f, 1.5f, true, 1},
        {"stacked: apart or touching vertically", 0.5f, 0.25f, 1, true, 3},
        {"far more different sizes", 2, 0.001f, 6, false, 2},
        {"far from the origin", 2, 0.2f, 2, false, 1},
        {"skewed level axes", 1, 0.2f, 1.5f, false, 1, true},
    };
    int overlapping = 0, apart = 0;
    for (const Case& c : cases) {
        // The origin is picked by the case's name, so renaming that case in the table alone would
        // quietly move it back to zero. Near 40000, neighbouring floats are about 0.004 apart,
        // which makes rounding count against sizes from 0.2 to 2.
        const Vec3 origin = std::string(c.name) == "far from the origin" ? Vec3{40000, -300, 25000}
                                                                         : Vec3{};
        auto make = [&] {
            OrientedBox b;
            // Square turns give 0, 90, 180 or 270: a draw of 2.7 becomes 2 and so 180 degrees.
            const float yaw = c.square_turns ? 90.0f * std::floor(uniform(0, 4)) : uniform(-180, 180);
            const Quat r = Quat::from_euler({0, yaw, 0});
            b.axes = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
            // Replaces the rotated axes. The first and third get their own angle and length in the
            // level plane, so they are in general neither square to each other nor unit length,
            // while the second stays straight up.
            if (c.skewed) {
                const float u = uniform(-kPi, kPi), v = uniform(-kPi, kPi);
                const float ku = uniform(0.5f, 1.5f), kv = uniform(0.5f, 1.5f);
                b.axes = {Vec3{std::cos(u) * ku, 0, std::sin(u) * ku}, Vec3{0, 1, 0},
                          Vec3{std::cos(v) * kv, 0, std::sin(v) * kv}};
            }
            if (c.square_turns) {
                b.center = origin + Vec3{quarter(-c.spread, c.spread),
                                         quarter(-c.height_spread, c.height_spread),
                                         quarter(-c.spread, c.spread)};
                b.half = {quarter(c.smallest, c.largest), quarter(c.smallest, c.largest),
                          quarter(c.smallest, c.largest)};
            } else {
                b.center = origin + Vec3{uniform(-c.spread, c.spread),
                                         uniform(-c.height_spread, c.height_spread),
                                         uniform(-c.spread, c.spread)};
                b.half = {uniform(c.smallest, c.largest), uniform(c.smallest, c.largest),
                          uniform(c.smallest, c.largest)};
            }
            return b;
        };
        int here = 0, not_upright = 0, ball_hits = 0;
        for (int k = 0; k < 20000; ++k) {
            const OrientedBox a = make();
            const OrientedBox b = make();
            // A skipped pair would later be counted among those apart, so not_upright must end at
            // zero for the counts to mean anything.
            if (!upright(a) || !upright(b)) {
                ++not_upright;
                continue;
            }
            const bool expected = overlaps(a, b);
            ASSERT_EQ(overlaps_upright(a, b), expected) << c.name << ", pair " << k;
            ASSERT_EQ(overlaps_upright(b, a), expected) << c.name << ", pair " << k << " swapped";
            // A sphere about as large as b, at b's centre or at one of its corners.
            const Sphere ball{k % 2 ? b.center : b.center + b.axes[0] * b.half.x + b.axes[2] * b.half.z,
                              k % 3 ? b.half.y : 0.0f};
            const bool ball_expected = overlaps(a, ball);
            ASSERT_EQ(overlaps_upright(a, ball), ball_expected) << c.name << ", sphere " << k;
            ball_hits += ball_expected ? 1 : 0;
            // Skewed boxes are held only to agreement between the upright path and overlaps(), not
            // to the every-axis reference.
            if (!c.skewed) {
                ASSERT_EQ(overlaps_by_every_axis(a, b), expected) << c.name << ", pair " << k;
            }
            here += expected ? 1 : 0;
        }
        // Turns about the vertical axis alone give exactly level axes.
        EXPECT_EQ(not_upright, 0) << c.name;
        // Both answers must turn up at least a thousand times in each case, for boxes and for
        // spheres.
        EXPECT_GT(here, 1000) << c.name;
        EXPECT_GT(20000 - here, 1000) << c.name;
        EXPECT_GT(ball_hits, 1000) << c.name;
        EXPECT_GT(20000 - ball_hits, 1000) << c.name;
        overlapping += here;
        apart += 20000 - here;
    }
    EXPECT_GT(overlapping, 30000);
    EXPECT_GT(apart, 30000);

    // What is not upright, or not finite, is not taken for upright.
    OrientedBox level;
    level.half = {1, 1, 1};
    EXPECT_TRUE(upright(level));
    OrientedBox tilted = level;
    // The 5 degree part tips the vertical axis; the 30 degree yaw alone would have left the box
    // upright.
    const Quat tilt = Quat::from_euler({5, 30, 0});
    tilted.axes = {tilt * Vec3{1, 0, 0}, tilt * Vec3{0, 1, 0}, tilt * Vec3{0, 0, 1}};
    EXPECT_FALSE(upright(tilted));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int which = 0; which < 4; ++which) {
        OrientedBox odd = level;
        if (which == 0) odd.center.x = nan;
        if (which == 1) odd.half.y = inf;
        if (which == 2) odd.axes[0].x = nan;
        if (which == 3) odd.center.y = -inf;
        EXPECT_FALSE(upright(odd)) << which;
    }
    // Centres so far apart that their offset is not finite: the plain test answers.
    OrientedBox far_a = level, far_b = level;
    // Each centre is finite, so both boxes pass upright(), but their difference of 6e38 is beyond
    // the largest float, about 3.4e38, and becomes infinite. Checking each box alone cannot catch
    // this; it takes the pair.
    far_a.center.x = -3e38f;
    far_b.center.x = 3e38f;
    ASSERT_TRUE(upright(far_a) && upright(far_b));
    EXPECT_EQ(overlaps_upright(far_a, far_b), overlaps(far_a, far_b));
    EXPECT_EQ(overlaps_upright(far_b, far_a), overlaps(far_b, far_a));
    // The first sphere is finite but overflows in the same way against far_a; the other two are
    // not finite to begin with.
    for (const Vec3& at : {Vec3{3e38f, 0, 0}, Vec3{0, nan, 0}, Vec3{0, 0, -inf}}) {
        const Sphere ball{at, 1};
        EXPECT_EQ(overlaps_upright(far_a, ball), overlaps(far_a, ball));
    }
}

// Volumes on objects turned about the vertical axis take the upright path,
// and their contacts match the plain test of their world boxes.
TEST(Colliders, TurnedVolumesMatchThePlainTestOfTheirBoxes) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    std::mt19937 random(5);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    Object& one = world.create_object("one");
    Object& two = world.create_object("two");
    auto& box_one = one.add_component<BoxVolume>();
    auto& box_two = two.add_component<BoxVolume>();
    box_one.size = {0.9f, 1.6f, 1.8f};
    // Off the object's origin, so turning the object also moves the centre of its box.
    box_one.center = {-0.35f, -0.2f, 0.3f};
    box_two.size = {1, 2, 0.5f};
    Object& three = world.create_object("three");
    auto& ball = three.add_component<SphereVolume>();
    ball.radius = 0.6f;
    int overlapping = 0, upright_pairs = 0, ball_hits = 0;
    for (int k = 0; k < 4000; ++k) {
        // The kept shapes follow changed settings as well as moves.
        if (k % 100 == 0) box_one.size = {uniform(0.2f, 2), uniform(0.2f, 2), uniform(0.2f, 2)};
        // Every fourth pair has one box tilted: the plain path.
        const float tilt = k % 4 == 0 ? uniform(-20, 20) : 0;
        one.set_position({uniform(-1.5f, 1.5f), uniform(-1, 1), uniform(-1.5f, 1.5f)});
        one.set_rotation(Quat::from_euler({tilt, uniform(-180, 180), 0}));
        two.set_position({uniform(-1.5f, 1.5f), uniform(-1, 1), uniform(-1.5f, 1.5f)});
        two.set_rotation(Quat::from_euler({0, uniform(-180, 180), 0}));
        // Read after both objects have moved, so the plain test works on the same world shapes the
        // volumes must use below.
        const OrientedBox a = box_one.box();
        const OrientedBox b = box_two.box();
        upright_pairs += upright(a) && upright(b) ? 1 : 0;
        const bool expected = overlaps(a, b);
        ASSERT_EQ(box_one.overlaps(box_two), expected) << k;
        // Compared with the plain test in the same order, so each direction has its own reference.
        ASSERT_EQ(box_two.overlaps(box_one), overlaps(b, a)) << k;
        overlapping += expected ? 1 : 0;
        three.set_position({uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)});
        const bool ball_expected = overlaps(a, ball.sphere());
        ASSERT_EQ(box_one.overlaps(ball), ball_expected) << k;
        ASSERT_EQ(ball.overlaps(box_one), ball_expected) << k;
        ball_hits += ball_expected ? 1 : 0;
    }
    // A quarter of the 4000 pairs are tilted, which leaves 3000 upright by intent. Falling below
    // 2900 would mean that level turns no longer count as upright and the quick path goes largely
    // untested.
    EXPECT_GT(upright_pairs, 2900);
    EXPECT_GT(overlapping, 500);
    // Upper limits as well as lower ones, so that both hits and misses occur at least some 500
    // times.
    EXPECT_LT(overlapping, 3500);
    EXPECT_GT(ball_hits, 500);
    EXPECT_LT(ball_hits, 3500);
}

}  // namespace
}  // namespace gb
