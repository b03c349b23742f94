// The window as a person uses it: real X events (xdotool) into the game's
// window on a virtual display, clicks at the centres of the main menu's
// buttons as the canvas lays them out for the window's size, Esc in a level,
// and the autopilot playing from the main menu through the window's own
// keyboard and mouse path to a won level and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/session.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"
#include "test_support.hpp"
#include "wave_file.hpp"
#include "../render/xvfb_display.hpp"

#include "png_reading.hpp"

namespace gb {
namespace {

constexpr int kWidth = 640, kHeight = 360;
// Waits are for slow machines (and the sanitizers), not timings of the game.
constexpr auto kPatience = std::chrono::seconds(120);

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The output of a shell command, and whether it exited 0.
std::string run(const std::string& command, bool* ok = nullptr) {
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return said;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) said += chunk;
    const int status = pclose(pipe);
    if (ok) *ok = status == 0;
    return said;
}

// gridblade running in the background, its output going to a file.
class Program {
public:
    Program(const std::string& arguments, const std::filesystem::path& output) : output_(output) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            const std::string command = "exec " + std::string(GRIDBLADE_PROGRAM) + " " + arguments;
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() { stop(); }

    // Waits until the output holds `text`; false when the program ended or patience ran out first.
    bool wait_for(const std::string& text, std::size_t from = 0) {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until) {
            if (said().find(text, from) != std::string::npos) return true;
            if (!running()) return said().find(text, from) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string said() const { return read_all(output_); }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void stop() {
        if (!running()) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
};

// Where a shown control stands, as the canvas lays it out on a screen of
// the window's size, after `press` (controls pressed first, in order); no
// value when it is not shown.
std::optional<Rect> rect_of(const std::string& scene, const std::vector<std::string>& press, const std::string& control,
                            float width = kWidth, float height = kHeight) {
    app::Session session(app::content_root(""), std::make_unique<MemoryStore>(), 1);
    World& world = session.world();
    if (!world.load_scene_now(scene)) return std::nullopt;
    Ui& ui = world.service<Ui>();
    ui.set_screen_size({width, height});
    const auto frames = [&] {
        for (int i = 0; i < 3; ++i) world.step(1.0f / 30.0f);
    };
    frames();
    for (const std::string& name : press) {
        Object* c = ui.control_named(name);
        if (!c) return std::nullopt;
        const Rect r = c->get_component<RectTransform>()->screen_rect();
        ui.pointer_down(0, {r.x + r.width / 2, r.y + r.height / 2});
        ui.pointer_up(0, {r.x + r.width / 2, r.y + r.height / 2});
        frames();
    }
    Object* c = ui.control_named(control);
    if (!c) return std::nullopt;
    return c->get_component<RectTransform>()->screen_rect();
}

struct Point {
    int x = -1, y = -1;
};
Point centre_of(const std::string& scene, const std::vector<std::string>& press, const std::string& control,
                float width = kWidth, float height = kHeight) {
    const auto r = rect_of(scene, press, control, width, height);
    if (!r) return {};
    return {static_cast<int>(r->x + r->width / 2), static_cast<int>(r->y + r->height / 2)};
}

// The id of the game's window once it is shown.
std::string game_window() {
    bool ok = false;
    std::string id = run("timeout 60 xdotool search --sync --onlyvisible --name '^gridblade$' 2>/dev/null", &ok);
    if (!ok) return {};
    return id.substr(0, id.find('\n'));
}

// Real X events: `actions` of xdotool, positions relative to the window.
bool xdotool(const std::string& actions) {
    bool ok = false;
    run("xdotool " + actions + " 2>&1", &ok);
    return ok;
}

class WindowByHand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new test::XvfbDisplay();
        setenv("ALSOFT_DRIVERS", "null", 1);  // sound plays into nothing, without the system's complaints
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    std::string base() const {
        return "window --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --seed 4 --data-dir " +
               dir_.path().string() + " --timeline";
    }
    static test::XvfbDisplay* display_;
    test::TempDir dir_;
};

test::XvfbDisplay* WindowByHand::display_ = nullptr;

TEST_F(WindowByHand, ClicksAtTheMainMenuButtonsOpenTheLevelPanelAndThenWorld1) {
    const Point play = centre_of("MainMenu", {}, "PlayButton");
    const Point world1 = centre_of("MainMenu", {"PlayButton"}, "World1Button");
    ASSERT_GE(play.x, 0);
    ASSERT_GE(world1.x, 0);
    ASSERT_NE(play.y, world1.y) << "the two buttons are apart, so each click hits one";

    Program game(base() + " --frames 6000", dir_.path() / "out.txt");
    // The game's own rate is chosen once its first frame has run.
    ASSERT_TRUE(game.wait_for("frame rate: 30 frames per second, vertical sync off (the game's target frame rate)"))
        << game.said();
    const std::string window = game_window();
    ASSERT_FALSE(window.empty()) << game.said();

    // A click beside every button presses none.
    ASSERT_TRUE(xdotool("mousemove --window " + window + " 3 3 click 1"));
    ASSERT_TRUE(xdotool("mousemove --window " + window + " " + std::to_string(play.x) + " " +
                                    std::to_string(play.y) + " click 1"));
    ASSERT_TRUE(game.wait_for("panel: LevelPanel shown")) << game.said();
    ASSERT_TRUE(xdotool("mousemove --window " + window + " " + std::to_string(world1.x) + " " +
                                    std::to_string(world1.y) + " click 1"));
    ASSERT_TRUE(game.wait_for("scene World1 opened")) << game.said();
    game.stop();

    const std::string said = game.said();
    const auto play_pressed = said.find("button: PlayButton pressed");
    const auto world1_pressed = said.find("button: World1Button pressed");
    ASSERT_NE(play_pressed, std::string::npos) << said;
    ASSERT_NE(world1_pressed, std::string::npos) << said;
    EXPECT_LT(play_pressed, world1_pressed);
    EXPECT_EQ(said.find("button: ", play_pressed + 1), world1_pressed) << "no other button was pressed\n" << said;
    EXPECT_EQ(said.find("button: "), play_pressed) << said;
}

TEST_F(WindowByHand, F11TogglesFullScreenAndTheScreensFollowAResize) {
    Program game(base() + " --frames 6000", dir_.path() / "out.txt");
    ASSERT_TRUE(game.wait_for("frame rate: 30 frames per second")) << game.said();
    const std::string window = game_window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(game.wait_for("window 640x360\n"));
    // Full screen takes the whole virtual screen (1280x720), and gives it back.
    ASSERT_TRUE(xdotool("mousemove --window " + window + " 5 5 key F11"));
    ASSERT_TRUE(game.wait_for("window 1280x720, full screen\n")) << game.said();
    const auto full = game.said().find("window 1280x720, full screen\n");
    ASSERT_TRUE(xdotool("key F11"));
    ASSERT_TRUE(game.wait_for("window 640x360\n", full)) << game.said();

    // A resized window lays the menu out again: a click at the new centre of Play presses it.
    ASSERT_TRUE(xdotool("windowsize " + window + " 800 450"));
    ASSERT_TRUE(game.wait_for("window 800x450\n")) << game.said();
    const Point play = centre_of("MainMenu", {}, "PlayButton", 800, 450);
    const Point before = centre_of("MainMenu", {}, "PlayButton");
    ASSERT_GE(play.x, 0);
    ASSERT_NE(play.y, before.y) << "the layout moved with the size";
    ASSERT_TRUE(xdotool("mousemove --window " + window + " " + std::to_string(play.x) + " " + std::to_string(play.y) +
                        " click 1"));
    ASSERT_TRUE(game.wait_for("button: PlayButton pressed")) << game.said();
}

TEST_F(WindowByHand, EscInALevelReachesTheHeroAndTheEscapeMenu) {
    Program game(base() + " --level Level1.1 --frames 6000", dir_.path() / "out.txt");
    // The hero hides the cursor as it starts.
    ASSERT_TRUE(game.wait_for("cursor: hidden")) << game.said();
    const std::string window = game_window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(xdotool("mousemove --window " + window + " 5 5 key Escape"));
    ASSERT_TRUE(game.wait_for("cursor: shown")) << game.said();
    ASSERT_TRUE(game.wait_for("panel: EscapeMenu shown\n", game.said().find("cursor: shown"))) << game.said();
    game.stop();
    const std::string said = game.said();
    const auto hidden = said.find("cursor: hidden");
    const auto shown = said.find("cursor: shown");
    ASSERT_NE(shown, std::string::npos) << "the hero's back key shows the cursor\n" << said;
    EXPECT_GT(shown, hidden);
    // One press, one toggle of the menu: it was shown once after the level started.
    const auto menu = said.find("panel: EscapeMenu shown", hidden);
    ASSERT_NE(menu, std::string::npos) << said;
    EXPECT_EQ(said.find("panel: EscapeMenu", menu + 1), std::string::npos) << said;
}

TEST_F(WindowByHand, FpsOverridesTheGamesRate) {
    bool ok = false;
    const std::string said = run(std::string(GRIDBLADE_PROGRAM) + " " + base() + " --fps 45 --frames 4 2>&1", &ok);
    EXPECT_TRUE(ok) << said;
    EXPECT_NE(said.find("frame rate: 45 frames per second, vertical sync off (--fps)"), std::string::npos) << said;
    EXPECT_EQ(said.find("the game's"), std::string::npos) << said;
    // The game's settings were still set: the loop did not follow them.
    EXPECT_NE(said.find("display: target frame rate 30"), std::string::npos) << said;
}

struct Rgb {
    int r, g, b;
};
Rgb pixel(const unsigned char* rgb, int width, float x, float y) {
    const unsigned char* p = rgb + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return {p[0], p[1], p[2]};
}

TEST_F(WindowByHand, TheMainMenuButtonsAreDrawnWhereTheCanvasPutsThem) {
    const std::string shot = (dir_.path() / "menu.png").string();
    bool ok = false;
    const std::string said = run(std::string(GRIDBLADE_PROGRAM) + " " + base() + " --screenshot " + shot + " --frames 5 2>&1", &ok);
    ASSERT_TRUE(ok) << said;
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    for (const char* name : {"PlayButton", "SettingsButton", "LinksButton", "QuitButton"}) {
        const auto r = rect_of("MainMenu", {}, name);
        ASSERT_TRUE(r) << name;
        // The button's blue face left of its label, the dark panel just above it.
        const Rgb face = pixel(rgb, w, r->x + r->width * 0.12f, r->y + r->height / 2);
        EXPECT_GT(face.b, 110) << name;
        EXPECT_GT(face.b, face.r + 40) << name;
        const Rgb above = pixel(rgb, w, r->x + r->width / 2, r->y - 4);
        EXPECT_LT(std::max({above.r, above.g, above.b}), 90) << name;
        // Its label: light glyph pixels in the middle of the face.
        int light = 0;
        for (int y = static_cast<int>(r->y + r->height * 0.25f); y < r->y + r->height * 0.75f; ++y)
            for (int x = static_cast<int>(r->x + r->width * 0.3f); x < r->x + r->width * 0.7f; ++x) {
                const Rgb p = pixel(rgb, w, static_cast<float>(x), static_cast<float>(y));
                light += p.r > 200 && p.g > 200 && p.b > 200;
            }
        EXPECT_GT(light, 10) << name;
    }
    stbi_image_free(rgb);
}

// Yellow pixels (the lock pictures) inside a control's rectangle.
int yellow_pixels(const unsigned char* rgb, int width, const Point& centre, int half) {
    int count = 0;
    for (int y = centre.y - half; y < centre.y + half; ++y)
        for (int x = centre.x - half; x < centre.x + half; ++x) {
            const unsigned char* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            count += p[0] > 180 && p[1] > 130 && p[2] < 110;
        }
    return count;
}

TEST_F(WindowByHand, TheAutopilotAtTheKeyboardWinsLevel1Point1FromTheMainMenuAndComesBack) {
    const std::string shot = (dir_.path() / "back.png").string();
    bool ok = false;
    const std::string said = run(std::string(GRIDBLADE_PROGRAM) + " " + base() +
                                     " --from-menu --autopilot --autopilot-input keyboard --levels 1"
                                     " --screenshot " + shot + " --frames 30000 2>&1",
                                 &ok);
    ASSERT_TRUE(ok) << said.substr(said.size() > 4000 ? said.size() - 4000 : 0);
    // The way a person goes, in order.
    const char* const steps[] = {"scene MainMenu opened",       "button: PlayButton pressed",
                                 "button: World1Button pressed", "scene World1 opened",
                                 "button: Level1Button pressed", "scene Level1.1 opened",
                                 "arena: ",                      "goal: reached the goal of Level1.1",
                                 "button: VictoryButton pressed", "scene World1 opened",
                                 "autopilot: 1 of 1 level(s) finished, at World1"};
    std::size_t at = 0;
    for (const char* step : steps) {
        const auto found = said.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << step;
        at = found + 1;
    }
    EXPECT_EQ(said.find("s  error: "), std::string::npos) << "no error report on the way";
    EXPECT_EQ(run(std::string(GRIDBLADE_PROGRAM) + " progress get level1:2 --data-dir " + dir_.path().string()),
              "1\n");

    // The picture at the end: World1's level buttons, level 2 unlocked, level 3 still behind its lock.
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(w, kWidth);
    const Point level2 = centre_of("World1", {"ChooseLevelButton"}, "Level2Button");
    const Point level3 = centre_of("World1", {"ChooseLevelButton"}, "Level3Button");
    ASSERT_GE(level2.x, 0);
    ASSERT_GE(level3.x, 0);
    EXPECT_GT(yellow_pixels(rgb, w, level3, 15), 80) << "a lock on level 3";
    EXPECT_LT(yellow_pixels(rgb, w, level2, 15), 5) << "no lock on level 2";
    stbi_image_free(rgb);
}

TEST_F(WindowByHand, ALevelPlayedInTheWindowIsHeard) {
    // OpenAL Soft writes what the window plays to a file; real time, so the battle is reached.
    const std::string wav = (dir_.path() / "out.wav").string();
    const std::string conf = (dir_.path() / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav << "\n";
    bool ok = false;
    const std::string said = run("env -u ALSOFT_DRIVERS ALSOFT_CONF=" + conf + " " + std::string(GRIDBLADE_PROGRAM) + " " +
                                     base() + " --level Level1.1 --autopilot --frames 270 2>&1",
                                 &ok);
    ASSERT_TRUE(ok) << said;
    EXPECT_EQ(said.find("no audio device"), std::string::npos) << said;
    const auto sting = said.find("sound: battle_sting");
    ASSERT_NE(sting, std::string::npos) << "the battle began within the run\n" << said;
    const test::Wave wave = test::read_wave(wav);
    ASSERT_GT(wave.rate, 0) << "no wave file written";
    const double seconds = static_cast<double>(wave.samples.size()) / wave.rate;
    EXPECT_GT(seconds, 5) << "the file covers the run";
    // Music and the fight: sound all through the last seconds, not silence.
    EXPECT_GT(wave.rms(seconds - 3, seconds), 0.01f);
}

TEST_F(WindowByHand, TheAutopilotThatRunsOutOfFramesFails) {
    bool ok = true;
    const std::string said = run(std::string(GRIDBLADE_PROGRAM) + " " + base() +
                                     " --autopilot --levels 1 --screenshot " + (dir_.path() / "s.png").string() +
                                     " --frames 40 2>&1",
                                 &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(said.find("the autopilot did not finish within the frames given"), std::string::npos) << said;
    EXPECT_NE(said.find("autopilot: 0 of 1 level(s) finished, at "), std::string::npos) << said;
}

}  // namespace
}  // namespace gb
