#include "app/autopilot_keyboard.hpp"

#include <cmath>

#include <GLFW/glfw3.h>

#include "platform/window/window.hpp"

namespace gb::app {

namespace {

// The hero's buttons and their keys, in the order of KeyboardControls::buttons_.
struct ButtonKey {
    std::string_view button;
    int key;
};
constexpr ButtonKey kButtonKeys[] = {{"RB", GLFW_KEY_J}, {"LB", GLFW_KEY_K}, {"B", GLFW_KEY_L}};

int index_of(std::string_view button) {
    for (int i = 0; i < 3; ++i)
        if (kButtonKeys[i].button == button) return i;
    return -1;
}

}  // namespace

KeyboardControls::~KeyboardControls() {
    // Nothing stays held after the autopilot is gone.
    steer(0, 0);
    for (const ButtonKey& b : kButtonKeys) release(b.button);
}

KeyboardControls::Directions KeyboardControls::directions_for(float horizontal, float vertical) {
    Directions d;
    const float length = std::hypot(horizontal, vertical);
    if (length < 1e-3f) return d;
    // A key counts when the stick leans more than half way between two of
    // the eight directions toward it: sin(22.5 degrees).
    const float lean = 0.38268343f * length;
    d.right = horizontal > lean;
    d.left = horizontal < -lean;
    d.ahead = vertical > lean;
    d.back = vertical < -lean;
    return d;
}

void KeyboardControls::hold(int glfw_key, bool down) {
    window_.key_event(glfw_key, down ? GLFW_PRESS : GLFW_RELEASE);
}

void KeyboardControls::steer(float horizontal, float vertical) {
    const Directions wanted = directions_for(horizontal, vertical);
    if (wanted.right != directions_.right) hold(GLFW_KEY_D, wanted.right);
    if (wanted.left != directions_.left) hold(GLFW_KEY_A, wanted.left);
    if (wanted.ahead != directions_.ahead) hold(GLFW_KEY_W, wanted.ahead);
    if (wanted.back != directions_.back) hold(GLFW_KEY_S, wanted.back);
    directions_ = wanted;
}

void KeyboardControls::press(std::string_view button) {
    const int i = index_of(button);
    if (i < 0 || buttons_[i]) return;
    buttons_[i] = true;
    hold(kButtonKeys[i].key, true);
}

void KeyboardControls::release(std::string_view button) {
    const int i = index_of(button);
    if (i < 0 || !buttons_[i]) return;
    buttons_[i] = false;
    hold(kButtonKeys[i].key, false);
}

bool KeyboardControls::held(std::string_view button) const {
    const int i = index_of(button);
    return i >= 0 && buttons_[i];
}

void KeyboardControls::drink_potion() {
    // A tap of H: down and up before the window's next look at its keys.
    hold(GLFW_KEY_H, true);
    hold(GLFW_KEY_H, false);
}

}  // namespace gb::app
