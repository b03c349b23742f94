/*
 * Evaluates keyframed curves as cubic Hermite segments and builds two simple kinds. A reading
 * checks that the keys are in time order first; an unordered set is copied and sorted for that
 * reading alone, so the stored keys stay as they are. The segment search relies on that order.
 */
#include "platform/mesh/curve.hpp"

#include <algorithm>

namespace gb {

void Keyframe::fields(FieldVisitor& v) {
    field(v, "time", time);
    field(v, "value", value);
    field(v, "inTangent", in_tangent);
    field(v, "outTangent", out_tangent);
}

void Curve::fields(FieldVisitor& v) {
    field(v, "keys", keys);
}

namespace {

bool earlier(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

float evaluate_sorted(const std::vector<Keyframe>& keys, float t) {
    if (keys.empty()) return 0;
    if (!(t > keys.front().time)) return keys.front().value;  // also for NaN
    if (t >= keys.back().time) return keys.back().value;
    // The first key after t; t lies in [previous key, that key).
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k0 = *(next - 1);
    const Keyframe& k1 = *next;
    const float span = k1.time - k0.time;  // > 0: k0.time <= t < k1.time
    const float s = (t - k0.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // s runs from 0 to 1 across the segment while tangents are slopes per unit of time, so each is
    // scaled by span.
    return h00 * k0.value + h10 * span * k0.out_tangent + h01 * k1.value +
           h11 * span * k1.in_tangent;
}

}  // namespace

float Curve::evaluate(float t) const {
    if (std::is_sorted(keys.begin(), keys.end(), earlier)) return evaluate_sorted(keys, t);
    std::vector<Keyframe> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), earlier);
    return evaluate_sorted(sorted, t);
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // Giving both ends the chord's slope makes the cubic a straight line: from (0, 0) to (2, 4)
    // the slope is 2, and t = 1 gives 0.5 + 2 - 0.5 = 2.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve{{{t0, v0, 0, slope}, {t1, v1, slope, 0}}};
}

Curve Curve::constant(float value) {
    return Curve{{{0, value, 0, 0}}};
}

}  // namespace gb
