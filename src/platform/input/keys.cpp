/*
 * Publishes key writes once per frame, from an input system registered with the world.
 */
#include "platform/input/keys.hpp"

#include "platform/engine/world.hpp"

namespace gb {

Keys::Keys(World& world) {
    world.add_input_system([this](World&) { begin_frame(); });
}

void Keys::set_key(int code, bool held) {
    if (held) {
        written_.insert(code);
        pressed_between_.insert(code);
    } else {
        written_.erase(code);
    }
}

void Keys::begin_frame() {
    before_ = held_;
    held_ = written_;
    // A key pressed and released between frames still counts as held for this one.
    held_.insert(pressed_between_.begin(), pressed_between_.end());
    pressed_between_.clear();
}

}  // namespace gb
