/*
 * Turns stick positions and button names into finger events, which go to the sink when one was
 * given and to the screen layer otherwise. Controls are looked up afresh when needed, but where a
 * finger went down is remembered until it is lifted. The up event therefore still arrives when the
 * control has since moved or left the screen.
 */
#include "app/autopilot_touch.hpp"

#include <cmath>

#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"
#include "player/touch_button.hpp"
#include "player/touch_joystick.hpp"

namespace gb::app {

namespace {

constexpr std::int32_t kStickFinger = 1;
constexpr std::int32_t kPotionFinger = 9;

// The first control of its kind on screen that `accept`s, in creation order.
template <class T>
T* shown(ComponentIndex<T>& index, const auto& accept) {
    // Takes the first match that is active, not removed and enabled, so a control set that is
    // hidden is passed over for the one shown.
    for (const auto& [o, c] : index.entries()) {
        if (!o->active_in_hierarchy() || o->removed()) continue;
        if (c->active_and_enabled() && accept(*c)) return c;
    }
    return nullptr;
}

Vec2 centre_of(const Object& control) {
    const auto* rect = control.get_component<RectTransform>();
    if (!rect) return {};
    const Rect r = rect->screen_rect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

// Finger numbers must differ between controls held together, the stick's 1 included. Any name but
// RB and LB gets 4, so only one such button should be held at a time.
std::int32_t TouchControls::finger_of(std::string_view button) {
    if (button == "RB") return 2;
    if (button == "LB") return 3;
    return 4;
}

void TouchControls::down(std::int32_t finger, const Vec2& at) {
    if (sink_) sink_->down(finger, at);
    else world_.service<Ui>().pointer_down(finger, at);
}

void TouchControls::move(std::int32_t finger, const Vec2& at) {
    if (sink_) sink_->move(finger, at);
    else world_.service<Ui>().pointer_move(finger, at);
}

void TouchControls::up(std::int32_t finger, const Vec2& at) {
    if (sink_) sink_->up(finger, at);
    else world_.service<Ui>().pointer_up(finger, at);
}

void TouchControls::steer(float horizontal, float vertical) {
    Ui& ui = world_.service<Ui>();
    if (std::abs(horizontal) < 1e-3f && std::abs(vertical) < 1e-3f) {
        // Letting go comes before the stick is looked for, so the finger is lifted even when the
        // stick has just left the screen.
        if (stick_down_) up(kStickFinger, stick_at_);
        stick_down_ = false;
        return;
    }
    const TouchJoystick* stick = shown(sticks_, [](const TouchJoystick&) { return true; });
    if (!stick) return;  // no stick on screen: the hero stands
    ui.layout();
    // Screen units per canvas unit: subtracting the converted origin cancels any offset. If (0, 0)
    // lands at x 100 and (1, 0) at 100.5, the scale is 0.5.
    const float scale = ui.canvas_to_screen({1, 0}).x - ui.canvas_to_screen({0, 0}).x;
    // The finger goes down once and its base then stays fixed, since every later position is
    // measured from it.
    if (!stick_down_) {
        stick_base_ = ui.canvas_to_screen(stick_home);
        down(kStickFinger, stick_base_);
        stick_down_ = true;
    }
    // Screen y runs down; "ahead" is up. A little short of the rim, so the
    // whole-unit cut does not fall just below a full push.
    const float reach = static_cast<float>(stick->MovementRange) * scale;
    stick_at_ = {stick_base_.x + horizontal * reach, stick_base_.y - vertical * reach};
    move(kStickFinger, stick_at_);
}

void TouchControls::press(std::string_view button) {
    // A button already held is left alone, so its finger never goes down twice without an up.
    if (held_.count(button)) return;
    const TouchButton* control = shown(
        buttons_, [&](const TouchButton& b) { return b.buttonName == button && b.interactable; });
    // Nothing is recorded here, so held() stays false and a later press tries again.
    if (!control) return;  // not on screen now
    const Finger finger{finger_of(button), centre_of(control->object())};
    down(finger.id, finger.at);
    held_.emplace(std::string(button), finger);
}

void TouchControls::release(std::string_view button) {
    auto it = held_.find(button);
    if (it == held_.end()) return;
    up(it->second.id, it->second.at);
    held_.erase(it);
}

bool TouchControls::held(std::string_view button) const {
    return held_.count(button) > 0;
}

void TouchControls::drink_potion() {
    Object* potion = nullptr;
    for (const auto& entry : rects_.entries()) {
        Object* o = entry.object;
        if (o->name() == "Potion" && o->active_in_hierarchy() && !o->removed()) {
            potion = o;
            break;
        }
    }
    if (!potion) return;
    const Vec2 at = centre_of(*potion);
    // Down and up at the same point make a tap; nothing is kept in held_.
    down(kPotionFinger, at);
    up(kPotionFinger, at);
}

}  // namespace gb::app
