/*
 * Reads colour gradients by sampling the colour keys and the alpha keys separately and joining the
 * results. Both groups share one template, which picks the right value and blend through the
 * value_of and mix overloads. Gradient::evaluate checks the key order at each reading, while
 * GradientSampler sorts its own copies once and goes straight to sample_sorted.
 */
#include "platform/mesh/gradient.hpp"

#include <algorithm>

namespace gb {

namespace {

// Listed in the order of the GradientMode enumerators, so a name's index equals its enum value;
// keep the two in step.
constexpr std::string_view kGradientModeNames[] = {"Blend", "Fixed"};

struct Rgb {
    float r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, float s) {
    return {a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s};
}
float mix(float a, float b, float s) {
    return a + (b - a) * s;
}

Rgb value_of(const GradientColourKey& k) {
    return {k.colour.r, k.colour.g, k.colour.b};
}
float value_of(const GradientAlphaKey& k) {
    return k.alpha;
}

// One channel group over its keys, sorted by time.
template <class Key>
auto sample_sorted(const Key* keys, std::size_t n, GradientMode mode, float t) {
    // Reads keys[0] unchecked, so callers must rule out an empty list first. Past this line
    // keys[0].time < t, which makes i at least 1 and keys[i - 1] valid.
    if (!(t > keys[0].time)) return value_of(keys[0]);  // also for NaN
    // The first key at or after t: past every key before t. Counting instead
    // of stopping early keeps the loop free of hard-to-guess branches.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n; ++k) i += keys[k].time < t ? 1 : 0;
    if (i == n) return value_of(keys[n - 1]);
    // With keys at 0, 0.5 and 1, t = 0.3 counts one earlier key, so i = 1 and the key at 0.5 gives
    // the value; t = 0.5 gives the same key.
    if (mode == GradientMode::Fixed) return value_of(keys[i]);
    const Key& k0 = keys[i - 1];
    const Key& k1 = keys[i];
    const float span = k1.time - k0.time;  // > 0: k0.time < t <= k1.time
    return mix(value_of(k0), value_of(k1), (t - k0.time) / span);
}

template <class Key>
bool earlier(const Key& a, const Key& b) {
    return a.time < b.time;
}

template <class Key>
auto sample(const std::vector<Key>& keys, GradientMode mode, float t) {
    if (std::is_sorted(keys.begin(), keys.end(), earlier<Key>)) {
        return sample_sorted(keys.data(), keys.size(), mode, t);
    }
    std::vector<Key> sorted = keys;
    // Stable, so keys that share a time keep their stored order, as in_time_order also does; the
    // two ways of reading agree because of it.
    std::stable_sort(sorted.begin(), sorted.end(), earlier<Key>);
    return sample_sorted(sorted.data(), sorted.size(), mode, t);
}

template <class Key>
std::vector<Key> in_time_order(std::vector<Key> keys) {
    std::stable_sort(keys.begin(), keys.end(), earlier<Key>);
    return keys;
}

}  // namespace

std::span<const std::string_view> enum_members(GradientMode) {
    return kGradientModeNames;
}

void GradientColourKey::fields(FieldVisitor& v) {
    field(v, "time", time);
    field(v, "colour", colour);
}

void GradientAlphaKey::fields(FieldVisitor& v) {
    field(v, "time", time);
    field(v, "alpha", alpha);
}

void Gradient::fields(FieldVisitor& v) {
    field(v, "mode", mode);
    field(v, "colourKeys", colour_keys);
    field(v, "alphaKeys", alpha_keys);
}

Color Gradient::evaluate(float t) const {
    const Rgb rgb = colour_keys.empty() ? Rgb{1, 1, 1} : sample(colour_keys, mode, t);
    const float a = alpha_keys.empty() ? 1.0f : sample(alpha_keys, mode, t);
    return {rgb.r, rgb.g, rgb.b, a};
}

// The keys are copied, so later changes to the gradient do not reach the sampler.
GradientSampler::GradientSampler(const Gradient& gradient)
    : mode_(gradient.mode),
      colour_keys_(in_time_order(gradient.colour_keys)),
      alpha_keys_(in_time_order(gradient.alpha_keys)) {}

Color GradientSampler::operator()(float t) const {
    const Rgb rgb = colour_keys_.empty()
                        ? Rgb{1, 1, 1}
                        : sample_sorted(colour_keys_.data(), colour_keys_.size(), mode_, t);
    const float a = alpha_keys_.empty()
                        ? 1.0f
                        : sample_sorted(alpha_keys_.data(), alpha_keys_.size(), mode_, t);
    return {rgb.r, rgb.g, rgb.b, a};
}

Gradient Gradient::two_colour(const Color& from, const Color& to) {
    Gradient g;
    // The alpha inside a colour key is ignored, so it needs keys of its own below.
    g.colour_keys = {{0, from}, {1, to}};
    g.alpha_keys = {{0, from.a}, {1, to.a}};
    return g;
}

}  // namespace gb
