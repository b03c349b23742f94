// The window's input path in-process: the frame pacing chosen from the
// game's display settings, and the autopilot's keys and clicks going in
// through the same functions the system's events call.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "app/autopilot_keyboard.hpp"
#include "platform/engine/world.hpp"
#include "platform/input/input.hpp"
#include "platform/window/frame_pacing.hpp"
#include "platform/window/keyboard_input.hpp"
#include "platform/window/window.hpp"
#include "test_support.hpp"
#include "../render/xvfb_display.hpp"

namespace gb {
namespace {

// Checks how frame pacing is chosen and how input travels through a real window on a virtual
// display. Key and mouse events enter the window through its event functions, directly or by way
// of KeyboardControls. A poll then turns them into key states, one-poll presses and pointer
// events. For the game, write_controls copies the keys into the world's Input, and a world step
// takes them in. The pacing and direction tests need no window, as they call pure choosing
// functions with tables of cases.
TEST(FramePacing, TheGameSettingsChooseTheRateAndTheCommandLineOverridesThem) {
    struct Case {
        const char* what;
        int target, vsync, refresh;
        std::optional<int> fps;
        int swap_interval;
        double rate;
        const char* reason;
    };
    // With vertical sync on, the target is ignored and the rate is the refresh rate divided by the
    // sync count: 120 Hz with a count of 2 gives 60. A refresh of 0 stands for a display that does
    // not tell its rate, and a target of -1 for the platform default. A rate from the command line
    // wins over both and sets the swap interval to 0, so that waiting for blanks cannot hold it to
    // another rate.
    const Case cases[] = {
        {"vsync off: the game's target", 30, 0, 60, std::nullopt, 0, 30, "the game's target frame rate"},
        {"vsync off, other target", 50, 0, 144, std::nullopt, 0, 50, "the game's target frame rate"},
        {"vsync off, platform default", -1, 0, 60, std::nullopt, 0, window::kDefaultFrameRate, "the default rate"},
        {"vsync on: the display's rate", 30, 1, 75, std::nullopt, 1, 75, "the game's vertical sync on a 75 Hz display"},
        {"every second blank", 30, 2, 120, std::nullopt, 2, 60, "the game's vertical sync on a 120 Hz display"},
        {"silent display", 30, 1, 0, std::nullopt, 1, window::kAssumedRefreshRate,
         "the game's vertical sync on a 60 Hz display"},
        {"--fps over vsync", 30, 1, 60, 45, 0, 45, "--fps"},
        {"--fps over the target", 30, 0, 60, 12, 0, 12, "--fps"},
    };
    for (const Case& c : cases) {
        const window::FramePacing p = window::choose_frame_pacing(c.target, c.vsync, c.refresh, c.fps);
        EXPECT_EQ(p.swap_interval, c.swap_interval) << c.what;
        EXPECT_DOUBLE_EQ(p.frames_per_second, c.rate) << c.what;
        EXPECT_EQ(p.reason, c.reason) << c.what;
    }
    EXPECT_EQ(window::describe(window::choose_frame_pacing(30, 0, 60, std::nullopt)),
              "30 frames per second, vertical sync off (the game's target frame rate)");
    EXPECT_EQ(window::describe(window::choose_frame_pacing(30, 2, 120, std::nullopt)),
              "60 frames per second, vertical sync every 2 blank(s) (the game's vertical sync on a 120 Hz display)");
}

TEST(KeyboardDirections, TheStickBecomesTheNearestOfEightDirections) {
    using D = app::KeyboardControls::Directions;
    struct Case {
        float h, v;
        D keys;
    };
    // Eight directions make sectors 45 degrees wide, so the border between straight and diagonal
    // lies 22.5 degrees off each axis. Only the angle counts, not how far the stick is pushed,
    // except close to zero, where no key is held.
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {.right = true}},
        {-1, 0, {.left = true}},
        {0, 1, {.ahead = true}},
        {0, -1, {.back = true}},
        {0.7071f, 0.7071f, {.right = true, .ahead = true}},
        {-0.7071f, -0.7071f, {.left = true, .back = true}},
        {0.92f, 0.35f, {.right = true}},             // 21 degrees off: still straight right
        {0.90f, 0.43f, {.right = true, .ahead = true}},  // 25.5 degrees: the diagonal
        {0.2f, 0.1f, {.right = true, .ahead = true}},    // a small push still walks (26.6 degrees)
        {0.0005f, 0, {}},                                // let go
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::KeyboardControls::directions_for(c.h, c.v), c.keys) << c.h << ", " << c.v;
}

// The virtual display is shared by the whole suite, while each test gets its own window and world,
// so no key state carries over between tests.
class WindowInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test::XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        window::WindowOptions options;
        // The mouse test divides the framebuffer width by this 320 to get its pixel scale; change
        // both together.
        options.width = 320;
        options.height = 200;
        options.vsync = false;
        window_ = std::make_unique<window::Window>(options);
    }
    // What the window's keys write into the virtual input, as the game's frame takes it in.
    void take_in() {
        // The order matters: poll brings the key states up to date, write_controls copies them
        // into Input, and the step lets the world's frame take them in. Copying before the poll
        // would pass on the previous frame's keys.
        window_->poll();
        window::write_controls(*window_, input());
        fixture_.world().step(1.0f / 30.0f);
    }
    Input& input() { return fixture_.world().service<Input>(); }

    static test::XvfbDisplay* display_;
    test::ContentFixture fixture_{ComponentRegistry{}};
    // Goes away with each test object, and so before TearDownTestSuite deletes the display the
    // window is open on.
    std::unique_ptr<window::Window> window_;
};

test::XvfbDisplay* WindowInput::display_ = nullptr;

TEST_F(WindowInput, TheAutopilotsKeysReachTheVirtualInputThroughTheWindow) {
    {
        // The block ends the life of the controls while steering and buttons are still held; the
        // checks after it rely on the destructor letting go of them.
        app::KeyboardControls keys(*window_);
        // The push is about 18 degrees off straight ahead, inside the 22.5 degree border, so W
        // goes down without A.
        keys.steer(-0.3f, 0.9f);  // mostly ahead, a little left
        keys.press("RB");
        take_in();
        EXPECT_TRUE(window_->key(GLFW_KEY_W));
        EXPECT_FALSE(window_->key(GLFW_KEY_A));
        EXPECT_TRUE(window_->key(GLFW_KEY_J));
        // Keys are either down or up, so the axis reads a full 1 and not the 0.9 that was steered.
        EXPECT_FLOAT_EQ(input().axis("Vertical"), 1);
        EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0);
        EXPECT_TRUE(input().button("RB"));
        EXPECT_TRUE(keys.held("RB"));

        keys.steer(1, -1);  // turn to back-right: W goes up, S and D go down
        keys.release("RB");
        keys.press("LB");
        keys.press("B");
        take_in();
        EXPECT_FALSE(window_->key(GLFW_KEY_W));
        EXPECT_FLOAT_EQ(input().axis("Vertical"), -1);
        EXPECT_FLOAT_EQ(input().axis("Horizontal"), 1);
        EXPECT_FALSE(input().button("RB"));
        EXPECT_TRUE(input().button("LB"));
        EXPECT_TRUE(input().button("B"));

        // The potion is a tap of H: seen as pressed once, never held.
        keys.drink_potion();
        // Both the press and the release arrive before this poll. The key is therefore already up,
        // yet key_pressed still reports the tap, and the next poll clears it.
        window_->poll();
        EXPECT_TRUE(window_->key_pressed(GLFW_KEY_H));
        EXPECT_FALSE(window_->key(GLFW_KEY_H));
        window_->poll();
        EXPECT_FALSE(window_->key_pressed(GLFW_KEY_H));
    }
    // The controls gone, nothing stays held.
    take_in();
    for (int key : {GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_S, GLFW_KEY_D, GLFW_KEY_J, GLFW_KEY_K, GLFW_KEY_L})
        EXPECT_FALSE(window_->key(key)) << key;
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(input().axis("Vertical"), 0);
    EXPECT_FALSE(input().button("LB"));
}

TEST_F(WindowInput, KeyRepeatIsHeldNotPressedAgain) {
    window_->key_event(GLFW_KEY_ESCAPE, GLFW_PRESS);
    window_->poll();
    EXPECT_TRUE(window_->key_pressed(GLFW_KEY_ESCAPE));
    // The system sends repeats for as long as a key is held. Were they counted as presses,
    // whatever acts on key_pressed would act again at each one.
    window_->key_event(GLFW_KEY_ESCAPE, GLFW_REPEAT);
    window_->poll();
    EXPECT_FALSE(window_->key_pressed(GLFW_KEY_ESCAPE));
    EXPECT_TRUE(window_->key(GLFW_KEY_ESCAPE));
    window_->key_event(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    window_->poll();
    EXPECT_FALSE(window_->key(GLFW_KEY_ESCAPE));
}

TEST_F(WindowInput, MouseClicksAndDragsBecomePointerEventsInFramebufferPixels) {
    using Kind = window::PointerEvent::Kind;
    window_->cursor_event(10, 10);  // hovering is no pointer event
    window_->mouse_button_event(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 10, 10);  // only the left button
    window_->mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 40, 50);
    window_->cursor_event(60, 70);
    window_->mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 80, 90);
    window_->cursor_event(100, 100);
    window_->poll();
    const auto& events = window_->pointer_events();
    // Six calls leave three events: the hover, the right button and the move after the release are
    // dropped. The assertion also guards the indexing below.
    ASSERT_EQ(events.size(), 3u);
    // Framebuffer and window pixels are the same on this display.
    const float sx = static_cast<float>(window_->framebuffer_width()) / 320;
    const Kind kinds[] = {Kind::Down, Kind::Move, Kind::Up};
    const float xs[] = {40, 60, 80}, ys[] = {50, 70, 90};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
        // The mouse reports as pointer 0 in all three events.
        EXPECT_EQ(events[i].id, 0);
        EXPECT_FLOAT_EQ(events[i].x, xs[i] * sx) << i;
        EXPECT_FLOAT_EQ(events[i].y, ys[i] * sx) << i;
    }
    // Converting back must undo the scale, giving the window position where the button was
    // released.
    const window::Vec2d back = window_->framebuffer_to_window(events[2].x, events[2].y);
    EXPECT_DOUBLE_EQ(back.x, 80);
    EXPECT_DOUBLE_EQ(back.y, 90);
    // Pointer events last for one poll, so a reader must take them before the next.
    window_->poll();
    EXPECT_TRUE(window_->pointer_events().empty());
}

}  // namespace
}  // namespace gb
