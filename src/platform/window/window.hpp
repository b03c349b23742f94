#pragma once
// A desktop window with an OpenGL ES 3.0 context (GLFW), its keyboard, mouse
// and gamepad. It knows nothing of the game: the front end reads its state
// and writes the virtual input registry.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct GLFWwindow;

namespace gb::window {

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool visible = true;
    bool vsync = true;
    std::string title = "gridblade";
};

struct Vec2d {
    double x = 0, y = 0;
};

// A mouse or touch event in window pixels, top-left origin.
struct PointerEvent {
    enum class Kind { Down, Move, Up } kind = Kind::Down;
    int id = 0;  // 0 for the mouse
    float x = 0, y = 0;
};

class Window {
public:
    // Opens the window; throws WindowError when there is no display or no
    // OpenGL ES 3.0 context.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes in the events since the last call.
    void poll();
    void swap();
    bool should_close() const;
    void request_close();

    int framebuffer_width() const;
    int framebuffer_height() const;
    // Held now, by what the key events said.
    bool key(int glfw_key) const;
    // Pressed since the last poll.
    bool key_pressed(int glfw_key) const;
    // Pointer events since the last poll, in order.
    const std::vector<PointerEvent>& pointer_events() const { return pointer_events_; }

    // Gamepad state, when one is connected and mapped.
    struct Gamepad {
        float axes[6] = {};
        bool buttons[15] = {};
    };
    std::optional<Gamepad> gamepad() const;

    // The events as the system delivers them; GLFW's callbacks call these,
    // and so do the autopilot's keyboard and mouse, so both take one path.
    // `action` is GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE; positions are in
    // window coordinates (top-left origin), as the system gives them.
    void key_event(int glfw_key, int action);
    void mouse_button_event(int button, int action, double x, double y);
    void cursor_event(double x, double y);
    // Framebuffer pixels (what is drawn, and the screen layer's pixels) to
    // window coordinates; they differ on scaled displays.
    Vec2d framebuffer_to_window(double x, double y) const;

    // The display's refresh rate in frames per second; 0 when unknown.
    int refresh_rate() const;

    void toggle_fullscreen();
    bool fullscreen() const { return fullscreen_; }
    // Vertical blanks to wait per swap; 0 turns vertical sync off.
    void set_swap_interval(int blanks);

    // Seconds since the window opened.
    static double now();

private:
    static void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void on_mouse_button(GLFWwindow* window, int button, int action, int mods);
    static void on_cursor(GLFWwindow* window, double x, double y);

    GLFWwindow* window_ = nullptr;
    bool fullscreen_ = false;
    int windowed_x_ = 0, windowed_y_ = 0, windowed_width_ = 0, windowed_height_ = 0;
    Vec2d window_to_framebuffer(double x, double y) const;

    std::vector<int> held_;
    std::vector<int> pressed_;
    std::vector<int> pressed_pending_;
    std::vector<PointerEvent> pointer_events_;
    std::vector<PointerEvent> pointer_pending_;
    bool mouse_down_ = false;
};

}  // namespace gb::window
