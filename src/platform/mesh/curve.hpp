#pragma once
// A keyframed curve: keys of time and value with incoming and outgoing
// slopes, cubic Hermite between neighbouring keys. Content gives it as
//   {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}

#include <vector>

#include "platform/engine/fields.hpp"

namespace gb {

struct Keyframe {
    float time = 0;
    float value = 0;
    float in_tangent = 0;   // slope (value per unit time) arriving at the key
    float out_tangent = 0;  // slope leaving the key

    void fields(FieldVisitor& v);
};

struct Curve {
    std::vector<Keyframe> keys;

    // The curve at `t`: the first key's value before the first key, the last
    // key's after the last, 0 without keys. Keys are meant to be in time
    // order; out-of-order keys are evaluated as if sorted. Where two keys share
    // a time the later one holds from that time on.
    float evaluate(float t) const;
    float operator()(float t) const { return evaluate(t); }

    // A straight line from (t0, v0) to (t1, v1), flat outside.
    static Curve linear(float t0, float v0, float t1, float v1);
    // The same value everywhere.
    static Curve constant(float value);

    void fields(FieldVisitor& v);
};

}  // namespace gb
