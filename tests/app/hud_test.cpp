// The level HUD as a finger meets it: the stick on the left half steers the
// hero, the right-hand buttons switch with an enemy near, and the autopilot
// plays through them.

#include <gtest/gtest.h>

#include <sstream>

#include "app/autopilot_touch.hpp"
#include "app/commands.hpp"
#include "app/level_run.hpp"
#include "app/session.hpp"
#include "encounters/exit_checkpoint.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"
#include "player/touch_button.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

class LevelHud : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(open_level(session, "Level1.1"));
        for (int i = 0; i < 5; ++i) world().step(0.02f);  // the hero comes in the second frame
        hero = world().find_with_tag("Player");
        ASSERT_NE(hero, nullptr);
    }
    World& world() { return session.world(); }
    Ui& ui() { return world().service<Ui>(); }
    Object* shown(std::string_view path) {
        Object* o = world().find(path);
        return o && o->active_in_hierarchy() ? o : nullptr;
    }
    Vec2 centre(std::string_view name) {
        ui().layout();
        Object* o = ui().control_named(name);
        const Rect r = o->get_component<RectTransform>()->screen_rect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    Session session{GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 5};
    Object* hero = nullptr;
};

TEST_F(LevelHud, TheStickOnTheLeftHalfSteersTheHero) {
    const Vec3 start = hero->position();
    ui().pointer_down(1, {500, 700});
    ui().pointer_move(1, {500, 600});  // 100 units up: full ahead
    for (int i = 0; i < 50; ++i) world().step(0.02f);
    EXPECT_FLOAT_EQ(world().service<Input>().axis("Vertical"), 1.0f);
    EXPECT_GT(hero->position().z - start.z, 3.0f) << "a second at full stick goes north";
    ui().pointer_up(1, {500, 600});
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_FLOAT_EQ(world().service<Input>().axis("Vertical"), 0.0f);
    const Vec3 stopped = hero->position();
    for (int i = 0; i < 10; ++i) world().step(0.02f);
    EXPECT_EQ(hero->position(), stopped);
}

TEST_F(LevelHud, TheButtonsSetShowsTheAttackSetOnlyWithAnEnemyNear) {
    EXPECT_NE(shown("MoveControls"), nullptr);
    EXPECT_EQ(shown("AttackControls"), nullptr);
    Object& enemy = world().place("AI/E0", Pose{hero->position() + Vec3{0, 0, 4}, {}});
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_NE(shown("AttackControls"), nullptr);
    EXPECT_EQ(shown("MoveControls"), nullptr);
    // The shield button holds the defend button while the finger stays on it.
    ui().pointer_down(3, centre("Defend"));
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_TRUE(hero->get_component<HeroCharacter>()->blocking);
    ui().pointer_up(3, centre("Defend"));
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_FALSE(hero->get_component<HeroCharacter>()->blocking);
    world().remove(enemy);
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_NE(shown("MoveControls"), nullptr);
}

// What the touch controls do with their fingers when a sink takes them.
struct FingerLog : FingerSink {
    struct Touch {
        char kind;  // 'd'own, 'm'ove, 'u'p
        std::int32_t finger;
        Vec2 at;
    };
    std::vector<Touch> touches;
    void down(std::int32_t f, const Vec2& at) override { touches.push_back({'d', f, at}); }
    void move(std::int32_t f, const Vec2& at) override { touches.push_back({'m', f, at}); }
    void up(std::int32_t f, const Vec2& at) override { touches.push_back({'u', f, at}); }
};

TEST_F(LevelHud, TouchControlsHandTheirFingersToASinkInsteadOfTheScreen) {
    FingerLog log;
    TouchControls controls(world(), &log);
    const Vec2 home = ui().canvas_to_screen(controls.stick_home);
    const Vec2 attack = centre("Attack");
    controls.steer(0, 1);
    controls.steer(1, 0);
    controls.press("RB");
    // Held by the controls, but the screen layer saw no finger: nothing moves.
    const Vec3 start = hero->position();
    for (int i = 0; i < 25; ++i) world().step(0.02f);
    EXPECT_EQ(hero->position(), start);
    EXPECT_FALSE(world().service<Input>().button("RB"));
    EXPECT_TRUE(controls.held("RB"));
    controls.release("RB");
    controls.steer(0, 0);

    ASSERT_EQ(log.touches.size(), 6u);
    struct Expected {
        char kind;
        std::int32_t finger;
        float dx, dy;  // from the stick's home; the attack finger is at the button's middle
    };
    const float reach = log.touches[1].at.y - home.y;  // ahead is up the screen
    EXPECT_LT(reach, -10.0f);
    const Expected expected[] = {{'d', 1, 0, 0},      {'m', 1, 0, reach}, {'m', 1, -reach, 0},
                                 {'d', 2, 0, 0},      {'u', 2, 0, 0},     {'u', 1, -reach, 0}};
    for (std::size_t i = 0; i < log.touches.size(); ++i) {
        const FingerLog::Touch& t = log.touches[i];
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(t.kind, expected[i].kind);
        EXPECT_EQ(t.finger, expected[i].finger);
        const Vec2 from = t.finger == 1 ? home : attack;
        EXPECT_NEAR(t.at.x, from.x + expected[i].dx, 0.5f);
        EXPECT_NEAR(t.at.y, from.y + expected[i].dy, 0.5f);
    }
}

TEST(AutopilotByTouch, FinishesLevel13ThroughTheStickAndTheButtons) {
    test::TempDir data;
    std::ostringstream out, err;
    const int code = run({"play", "--level", "Level1.3", "--autopilot", "--seed", "1", "--data-dir",
                          data.path().string()},
                         out, err);
    ASSERT_EQ(code, 0) << err.str();
    const std::string t = out.str();
    EXPECT_NE(t.find("joystick: touched at"), std::string::npos);
    EXPECT_NE(t.find("touch: Attack pressed"), std::string::npos);
    EXPECT_NE(t.find("camera: locked on"), std::string::npos);
    EXPECT_NE(t.find("autopilot: goal reached"), std::string::npos);
}

}  // namespace
}  // namespace gb::app

namespace gb::app {
namespace {

// A level with two exits: each exit's menu finds a panel of its own when it
// starts (the first hides the first panel, so one panel would leave the
// second exit without a menu, and the goal behind it would stop the game
// with nothing to tap).
TEST(LevelExits, EachExitOfALevelHasAMenuOfItsOwn) {
    Session session{GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 5};
    ASSERT_TRUE(open_level(session, "Level1.6"));
    for (int i = 0; i < 3; ++i) session.world().step(0.02f);
    std::vector<Exit*> exits;
    for (Object* object : session.world().objects()) {
        if (auto* exit = object->get_component<Exit>()) exits.push_back(exit);
    }
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_NE(exits[0]->ExitMenu.get(), nullptr);
    EXPECT_NE(exits[1]->ExitMenu.get(), nullptr);
    EXPECT_NE(exits[0]->ExitMenu.get(), exits[1]->ExitMenu.get());
    EXPECT_TRUE(session.world().error_reports().empty())
        << session.world().error_reports().front().text();
}

}  // namespace
}  // namespace gb::app
