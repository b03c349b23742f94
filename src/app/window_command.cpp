// `gridblade window`: the game in a desktop window. The world steps as in
// `play`; each frame the keyboard (or the autopilot) writes the virtual
// input, the frame builder turns the world into a draw list and the
// renderer draws it. With --screenshot the run is deterministic (fixed
// frame time), writes the picture and exits.

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <GLFW/glfw3.h>

#include "app/autopilot.hpp"
#include "app/commands.hpp"
#include "app/frame_builder.hpp"
#include "app/hud_overlay.hpp"
#include "app/menu_autopilot.hpp"
#include "app/screen_overlay.hpp"
#include "app/level_run.hpp"
#include "app/player_store.hpp"
#include "app/session.hpp"
#include "economy/progress_keys.hpp"
#include "level/level_scenes.hpp"
#include "platform/audio_out/sound_out.hpp"
#include "platform/engine/object.hpp"
#include "platform/input/input.hpp"
#include "platform/render/overlay.hpp"
#include "platform/ui/open_address.hpp"
#include "platform/ui/ui.hpp"
#include "platform/render/renderer.hpp"
#include "platform/window/keyboard_input.hpp"
#include "platform/window/window.hpp"

namespace gb::app {

namespace {

// Debian's fonts-dejavu-core.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::optional<std::pair<int, int>> parse_size(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    try {
        std::size_t used_w = 0, used_h = 0;
        const int w = std::stoi(text.substr(0, x), &used_w);
        const int h = std::stoi(text.substr(x + 1), &used_h);
        if (used_w != x || used_h != text.size() - x - 1) return std::nullopt;
        if (w < 64 || h < 64 || w > 8192 || h > 8192) return std::nullopt;
        return std::make_pair(w, h);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The potion, as the on-screen potion button drinks it.
void drink_potion(World& world) {
    if (Object* potions = world.find("Potions")) {
        if (Component* use = potions->get_component("HealthUse")) use->call("UseHealth");
    }
}

}  // namespace

int window_command(const WindowCommandOptions& options, std::ostream& out, std::ostream& err) {
    const auto size = parse_size(options.size);
    if (!size) {
        err << "gridblade window: --size '" << options.size
            << "' is not WIDTHxHEIGHT (64 to 8192 pixels each)\n";
        return 2;
    }
    if (!options.level.empty() && !keys::is_level_name(options.level)) {
        err << "gridblade window: --level '" << options.level << "' is not a level name\n";
        return 2;
    }
    const bool screenshot = !options.screenshot.empty();

    // One gridblade at a time holds the saved progress (see play).
    std::string lock_problem;
    const auto lock = lock_player_folder(options.world.data_dir, lock_problem);
    if (!lock) {
        err << "gridblade window: " << lock_problem << "\n";
        return 1;
    }
    Session session(content_root(options.world.content),
                    open_player_store(options.world.data_dir, err), options.world.seed);
    World& world = session.world();
    bool opened = false;
    if (!options.level.empty()) {
        opened = open_level(session, options.level);
    } else {
        // The game starts at its main menu.
        opened = world.load_scene_now(kMainMenuScene);
    }
    if (!opened) {
        err << "gridblade window: the scene did not open\n";
        return 1;
    }
    std::unique_ptr<Autopilot> autopilot;
    if (options.autopilot) {
        autopilot = std::make_unique<Autopilot>(world);
        world.add_input_system([&autopilot](World&) { autopilot->step(); });
    }
    Input& input = world.service<Input>();
    Ui& ui = world.service<Ui>();
    ui.set_address_opener([&out](const std::string& address) {
        std::string problem;
        if (!open_address_with_system(address, problem)) out << "cannot open " << address << ": " << problem << "\n";
    });

    std::unique_ptr<window::Window> win;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<render::OverlayRenderer> overlay;
    try {
        window::WindowOptions wo;
        wo.width = size->first;
        wo.height = size->second;
        wo.fullscreen = options.fullscreen;
        wo.vsync = !screenshot;
        win = std::make_unique<window::Window>(wo);
        renderer = std::make_unique<render::Renderer>();
        auto font = render::GlyphAtlas::bake(kFontPath);
        if (!font) out << "no font at " << kFontPath << ": texts are not drawn\n";
        overlay = std::make_unique<render::OverlayRenderer>(std::move(font), content_sprites(session.content()));
    } catch (const std::exception& e) {
        err << "gridblade window: " << e.what() << "\n";
        return 1;
    }

    audio_out::SoundOut sound(out);
    FrameBuilder builder;
    render::DrawList list;
    const double frame_time = 1.0 / std::max(1, options.fps);
    double next_frame = window::Window::now();
    double last = next_frame;
    long frames = 0;
    double played = 0;  // seconds of frames stepped (game time may stand still)
    double render_seconds = 0;
    int draw_calls = 0;
    while (!win->should_close()) {
        win->poll();
        if (win->key_pressed(GLFW_KEY_F11)) win->toggle_fullscreen();
        // Esc goes to the game's menus; the mouse is a pointer of the screen layer.
        if (win->key_pressed(GLFW_KEY_ESCAPE)) ui.press_key(kKeyEscape);
        else if (ui.key(kKeyEscape)) ui.release_key(kKeyEscape);
        ui.set_screen_size({static_cast<float>(win->framebuffer_width()), static_cast<float>(win->framebuffer_height())});
        for (const window::PointerEvent& e : win->pointer_events()) {
            const Vec2 at{e.x, e.y};
            if (e.kind == window::PointerEvent::Kind::Down) ui.pointer_down(e.id, at);
            if (e.kind == window::PointerEvent::Kind::Move) ui.pointer_move(e.id, at);
            if (e.kind == window::PointerEvent::Kind::Up) ui.pointer_up(e.id, at);
        }
        if (ui.quit_requested()) win->request_close();
        if (!autopilot) window::write_controls(*win, input);
        if (win->key_pressed(GLFW_KEY_H)) drink_potion(world);

        const double now = window::Window::now();
        // A screenshot steps a fixed time per frame, so the same seed gives the same picture.
        const double dt = screenshot ? frame_time : std::min(0.1, now - last);
        last = now;
        world.step(static_cast<float>(dt));
        played += dt;

        const double before = window::Window::now();
        builder.build(world, list);
        renderer->draw(list, win->framebuffer_width(), win->framebuffer_height());
        // The scenes' canvases; texts outside any canvas stand in where there is none.
        std::vector<render::OverlayItem> screen = screen_overlay(world);
        if (screen.empty()) screen = screen_texts_overlay(world, win->framebuffer_width(), win->framebuffer_height());
        overlay->draw(screen, win->framebuffer_width(), win->framebuffer_height());
        const glm::vec3 eye = list.camera.eye, ahead = glm::normalize(list.camera.target - eye);
        sound.update(world, {eye.x, eye.y, eye.z}, {ahead.x, ahead.y, ahead.z}, builder.cues());
        draw_calls = renderer->stats().draw_calls;
        ++frames;
        const bool last_frame = screenshot && ((options.frames > 0 && frames >= options.frames) ||
                                               (options.at >= 0 && played >= options.at - 1e-6));
        if (last_frame) {
            const int w = win->framebuffer_width(), h = win->framebuffer_height();
            const auto pixels = render::read_pixels(w, h);
            if (!render::write_png(options.screenshot, w, h, pixels)) {
                err << "gridblade window: cannot write '" << options.screenshot << "'\n";
                return 1;
            }
            out << "screenshot " << options.screenshot << " " << w << "x" << h << " after " << frames
                << " frames, " << world.time() << " s of game time, " << draw_calls
                << " draw calls\n";
            break;
        }
        win->swap();
        render_seconds += window::Window::now() - before;
        if (!screenshot) {
            // The frame rate cap: wait out the rest of this frame.
            next_frame = std::max(next_frame + frame_time, window::Window::now());
            const double wait = next_frame - window::Window::now();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    if (frames > 0 && !screenshot)
        out << frames << " frames, " << (render_seconds / frames) * 1000.0
            << " ms per frame to draw, " << draw_calls << " draw calls\n";
    int code = world.error_reports().empty() ? 0 : 1;
    if (!session.close()) {
        err << "gridblade window: the progress of this run was not saved to "
            << player_store_file(options.world.data_dir).string() << " (see above)\n";
        code = 1;
    }
    return code;
}

}  // namespace gb::app
