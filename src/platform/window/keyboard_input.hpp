#pragma once
// The desktop controls, written into the virtual input registry exactly as
// the touch controls write it: WASD or the arrows move ("Horizontal",
// "Vertical"), J attacks ("RB"), K defends ("LB"), L rolls ("B"). A mapped
// gamepad adds its left stick, X/square (attack), the left shoulder
// (defend) and B/circle (roll).

namespace gb {
class Input;
}

namespace gb::window {

class Window;

void write_controls(const Window& window, Input& input);

}  // namespace gb::window
