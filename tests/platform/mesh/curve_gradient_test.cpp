// Keyframed curves (Hermite between keys, clamped outside) and colour
// gradients (blend or fixed, colour and alpha keys apart).

#include <gtest/gtest.h>

#include <limits>

#include <cstring>

#include "platform/mesh/curve.hpp"
#include "platform/mesh/gradient.hpp"

namespace gb {
namespace {

// Checks curves and colour gradients against values worked out by hand. Curve cases run as a
// table, each row pairing a curve and a time with the value expected there. Gradient tests state
// the exact colours at chosen times, then the order tests compare shuffled keys with sorted ones.
// The sampler test sets no colours of its own for the keyed gradient: it takes evaluate as the
// reference, so it relies on the gradient tests before it.
struct CurveCase {
    const char* name;
    Curve curve;
    float t;
    float expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CurveCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, Evaluate) {
    EXPECT_NEAR(GetParam().curve.evaluate(GetParam().t), GetParam().expected, 1e-5f);
}

// Each key reads time, value, slope arriving, slope leaving. Both slopes are zero here, which
// leaves only the 3s^2 - 2s^3 part of the Hermite form.
const Curve kEase{{{0, 0, 0, 0}, {1, 1, 0, 0}}};
// Leaves 0 rising with slope 2 and comes back to 0 with slope -2.
const Curve kBump{{{0, 0, 0, 2}, {1, 0, -2, 0}}};
// Two keys at time 1: the later one holds from 1 on.
const Curve kStep{{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}}};
// A span of 4 scales the tangents: 0 -> 4 over [0, 4] with slope 1 is a straight line.
const Curve kWide{{{0, 0, 0, 1}, {4, 4, 1, 0}}};

// Rows are worked by hand. For tangents_quarter, s = 0.25 weighs the leaving slope by 0.140625 and
// the arriving one by -0.046875, so 2 * 0.140625 + -2 * -0.046875 = 0.375. For wide_span the same
// weights are multiplied by the span of 4: 0.625 + 0.5625 - 0.1875 = 1. Row names become test
// names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CurveValues,
    ::testing::Values(CurveCase{"empty", Curve{}, 3, 0},
                      CurveCase{"single_before", Curve::constant(2), -5, 2},
                      CurveCase{"single_after", Curve::constant(2), 5, 2},
                      CurveCase{"linear_mid", Curve::linear(0, 0, 10, 1), 5, 0.5f},
                      CurveCase{"linear_quarter", Curve::linear(2, 1, 6, 3), 3, 1.5f},
                      CurveCase{"clamped_before", Curve::linear(0, 0, 10, 1), -1, 0},
                      CurveCase{"clamped_after", Curve::linear(0, 0, 10, 1), 11, 1},
                      CurveCase{"at_first_key", Curve::linear(0, 0.25f, 10, 1), 0, 0.25f},
                      CurveCase{"at_last_key", Curve::linear(0, 0.25f, 10, 1), 10, 1},
                      CurveCase{"ease_quarter", kEase, 0.25f, 0.15625f},  // 3s^2 - 2s^3
                      CurveCase{"tangents_mid", kBump, 0.5f, 0.5f},
                      CurveCase{"tangents_quarter", kBump, 0.25f, 0.375f},
                      CurveCase{"wide_span", kWide, 1, 1},
                      CurveCase{"duplicate_time_before", kStep, 0.999f, 0},
                      CurveCase{"duplicate_time_at", kStep, 1, 5},
                      CurveCase{"duplicate_time_after", kStep, 1.5f, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurveOrder, KeysOutOfOrderEvaluateAsIfSorted) {
    const Curve sorted{{{0, 0, 0, 1}, {1, 2, 0, 0}, {3, -1, 0.5f, 0.5f}, {4, 0, 0, 0}}};
    const Curve shuffled{{sorted.keys[2], sorted.keys[0], sorted.keys[3], sorted.keys[1]}};
    // A step of 0.125 is exact in binary, so the samples land precisely on every key time and on
    // both clamped sides.
    for (float t = -1; t <= 5; t += 0.125f) {
        EXPECT_FLOAT_EQ(shuffled.evaluate(t), sorted.evaluate(t)) << t;
    }
}

// The checks are non-fatal, so one call reports each channel that is off. Failures point at these
// lines rather than at the caller.
void expect_colour(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST(GradientBlend, MixesLinearlyBetweenKeysAndHoldsOutside) {
    const Gradient g = Gradient::two_colour({0, 0, 0, 0}, {1, 0.5f, 0.25f, 1});
    expect_colour(g.evaluate(0.25f), {0.25f, 0.125f, 0.0625f, 0.25f});
    expect_colour(g.evaluate(-3), {0, 0, 0, 0});
    expect_colour(g.evaluate(7), {1, 0.5f, 0.25f, 1});

    Gradient three;
    three.colour_keys = {{0.2f, {1, 0, 0, 1}}, {0.6f, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
    three.alpha_keys = {{0.5f, 1}, {1, 0}};
    expect_colour(three.evaluate(0.1f), {1, 0, 0, 1});
    expect_colour(three.evaluate(0.4f), {0.5f, 0.5f, 0, 1});
    // Colour and alpha find their own spans: 0.8 is halfway from green at 0.6 to blue at 1, but
    // 0.6 of the way from alpha 1 at 0.5 to alpha 0 at 1, giving 0.4.
    expect_colour(three.evaluate(0.8f), {0, 0.5f, 0.5f, 0.4f});
}

TEST(GradientBlend, ColourAlphaIsIgnoredAndMissingKeysReadAsOpaqueWhite) {
    Gradient g;
    expect_colour(g.evaluate(0.5f), {1, 1, 1, 1});
    g.colour_keys = {{0, {0.2f, 0.4f, 0.6f, 0}}};
    // The colour key carries alpha 0, yet the result is opaque because the alpha list is still
    // empty.
    expect_colour(g.evaluate(0.5f), {0.2f, 0.4f, 0.6f, 1});
    g.alpha_keys = {{0, 0.3f}};
    expect_colour(g.evaluate(0.5f), {0.2f, 0.4f, 0.6f, 0.3f});
}

TEST(GradientFixed, EachKeyHoldsUpToItsTime) {
    Gradient g;
    g.mode = GradientMode::Fixed;
    g.colour_keys = {{0.3f, {1, 0, 0, 1}}, {0.7f, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
    g.alpha_keys = {{0.5f, 0.25f}, {1, 0.75f}};
    // A key's own time still belongs to it: 0.3 reads red and 0.31 already green. Past the last
    // key, the last one holds.
    const std::pair<float, Color> cases[] = {{0.0f, {1, 0, 0, 0.25f}},  {0.3f, {1, 0, 0, 0.25f}},
                                             {0.31f, {0, 1, 0, 0.25f}}, {0.5f, {0, 1, 0, 0.25f}},
                                             {0.7f, {0, 1, 0, 0.75f}},  {0.9f, {0, 0, 1, 0.75f}},
                                             {1.5f, {0, 0, 1, 0.75f}}};
    for (const auto& [t, expected] : cases) {
        SCOPED_TRACE(t);
        expect_colour(g.evaluate(t), expected);
    }
}

TEST(GradientOrder, KeysOutOfOrderEvaluateAsIfSorted) {
    Gradient sorted;
    sorted.colour_keys = {{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
    sorted.alpha_keys = {{0, 0}, {1, 1}};
    Gradient shuffled = sorted;
    std::swap(shuffled.colour_keys[0], shuffled.colour_keys[2]);
    std::swap(shuffled.alpha_keys[0], shuffled.alpha_keys[1]);
    for (float t = 0; t <= 1; t += 0.0625f) expect_colour(shuffled.evaluate(t), sorted.evaluate(t));
}

// The sampler sorts once and must then read exactly as evaluate does, bit for
// bit, in both modes, with equal key times, outside the keys and for NaN.
TEST(GradientSampler, ReadsExactlyAsEvaluate) {
    // The two keys at 0.7 differ in colour, so sampler and evaluate must also order equal times
    // alike.
    Gradient g;
    g.colour_keys = {{0.7f, {0.1f, 0.9f, 0.3f, 1}},
                     {0.2f, {0.8f, 0.2f, 0.6f, 1}},
                     {0.7f, {0.5f, 0.5f, 0.5f, 1}},
                     {0.95f, {1, 1, 0, 1}}};
    g.alpha_keys = {{0.6f, 0.25f}, {0.1f, 0.75f}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (GradientMode mode : {GradientMode::Blend, GradientMode::Fixed}) {
        g.mode = mode;
        const GradientSampler sample(g);
        for (float t : {-1.0f, 0.0f, 0.1f, 0.2f, 0.33f, 0.7f, 0.71f, 0.95f, 1.0f, 2.0f, nan}) {
            const Color want = g.evaluate(t);
            const Color got = sample(t);
            // Comparing bytes is stricter than ==: it tells 0 from -0, and lets identical NaN
            // results match.
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                << "t " << t << " mode " << static_cast<int>(mode);
        }
    }
    // The temporary gradient lives until the end of this full expression, so the call is valid
    // even if the sampler refers to it.
    EXPECT_EQ(GradientSampler(Gradient{})(0.5f), (Color{1, 1, 1, 1}));
}

}  // namespace
}  // namespace gb
