#include "web/mouse_input.hpp"

#include "web/touch_input.hpp"

namespace gb::web {

namespace {

constexpr const char* kCanvas = "#canvas";

EM_BOOL mouse_callback(int event_type, const EmscriptenMouseEvent* event, void* self) {
    return static_cast<EM_BOOL>(MouseInput::on_mouse_event(event_type, event, self));
}

}  // namespace

MouseInput::MouseInput(Ui& ui, const TouchInput& touch) : ui_(ui), touch_(touch) {
    emscripten_set_mousedown_callback(kCanvas, this, true, mouse_callback);
    // Moves and the release anywhere on the page: a drag may leave the canvas.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, mouse_callback);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, mouse_callback);
}

MouseInput::~MouseInput() {
    emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

int MouseInput::on_mouse_event(int event_type, const EmscriptenMouseEvent* event, void* self) {
    auto& input = *static_cast<MouseInput*>(self);
    if (input.touch_.touched() || event->button != 0) return 0;
    const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    // The canvas fills the page from its top left corner: page and canvas
    // positions are the same.
    const Vec2 at{static_cast<float>(event->clientX) * ratio, static_cast<float>(event->clientY) * ratio};
    switch (event_type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            input.down_ = true;
            input.ui_.pointer_down(0, at);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (input.down_) input.ui_.pointer_move(0, at);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!input.down_) return 0;
            input.down_ = false;
            input.ui_.pointer_up(0, at);
            break;
        default: return 0;
    }
    return 0;  // the page keeps its own handling (focus, GLFW's view of the mouse)
}

}  // namespace gb::web
