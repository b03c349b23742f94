/*
 * Turns pointer input and value changes into named operations on other objects. A control checks
 * its own state, emits a world event and hands its list of wired calls to run_ui_calls, which runs
 * them one by one under the world's guard. Each call looks through the target's components for the
 * operation, and ui_call_problem makes the same search without calling anything, so the two must
 * be changed together. Controls that are drawn or take pointers also mark the Ui dirty when they
 * are switched on or off.
 */
#include "platform/ui/controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

namespace {

void mark_dirty(const Component& c) {
    if (!c.attached()) return;
    if (auto* ui = c.world().find_service<Ui>()) ui->mark_dirty();
}

// Operations every object answers to when none of its components has them.
constexpr std::string_view kShow = "Show";
constexpr std::string_view kHide = "Hide";

// Throws StepError when the call cannot be made; run_ui_calls wraps each call in World::guarded,
// so the error ends that call and not the whole list.
void run_one(const UiCall& call, float value) {
    Object* target = call.target.get();
    if (!target) throw StepError("a call to '" + call.operation + "' has no target object");
    MessageArg argument;
    switch (call.argument) {
        case UiCall::Argument::None:
            break;
        case UiCall::Argument::Text:
            argument = call.text;
            break;
        case UiCall::Argument::Int:
            argument = call.intValue;
            break;
        case UiCall::Argument::Float:
            argument = call.floatValue;
            break;
        case UiCall::Argument::Value:
            argument = value;
            break;
    }
    // The first component that has the operation gets the call and the search ends there. A
    // component type named in the call narrows the search to that type.
    for (const auto& component : target->components()) {
        if (!call.component.empty() && component->type_name() != call.component) continue;
        if (!component->has_operation(call.operation)) continue;
        // Keep the target alive through the call, whatever it does.
        const std::shared_ptr<Component> hold = component;
        hold->call(call.operation, argument);
        return;
    }
    // Reached only when no component took the call, so a component with its own Show or Hide comes
    // first. The fallback also needs an argument still in its default state and no named component
    // type, because it acts on the object as a whole.
    if (call.component.empty() && argument.index() == 0 &&
        (call.operation == kShow || call.operation == kHide)) {
        target->set_active(call.operation == kShow);
        return;
    }
    throw StepError("no component " + (call.component.empty() ? "" : call.component + " ") +
                    "on '" + target->path() + "' has an operation named '" + call.operation +
                    "'");
}

std::string format_value(float value) {
    // snprintf never writes past the buffer, and the clamped values passed here need few
    // characters: 0.25 becomes "0.250".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

void UiCall::fields(FieldVisitor& v) {
    field(v, "target", target);
    field(v, "component", component);
    field(v, "operation", operation);
    field(v, "argument", argument);
    field(v, "text", text);
    field(v, "int", intValue);
    field(v, "float", floatValue);
}

std::span<const std::string_view> enum_members(UiCall::Argument) {
    // The names stand in the order of the enumerators, so a new Argument needs its name at the
    // same position, and an entry in the kKinds table of ui_call_problem.
    static constexpr std::array<std::string_view, 5> kNames{"none", "text", "int", "float",
                                                            "value"};
    return kNames;
}

std::string ui_call_problem(const UiCall& call) {
    const Object* target = call.target.get();
    if (!target) return "a call to '" + call.operation + "' has no target object";
    // Value controls pass a float.
    static constexpr int kKinds[] = {0, 3, 1, 2, 2};
    // Maps the argument to the kind number that operation_argument reports: Text (1) looks up 3,
    // while Float and Value both look up 2. The clamp keeps the index inside the table even when
    // the enum holds a number outside its members.
    const int wanted = kKinds[std::clamp(static_cast<int>(call.argument), 0, 4)];
    for (const auto& component : target->components()) {
        if (!call.component.empty() && component->type_name() != call.component) continue;
        const int takes = component->operation_argument(call.operation);
        // A negative result means that this component does not have the operation, so the search
        // goes on.
        if (takes < 0) continue;
        // The first component with the operation settles the answer, even if a later one would
        // accept the argument, because run_one stops at that same component.
        if (takes == wanted) return "";
        return std::string(component->type_name()) + "." + call.operation +
               " takes another kind of argument";
    }
    if (call.component.empty() && wanted == 0 && (call.operation == kShow || call.operation == kHide))
        return "";
    return "no component " + (call.component.empty() ? "" : call.component + " ") + "on '" +
           target->path() + "' has an operation named '" + call.operation + "'";
}

void run_ui_calls(Component& control, std::string_view step, const std::vector<UiCall>& calls,
                  float value) {
    // A call may change the control's own list (or remove it), so work on a copy.
    const std::vector<UiCall> copy = calls;
    // Shared ownership keeps the control alive until the loop ends, since the later calls still go
    // through control.world().
    const std::shared_ptr<Component> hold = control.shared_from_this();
    for (const UiCall& call : copy) {
        // One guard per call lets the rest of the list run after a failure. The step name joins
        // the two parts, such as "click Show".
        control.world().guarded(&control, std::string(step) + " " + call.operation,
                                [&] { run_one(call, value); });
    }
}

RectTransform* PointerReceiver::rect() const {
    return attached() ? object().get_component<RectTransform>() : nullptr;
}

// --- Image -----------------------------------------------------------------------

void Image::fields(FieldVisitor& v) {
    field(v, "color", color);
    // leave() is paired with a successful enter(), so it stays inside the branch.
    if (v.enter("sprite")) {
        v.sprite_name(sprite);
        v.leave();
    }
    field(v, "blocksPointer", blocksPointer);
}

void Image::on_enable() {
    mark_dirty(*this);
}

void Image::on_disable() {
    mark_dirty(*this);
}

// --- Button ----------------------------------------------------------------------

void Button::fields(FieldVisitor& v) {
    field(v, "interactable", interactable);
    field(v, "onClick", onClick);
}

void Button::on_enable() {
    mark_dirty(*this);
}

void Button::on_disable() {
    mark_dirty(*this);
}

// Letting go away from the button does nothing, so a user can still back out of a press by sliding
// off it.
void Button::pointer_up(const PointerEvent&, bool over) {
    if (over && interactable) press();
}

// Does not look at interactable; that check belongs to the pointer path, so code can press a
// button that pointers cannot.
void Button::press() {
    world().emit_event("button", object().name() + " pressed");
    run_ui_calls(*this, "click", onClick);
}

// --- Scrollbar -------------------------------------------------------------------

std::span<const std::string_view> enum_members(Scrollbar::Direction) {
    static constexpr std::array<std::string_view, 4> kNames{"LeftToRight", "RightToLeft",
                                                            "BottomToTop", "TopToBottom"};
    return kNames;
}

void Scrollbar::fields(FieldVisitor& v) {
    field(v, "interactable", interactable);
    // Visited directly and not through set_value, so loading a value emits no event and runs no
    // calls.
    field(v, "value", value_);
    field(v, "size", size);
    field(v, "direction", direction);
    field(v, "onValueChanged", onValueChanged);
    // Content may hold anything; the control only ever holds 0..1.
    value_ = std::isnan(value_) ? 0.0f : std::clamp(value_, 0.0f, 1.0f);
    size = std::isnan(size) ? 0.0f : std::clamp(size, 0.0f, 1.0f);
}

void Scrollbar::on_enable() {
    mark_dirty(*this);
}

void Scrollbar::on_disable() {
    mark_dirty(*this);
}

// NaN is dropped first, because clamp would let it through and it never compares equal to the
// stored value. Stopping on an equal value also ends the loop when a wired call sets the same
// value again.
void Scrollbar::set_value(float value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == value_) return;
    value_ = value;
    // The new value is already stored here; a detached control keeps it without telling anyone.
    if (!attached()) return;
    world().emit_event("scrollbar", object().name() + " = " + format_value(value_));
    run_ui_calls(*this, "value changed", onValueChanged, value_);
}

// On a 200 unit wide track with size 0.2 the handle is 40 long and has 160 to move in. A point 60
// from the left gives (60 - 20) / 160 = 0.25, or 0.75 for RightToLeft. BottomToTop is flipped too,
// because y grows downwards.
float Scrollbar::value_at(const Vec2& p) const {
    const RectTransform* transform = rect();
    if (!transform) return value_;
    const Rect& r = transform->canvas_rect();
    const bool across = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const float track = across ? r.width : r.height;
    const float handle = track * std::clamp(size, 0.0f, 1.0f);
    const float room = track - handle;
    // A handle that fills the track cannot move, and dividing by room would fail; the current
    // value stands.
    if (room <= 0) return value_;
    float along = across ? p.x - r.x : p.y - r.y;  // from the left or the top
    float t = (along - handle / 2) / room;
    if (direction == Direction::RightToLeft || direction == Direction::BottomToTop) t = 1 - t;
    return std::clamp(t, 0.0f, 1.0f);
}

// Takes the canvas position because value_at compares it with canvas_rect(), which is in canvas
// units.
void Scrollbar::pointer_down(const PointerEvent& event) {
    if (interactable) set_value(value_at(event.canvas_position));
}

void Scrollbar::pointer_drag(const PointerEvent& event) {
    if (interactable) set_value(value_at(event.canvas_position));
}

// --- Panel -----------------------------------------------------------------------

void Panel::on_enable() {
    world().emit_event("panel", object().name() + " shown");
}

void Panel::on_disable() {
    // Leaving the scene is not hiding.
    if (!object().removal_pending()) world().emit_event("panel", object().name() + " hidden");
}

}  // namespace gb
