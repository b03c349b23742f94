#pragma once
// The virtual input registry: named axes ("Horizontal", "Vertical") and
// buttons ("RB", "LB", "B") that touch controls, a keyboard or the autopilot
// write, and the hero reads. What is written between frames is taken in at
// the start of the next frame, so every reader in a frame sees the same
// state, and a press is seen as "down" for exactly one frame.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gb {

class World;
class Input;

// An axis object that a touch control owns and writes: while it is
// registered, reading the axis of its name gives the value last written into
// it (read at once, not at the next frame), added to what set_axis wrote for
// that name (a keyboard, a scripted run) and clamped to -1..1.
class VirtualAxis {
public:
    // A new axis object; it matches the input axis of the same name.
    explicit VirtualAxis(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool matchWithInputManager = true;
    float GetValue() const { return value_; }
    void Update(float value) { value_ = value; }
    // Unregisters this axis, when it is still the one registered under its
    // name (an axis replaced by a newer one of that name leaves it alone).
    void Remove();

private:
    friend class Input;
    std::string name_;
    float value_ = 0;
    Input* registry_ = nullptr;
};

class Input {
public:
    explicit Input(World& world);

    // Writers.
    void set_axis(std::string_view name, float value);  // clamped to -1..1
    void set_button(std::string_view name, bool held);
    void press(std::string_view name) { set_button(name, true); }
    void release(std::string_view name) { set_button(name, false); }

    // Readers: the state taken in at the start of this frame.
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;       // held
    bool button_down(std::string_view name) const;  // pressed since the last frame
    bool button_up(std::string_view name) const;    // released since the last frame

    // Takes in what was written; runs first in every frame.
    void begin_frame();

    // Registered axis objects, by name.
    bool AxisExists(std::string_view name) const;
    void UnRegisterVirtualAxis(std::string_view name);
    // Registers `axis`; a second axis of a name already registered is
    // refused: it is reported and nothing is registered.
    void RegisterVirtualAxis(const std::shared_ptr<VirtualAxis>& axis);
    // Every refused registration, for the timeline and tests.
    int refused_registrations() const { return refused_; }

private:
    struct Button {
        bool written = false;
        bool held = false;
        bool before = false;
        bool pressed_between = false;  // a press and release between two frames still counts
    };
    std::map<std::string, float, std::less<>> written_axes_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, Button, std::less<>> buttons_;
    std::map<std::string, std::shared_ptr<VirtualAxis>, std::less<>> virtual_axes_;
    World& world_;
    int refused_ = 0;
};

}  // namespace gb
