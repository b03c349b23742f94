/*
 * Checks that integer draws are evenly spread, bounded and repeatable for a seed, and that
 * quaternions built from Euler degrees or from a look direction turn the forward axis alike.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/engine/math.hpp"
#include "platform/engine/random.hpp"

namespace gb {
namespace {

TEST(Random, RangeIsUniformAndExcludesTheTop) {
    Random random(42);
    std::map<int, int> seen;
    for (int i = 0; i < 30000; ++i) ++seen[random.range(0, 3)];
    ASSERT_EQ(seen.size(), 3u);
    for (auto [value, count] : seen) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 3);
        // Each value is expected 30000 / 3 = 10000 times with a standard deviation near 82, so 400
        // allows almost five deviations.
        EXPECT_NEAR(count, 10000, 400);
    }
    EXPECT_EQ(random.range(5, 5), 5);  // an empty range gives its lower bound
    EXPECT_EQ(random.range(5, 2), 5);
}

TEST(Random, SameSeedSameNumbers) {
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
    Random c(7);
    EXPECT_EQ(c.range(0, 1 << 30), Random(7).range(0, 1 << 30));
}

TEST(Math, RotationsCompose) {
    const Quat yaw = Quat::from_euler({0, 90, 0});
    const Vec3 turned = yaw * Vec3{0, 0, 1};
    EXPECT_NEAR(turned.x, 1, 1e-6);
    EXPECT_NEAR(turned.z, 0, 1e-6);
    const Quat look = Quat::look_rotation({1, 0, 0});
    const Vec3 f = look * Vec3{0, 0, 1};
    EXPECT_NEAR(f.x, 1, 1e-5);
    // Compared without sign, because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(look.y), std::abs(yaw.y), 1e-5);
}

}  // namespace
}  // namespace gb
