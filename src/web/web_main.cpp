// The game in a browser page: the saved progress is read in from the
// browser, then the browser calls one frame at a time: input in (fingers,
// mouse, keys), a step of the world, the frame drawn and its sound played.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/frame_builder.hpp"
#include "app/screen_overlay.hpp"
#include "app/session.hpp"
#include "platform/audio_out/sound_out.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/object.hpp"
#include "platform/input/input.hpp"
#include "platform/render/overlay.hpp"
#include "platform/render/renderer.hpp"
#include "platform/window/keyboard_input.hpp"
#include "platform/window/window.hpp"
#include "platform/ui/ui.hpp"
#include "web/browser_store.hpp"
#include "web/mouse_input.hpp"
#include "web/page_autopilot.hpp"
#include "web/touch_input.hpp"

namespace gb::web {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The canvas's size in device pixels, kept equal to its size on the page.
std::pair<int, int> fit_canvas() {
    double css_width = 0, css_height = 0;
    emscripten_get_element_css_size("#canvas", &css_width, &css_height);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = std::max(1, static_cast<int>(std::lround(css_width * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(css_height * ratio)));
    int current_width = 0, current_height = 0;
    emscripten_get_canvas_element_size("#canvas", &current_width, &current_height);
    if (current_width != width || current_height != height) {
        emscripten_set_canvas_element_size("#canvas", width, height);
    }
    return {width, height};
}

class Game {
public:
    explicit Game(bool touch_autopilot)
        : session_("/content", open_browser_store(), std::nullopt),
          window_(window_options()),
          sound_(std::cout),
          overlay_(render::GlyphAtlas::bake("/fonts/DejaVuSans.ttf"),
                   app::content_sprites(session_.content())),
          touch_(session_.world().service<Ui>()),
          mouse_(session_.world().service<Ui>(), touch_) {
        World& world = session_.world();
        if (!world.load_scene_now("MainMenu")) {
            session_.store().set_string("LevelName", "Level1.1");
            world.load_scene_now("Level1.1");
        }
        if (touch_autopilot) autopilot_ = std::make_unique<PageAutopilot>(world);
        last_ = emscripten_get_now();
    }

    void frame() {
        World& world = session_.world();
        const auto [width, height] = fit_canvas();
        Ui& ui = world.service<Ui>();
        ui.set_screen_size({static_cast<float>(width), static_cast<float>(height)});
        window_.poll();
        feed_keyboard(world.service<Input>());
        feed_escape(ui);

        const double now = emscripten_get_now();
        const double dt = std::clamp((now - last_) / 1000.0, 0.0, 0.1);
        last_ = now;
        world.step(static_cast<float>(dt));

        builder_.build(world, list_);
        renderer_.draw(list_, width, height);
        overlay_.draw(app::whole_screen_overlay(world, width, height), width, height);
        const glm::vec3 eye = list_.camera.eye;
        const glm::vec3 ahead = glm::normalize(list_.camera.target - eye);
        sound_.update(world, {eye.x, eye.y, eye.z}, {ahead.x, ahead.y, ahead.z}, builder_.cues());
        ++frames_;
    }

    // What the page's test hook reads.
    std::string state() {
        World& world = session_.world();
        std::ostringstream out;
        out << "{\"scene\":" << quoted(world.scene_name()) << ",\"time\":" << world.time()
            << ",\"unscaledTime\":" << world.clock().unscaled_time()
            << ",\"frames\":" << frames_ << ",\"drawCalls\":" << renderer_.stats().draw_calls
            << ",\"errors\":" << world.error_reports().size()
            << ",\"levelName\":" << quoted(session_.store().get_string("LevelName"))
            << ",\"level12\":" << session_.store().get_int("level1:2");
        if (!world.error_reports().empty()) {
            out << ",\"firstError\":" << quoted(world.error_reports().front().text());
        }
        // Which ways along the ground the drawn view looks and has on its
        // right, so a test can tell where the stick should take the hero.
        const glm::vec3 ahead = list_.camera.target - list_.camera.eye;
        const glm::mat4 view = list_.camera.view();
        const glm::vec3 right{view[0][0], view[1][0], view[2][0]};
        const float ahead_flat = std::hypot(ahead.x, ahead.z), right_flat = std::hypot(right.x, right.z);
        if (ahead_flat > 1e-4f && right_flat > 1e-4f) {
            out << ",\"camera\":{\"ahead\":[" << ahead.x / ahead_flat << "," << ahead.z / ahead_flat
                << "],\"right\":[" << right.x / right_flat << "," << right.z / right_flat << "]}";
        }
        const glm::vec3& sky = list_.lighting.sky;
        out << ",\"sky\":[" << std::lround(sky.r * 255) << "," << std::lround(sky.g * 255) << ","
            << std::lround(sky.b * 255) << "]";
        if (autopilot_) {
            out << ",\"autopilotStuck\":" << quoted(autopilot_->stuck())
                << ",\"goal\":" << (autopilot_->goal_reached() ? "true" : "false");
        }
        if (Object* hero = world.find_with_tag("Player")) {
            const Vec3 p = hero->position();
            out << ",\"hero\":{\"x\":" << p.x << ",\"y\":" << p.y << ",\"z\":" << p.z;
            if (const auto* h = hero->get_component<HeroCharacter>()) {
                out << ",\"attacking\":" << (h->attacking() ? "true" : "false")
                    << ",\"hits\":" << h->hits_landed() << ",\"health\":" << h->health;
            }
            out << "}";
        }
        const Input& input = world.service<Input>();
        out << ",\"buttons\":{";
        const char* separator = "";
        for (const char* name : {"RB", "LB", "B"}) {
            out << separator << "\"" << name << "\":" << (input.button(name) ? "true" : "false");
            separator = ",";
        }
        out << "}}";
        return out.str();
    }

    void save() { session_.store().flush(); }

    // The touches the autopilot's fingers made since the last call (CSS
    // pixels), for the page to send as real touches; "[]" without it.
    std::string autopilot_fingers() {
        if (!autopilot_) return "[]";
        return autopilot_->fingers().take_json(static_cast<float>(emscripten_get_device_pixel_ratio()));
    }

    // Where a control stands on the page, in CSS pixels, so a test can tap it
    // as a finger would; "null" when no shown control has that name.
    std::string control_rect(const std::string& name) {
        Object* control = session_.world().service<Ui>().control_named(name);
        const auto* rect = control ? control->get_component<RectTransform>() : nullptr;
        if (!rect) return "null";
        const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
        const Rect& r = rect->screen_rect();
        std::ostringstream out;
        out << "{\"x\":" << r.x / ratio << ",\"y\":" << r.y / ratio << ",\"width\":"
            << r.width / ratio << ",\"height\":" << r.height / ratio << "}";
        return out.str();
    }

private:
    // The keyboard writes the hero's controls only while one of its keys is
    // held, and once more as the last is let go: written every frame, it
    // would let go of a button a finger holds on screen (the shield) in the
    // frame after the finger pressed it.
    void feed_keyboard(Input& input) {
        static constexpr int kKeys[] = {GLFW_KEY_W, GLFW_KEY_A,    GLFW_KEY_S,     GLFW_KEY_D,
                                        GLFW_KEY_UP, GLFW_KEY_LEFT, GLFW_KEY_DOWN, GLFW_KEY_RIGHT,
                                        GLFW_KEY_J,  GLFW_KEY_K,    GLFW_KEY_L};
        const bool held = std::any_of(std::begin(kKeys), std::end(kKeys), [this](int k) { return window_.key(k); });
        if (held || keyboard_held_) window::write_controls(window_, input);
        keyboard_held_ = held;
    }

    // Esc is the game's back key, as in the window: the menus and the hero
    // read it from the screen layer.
    void feed_escape(Ui& ui) {
        if (window_.key_pressed(GLFW_KEY_ESCAPE)) ui.press_key(kKeyEscape);
        else if (ui.key(kKeyEscape) && !window_.key(GLFW_KEY_ESCAPE)) ui.release_key(kKeyEscape);
    }

    static window::WindowOptions window_options() {
        window::WindowOptions options;
        const auto [width, height] = fit_canvas();
        options.width = width;
        options.height = height;
        return options;
    }

    app::Session session_;
    window::Window window_;
    render::Renderer renderer_;
    audio_out::SoundOut sound_;
    render::OverlayRenderer overlay_;
    TouchInput touch_;
    MouseInput mouse_;
    std::unique_ptr<PageAutopilot> autopilot_;  // only when the page asked for it
    app::FrameBuilder builder_;
    render::DrawList list_;
    bool keyboard_held_ = false;
    double last_ = 0;
    long frames_ = 0;
};

std::unique_ptr<Game>& game() {
    static std::unique_ptr<Game> instance;
    return instance;
}

void frame() {
    if (game()) game()->frame();
}

}  // namespace

}  // namespace gb::web

extern "C" {

// The page's test hook: the running game's state as JSON.
EMSCRIPTEN_KEEPALIVE const char* gridblade_state() {
    static std::string text;
    text = gb::web::game() ? gb::web::game()->state() : "{}";
    return text.c_str();
}

// The page is hidden or left (a phone switching apps, a reload): what is not
// saved yet is saved now, as an app does when it closes.
EMSCRIPTEN_KEEPALIVE void gridblade_page_hidden() {
    if (gb::web::game()) gb::web::game()->save();
}

// The autopilot's touches since the last call (for a page opened with
// ?autopilot=touch), as JSON: [{"kind":"down|move|up","finger":N,"x":..,"y":..}].
EMSCRIPTEN_KEEPALIVE const char* gridblade_autopilot_fingers() {
    static std::string text;
    text = gb::web::game() ? gb::web::game()->autopilot_fingers() : "[]";
    return text.c_str();
}

// Where the named control stands on the page (CSS pixels), as JSON.
EMSCRIPTEN_KEEPALIVE const char* gridblade_control(const char* name) {
    static std::string text;
    text = gb::web::game() ? gb::web::game()->control_rect(name) : "null";
    return text.c_str();
}

}

int main(int argc, char** argv) {
    // The page passes --autopilot-touch when it was opened with ?autopilot=touch.
    bool touch_autopilot = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--autopilot-touch") touch_autopilot = true;
    try {
        gb::web::game() = std::make_unique<gb::web::Game>(touch_autopilot);
    } catch (const std::exception& e) {
        std::cerr << "gridblade: " << e.what() << "\n";
        return 1;
    }
    emscripten_set_main_loop(gb::web::frame, 0, false);
    return 0;
}
