#pragma once
// The virtual input registry: named axes ("Horizontal", "Vertical") and
// buttons ("RB", "LB", "B") that touch controls, a keyboard or the autopilot
// write, and the hero reads. What is written between frames is taken in at
// the start of the next frame, so every reader in a frame sees the same
// state, and a press is seen as "down" for exactly one frame.

#include <map>
#include <string>
#include <string_view>

namespace gb {

class World;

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
};

}  // namespace gb
