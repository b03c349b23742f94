#include "platform/window/window.hpp"

#include <algorithm>

#include <GLFW/glfw3.h>

#if defined(__SANITIZE_ADDRESS__)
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
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keep_libraries_loaded() {}
#endif

int g_open_windows = 0;
std::string g_last_error;

void remember_error(int, const char* text) {
    g_last_error = text ? text : "";
}

}  // namespace

Window::Window(const WindowOptions& options) {
    glfwSetErrorCallback(remember_error);
    if (g_open_windows == 0 && !glfwInit())
        throw WindowError("no display to open a window on (" + g_last_error + ")");
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWmonitor* monitor = options.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    int width = options.width, height = options.height;
    if (monitor) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        width = mode->width;
        height = mode->height;
    }
    window_ = glfwCreateWindow(width, height, options.title.c_str(), monitor, nullptr);
    if (!window_) {
        if (g_open_windows == 0) glfwTerminate();
        throw WindowError("cannot open an OpenGL ES 3.0 window (" + g_last_error + ")");
    }
    ++g_open_windows;
    fullscreen_ = monitor != nullptr;
    windowed_width_ = options.width;
    windowed_height_ = options.height;
    glfwMakeContextCurrent(window_);
    keep_libraries_loaded();
    set_vsync(options.vsync);
    glfwSetWindowUserPointer(window_, this);
    glfwSetKeyCallback(window_, on_key);
    glfwSetMouseButtonCallback(window_, on_mouse_button);
    glfwSetCursorPosCallback(window_, on_cursor);
}

Window::~Window() {
    glfwDestroyWindow(window_);
    if (--g_open_windows == 0) glfwTerminate();
}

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
    return glfwGetKey(window_, glfw_key) == GLFW_PRESS;
}

bool Window::key_pressed(int glfw_key) const {
    return std::find(pressed_.begin(), pressed_.end(), glfw_key) != pressed_.end();
}

std::optional<Window::Gamepad> Window::gamepad() const {
#if !defined(GLFW_GAMEPAD_AXIS_LEFT_X)
    return std::nullopt;  // this GLFW (the browser's) has no gamepad mappings
#else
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
        glfwGetWindowPos(window_, &windowed_x_, &windowed_y_);
        glfwGetWindowSize(window_, &windowed_width_, &windowed_height_);
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        return;
    }
    fullscreen_ = !fullscreen_;
}

void Window::set_vsync(bool on) {
    glfwSwapInterval(on ? 1 : 0);
}

double Window::now() {
    return glfwGetTime();
}

void Window::on_key(GLFWwindow* window, int key, int, int action, int) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(window));
    if (action == GLFW_PRESS) self->pressed_pending_.push_back(key);
}

void Window::on_mouse_button(GLFWwindow* window, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(window));
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    // Window coordinates to framebuffer pixels (they differ on scaled displays).
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    const float sx = ww > 0 ? static_cast<float>(fw) / ww : 1, sy = wh > 0 ? static_cast<float>(fh) / wh : 1;
    self->mouse_down_ = action == GLFW_PRESS;
    self->pointer_pending_.push_back({action == GLFW_PRESS ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                                      0, static_cast<float>(x) * sx, static_cast<float>(y) * sy});
}

void Window::on_cursor(GLFWwindow* window, double x, double y) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(window));
    if (!self->mouse_down_) return;
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    const float sx = ww > 0 ? static_cast<float>(fw) / ww : 1, sy = wh > 0 ? static_cast<float>(fh) / wh : 1;
    self->pointer_pending_.push_back({PointerEvent::Kind::Move, 0, static_cast<float>(x) * sx,
                                      static_cast<float>(y) * sy});
}

}  // namespace gb::window
