/*
 * Sums held keys and the gamepad, if there is one, into two axes and three buttons. All five are
 * written on each call, so a released key brings its control back to rest.
 */
#include "platform/window/keyboard_input.hpp"

#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>

#include "platform/input/input.hpp"
#include "platform/window/window.hpp"

namespace gb::window {

void write_controls(const Window& window, Input& input) {
    auto held = [&window](int a, int b) { return window.key(a) || window.key(b); };
    // Opposite keys cancel: D and A together give 1 - 1 = 0.
    float horizontal = (held(GLFW_KEY_D, GLFW_KEY_RIGHT) ? 1.0f : 0.0f) -
                       (held(GLFW_KEY_A, GLFW_KEY_LEFT) ? 1.0f : 0.0f);
    float vertical = (held(GLFW_KEY_W, GLFW_KEY_UP) ? 1.0f : 0.0f) -
                     (held(GLFW_KEY_S, GLFW_KEY_DOWN) ? 1.0f : 0.0f);
    bool attack = window.key(GLFW_KEY_J);
    bool defend = window.key(GLFW_KEY_K);
    bool roll = window.key(GLFW_KEY_L);
#if defined(GLFW_GAMEPAD_AXIS_LEFT_X)
    if (const auto pad = window.gamepad()) {
        // A resting stick is rarely exactly at zero, so readings up to 0.2 are dropped. Larger
        // ones count in full, without rescaling.
        constexpr float kDeadZone = 0.2f;
        const float x = pad->axes[GLFW_GAMEPAD_AXIS_LEFT_X];
        const float y = -pad->axes[GLFW_GAMEPAD_AXIS_LEFT_Y];  // up is negative on a pad
        if (std::abs(x) > kDeadZone) horizontal += x;
        if (std::abs(y) > kDeadZone) vertical += y;
        attack = attack || pad->buttons[GLFW_GAMEPAD_BUTTON_X];
        defend = defend || pad->buttons[GLFW_GAMEPAD_BUTTON_LEFT_BUMPER];
        roll = roll || pad->buttons[GLFW_GAMEPAD_BUTTON_B];
    }
#endif
    // Keys and stick add up: D with the stick at 0.7 makes 1.7, cut to 1.
    input.set_axis("Horizontal", std::clamp(horizontal, -1.0f, 1.0f));
    input.set_axis("Vertical", std::clamp(vertical, -1.0f, 1.0f));
    input.set_button("RB", attack);
    input.set_button("LB", defend);
    input.set_button("B", roll);
}

}  // namespace gb::window
