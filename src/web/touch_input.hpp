#pragma once
// Every finger on the page's canvas, fed into the screen layer as its own
// pointer (the joystick and a button can be held at once), in canvas pixels:
// the browser's CSS pixels times the device pixel ratio.

#include <emscripten/html5.h>

#include "platform/ui/ui.hpp"

namespace gb::web {

class TouchInput {
public:
    explicit TouchInput(Ui& ui);
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // True once a finger has touched: the browser's mouse events made from
    // touches are then not fed in a second time.
    bool touched() const { return touched_; }

    // Pointer ids of fingers start here, clear of the mouse's.
    static constexpr std::int32_t kFirstFingerId = 100;

private:
public:
    // The browser's callback (public for the C callback that forwards to it).
    static int on_touch_event(int event_type, const EmscriptenTouchEvent* event, void* self);

private:
    enum class Phase { Down, Move, Up };
    void feed(Phase phase, std::int32_t id, float css_x, float css_y);

    Ui& ui_;
    bool touched_ = false;
};

}  // namespace gb::web
