#pragma once
// The shared random generator. Unseeded (seeded from the system) by default;
// seed() makes a run reproducible. The mapping from generator output to ranges
// is our own, so a seed gives the same numbers with every standard library.

#include <cstdint>
#include <random>

namespace gb {

class Random {
public:
    Random() { seed_from_system(); }
    explicit Random(std::uint64_t seed) { this->seed(seed); }

    void seed(std::uint64_t seed) { engine_.seed(seed); }
    void seed_from_system();

    // Uniform integer in [lo, hi); lo when the range is empty.
    std::int32_t range(std::int32_t lo, std::int32_t hi);
    // Uniform float in [lo, hi], both ends included.
    float range(float lo, float hi);
    // Uniform float in [0, 1].
    float value();

private:
    std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }
    std::mt19937 engine_;
};

}  // namespace gb
