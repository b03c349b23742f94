/*
 * Wraps a GLFW window with an OpenGL ES context and turns GLFW's callbacks into input that is read
 * frame by frame. The static callbacks find their Window through the user pointer and fill the
 * held keys and two pending lists; poll() then swaps the pending lists into the ones readers see.
 * GLFW's state is global, so a count of open windows decides when the library starts and ends.
 */
#include "platform/window/window.hpp"

#include <algorithm>

#include <GLFW/glfw3.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature, which needs its own
// nested #if because other preprocessors cannot parse the call.
#define GRIDBLADE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDBLADE_ASAN 1
#endif
#endif

#ifdef GRIDBLADE_ASAN
#include <dlfcn.h>
#include <link.h>

// The GL driver, the X libraries and the GL dispatch keep a few allocations
// for the life of the process (and the driver is unloaded at exit, leaving
// them unnamed). Under the leak checker the libraries are kept loaded and
// their allocations are not counted as leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri\nleak:libgallium\nleak:libGLX_mesa\nleak:libEGL_mesa\nleak:libLLVM\n"
           "leak:libX11\nleak:libxcb\nleak:libglfw\nleak:libglapi\nleak:libGLdispatch\nleak:libdrm\n"
           "leak:libGLESv2\nleak:libGLX\nleak:libEGL\nleak:libgbm\nleak:libexpat\n";
}
#endif

namespace gb::window {

namespace {

#ifdef GRIDBLADE_ASAN
// Keeps every library loaded now (the GL driver among them) loaded until exit.
void keep_libraries_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // RTLD_NOLOAD loads nothing new, it only finds a library already in the process;
            // RTLD_NODELETE then pins it. The main program reports an empty name and is skipped.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keep_libraries_loaded() {}
#endif

// GLFW is started when this is 0 and ended when it falls back to 0.
int g_open_windows = 0;
std::string g_last_error;

// GLFW's calls report failure only by their return value, so the latest text is kept here for the
// constructor's exceptions.
void remember_error(int, const char* text) {
    g_last_error = text ? text : "";
}

}  // namespace

Window::Window(const WindowOptions& options) {
    // GLFW allows this before glfwInit, and a failed start then leaves its text too.
    glfwSetErrorCallback(remember_error);
    if (g_open_windows == 0 && !glfwInit())
        throw WindowError("no display to open a window on (" + g_last_error + ")");
    // Hints stay set between windows, so those of an earlier one are cleared first.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWmonitor* monitor = options.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    int width = options.width, height = options.height;
    // Full screen takes the monitor's current mode, so the display does not change resolution.
    // Without a primary monitor the window opens at the size asked for.
    if (monitor) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        width = mode->width;
        height = mode->height;
    }
    window_ = glfwCreateWindow(width, height, options.title.c_str(), monitor, nullptr);
    if (!window_) {
        // The destructor does not run when the constructor throws, so with no other window open
        // the library is ended here.
        if (g_open_windows == 0) glfwTerminate();
        throw WindowError("cannot open an OpenGL ES 3.0 window (" + g_last_error + ")");
    }
    ++g_open_windows;
    fullscreen_ = monitor != nullptr;
    // The size asked for, not the monitor's, is what toggle_fullscreen() returns to.
    windowed_width_ = options.width;
    windowed_height_ = options.height;
    glfwMakeContextCurrent(window_);
    // Runs once the context exists, so that the GL driver is already among the loaded libraries.
    keep_libraries_loaded();
    set_swap_interval(options.vsync ? 1 : 0);
    // The callbacks cast this pointer back, so it is set before they are installed, and the object
    // must keep its address while the window lives.
    glfwSetWindowUserPointer(window_, this);
    glfwSetKeyCallback(window_, on_key);
    glfwSetMouseButtonCallback(window_, on_mouse_button);
    glfwSetCursorPosCallback(window_, on_cursor);
}

Window::~Window() {
    glfwDestroyWindow(window_);
    if (--g_open_windows == 0) glfwTerminate();
}

// Each press and pointer event is visible from one poll to the next. A key pressed and released
// within one poll is no longer in held_ but still shows in pressed_.
void Window::poll() {
    glfwPollEvents();
    pressed_.swap(pressed_pending_);
    pressed_pending_.clear();
    pointer_events_.swap(pointer_pending_);
    pointer_pending_.clear();
}

void Window::swap() {
    glfwSwapBuffers(window_);
}

bool Window::should_close() const {
    return glfwWindowShouldClose(window_);
}

void Window::request_close() {
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

int Window::framebuffer_width() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int Window::framebuffer_height() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

bool Window::key(int glfw_key) const {
    return std::find(held_.begin(), held_.end(), glfw_key) != held_.end();
}

bool Window::key_pressed(int glfw_key) const {
    return std::find(pressed_.begin(), pressed_.end(), glfw_key) != pressed_.end();
}

std::optional<Window::Gamepad> Window::gamepad() const {
#if !defined(GLFW_GAMEPAD_AXIS_LEFT_X)
    return std::nullopt;  // this GLFW (the browser's) has no gamepad mappings
#else
    // The first joystick that has a mapping and gives its state is used; others are ignored.
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        GLFWgamepadstate state;
        if (!glfwJoystickIsGamepad(joystick) || !glfwGetGamepadState(joystick, &state)) continue;
        Gamepad pad;
        std::copy(std::begin(state.axes), std::end(state.axes), pad.axes);
        for (int i = 0; i < 15; ++i) pad.buttons[i] = state.buttons[i] == GLFW_PRESS;
        return pad;
    }
    return std::nullopt;
#endif
}

void Window::toggle_fullscreen() {
    if (fullscreen_) {
        glfwSetWindowMonitor(window_, nullptr, windowed_x_, windowed_y_, windowed_width_,
                             windowed_height_, GLFW_DONT_CARE);
    } else if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        // Saved before the switch, because afterwards GLFW would report the full-screen position
        // and size.
        glfwGetWindowPos(window_, &windowed_x_, &windowed_y_);
        glfwGetWindowSize(window_, &windowed_width_, &windowed_height_);
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        // With no monitor nothing was switched, so fullscreen_ must not flip.
        return;
    }
    fullscreen_ = !fullscreen_;
}

void Window::set_swap_interval(int blanks) {
    // The interval applies to the current context, hence the constructor calls this after
    // glfwMakeContextCurrent.
    glfwSwapInterval(std::max(0, blanks));
}

int Window::refresh_rate() const {
#ifdef __EMSCRIPTEN__
    return 0;  // the page's own pacing
#else
    GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
    // GLFW gives a monitor only for a full-screen window, so a windowed one uses the primary. The
    // result 0 means unknown, for which choose_frame_pacing assumes 60.
    if (!monitor) monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 0;
#endif
}

double Window::now() {
    return glfwGetTime();
}

void Window::key_event(int glfw_key, int action) {
    const auto held = std::find(held_.begin(), held_.end(), glfw_key);
    if (action == GLFW_RELEASE) {
        if (held != held_.end()) held_.erase(held);
        return;
    }
    // A key is listed once however often it repeats, so one erase releases it. Repeats keep it
    // held but are not new presses.
    if (held == held_.end()) held_.push_back(glfw_key);
    if (action == GLFW_PRESS) pressed_pending_.push_back(glfw_key);
}

// The two sizes differ on scaled displays: with a window 800 wide and a framebuffer 1600 wide, x =
// 100 becomes 200. A window size of 0 leaves the coordinate unchanged.
Vec2d Window::window_to_framebuffer(double x, double y) const {
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    return {ww > 0 ? x * fw / ww : x, wh > 0 ? y * fh / wh : y};
}

Vec2d Window::framebuffer_to_window(double x, double y) const {
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    return {fw > 0 ? x * ww / fw : x, fh > 0 ? y * wh / fh : y};
}

// Only the left button acts, as pointer 0. mouse_down_ also decides whether cursor_event() queues
// moves, so moves are queued only between a down and its up.
void Window::mouse_button_event(int button, int action, double x, double y) {
    if (button != GLFW_MOUSE_BUTTON_LEFT || action == GLFW_REPEAT) return;
    const Vec2d at = window_to_framebuffer(x, y);
    mouse_down_ = action == GLFW_PRESS;
    pointer_pending_.push_back({mouse_down_ ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, 0,
                                static_cast<float>(at.x), static_cast<float>(at.y)});
}

void Window::cursor_event(double x, double y) {
    if (!mouse_down_) return;  // a drag; hovering means nothing to the screen layer
    const Vec2d at = window_to_framebuffer(x, y);
    pointer_pending_.push_back({PointerEvent::Kind::Move, 0, static_cast<float>(at.x), static_cast<float>(at.y)});
}

void Window::on_key(GLFWwindow* window, int key, int, int action, int) {
    static_cast<Window*>(glfwGetWindowUserPointer(window))->key_event(key, action);
}

void Window::on_mouse_button(GLFWwindow* window, int button, int action, int) {
    double x = 0, y = 0;
    // GLFW's button callback carries no position, so the cursor is asked for it, in window
    // coordinates.
    glfwGetCursorPos(window, &x, &y);
    static_cast<Window*>(glfwGetWindowUserPointer(window))->mouse_button_event(button, action, x, y);
}

void Window::on_cursor(GLFWwindow* window, double x, double y) {
    static_cast<Window*>(glfwGetWindowUserPointer(window))->cursor_event(x, y);
}

}  // namespace gb::window
