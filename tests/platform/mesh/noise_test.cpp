// Gradient noise: 0.5 on the lattice, smooth, spread over 0..1, deterministic,
// safe for any input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/mesh/noise.hpp"

namespace gb {
namespace {

// Samples perlin_noise at hand-picked places and over long runs of points, and checks value,
// range, slope and repeatability. The function is called with nothing set up beforehand, and the
// tests share no state.
TEST(PerlinNoise, IsOneHalfOnEveryLatticePoint) {
    // At a lattice point the offset to it is zero, so its gradient adds nothing; the noise is 0
    // there, shown as exactly 0.5.
    for (float x : {-300.0f, -1.0f, 0.0f, 1.0f, 7.0f, 255.0f, 256.0f, 1000.0f}) {
        for (float y : {-2.0f, 0.0f, 3.0f, 99.0f})
            EXPECT_EQ(perlin_noise(x, y), 0.5f) << x << "," << y;
    }
}

TEST(PerlinNoise, SpreadsOverZeroToOneAroundOneHalf) {
    float lo = 1, hi = 0;
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 300; ++i) {
        for (int j = 0; j < 300; ++j) {
            // The uneven steps fall at changing places inside the cells, over about 52 by 57 of
            // them.
            const float v = perlin_noise(i * 0.173f - 20, j * 0.191f + 3);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            ++count;
        }
    }
    EXPECT_LT(lo, 0.15f);
    EXPECT_GT(hi, 0.85f);
    EXPECT_NEAR(sum / count, 0.5, 0.05);
}

TEST(PerlinNoise, IsSmooth) {
    // Its slope is bounded: a step of 0.001 moves it by far less than 0.01.
    for (int i = 0; i < 2000; ++i) {
        const float x = i * 0.0371f - 30, y = i * 0.0533f + 10;
        const float v = perlin_noise(x, y);
        EXPECT_LT(std::fabs(perlin_noise(x + 0.001f, y) - v), 0.01f) << x << "," << y;
        EXPECT_LT(std::fabs(perlin_noise(x, y + 0.001f) - v), 0.01f) << x << "," << y;
    }
}

TEST(PerlinNoise, SameInputSameValue) {
    const float first = perlin_noise(12.34f, 56.78f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(perlin_noise(12.34f, 56.78f), first);
    // Different places differ: it is not a constant.
    EXPECT_NE(perlin_noise(12.34f, 56.78f), perlin_noise(12.84f, 56.78f));
    // The same place within two neighbouring cells: equal values here would suggest a pattern that
    // repeats with each cell.
    EXPECT_NE(perlin_noise(0.3f, 0.6f), perlin_noise(1.3f, 0.6f));
}

TEST(PerlinNoise, AnyInputGivesAValueInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(perlin_noise(std::nanf(""), 1), 0.5f);
    EXPECT_EQ(perlin_noise(1, inf), 0.5f);
    EXPECT_EQ(perlin_noise(-inf, -inf), 0.5f);
    // All lie beyond the range of a 32-bit integer, so a cell number cannot simply be cast from
    // them.
    for (float big : {3e9f, -3e9f, 1e30f, -std::numeric_limits<float>::max()}) {
        const float v = perlin_noise(big, big * 0.5f + 0.25f);
        EXPECT_GE(v, 0.0f) << big;
        EXPECT_LE(v, 1.0f) << big;
    }
}

}  // namespace
}  // namespace gb
