// The level select scenes (lock pictures, choosing a level), the menu's
// return to the level panel and the goal pointer.
#include <gtest/gtest.h>

#include "economy/economy.hpp"
#include "economy/progress_keys.hpp"
#include "encounters/encounters.hpp"
#include "encounters/exit_checkpoint.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/ui/ui_components.hpp"
#include "progression/level_select.hpp"
#include "progression/progression.hpp"
#include "progression/rotate_to.hpp"
#include "shell/shell.hpp"
#include "test_support.hpp"

namespace gb::test {
namespace {

using nlohmann::json;

// Builds small scenes as JSON, loads them into a test world and checks lock pictures, stored
// values, panels and arrow directions. Progress flags are stored before a scene is opened, because
// the level select script reads them in the frame that follows the load. Results come back through
// the components, the store, the error reports and a recording listener. The shell and economy
// state and the menu flag live outside the world, so the fixture resets them. The goal pointer
// tests share that fixture but make their objects in code.
ComponentRegistry select_registry() {
    ComponentRegistry registry;
    register_engine_components(registry);
    register_ui_components(registry);
    register_economy_components(registry);
    register_progression_components(registry);
    register_shell_components(registry);
    return registry;
}

class Events : public WorldListener {
public:
    std::vector<std::string> lines;
    void on_event(std::string_view kind, std::string_view text) override {
        lines.push_back(std::string(kind) + ": " + std::string(text));
    }
    bool saw(std::string_view line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Without a picture the object still exists with its RectTransform, so the script meets a lock
// that has no Image.
json lock_entry(int level, bool with_picture = true) {
    json components = json::array({{{"type", "RectTransform"}}});
    if (with_picture) components.push_back({{"type", "Image"}, {"sprite", "lock"}});
    return {{"name", "LockedLevel" + std::to_string(level)}, {"components", components}};
}

// A select scene under `name` with lock pictures for levels 2..5 (level 3's without a picture
// when asked) and the script.
json select_scene(bool level3_without_picture = false) {
    json canvas_children = json::array();
    for (int l = 2; l <= 5; ++l) canvas_children.push_back(lock_entry(l, !(l == 3 && level3_without_picture)));
    return {{"objects", json::array({
                            {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", canvas_children}},
                            {{"name", "World"}, {"components", {{{"type", "LevelSelectScript"}}}}},
                        })}};
}

class LevelSelectTest : public ::testing::Test {
protected:
    LevelSelectTest() {
        reset_shell_state();
        reset_economy_state();
        Exit::LevelMenuEnable = false;
        write_file(fixture.root() / "sprites" / "lock.png", "a picture");
        world().add_listener(&events);
    }
    ~LevelSelectTest() override {
        world().remove_listener(&events);
        Exit::LevelMenuEnable = false;
    }
    World& world() { return fixture.world(); }
    // Tells a lock by its enabled Image, not by an active object. Nothing is checked for null, so
    // level 3 cannot be asked about in a scene built without its picture.
    bool locked(int level) {
        return world().find("LockedLevel" + std::to_string(level))->get_component<Image>()->enabled();
    }
    LevelSelectScript& script() { return *world().find("World")->get_component<LevelSelectScript>(); }
    // Steps once because components start in a step, not in the load. A failed ASSERT_TRUE leaves
    // only this helper, so the calling test goes on with its own checks.
    void open(const std::string& scene) {
        ASSERT_TRUE(world().load_scene_now(scene));
        world().step(0.02f);
    }

    ContentFixture fixture{select_registry()};
    Events events;
};

// The world number comes from the scene name, so World2 reads level2:2 and so on. Level 5 has no
// flag under that prefix, which covers an absent key beside the stored 0 of level 3.
TEST_F(LevelSelectTest, OnlyLevelsWhoseFlagIsExactlyOneLoseTheirLockPicture) {
    fixture.write_scene("World2", select_scene());
    fixture.store().set_int("level2:2", 1);
    fixture.store().set_int("level2:3", 0);
    fixture.store().set_int("level2:4", 2);  // not exactly 1
    fixture.store().set_int("level1:5", 1);  // another world's flag
    open("World2");
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(locked(3));
    EXPECT_TRUE(locked(4));
    EXPECT_TRUE(locked(5));
    EXPECT_TRUE(world().find("LockedLevel2")->active_self()) << "the object itself stays";
    EXPECT_EQ(script().worldIndex, 2);
    // The check runs on to level 24 although only locks 2 to 5 exist; levels with neither a flag
    // nor a lock object cause no report.
    EXPECT_EQ(script().levelIndex, 24);
    EXPECT_EQ(script().image.get(), world().find("LockedLevel2")->get_component<Image>());
    EXPECT_TRUE(world().error_reports().empty());
}

TEST_F(LevelSelectTest, ASceneOfAnotherNameChangesNoPicture) {
    for (const char* name : {"World4", "World0", "world1", "MainMenu"}) {
        fixture.write_scene(name, select_scene());
        for (int l = 2; l <= 5; ++l) {
            // Flags for worlds 1 and 4 are both set, so taking world1 for World1 or accepting
            // World4 would remove a picture and fail the test.
            fixture.store().set_int("level1:" + std::to_string(l), 1);
            fixture.store().set_int("level4:" + std::to_string(l), 1);
        }
        open(name);
        for (int l = 2; l <= 5; ++l) EXPECT_TRUE(locked(l)) << name << " level " << l;
        EXPECT_EQ(script().worldIndex, 0) << name;
    }
}

// All four flags are set, so levels 4 and 5 would lose their pictures too if the check went on.
// Level 2 comes before the failure and is not locked again.
TEST_F(LevelSelectTest, ALockWithoutAPictureEndsTheCheckAndLaterLevelsKeepTheirs) {
    fixture.write_scene("World1", select_scene(/*level3_without_picture=*/true));
    for (int l = 2; l <= 5; ++l) fixture.store().set_int("level1:" + std::to_string(l), 1);
    open("World1");
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(locked(4));
    EXPECT_TRUE(locked(5));
    ASSERT_EQ(world().error_reports().size(), 1u);
    EXPECT_EQ(world().error_reports()[0].component, "LevelSelectScript");
    EXPECT_NE(world().error_reports()[0].reason.find("LockedLevel3"), std::string::npos);
    EXPECT_EQ(script().levelIndex, 3);
}

TEST_F(LevelSelectTest, ChoosingALevelStoresItsNameAndAsksForAVideoExceptForTheVeryFirst) {
    fixture.write_scene("World1", select_scene());
    open("World1");
    const auto video_requests = [&] {
        // rfind with position 0 is a starts-with test. Readiness questions are counted instead of
        // shown ads, because no step runs between the cases and an ad object made here has not
        // started.
        return std::count_if(events.lines.begin(), events.lines.end(), [](const std::string& l) {
            return l.rfind("ads: is ready rewardedVideo", 0) == 0;
        });
    };
    struct Case {
        const char* entry;
        const char* stored;
        bool video;
    };
    // 1.24 shares the world and 2.1 the level number with 1.1, and both still ask for a video: the
    // exception needs both parts to be 1.
    const Case cases[] = {{"1.1", "Level1.1", false}, {"3.5", "Level3.5", true},
                          {"2.1", "Level2.1", true},  {"1.24", "Level1.24", true}};
    for (const auto& c : cases) {
        const auto before = video_requests();
        script().SelectNextLocklevel(c.entry);
        EXPECT_EQ(fixture.store().get_string(keys::LevelName), c.stored);
        EXPECT_EQ(video_requests() - before, c.video ? 1 : 0) << c.entry;
    }
}

TEST_F(LevelSelectTest, AnEntryTextThatIsNoLevelStoresNothingAndAsksForNoVideo) {
    fixture.write_scene("World1", select_scene());
    open("World1");
    fixture.store().set_string(keys::LevelName, "Level1.2");
    // Worlds end at 3 and levels at 24, so 4.1 and 1.25 are just outside. The trailing space and
    // the leading zero show that the text has to match exactly, not merely parse to a valid pair
    // of numbers.
    for (const char* text : {"", "1", "1.25", "4.1", "1.1 ", "01.1", "x"}) {
        EXPECT_THROW(script().SelectNextLocklevel(text), StepError) << text;
    }
    EXPECT_EQ(fixture.store().get_string(keys::LevelName), "Level1.2");
    EXPECT_EQ(world().find("[GameManager]"), nullptr) << "no ad object was made";
}

TEST_F(LevelSelectTest, SelectlevelOpensTheLevelSceneAtTheEndOfTheFrame) {
    fixture.write_scene("World1", select_scene());
    fixture.write_scene("Level1.1", {{"objects", json::array({{{"name", "Field"}}})}});
    open("World1");
    // The entry 1.1 becomes scene Level1.1. The call only requests the load, so the old scene is
    // still current on the next line.
    script().Selectlevel("1.1");
    EXPECT_EQ(world().scene_name(), "World1");
    world().step(0.02f);
    EXPECT_EQ(world().scene_name(), "Level1.1");
}

// The panels start as for a normal menu, main shown and level hidden, so a swap by
// LevelPanelenable is visible.
json menu_scene() {
    return {{"objects", json::array({
                            {{"name", "MainPanel"}},
                            {{"name", "LevelPanel"}, {"active", false}},
                            {{"name", "Menu"},
                             {"components", {{{"type", "LevelPanelenable"}, {"MainMenuPanel", "MainPanel"},
                                              {"LevelPanel", "LevelPanel"}}}}},
                        })}};
}

TEST_F(LevelSelectTest, TheMenuOpensOnTheLevelPanelAfterAVictoryUntilTheFlagIsCleared) {
    fixture.write_scene("MainMenu", menu_scene());
    // find passes over inactive objects, so a null result means hidden. The pair holds the main
    // panel first, the level panel second.
    const auto shown = [&] {
        return std::pair{world().find("MainPanel") != nullptr, world().find("LevelPanel") != nullptr};
    };
    open("MainMenu");
    EXPECT_EQ(shown(), (std::pair{true, false}));
    Exit::LevelMenuEnable = true;
    open("MainMenu");
    EXPECT_EQ(shown(), (std::pair{false, true}));
    open("MainMenu");  // the flag stays across scene changes
    EXPECT_EQ(shown(), (std::pair{false, true}));
    world().find("Menu")->get_component<LevelPanelenable>()->ExitBoolInactive();
    EXPECT_FALSE(Exit::LevelMenuEnable);
    open("MainMenu");
    EXPECT_EQ(shown(), (std::pair{true, false}));
}

// --- The goal pointer ------------------------------------------------------------------

class GoalPointerTest : public LevelSelectTest {
protected:
    // RotateTo looks for its target when it starts, so a tagged target has to be in the world
    // before the first step after this call.
    Object& arrow_at(const Vec3& p) {
        Object& arrow = world().create_object("Arrow");
        arrow.set_position(p);
        arrow.add_component<RotateTo>();
        return arrow;
    }
    Object& target_at(const Vec3& p) {
        Object& target = world().create_object("Goal");
        target.set_tag("ArrowTarget");
        target.set_position(p);
        return target;
    }
};

TEST_F(GoalPointerTest, TheArrowLiesLevelForATargetAheadAndTiltsUpForOneAbove) {
    Object& target = target_at({0, 1, 10});
    Object& arrow = arrow_at({0, 1, 0});
    world().step(0.02f);
    Vec3 f = arrow.forward();
    EXPECT_NEAR(f.x, 0, 1e-5);
    EXPECT_NEAR(f.y, 0, 1e-5);
    EXPECT_NEAR(f.z, 1, 1e-5);
    // From (0, 1, 0) to (10, 11, 0) the offset is (10, 10, 0), which normalises to about (0.707,
    // 0.707, 0).
    target.set_position({10, 11, 0});  // followed in the same frame, no lag, no roll
    world().step(0.02f);
    f = arrow.forward();
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-4);
    // forward alone cannot show a roll; a right vector without a y part means that the arrow's
    // side axis stays level.
    EXPECT_NEAR(arrow.right().y, 0, 1e-5) << "no roll";
    target.set_position({0, -9, -10});  // below: tilts down
    world().step(0.02f);
    EXPECT_LT(arrow.forward().y, -0.7f);
}

TEST_F(GoalPointerTest, ADestroyedTargetFreezesTheArrowAndAHiddenOneIsStillAimedAt) {
    Object& target = target_at({10, 0, 0});
    Object& arrow = arrow_at({0, 0, 0});
    world().step(0.02f);
    target.set_active(false);
    target.set_position({0, 0, -10});
    world().step(0.02f);
    EXPECT_NEAR(arrow.forward().z, -1, 1e-5) << "a hidden target is still aimed at";
    world().remove(target);
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_NEAR(arrow.forward().z, -1, 1e-5) << "frozen in its last direction";
    EXPECT_TRUE(world().error_reports().empty());
}

TEST_F(GoalPointerTest, WithoutATargetAtStartTheErrorIsReportedAndALaterOneIsNotPickedUp) {
    Object& arrow = arrow_at({0, 0, 0});
    world().step(0.02f);
    ASSERT_EQ(world().error_reports().size(), 1u);
    EXPECT_NE(world().error_reports()[0].reason.find("ArrowTarget"), std::string::npos);
    // The search runs once, at the start. This target lies along +x, so an arrow that searched
    // again would lose its z of 1.
    target_at({10, 0, 0});
    world().step(0.02f);
    EXPECT_NEAR(arrow.forward().z, 1, 1e-5) << "never turns";
    // A target set in the scene is kept when none is tagged.
    Object& preset = world().create_object("Preset");
    preset.set_position({-10, 0, 0});
    Object& other = world().create_object("Arrow2");
    other.add_component<RotateTo>().target = preset.ref();
    // Arrow2 has not started yet, so the tag must go before the step or its search would find
    // Goal. The two targets lie at +10 and -10 on x, so the sign shows which one it follows.
    world().find("Goal")->set_tag("Untagged");
    world().step(0.02f);
    EXPECT_NEAR(other.forward().x, -1, 1e-5);
}

}  // namespace
}  // namespace gb::test
