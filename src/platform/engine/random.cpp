/*
 * Turns the raw 32-bit draws of one engine into integers and floats within bounds; every draw
 * advances that engine, so a seeded run repeats only if the calls come in the same order.
 */
#include "platform/engine/random.hpp"

namespace gb {

void Random::seed_from_system() {
    std::random_device device;
    engine_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

std::int32_t Random::range(std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) return lo;
    // Widened before subtracting, as hi - lo can overflow 32 signed bits. For a span of 10 the
    // limit is 4294967290, and the six draws from there up are redrawn.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do {
        draw = next();
    } while (draw >= limit);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(draw % span));
}

float Random::value() {
    return static_cast<float>(next() / 4294967295.0);
}

float Random::range(float lo, float hi) {
    return lo + (hi - lo) * value();
}

}  // namespace gb
