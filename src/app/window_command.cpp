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
#include "app/autopilot_keyboard.hpp"
#include "app/autopilot_touch.hpp"
#include "app/commands.hpp"
#include "app/frame_builder.hpp"
#include "app/menu_autopilot.hpp"
#include "app/screen_overlay.hpp"
#include "app/level_run.hpp"
#include "app/player_store.hpp"
#include "app/session.hpp"
#include "app/timeline.hpp"
#include "economy/progress_keys.hpp"
#include "level/level_scenes.hpp"
#include "platform/audio_out/sound_out.hpp"
#include "platform/engine/object.hpp"
#include "platform/input/input.hpp"
#include "platform/render/overlay.hpp"
#include "platform/ui/display.hpp"
#include "platform/ui/open_address.hpp"
#include "platform/ui/ui.hpp"
#include "platform/render/renderer.hpp"
#include "platform/window/frame_pacing.hpp"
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

// The autopilot's controls the window offers: the window's keyboard (and
// mouse for the menus), the on-screen controls, or the virtual input.
std::unique_ptr<AutopilotControls> controls_for(const std::string& kind, World& world, window::Window& win) {
    if (kind == "keyboard") return std::make_unique<KeyboardControls>(win);
    if (kind == "touch") return std::make_unique<TouchControls>(world);
    return std::make_unique<DirectControls>(world);
}

// A left click through the window's mouse path, at screen-layer pixels.
void click_through_window(window::Window& win, const Vec2& screen) {
    const window::Vec2d at = win.framebuffer_to_window(screen.x, screen.y);
    win.cursor_event(at.x, at.y);
    win.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, at.x, at.y);
    win.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, at.x, at.y);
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
    if (!options.level.empty() && options.from_menu) {
        err << "gridblade window: --from-menu and --level exclude each other\n";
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
    std::unique_ptr<Timeline> timeline;
    if (options.timeline) {
        timeline = std::make_unique<Timeline>(world, out);
        world.add_listener(timeline.get());
    }
    const auto stop_listening = [&] {
        if (timeline) world.remove_listener(timeline.get());
    };

    std::unique_ptr<window::Window> win;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<render::OverlayRenderer> overlay;
    try {
        window::WindowOptions wo;
        wo.width = size->first;
        wo.height = size->second;
        wo.fullscreen = options.fullscreen;
        wo.vsync = false;  // until the game's settings say otherwise
        win = std::make_unique<window::Window>(wo);
        renderer = std::make_unique<render::Renderer>();
        auto font = render::GlyphAtlas::bake(kFontPath);
        if (!font) out << "no font at " << kFontPath << ": texts are not drawn\n";
        overlay = std::make_unique<render::OverlayRenderer>(std::move(font), content_sprites(session.content()));
    } catch (const std::exception& e) {
        err << "gridblade window: " << e.what() << "\n";
        stop_listening();
        return 1;
    }
    Input& input = world.service<Input>();
    Ui& ui = world.service<Ui>();
    ui.set_address_opener([&out](const std::string& address) {
        std::string problem;
        if (!open_address_with_system(address, problem)) out << "cannot open " << address << ": " << problem << "\n";
    });
    // The screen layer sees the window's pixels from the first frame on.
    // Said when it changes (a resize, full screen), so a run shows what the screens were laid out for.
    int screen_width = 0, screen_height = 0;
    const auto size_screen = [&] {
        const int w = win->framebuffer_width(), h = win->framebuffer_height();
        if (w == screen_width && h == screen_height) return;
        screen_width = w;
        screen_height = h;
        ui.set_screen_size({static_cast<float>(w), static_cast<float>(h)});
        out << "window " << w << "x" << h << (win->fullscreen() ? ", full screen" : "") << "\n";
    };
    size_screen();

    bool opened = false;
    if (!options.level.empty()) {
        opened = open_level(session, options.level);
    } else {
        // The game starts at its main menu.
        opened = world.load_scene_now(kMainMenuScene);
    }
    if (!opened) {
        err << "gridblade window: the scene did not open\n";
        stop_listening();
        return 1;
    }
    std::unique_ptr<Autopilot> autopilot;
    std::unique_ptr<MenuAutopilot> menu_pilot;
    if (options.autopilot && options.level.empty()) {
        menu_pilot = std::make_unique<MenuAutopilot>(world);
        if (options.levels > 0) menu_pilot->play_at_most(options.levels);
        window::Window& w = *win;
        const std::string kind = options.autopilot_input;
        if (kind == "keyboard") menu_pilot->tap = [&w](const Vec2& at) { click_through_window(w, at); };
        menu_pilot->level_controls = [kind, &world, &w] { return controls_for(kind, world, w); };
        world.add_input_system([&menu_pilot](World&) {
            if (menu_pilot) menu_pilot->step();
        });
        out << "autopilot: from the main menu through " << menu_pilot->levels_to_play()
            << " level(s) of World1, by " << kind << "\n";
    } else if (options.autopilot) {
        autopilot = std::make_unique<Autopilot>(world);
        autopilot->use_controls(controls_for(options.autopilot_input, world, *win));
        world.add_input_system([&autopilot](World&) {
            if (autopilot) autopilot->step();
        });
    }
    // The window's keyboard writes the virtual input unless the autopilot writes it itself.
    const bool keyboard_writes = !options.autopilot || options.autopilot_input == "keyboard";

    audio_out::SoundOut sound(out);
    FrameBuilder builder;
    render::DrawList list;
    const std::optional<int> fps_override = options.fps > 0 ? std::optional<int>(options.fps) : std::nullopt;
    // A screenshot steps a fixed time per frame, so the same seed gives the same picture.
    const double fixed_frame_time = 1.0 / fps_override.value_or(window::kDefaultFrameRate);
    std::optional<window::FramePacing> pacing;
    double next_frame = window::Window::now();
    double last = next_frame;
    long frames = 0;
    double played = 0;  // seconds of frames stepped (game time may stand still)
    double render_seconds = 0;
    int draw_calls = 0;
    int code = 0;
    bool limit_reached = false;
    while (!win->should_close()) {
        // The game's frame pacing, as its display settings stand now.
        const Display& display = world.service<Display>();
        const window::FramePacing wanted = window::choose_frame_pacing(
            display.target_frame_rate(), display.vsync_count(), win->refresh_rate(), fps_override);
        if (!pacing || !(*pacing == wanted)) {
            pacing = wanted;
            win->set_swap_interval(screenshot ? 0 : pacing->swap_interval);
            out << "frame rate: " << window::describe(*pacing) << "\n";
        }

        win->poll();
        if (win->key_pressed(GLFW_KEY_F11)) win->toggle_fullscreen();
        // Esc is the game's back key: the menus and the hero read it from the screen layer.
        if (win->key_pressed(GLFW_KEY_ESCAPE)) ui.press_key(kKeyEscape);
        else if (ui.key(kKeyEscape) && !win->key(GLFW_KEY_ESCAPE)) ui.release_key(kKeyEscape);
        size_screen();
        for (const window::PointerEvent& e : win->pointer_events()) {
            const Vec2 at{e.x, e.y};
            if (e.kind == window::PointerEvent::Kind::Down) ui.pointer_down(e.id, at);
            if (e.kind == window::PointerEvent::Kind::Move) ui.pointer_move(e.id, at);
            if (e.kind == window::PointerEvent::Kind::Up) ui.pointer_up(e.id, at);
        }
        if (ui.quit_requested()) win->request_close();
        if (keyboard_writes) window::write_controls(*win, input);
        if (win->key_pressed(GLFW_KEY_H)) drink_potion(world);

        const double now = window::Window::now();
        const double dt = screenshot ? fixed_frame_time : std::min(0.1, now - last);
        last = now;
        world.step(static_cast<float>(dt));
        played += dt;

        const double before = window::Window::now();
        builder.build(world, list);
        renderer->draw(list, win->framebuffer_width(), win->framebuffer_height());
        overlay->draw(whole_screen_overlay(world, win->framebuffer_width(), win->framebuffer_height()),
                      win->framebuffer_width(), win->framebuffer_height());
        const glm::vec3 eye = list.camera.eye, ahead = glm::normalize(list.camera.target - eye);
        sound.update(world, {eye.x, eye.y, eye.z}, {ahead.x, ahead.y, ahead.z}, builder.cues());
        draw_calls = renderer->stats().draw_calls;
        ++frames;
        const bool pilot_finished = menu_pilot && (menu_pilot->done() || menu_pilot->stuck());
        limit_reached = (options.frames > 0 && frames >= options.frames) ||
                        (screenshot && options.at >= 0 && played >= options.at - 1e-6);
        if (screenshot && (limit_reached || pilot_finished)) {
            const int w = win->framebuffer_width(), h = win->framebuffer_height();
            const auto pixels = render::read_pixels(w, h);
            if (!render::write_png(options.screenshot, w, h, pixels)) {
                err << "gridblade window: cannot write '" << options.screenshot << "'\n";
                code = 1;
                break;
            }
            out << "screenshot " << options.screenshot << " " << w << "x" << h << " after " << frames
                << " frames, " << world.time() << " s of game time, " << draw_calls
                << " draw calls\n";
        }
        if (limit_reached || pilot_finished) break;
        win->swap();
        render_seconds += window::Window::now() - before;
        if (timeline) out.flush();
        if (!screenshot) {
            // The frame rate cap: wait out the rest of this frame.
            next_frame = std::max(next_frame + 1.0 / pacing->frames_per_second, window::Window::now());
            const double wait = next_frame - window::Window::now();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    if (frames > 0 && !screenshot && render_seconds > 0)
        out << frames << " frames, " << (render_seconds / frames) * 1000.0
            << " ms per frame to draw, " << draw_calls << " draw calls\n";
    if (menu_pilot) {
        out << "autopilot: " << menu_pilot->levels_finished() << " of " << menu_pilot->levels_to_play()
            << " level(s) finished, at " << world.scene_name() << "\n";
        if (menu_pilot->stuck()) {
            err << "gridblade window: the autopilot is stuck: " << *menu_pilot->stuck() << "\n";
            code = 1;
        } else if (!menu_pilot->done() && limit_reached) {
            err << "gridblade window: the autopilot did not finish within the frames given\n";
            code = 1;
        }
    }
    if (!world.error_reports().empty()) code = 1;
    out.flush();
    // The autopilots listen to the world and hold the window's keys: let them go first.
    menu_pilot.reset();
    autopilot.reset();
    stop_listening();
    if (!session.close()) {
        err << "gridblade window: the progress of this run was not saved to "
            << player_store_file(options.world.data_dir).string() << " (see above)\n";
        code = 1;
    }
    return code;
}

}  // namespace gb::app
