/*
 * Turns named triggers into changes on objects and keeps a record of the triggers and floats it
 * was given. A trigger runs each response with the same name at once: collision and activity
 * switch immediately, while an offset becomes a motion that later updates carry out against world
 * time. Motions hold handles, so a target may vanish midway.
 */
#include "platform/engine/animator.hpp"

#include <algorithm>

#include "platform/engine/colliders.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void AnimatorResponse::fields(FieldVisitor& v) {
    field(v, "trigger", trigger);
    field(v, "target", target);
    field(v, "offset", offset);
    field(v, "seconds", seconds);
    bool flag = false;
    // The field stays at -1 when the visitor does not enter it, which keeps "not given" apart from
    // an explicit false.
    if (v.enter("blocks")) {
        visit_value(v, flag);
        blocks = flag ? 1 : 0;
        v.leave();
    }
    if (v.enter("active")) {
        visit_value(v, flag);
        active = flag ? 1 : 0;
        v.leave();
    }
}

void Animator::fields(FieldVisitor& v) {
    field(v, "responses", responses);
}

void Animator::set_trigger(const std::string& name) {
    record_.push_back({world().time(), "trigger", name, 0});
    world().emit_event("animation", object().name() + ": " + name);
    for (const auto& response : responses) {
        if (response.trigger == name) respond(response);
    }
}

void Animator::set_float(const std::string& name, float value) {
    record_.push_back({world().time(), "float", name, value});
    // Holds just the latest value for each name, while the record above gains an entry for every
    // call.
    auto it = std::find_if(floats_.begin(), floats_.end(),
                           [&](const auto& f) { return f.first == name; });
    if (it == floats_.end()) {
        floats_.emplace_back(name, value);
    } else {
        it->second = value;
    }
}

float Animator::get_float(const std::string& name) const {
    auto it = std::find_if(floats_.begin(), floats_.end(),
                           [&](const auto& f) { return f.first == name; });
    // A float that was never set reads as 0.
    return it == floats_.end() ? 0.0f : it->second;
}

int Animator::trigger_count(const std::string& name) const {
    return static_cast<int>(std::count_if(record_.begin(), record_.end(), [&](const Record& r) {
        return r.kind == "trigger" && r.name == name;
    }));
}

void Animator::respond(const AnimatorResponse& response) {
    Object* target = response.target == "." ? &object() : object().find_child(response.target);
    if (!target) throw StepError("animator response names no object at '" + response.target + "'");
    if (response.blocks >= 0) {
        for (auto* volume : target->get_components<Collider>()) {
            // Trigger volumes are passed over, so a door that stops blocking still detects who
            // walks in.
            if (!volume->trigger) volume->set_enabled(response.blocks == 1);
        }
    }
    if (response.active >= 0) target->set_active(response.active == 1);
    if (length(response.offset) > 0) {
        // The offset counts from where the target is now, so firing the same trigger again after
        // the motion ends moves it a further offset.
        const Vec3 from = target->local_position();
        motions_.push_back(
            {target->ref(), from, from + response.offset, world().time(), response.seconds});
        // A move without duration is placed now and does not wait for the next update.
        if (response.seconds <= 0) target->set_local_position(from + response.offset);
    }
}

void Animator::update() {
    const double now = world().time();
    for (auto& motion : motions_) {
        Object* target = motion.target.get();
        if (!target) continue;
        // For a move from x = 1 by 3.5 over 0.6 s, 0.3 s gives t = 0.5 and x = 2.75. The clamp
        // stops it at the end position, and a zero duration skips the division.
        const float t =
            motion.seconds > 0
                ? static_cast<float>(std::clamp((now - motion.start) / motion.seconds, 0.0, 1.0))
                : 1.0f;
        target->set_local_position(motion.from + (motion.to - motion.from) * t);
    }
    // Finished motions go only after the loop has placed them at t = 1; dropping them earlier
    // would leave targets short of the end.
    std::erase_if(motions_,
                  [&](const Motion& m) { return !m.target || now >= m.start + m.seconds; });
}

}  // namespace gb
