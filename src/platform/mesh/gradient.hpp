#pragma once
// A colour gradient over 0..1: colour keys give red, green and blue, alpha
// keys give alpha. Content gives it as
//   {"mode": "Blend",
//    "colourKeys": [{"time": 0, "colour": "#2060ff"}, {"time": 1, "colour": [1, 1, 1]}],
//    "alphaKeys": [{"time": 0, "alpha": 1}]}

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/fields.hpp"

namespace gb {

enum class GradientMode : std::int32_t {
    Blend,  // linear between neighbouring keys
    Fixed,  // each key's value holds up to its time: the first key at or after t
};
std::span<const std::string_view> enum_members(GradientMode);

struct GradientColourKey {
    float time = 0;
    Color colour{1, 1, 1, 1};  // its alpha is not used

    void fields(FieldVisitor& v);
};

struct GradientAlphaKey {
    float time = 0;
    float alpha = 1;

    void fields(FieldVisitor& v);
};

struct Gradient {
    GradientMode mode = GradientMode::Blend;
    std::vector<GradientColourKey> colour_keys;
    std::vector<GradientAlphaKey> alpha_keys;

    // The colour at `t`: before the first key the first key's value, after the
    // last the last key's. Without colour keys the colour is white, without
    // alpha keys alpha is 1. Keys are meant to be in time order; out-of-order
    // keys are evaluated as if sorted.
    Color evaluate(float t) const;
    Color operator()(float t) const { return evaluate(t); }

    // From `from` at 0 to `to` at 1 (alpha from both colours).
    static Gradient two_colour(const Color& from, const Color& to);

    void fields(FieldVisitor& v);
};

// A gradient read many times over: its keys put in time order once, so each
// reading gives exactly Gradient::evaluate's colour without checking the order.
class GradientSampler {
public:
    explicit GradientSampler(const Gradient& gradient);
    Color operator()(float t) const;

private:
    GradientMode mode_;
    std::vector<GradientColourKey> colour_keys_;
    std::vector<GradientAlphaKey> alpha_keys_;
};

}  // namespace gb
