#include "platform/mesh/noise.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace gb {

namespace {

// The permutation of 0..255, shuffled once at compile time from a fixed seed
// and written out twice so that lookups never wrap.
constexpr std::array<std::uint8_t, 512> make_permutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint32_t state = 0x9e3779b9u;
    for (int i = 255; i > 0; --i) {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto j = static_cast<std::size_t>(state % static_cast<std::uint32_t>(i + 1));
        const std::uint8_t t = p[static_cast<std::size_t>(i)];
        p[static_cast<std::size_t>(i)] = p[j];
        p[j] = t;
    }
    std::array<std::uint8_t, 512> doubled{};
    for (std::size_t i = 0; i < 512; ++i) doubled[i] = p[i & 255];
    return doubled;
}

constexpr std::array<std::uint8_t, 512> kPermutation = make_permutation();

// Lattice coordinates wrap every 256 cells; large inputs are folded into that
// period first so the conversion to int stays in range.
constexpr float kFoldLimit = 16777216.0f;  // 2^24: beyond it floats have no fraction

inline float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
inline float lerp(float a, float b, float t) {
    return a + t * (b - a);
}

// Eight gradient directions: the four diagonals (1, 1) and the four axes.
inline float grad(std::uint8_t hash, float x, float y) {
    switch (hash & 7) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x;
        case 5:
            return -x;
        case 6:
            return y;
        default:
            return -y;
    }
}

}  // namespace

float perlin_noise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    if (std::fabs(x) >= kFoldLimit) x = std::fmod(x, 256.0f);
    if (std::fabs(y) >= kFoldLimit) y = std::fmod(y, 256.0f);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const auto xi = static_cast<std::size_t>(static_cast<std::int32_t>(fx) & 255);
    const auto yi = static_cast<std::size_t>(static_cast<std::int32_t>(fy) & 255);
    const float dx = x - fx;
    const float dy = y - fy;
    const float u = fade(dx);
    const float v = fade(dy);
    const std::size_t a = kPermutation[xi] + yi;
    const std::size_t b = kPermutation[xi + 1] + yi;
    const float bottom =
        lerp(grad(kPermutation[a], dx, dy), grad(kPermutation[b], dx - 1.0f, dy), u);
    const float top = lerp(grad(kPermutation[a + 1], dx, dy - 1.0f),
                           grad(kPermutation[b + 1], dx - 1.0f, dy - 1.0f), u);
    const float n = lerp(bottom, top, v);
    // The corner contributions are at most 1 apart from 0 each way; the clamp
    // only absorbs rounding at the extremes.
    return std::fmin(1.0f, std::fmax(0.0f, (n + 1.0f) * 0.5f));
}

}  // namespace gb
