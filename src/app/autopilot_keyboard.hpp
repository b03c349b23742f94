#pragma once
// The autopilot at the window's keyboard: its stick becomes the held arrow
// keys of the nearest of eight directions (W A S D), its buttons J (attack),
// K (defend) and L (roll), its potion H; every press and release goes in
// through the window's own key events, as a player's fingers on the keys.

#include <array>

#include "app/autopilot_controls.hpp"

namespace gb::window {
class Window;
}

namespace gb::app {

class KeyboardControls : public AutopilotControls {
public:
    explicit KeyboardControls(window::Window& window) : window_(window) {}
    ~KeyboardControls() override;
    void steer(float horizontal, float vertical) override;
    void press(std::string_view button) override;
    void release(std::string_view button) override;
    bool held(std::string_view button) const override;
    void drink_potion() override;

    // The direction keys for a stick position, right/ahead positive: the
    // nearest of the eight directions, none when the stick is let go.
    struct Directions {
        bool right = false, left = false, ahead = false, back = false;
        bool operator==(const Directions&) const = default;
    };
    static Directions directions_for(float horizontal, float vertical);

private:
    void hold(int glfw_key, bool down);

    window::Window& window_;
    Directions directions_;
    std::array<bool, 3> buttons_{};  // attack, defend, roll
};

}  // namespace gb::app
