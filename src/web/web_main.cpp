// The game in a browser page: the saved progress is read in from the
// browser, then the browser calls one frame at a time.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/session.hpp"
#include "platform/engine/object.hpp"
#include "web/browser_store.hpp"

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

class Game {
public:
    Game() : session_("/content", open_browser_store(), std::nullopt) {
        World& world = session_.world();
        if (!world.load_scene_now("MainMenu")) {
            session_.store().set_string("LevelName", "Level1.1");
            world.load_scene_now("Level1.1");
        }
        last_ = emscripten_get_now();
    }

    void frame() {
        const double now = emscripten_get_now();
        const double dt = std::clamp((now - last_) / 1000.0, 0.0, 0.1);
        last_ = now;
        session_.world().step(static_cast<float>(dt));
    }

    // What the page's test hook reads.
    std::string state() {
        World& world = session_.world();
        std::ostringstream out;
        out << "{\"scene\":\"" << world.scene_name() << "\",\"time\":" << world.time()
            << ",\"errors\":" << world.error_reports().size();
        if (!world.error_reports().empty()) {
            out << ",\"firstError\":" << quoted(world.error_reports().front().text());
        }
        if (Object* hero = world.find_with_tag("Player")) {
            const Vec3 p = hero->position();
            out << ",\"hero\":{\"x\":" << p.x << ",\"y\":" << p.y << ",\"z\":" << p.z << "}";
        }
        out << "}";
        return out.str();
    }

private:
    app::Session session_;
    double last_ = 0;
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

}

int main() {
    gb::web::load_progress_folder([] {
        gb::web::game() = std::make_unique<gb::web::Game>();
        emscripten_set_main_loop(gb::web::frame, 0, false);
    });
    return 0;
}
