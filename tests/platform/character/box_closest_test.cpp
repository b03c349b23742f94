// The motor's closest point in line against OrientedBox::closest_point(), to
// the bit, on generated boxes and points: turned any way, upright with zeros
// of either sign in the axes, axes of other lengths, sides of no, negative,
// tiny and huge size, points on the faces, at signed zeros, far off and not
// finite, and boxes whose own values are not finite.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/character/box_closest.hpp"

namespace gb {
namespace {

// Equal bits, or both no number.
bool same(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

TEST(BoxClosest, InLineGivesTheBitsOfClosestPoint) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float yaws[] = {0, 90, 180, 270, 45, 30, -60, 1e-3f};
    const float sides[] = {0.5f, 2, 0, -1, 1e-30f, 1e30f, 7.25f, 0.3f};
    const float specials[] = {0.0f, -0.0f, 1e38f, -1e38f, kInf, -kInf, kNaN, 3e-39f};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(-1, 1);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int upright_boxes = 0, turned = 0, clamped = 0, inside = 0, not_finite = 0, negative_zeros = 0;
    for (int n = 0; n < 40000; ++n) {
        OrientedBox box;
        const float lengths[] = {1, 1, 1, 0.5f + unit(rng) * unit(rng), 3};
        const float length = lengths[pick(std::size(lengths))];
        if (pick(3) == 0) {  // turned any way
            const Quat q = Quat::from_euler({unit(rng) * 180, unit(rng) * 180, unit(rng) * 180});
            box.axes = {q * Vec3{length, 0, 0}, q * Vec3{0, 1, 0}, q * Vec3{0, 0, length}};
            ++turned;
        } else {  // upright, as level boxes are
            const float yaw = yaws[pick(std::size(yaws))] * 0.017453292f;
            const float c = std::cos(yaw) * length, s = std::sin(yaw) * length;
            box.axes[0] = {c, pick(2) ? 0.0f : -0.0f, -s};
            box.axes[1] = {pick(2) ? 0.0f : -0.0f, 1, pick(2) ? 0.0f : -0.0f};
            box.axes[2] = {s, pick(2) ? 0.0f : -0.0f, c};
            upright_boxes += upright(box) ? 1 : 0;
        }
        box.half = {sides[pick(std::size(sides))] * (pick(2) ? 1 : unit(rng)),
                    sides[pick(std::size(sides))], sides[pick(std::size(sides))]};
        box.center = {unit(rng) * 50, unit(rng) * 5, unit(rng) * 50};
        if (pick(10) == 0) box.center.x = pick(2) ? 1e37f : -0.0f;
        if (pick(50) == 0) box.half.z = specials[pick(std::size(specials))];
        Vec3 p = box.center + Vec3{unit(rng), unit(rng), unit(rng)} * 3.0f;
        switch (pick(6)) {
            case 0: {  // on a face, exactly where the clamp bites
                const int axis = static_cast<int>(pick(3));
                const float h[3] = {box.half.x, box.half.y, box.half.z};
                p = box.center + box.axes[axis] * (pick(2) ? h[axis] : -h[axis]);
                break;
            }
            case 1: {  // one coordinate special
                float* coordinate[3] = {&p.x, &p.y, &p.z};
                *coordinate[pick(3)] = specials[pick(std::size(specials))];
                break;
            }
            case 2: p = p * 1e-3f; break;
            case 3:  // level offsets whose terms overflow
                if (pick(3) == 0) {
                    p.x = pick(2) ? 3e38f : -3e38f;
                    p.z = pick(2) ? 3e38f : -3e38f;
                }
                break;
            default: break;
        }
        const Vec3 full = box.closest_point(p);
        const Vec3 quick = closest_point_in_line(box, p);
        ASSERT_TRUE(same(quick.x, full.x) && same(quick.y, full.y) && same(quick.z, full.z))
            << n << ": (" << quick.x << ", " << quick.y << ", " << quick.z << ") against ("
            << full.x << ", " << full.y << ", " << full.z << ")";
        const bool finite = std::isfinite(full.x) && std::isfinite(full.y) && std::isfinite(full.z);
        not_finite += finite ? 0 : 1;
        (full.x == p.x && full.y == p.y && full.z == p.z ? inside : clamped) += 1;
        negative_zeros += std::signbit(full.x) && full.x == 0 ? 1 : 0;
    }
    // The table reaches what it means to.
    EXPECT_GT(upright_boxes, 20000);
    EXPECT_GT(turned, 10000);
    EXPECT_GT(clamped, 10000);
    EXPECT_GT(inside, 100);
    EXPECT_GT(not_finite, 1000);
    EXPECT_GT(negative_zeros, 0);
}

}  // namespace
}  // namespace gb
