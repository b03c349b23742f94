#pragma once
// The mouse of a desktop browser on the page's canvas, fed into the screen
// layer as pointer 0 while its left button is held, in canvas pixels: the
// browser's CSS pixels times the device pixel ratio (as the fingers are).

#include <emscripten/html5.h>

#include "platform/ui/ui.hpp"

namespace gb::web {

class TouchInput;

class MouseInput {
public:
    // Mouse events the browser makes from touches are left out once a finger
    // has touched: `touch` feeds those itself.
    MouseInput(Ui& ui, const TouchInput& touch);
    ~MouseInput();
    MouseInput(const MouseInput&) = delete;
    MouseInput& operator=(const MouseInput&) = delete;

    // The browser's callback (public for the C callback that forwards to it).
    static int on_mouse_event(int event_type, const EmscriptenMouseEvent* event, void* self);

private:
    Ui& ui_;
    const TouchInput& touch_;
    bool down_ = false;
};

}  // namespace gb::web
