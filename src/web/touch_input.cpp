/*
 * Turns the browser's touch events on the canvas into pointer calls on the screen layer. One C
 * callback serves four event types and finds its object through the user data pointer. Each event
 * is reduced to a phase, then its changed fingers are scaled and passed on one by one.
 */
#include "web/touch_input.hpp"

#include <emscripten/html5.h>

namespace gb::web {

namespace {

constexpr const char* kCanvas = "#canvas";

EM_BOOL touch_callback(int event_type, const EmscriptenTouchEvent* event, void* self) {
    return static_cast<EM_BOOL>(TouchInput::on_touch_event(event_type, event, self));
}

}  // namespace

TouchInput::TouchInput(Ui& ui) : ui_(ui) {
    emscripten_set_touchstart_callback(kCanvas, this, true, touch_callback);
    emscripten_set_touchmove_callback(kCanvas, this, true, touch_callback);
    emscripten_set_touchend_callback(kCanvas, this, true, touch_callback);
    emscripten_set_touchcancel_callback(kCanvas, this, true, touch_callback);
}

TouchInput::~TouchInput() {
    // The browser holds a raw pointer to this object, so the callbacks must be cleared before it
    // is gone.
    emscripten_set_touchstart_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchend_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, true, nullptr);
}

int TouchInput::on_touch_event(int event_type, const EmscriptenTouchEvent* event, void* self) {
    auto& input = *static_cast<TouchInput*>(self);
    // Stays set from the first touch on, which makes MouseInput drop its events from then on.
    input.touched_ = true;
    // A cancelled touch also counts as Up, so its pointer is not left pressed.
    const Phase phase = event_type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Phase::Down
                        : event_type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Phase::Move
                                                                   : Phase::Up;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The list also holds fingers that did not change: without this check, a second finger
        // landing would press the resting one again.
        if (!touch.isChanged) continue;
        // Identifier 0 becomes pointer 100, while the mouse uses pointer 0.
        input.feed(phase, kFirstFingerId + static_cast<std::int32_t>(touch.identifier),
                   static_cast<float>(touch.targetX), static_cast<float>(touch.targetY));
    }
    return 1;  // handled: the page neither scrolls nor makes mouse events of it
}

void TouchInput::feed(Phase phase, std::int32_t id, float css_x, float css_y) {
    const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    // At a ratio of 3, CSS position (100, 50) becomes (300, 150).
    const Vec2 at{css_x * ratio, css_y * ratio};
    switch (phase) {
        case Phase::Down: ui_.pointer_down(id, at); break;
        case Phase::Move: ui_.pointer_move(id, at); break;
        case Phase::Up: ui_.pointer_up(id, at); break;
    }
}

}  // namespace gb::web
