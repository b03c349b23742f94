// The upright box's squared distance against squaring what closest_point()
// gives, on generated boxes and points: turned and square boxes, axes with
// zeros of either sign and of other lengths, sides of no, negative, tiny and
// huge size, points on the faces, at signed zeros, far off, not finite.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/character/box_distance.hpp"

namespace gb {
namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(BoxDistance, UprightShortcutGivesTheFullReckoningsBits) {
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
    int answered = 0, refused = 0, far = 0, near = 0, on_face = 0, overflowing = 0;
    for (int n = 0; n < 40000; ++n) {
        OrientedBox box;
        const float yaw = yaws[pick(std::size(yaws))] * 0.017453292f;
        const float lengths[] = {1, 1, 1, 0.5f + unit(rng) * unit(rng), 3};  // scaled axes too
        const float length = lengths[pick(std::size(lengths))];
        const float c = std::cos(yaw) * length, s = std::sin(yaw) * length;
        box.axes[0] = {c, pick(2) ? 0.0f : -0.0f, -s};
        box.axes[1] = {pick(2) ? 0.0f : -0.0f, 1, pick(2) ? 0.0f : -0.0f};
        box.axes[2] = {s, pick(2) ? 0.0f : -0.0f, c};
        box.half = {sides[pick(std::size(sides))] * (pick(2) ? 1 : unit(rng)),
                    sides[pick(std::size(sides))], sides[pick(std::size(sides))]};
        box.center = {unit(rng) * 50, unit(rng) * 5, unit(rng) * 50};
        if (pick(10) == 0) box.center.x = pick(2) ? 1e37f : -0.0f;
        ASSERT_TRUE(upright(box)) << n;
        Vec3 p = box.center + Vec3{unit(rng), unit(rng), unit(rng)} * 3.0f;
        switch (pick(6)) {
            case 0: {  // on a face, exactly where the clamp bites
                const int axis = static_cast<int>(pick(3));
                const float h[3] = {box.half.x, box.half.y, box.half.z};
                p = box.center + box.axes[axis] * (pick(2) ? h[axis] : -h[axis]);
                ++on_face;
                break;
            }
            case 1: {  // one coordinate special
                float* coordinate[3] = {&p.x, &p.y, &p.z};
                *coordinate[pick(3)] = specials[pick(std::size(specials))];
                break;
            }
            case 2: p = p * 1e-3f; break;
            case 3:  // level offsets whose terms overflow, perhaps to a sum that is no number
                if (pick(3) == 0) {
                    p.x = pick(2) ? 3e38f : -3e38f;
                    p.z = pick(2) ? 3e38f : -3e38f;
                    ++overflowing;
                }
                break;
            default: break;
        }
        const Vec3 away = p - box.closest_point(p);
        const float full = dot(away, away);
        float quick = -1;
        if (!upright_squared_distance(box, p, quick)) {
            ++refused;
            EXPECT_EQ(quick, -1) << n;
            continue;
        }
        ++answered;
        (full > 1 ? far : near) += 1;
        if (std::isnan(full)) {
            EXPECT_TRUE(std::isnan(quick)) << n;
        } else {
            ASSERT_EQ(bits(quick), bits(full))
                << n << ": " << quick << " against " << full << " at " << p.x << "," << p.y << ","
                << p.z;
        }
    }
    // The table reaches what it means to.
    EXPECT_GT(answered, 35000);
    EXPECT_GT(refused, 100);
    EXPECT_GT(far, 5000);
    EXPECT_GT(near, 5000);
    EXPECT_GT(on_face, 5000);
    EXPECT_GT(overflowing, 1000);
}

}  // namespace
}  // namespace gb
