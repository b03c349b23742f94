#pragma once
// The controls of a screen: images, buttons, scrollbars and panels. Each is a
// component on an object with a RectTransform under a Canvas (texts are
// ScreenText, platform/engine/screen_text.hpp). See ui.hpp for the whole layer.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/ui/canvas.hpp"

namespace gb {

// One wired call of a control: an operation called by name on the target
// object, with an argument fixed in content or, for value controls, the new
// value. In content:
//   {"target": "Canvas/Menu", "operation": "LevelName", "argument": "text", "text": "World1"}
// "argument" is one of "none" (the default), "text", "int", "float" or
// "value" (the control's new value, a float); "component" optionally names
// the component type when several on the target have the operation.
struct UiCall {
    enum class Argument : std::int32_t { None, Text, Int, Float, Value };

    Ref<Object> target;
    std::string component;
    std::string operation;
    Argument argument = Argument::None;
    std::string text;
    std::int32_t intValue = 0;
    float floatValue = 0;

    void fields(FieldVisitor& v);
};
std::span<const std::string_view> enum_members(UiCall::Argument);

// Runs the calls in order, each as its own step (a failing one is reported
// and the next still runs). `value` is passed where the argument is "value".
void run_ui_calls(Component& control, std::string_view step, const std::vector<UiCall>& calls,
                  float value = 0);

// "" when the call can be made (its target has a component with that
// operation taking that kind of argument, or it is Show or Hide), else why not.
std::string ui_call_problem(const UiCall& call);

// A pointer (mouse or touch) at a screen position, in pixels.
struct PointerEvent {
    std::int32_t id = 0;
    Vec2 position;         // screen pixels, y down
    Vec2 canvas_position;  // the same point in the receiving control's canvas units
};

// A control that takes pointer events: the top-most interactable receiver
// under a pointer that goes down gets that pointer's moves and its up.
class PointerReceiver : public Component {
public:
    bool interactable = true;

    virtual void pointer_down(const PointerEvent& /*event*/) {}
    virtual void pointer_drag(const PointerEvent& /*event*/) {}
    // `over` tells whether the pointer went up over this control.
    virtual void pointer_up(const PointerEvent& /*event*/, bool /*over*/) {}
    // The pointer was taken away (the control was hidden, the pointer went down again).
    virtual void pointer_cancel() {}

    // The rectangle of this control's object (nullptr when it has none).
    RectTransform* rect() const;
    // Whether a pointer is down on this control.
    bool held() const { return holders_ > 0; }

private:
    friend class Ui;
    int holders_ = 0;
};

// A coloured box or a sprite (by name, see ui.hpp). Switching the component
// off hides it. With blocksPointer set it is a wall for pointers: controls
// below it get nothing where it lies.
class Image : public Component {
    GB_COMPONENT(Image)
public:
    Color color{1, 1, 1, 1};
    std::string sprite;
    bool blocksPointer = false;

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;
};

// A press (the pointer goes down and comes up on the button) runs onClick.
class Button : public PointerReceiver {
    GB_COMPONENT(Button)
public:
    std::vector<UiCall> onClick;

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;
    void pointer_up(const PointerEvent& event, bool over) override;

    // What a press does, also from code: tells the world and runs onClick.
    void press();
};

// A handle on a track. value 0..1 is the handle's position along direction,
// size 0..1 its length as a part of the track. Every change of value, from a
// pointer or from code, runs onValueChanged with the new value.
class Scrollbar : public PointerReceiver {
    GB_COMPONENT(Scrollbar)
public:
    enum class Direction : std::int32_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float size = 0.2f;
    Direction direction = Direction::LeftToRight;
    std::vector<UiCall> onValueChanged;

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;
    void pointer_down(const PointerEvent& event) override;
    void pointer_drag(const PointerEvent& event) override;

    float value() const { return value_; }
    // Clamps to 0..1; a change tells the world and runs onValueChanged.
    void set_value(float value);
    // The value that puts the handle's middle at a point (canvas units).
    float value_at(const Vec2& canvas_point) const;

private:
    float value_ = 0;
};
std::span<const std::string_view> enum_members(Scrollbar::Direction);

// Marks a panel: an object shown and hidden as a whole by activating it.
// The timeline tells each showing and hiding.
class Panel : public Component {
    GB_COMPONENT(Panel)
public:
    void on_enable() override;
    void on_disable() override;
};

}  // namespace gb
