/*
 * Plays levels with simulated fingers whose touches queue up until the page collects them as JSON.
 * The world drives it: a level's load makes a fresh pilot, the input system steps it, and the goal
 * event removes it. The queue belongs to PageAutopilot, so touches not yet collected outlive the
 * pilot.
 */
#include "web/page_autopilot.hpp"

#include <sstream>

#include "economy/progress_keys.hpp"

namespace gb::web {

std::string PageFingers::take_json(float pixel_ratio) {
    std::ostringstream out;
    out << "[";
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        const Touch& t = touches_[i];
        const char* kind = t.kind == Kind::Down ? "down" : t.kind == Kind::Move ? "move" : "up";
        // With a ratio of 2, canvas x 300 goes out as 150.
        out << (i ? "," : "") << "{\"kind\":\"" << kind << "\",\"finger\":" << t.finger
            << ",\"x\":" << t.at.x / pixel_ratio << ",\"y\":" << t.at.y / pixel_ratio << "}";
    }
    out << "]";
    touches_.clear();
    return out.str();
}

PageAutopilot::PageAutopilot(World& world) : world_(world) {
    world_.add_listener(this);
    world_.add_input_system([this](World&) { step(); });
    // The scene already open was loaded before this listener was added, so it is handled here.
    on_scene_loaded(world_.scene_name());
}

PageAutopilot::~PageAutopilot() {
    world_.remove_listener(this);
}

void PageAutopilot::on_scene_loaded(std::string_view name) {
    pilot_.reset();
    goal_reached_ = false;
    if (!keys::is_level_name(name)) return;
    pilot_ = std::make_unique<app::Autopilot>(world_);
    pilot_->use_controls(std::make_unique<app::TouchControls>(world_, &fingers_));
}

void PageAutopilot::on_event(std::string_view kind, std::string_view) {
    // At the goal the fingers are lifted and the menus are the page's to tap.
    if (kind != "goal") return;
    goal_reached_ = true;
    if (!pilot_) return;
    app::AutopilotControls& controls = pilot_->controls();
    // Let go through the pilot's controls while they still exist; after the reset nothing could
    // lift these fingers.
    controls.steer(0, 0);
    for (const char* button : {"RB", "LB", "B"}) controls.release(button);
    pilot_.reset();
}

void PageAutopilot::step() {
    // A stuck pilot is kept but no longer stepped, so stuck() can still give its reason.
    if (pilot_ && !pilot_->stuck()) pilot_->step();
}

std::string PageAutopilot::stuck() const {
    return pilot_ && pilot_->stuck() ? *pilot_->stuck() : std::string();
}

}  // namespace gb::web
