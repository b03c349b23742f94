// The exit that shows the exit menu panel, the checkpoints that choose where
// the hero comes back, and the class-wide flag the menus share.

#include <memory>
#include <stdexcept>
#include <string>

#include "arena_fixture.hpp"
#include "encounters/exit_checkpoint.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/mesh/mesh_view.hpp"

namespace gb {
namespace {

using nlohmann::json;

json trigger_box() {
    return {{"type", "BoxVolume"}, {"trigger", true}, {"size", {2, 4, 2}}, {"center", {0, 2, 0}}};
}

// The position is a parameter because one test needs the player inside a checkpoint from the very
// first frame.
json mover(const std::string& name, const std::string& tag, const json& position) {
    return {
        {"name", name},
        {"tag", tag},
        {"position", position},
        {"components",
         {{{"type", "Body"}}, {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 1, 0}}}}}};
}

// The child button lets a test see that switching the panel also takes its contents along.
json exit_menu_panel(const std::string& name = "ExitMenuPanel") {
    return {{"name", name}, {"children", {{{"name", "RestartButton"}}}}};
}

// A checkpoint at `x`; its marker is its own mesh, or `marker` when given.
json checkpoint(const std::string& name, float x, const json& marker = nullptr) {
    // A given marker leaves the checkpoint without a mesh of its own. It may be a path, as in
    // "CP2/Flag", which names a child of CP2.
    json components = json::array({trigger_box()});
    if (marker.is_null()) components.push_back({{"type", "MeshView"}});
    components.push_back(
        {{"type", "Checkpoint"}, {"MyMeshrenderer", marker.is_null() ? json(name) : marker}});
    return {{"name", name}, {"position", {x, 0, 0}}, {"components", components}};
}

json controller() {
    return {{"name", "Controller"}, {"components", {{{"type", "GameController"}}}}};
}

// The scenes here use MeshView, a type that comes from the mesh components, so these are
// registered on top of the arena set before the fixture is built.
ComponentRegistry registry_with_meshes() {
    ComponentRegistry r = test::arena_registry();
    register_mesh_components(r);
    return r;
}

// Works like a small stage: tests append JSON objects, open_scene() adds the two movers and loads
// the result, and walking bodies onto triggers does the rest. `objects` must be complete before
// open_scene() writes it.
class ExitCheckpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_encounter_state();
        fixture.write_scene("Other", {{"objects", json::array()}});
    }
    // Exit::LevelMenuEnable is static and one test sets it to true. Resetting here also covers a
    // test that a failed ASSERT ends early, so the flag cannot leak into the next one.
    void TearDown() override { reset_encounter_state(); }

    // Builds the scene with the player at `start`; runs its first frame.
    void open_scene(const json& start = {-100, 0, -100}) {
        objects.push_back(mover("Player", "Player", start));
        // The grunt stands in each scene, at z 100 and thus apart from the player's usual place at
        // z -100, ready for the test that sends it into the triggers.
        objects.push_back(mover("Grunt", "Enemy", {-100, 0, 100}));
        fixture.write_scene("Exits", {{"objects", objects}});
        ASSERT_TRUE(world.load_scene_now("Exits"));
        step(1);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    void walk_to(const std::string& name, const std::string& who = "Player") {
        get(who).set_position(get(name).position());
        step(1);
    }
    void walk_away(const std::string& who = "Player") {
        get(who).set_position({-100, 0, -100});
        step(1);
    }

    // Any live object of that name, switched off or not.
    Object& get(const std::string& name) {
        // Children are found by their bare name, so "Flag" works here although the checkpoint's
        // setting refers to it as "CP2/Flag". The first match wins.
        for (Object* o : world.objects()) {
            if (o->name() == name && !o->removed()) return *o;
        }
        throw std::runtime_error("no object named " + name);
    }
    // Usable only in scenes that include controller(), since the component pointer is dereferenced
    // unchecked.
    GameController& game_controller() { return *get("Controller").get_component<GameController>(); }
    Object* active_checkpoint() { return game_controller().ActiveCheckpoint.get(); }
    Object& panel() { return get("ExitMenuPanel"); }
    std::string errors() {
        std::string text;
        for (const auto& e : world.error_reports()) text += e.text() + "\n";
        return text;
    }

    json objects = json::array();
    test::ContentFixture fixture{registry_with_meshes()};
    World& world = fixture.world();
};

TEST_F(ExitCheckpointTest, CheckpointStartHidesOnlyItsMarkerAndFindsTheController) {
    objects.push_back(controller());
    objects.push_back(checkpoint("CP1", 10));
    // The marker may sit on another object, here a child of the checkpoint.
    json cp2 = checkpoint("CP2", 20, "CP2/Flag");
    cp2["children"] = json::array({{{"name", "Flag"}, {"components", {{{"type", "MeshView"}}}}}});
    objects.push_back(cp2);
    // A mesh that no checkpoint refers to: it has to stay visible, which would fail if start hid
    // meshes more widely.
    objects.push_back({{"name", "Scenery"}, {"components", {{{"type", "MeshView"}}}}});
    objects.push_back(exit_menu_panel());
    open_scene();

    EXPECT_FALSE(get("CP1").get_component<MeshView>()->enabled());
    EXPECT_FALSE(get("Flag").get_component<MeshView>()->enabled());
    EXPECT_TRUE(get("Scenery").get_component<MeshView>()->enabled());
    for (const char* name : {"CP1", "CP2"}) {
        Object& cp = get(name);
        EXPECT_TRUE(cp.active_self()) << name;
        // Hiding stops at the mesh. With the object or its volume switched off, the player could
        // no longer enter the checkpoint.
        EXPECT_TRUE(cp.get_component<BoxVolume>()->enabled()) << name;
        EXPECT_EQ(cp.get_component<Checkpoint>()->GameController.get(), &game_controller()) << name;
    }
    EXPECT_EQ(active_checkpoint(), nullptr);  // nothing entered yet
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// There is no notion of progress between checkpoints: the last one entered holds the slot,
// whatever its position, and it keeps the slot until another is entered.
TEST_F(ExitCheckpointTest, LatestCheckpointEnteredIsTheRespawnPlaceAheadOrBehind) {
    objects.push_back(controller());
    objects.push_back(checkpoint("CP1", 10));
    objects.push_back(checkpoint("CP2", 20));
    open_scene();

    walk_to("CP1");
    EXPECT_EQ(active_checkpoint(), &get("CP1"));
    walk_to("CP2");
    EXPECT_EQ(active_checkpoint(), &get("CP2"));
    // Back into the earlier one: it wins again.
    walk_to("CP1");
    EXPECT_EQ(active_checkpoint(), &get("CP1"));
    // Leaving does not undo it.
    walk_away();
    step(5);
    EXPECT_EQ(active_checkpoint(), &get("CP1"));

    // The slot holds the object, so moving it moves the respawn place.
    get("CP1").set_position({12, 0, 7});
    ASSERT_NE(active_checkpoint(), nullptr);
    // The checkpoint was created at x 10 and z 0, so reading 12 and 7 shows that the slot leads to
    // the live object and not to a position noted on entry.
    EXPECT_FLOAT_EQ(active_checkpoint()->position().x, 12);
    EXPECT_FLOAT_EQ(active_checkpoint()->position().z, 7);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(ExitCheckpointTest, PlayerStandingInACheckpointWhenTheSceneOpensHasItAsRespawnPlace) {
    // The first contact comes before the checkpoint's start hook.
    objects.push_back(controller());
    objects.push_back(checkpoint("Start", 5));
    open_scene({5, 0, 0});
    EXPECT_EQ(active_checkpoint(), &get("Start"));
    // The later start hook still hides the marker and does not clear the slot that the early
    // contact filled. The contact therefore cannot rely on anything that start prepares.
    EXPECT_FALSE(get("Start").get_component<MeshView>()->enabled());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// No MeshView exists in this scene, so start has nothing to hide. That must neither raise an error
// nor keep the entry from being recorded.
TEST_F(ExitCheckpointTest, CheckpointWithoutMarkerStillWorks) {
    objects.push_back(controller());
    json bare = checkpoint("CP1", 10, "");
    objects.push_back(bare);
    open_scene();
    walk_to("CP1");
    EXPECT_EQ(active_checkpoint(), &get("CP1"));
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// The missing controller matters only on contact: start stays silent and still hides the marker,
// while two entries give two reports.
TEST_F(ExitCheckpointTest, CheckpointWithoutControllerReportsEachPlayerEntry) {
    objects.push_back(checkpoint("CP1", 10));
    open_scene();
    EXPECT_TRUE(world.error_reports().empty()) << errors();  // starting is fine
    EXPECT_FALSE(get("CP1").get_component<MeshView>()->enabled());

    walk_to("CP1");
    ASSERT_EQ(world.error_reports().size(), 1u) << errors();
    const ErrorReport& report = world.error_reports()[0];
    EXPECT_EQ(report.component, "Checkpoint");
    EXPECT_EQ(report.step, "on_trigger_enter");
    EXPECT_NE(report.reason.find("game controller"), std::string::npos) << report.reason;
    walk_away();
    walk_to("CP1");
    EXPECT_EQ(world.error_reports().size(), 2u) << errors();
}

TEST_F(ExitCheckpointTest, ExitStartSwitchesThePanelOffAndEveryEntryShowsItAgain) {
    objects.push_back(exit_menu_panel());
    objects.push_back({{"name", "Exit"},
                       {"position", {40, 0, 0}},
                       {"components", {trigger_box(), {{"type", "Exit"}}}}});
    open_scene();
    Exit& exit = *get("Exit").get_component<Exit>();
    // The exit holds on to the panel it found at start, and this stored reference is what a later
    // entry uses to show the panel after it has been switched off.
    EXPECT_EQ(exit.ExitMenu.get(), &panel());
    EXPECT_FALSE(panel().active_self());
    // Nothing switches the button itself. It follows its parent, so the state in the hierarchy is
    // the one to check.
    EXPECT_FALSE(get("RestartButton").active_in_hierarchy());

    walk_to("Exit");
    EXPECT_TRUE(panel().active_self());
    EXPECT_TRUE(get("RestartButton").active_in_hierarchy());
    // Leaving and coming back while it is shown changes nothing.
    walk_away();
    EXPECT_TRUE(panel().active_self());
    walk_to("Exit");
    EXPECT_TRUE(panel().active_self());

    // One of the panel's buttons closes it; the next entry shows it again.
    panel().set_active(false);
    // The player is still standing in the exit during these frames. Showing the panel is tied to
    // entering, not to staying, so a closed panel remains closed.
    step(3);
    EXPECT_FALSE(panel().active_self());
    walk_away();
    walk_to("Exit");
    EXPECT_TRUE(panel().active_self());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(ExitCheckpointTest, OnlyThePlayerWorksExitsAndCheckpoints) {
    objects.push_back(controller());
    objects.push_back(checkpoint("CP1", 10));
    objects.push_back(exit_menu_panel());
    objects.push_back({{"name", "Exit"},
                       {"position", {40, 0, 0}},
                       {"components", {trigger_box(), {{"type", "Exit"}}}}});
    open_scene();
    walk_to("CP1", "Grunt");
    walk_to("Exit", "Grunt");
    step(3);
    EXPECT_EQ(active_checkpoint(), nullptr);
    EXPECT_FALSE(panel().active_self());

    // The player still works both afterwards.
    walk_to("CP1");
    EXPECT_EQ(active_checkpoint(), &get("CP1"));
    // The grunt is still inside this trigger, and its presence must not hide the player's entry.
    walk_to("Exit");
    EXPECT_TRUE(panel().active_self());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

struct MissingPanelCase {
    const char* name;
    const char* panel;  // the scene's panel entry as JSON, "null" for none
};

void PrintTo(const MissingPanelCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitWithoutPanel : public ExitCheckpointTest,
                         public ::testing::WithParamInterface<MissingPanelCase> {};

// A failed start does not take the exit out of play: it goes on receiving contacts, and the entry
// fails in turn because ExitMenu is empty. That makes one report from start and a second from
// on_trigger_enter.
TEST_P(ExitWithoutPanel, StartEndsWithAnErrorReportAndEntriesShowNothing) {
    const json entry = json::parse(GetParam().panel);
    if (!entry.is_null()) objects.push_back(entry);
    objects.push_back({{"name", "Exit"},
                       {"position", {40, 0, 0}},
                       {"components", {trigger_box(), {{"type", "Exit"}}}}});
    open_scene();

    ASSERT_EQ(world.error_reports().size(), 1u) << errors();
    const ErrorReport& report = world.error_reports()[0];
    EXPECT_EQ(report.component, "Exit");
    EXPECT_EQ(report.step, "start");
    EXPECT_NE(report.reason.find("ExitMenuPanel"), std::string::npos) << report.reason;
    EXPECT_EQ(get("Exit").get_component<Exit>()->ExitMenu.get(), nullptr);

    // Whatever stands in for the panel is left as it was.
    if (!entry.is_null()) {
        // Content without an "active" entry counts as switched on. Among the cases with a panel
        // object, SwitchedOffInContent alone gives false here; the other two expect true.
        const bool was_active = entry.value("active", true);
        EXPECT_EQ(get(entry["name"].get<std::string>()).active_self(), was_active);
    }
    walk_to("Exit");
    EXPECT_EQ(world.error_reports().size(), 2u) << errors();
    EXPECT_EQ(world.error_reports().back().step, "on_trigger_enter");
    if (!entry.is_null()) {
        const bool was_active = entry.value("active", true);
        EXPECT_EQ(get(entry["name"].get<std::string>()).active_self(), was_active);
    }
}

// The lookup goes by exact name, so different case or a shorter name does not match, and it passes
// over a panel with the right name that the content has switched off.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitWithoutPanel,
    ::testing::Values(MissingPanelCase{"NoPanel", "null"},
                      MissingPanelCase{"OtherCase", R"({"name": "exitmenupanel"})"},
                      MissingPanelCase{"OtherName", R"({"name": "ExitMenu"})"},
                      MissingPanelCase{"SwitchedOffInContent",
                                       R"({"name": "ExitMenuPanel", "active": false})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExitCheckpointTest, LevelMenuEnableIsLeftToTheMenusAndOutlivesSceneChanges) {
    EXPECT_FALSE(Exit::LevelMenuEnable);
    objects.push_back(exit_menu_panel());
    objects.push_back({{"name", "Exit"},
                       {"position", {40, 0, 0}},
                       {"components", {trigger_box(), {{"type", "Exit"}}}}});
    // Set before the scene opens so that the exit's start hook, and then the entry, would both be
    // caught if they changed it.
    Exit::LevelMenuEnable = true;  // as a victory does before loading a world scene
    open_scene();
    walk_to("Exit");
    ASSERT_TRUE(panel().active_self());
    EXPECT_TRUE(Exit::LevelMenuEnable);

    world.load_scene("Other");
    step(1);
    // Confirms that the scene really changed; otherwise the next check would pass without showing
    // that the flag outlives a change.
    ASSERT_EQ(world.scene_name(), "Other");
    EXPECT_TRUE(Exit::LevelMenuEnable);
    ASSERT_TRUE(world.load_scene_now("Exits"));
    // Coming back builds the exit anew and runs its start hook a second time, which must leave the
    // flag alone as well.
    step(2);
    EXPECT_TRUE(Exit::LevelMenuEnable);

    // A new run starts with it cleared.
    reset_encounter_state();
    EXPECT_FALSE(Exit::LevelMenuEnable);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

}  // namespace
}  // namespace gb
