#pragma once
// Animation state driven by named triggers and floats. Headless, an animator
// records what it was told (tests read the record) and plays its responses:
// small authored reactions to a trigger, such as a door leaf sliding aside
// and no longer blocking the way.
//
// Content:
//   {"type": "Animator", "responses": [
//      {"trigger": "OpenTheDoor", "target": "Leaf", "offset": [3.5, 0, 0], "seconds": 0.6,
//       "blocks": false}]}
// `target` is a path below the animator's object ("." for itself); `offset`
// moves it over `seconds`; `blocks` switches its collision volumes on or off
// (left alone when not given); `active` switches the target on or off.

#include <string>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

struct AnimatorResponse {
    std::string trigger;
    std::string target = ".";
    Vec3 offset;
    float seconds = 0;
    std::int32_t blocks = -1;  // -1: leave the volumes alone, 0: off, 1: on
    std::int32_t active = -1;  // -1: leave the target alone, 0: off, 1: on

    void fields(FieldVisitor& v);
};

class Animator : public Component {
    GB_COMPONENT(Animator)
public:
    struct Record {
        double time;
        std::string kind;  // "trigger" or "float"
        std::string name;
        float value;
    };

    std::vector<AnimatorResponse> responses;

    void fields(FieldVisitor& v) override;
    void update() override;

    void set_trigger(const std::string& name);
    void set_float(const std::string& name, float value);
    float get_float(const std::string& name) const;

    const std::vector<Record>& record() const { return record_; }
    int trigger_count(const std::string& name) const;

private:
    struct Motion {
        Ref<Object> target;
        Vec3 from, to;
        double start;
        float seconds;
    };
    void respond(const AnimatorResponse& response);

    std::vector<Record> record_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<Motion> motions_;
};

}  // namespace gb
