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
#include "app/hud_overlay.hpp"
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
    Game()
        : session_("/content", open_browser_store(), std::nullopt),
          window_(window_options()),
          sound_(std::cout),
          overlay_(render::GlyphAtlas::bake("/fonts/DejaVuSans.ttf"),
                   app::content_sprites(session_.content())),
          touch_(session_.world().service<Ui>()) {
        World& world = session_.world();
        if (!world.load_scene_now("MainMenu")) {
            session_.store().set_string("LevelName", "Level1.1");
            world.load_scene_now("Level1.1");
        }
        last_ = emscripten_get_now();
    }

    void frame() {
        World& world = session_.world();
        const auto [width, height] = fit_canvas();
        Ui& ui = world.service<Ui>();
        ui.set_screen_size({static_cast<float>(width), static_cast<float>(height)});
        window_.poll();
        window::write_controls(window_, world.service<Input>());
        if (!touch_.touched()) feed_mouse(ui);

        const double now = emscripten_get_now();
        const double dt = std::clamp((now - last_) / 1000.0, 0.0, 0.1);
        last_ = now;
        world.step(static_cast<float>(dt));

        builder_.build(world, list_);
        renderer_.draw(list_, width, height);
        std::vector<render::OverlayItem> screen = app::screen_overlay(world);
        if (screen.empty()) screen = app::screen_texts_overlay(world, width, height);
        overlay_.draw(screen, width, height);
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
            << ",\"frames\":" << frames_ << ",\"drawCalls\":" << renderer_.stats().draw_calls
            << ",\"errors\":" << world.error_reports().size()
            << ",\"levelName\":" << quoted(session_.store().get_string("LevelName"))
            << ",\"level12\":" << session_.store().get_int("level1:2");
        if (!world.error_reports().empty()) {
            out << ",\"firstError\":" << quoted(world.error_reports().front().text());
        }
        if (Object* hero = world.find_with_tag("Player")) {
            const Vec3 p = hero->position();
            out << ",\"hero\":{\"x\":" << p.x << ",\"y\":" << p.y << ",\"z\":" << p.z;
            if (const auto* h = hero->get_component<HeroCharacter>()) {
                out << ",\"attacking\":" << (h->attacking() ? "true" : "false")
                    << ",\"hits\":" << h->hits_landed();
            }
            out << "}";
        }
        out << "}";
        return out.str();
    }

    void save() { session_.store().flush(); }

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
    // The mouse of a desktop browser, as pointer 0 (window pixels are the
    // page's CSS pixels). A phone's touches are fed by TouchInput instead.
    void feed_mouse(Ui& ui) {
        const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
        for (const window::PointerEvent& e : window_.pointer_events()) {
            const Vec2 at{e.x * ratio, e.y * ratio};
            switch (e.kind) {
                case window::PointerEvent::Kind::Down: ui.pointer_down(0, at); break;
                case window::PointerEvent::Kind::Move: ui.pointer_move(0, at); break;
                case window::PointerEvent::Kind::Up: ui.pointer_up(0, at); break;
            }
        }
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
    app::FrameBuilder builder_;
    render::DrawList list_;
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

// Where the named control stands on the page (CSS pixels), as JSON.
EMSCRIPTEN_KEEPALIVE const char* gridblade_control(const char* name) {
    static std::string text;
    text = gb::web::game() ? gb::web::game()->control_rect(name) : "null";
    return text.c_str();
}

}

int main() {
    try {
        gb::web::game() = std::make_unique<gb::web::Game>();
    } catch (const std::exception& e) {
        std::cerr << "gridblade: " << e.what() << "\n";
        return 1;
    }
    emscripten_set_main_loop(gb::web::frame, 0, false);
    return 0;
}
