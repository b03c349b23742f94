// Opening a level: the saved level name picks the description, which is
// placed before the playing field; failures stop at the step they reach.

#include <gtest/gtest.h>

#include "level/level.hpp"
#include "level/level_description.hpp"
#include "level/load_level_manager.hpp"
#include "platform/engine/fields.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Stands in for a cell builder: notes whether the description existed (and
// had started) when the playing field started.
class FieldProbe : public Component {
    GB_COMPONENT(FieldProbe)
public:
    // Static, so a test can read it without finding the probe. It outlives each fixture, which is
    // why SetUp resets it; -1 cannot be a count and means that no probe has stored a value.
    static inline int seen_kinds = -1;
    void start() override {
        // The description replaces this field with its number of enemy kinds when it starts, so
        // the value tells whether that had already happened.
        seen_kinds = find_level_manager(world()).serializedNodes[0].maxEnemiesArray;
    }
};

// The probe has to be registered along with the level components, because the field template names
// it as a component type.
ComponentRegistry make_registry() {
    ComponentRegistry r;
    register_level_components(r);
    r.add<FieldProbe>();
    return r;
}

class LoadLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        FieldProbe::seen_kinds = -1;
        json nodes = json::array();
        for (int i = 0; i < 12; ++i)
            nodes.push_back(json::object());
        // Two enemy kinds and no stored maximum, so a reading of 2 can only come from the derived
        // count.
        nodes[0] = {{"serializedSpawner", {{{"enemyName", "E0"}}, {{"enemyName", "E2"}}}}};
        // Both levels have the same content and differ only in name, so the name of the placed
        // object shows which one was picked.
        for (const char* name : {"Level1.1", "Level1.2"}) {
            fixture.write_template(
                std::string("ArealAndLevelmanager/") + name,
                {{"name", name},
                 {"tag", "LevelManager"},
                 {"position", {0, 1, 0}},
                 {"components", {{{"type", "LevelManager"}, {"serializedNodes", nodes}}}}});
        }
        // The field's own rotation must not survive placement.
        fixture.write_template("ArealAndLevelmanager/Areal",
                               {{"name", "Areal"},
                                {"rotation", {0, 45, 0}},
                                {"components", {{{"type", "FieldProbe"}}}}});
        fixture.write_scene("Level", scene(true));
    }

    // Without the position, only the loader's reference is left out. The object called
    // ArealPosition is still in the scene, so the loader must not find it by name on its own.
    static json scene(bool with_position) {
        json loader = {{"type", "LoadLevelManager"}};
        if (with_position) loader["ArealPosition"] = "ArealPosition";
        return {
            {"objects",
             {{{"name", "ArealPosition"}, {"position", {-32, 0, -24}}, {"rotation", {0, 90, 0}}},
              {{"name", "LevelLoader"}, {"components", {loader}}}}}};
    }

    // Opens the level scene with `saved` as the saved level name; returns the
    // names of the top-level objects placed, in order.
    std::vector<std::string> open(const std::string* saved) {
        // A null pointer leaves the key unwritten, which is different from storing an empty name.
        if (saved) fixture.store().set_string("LevelName", *saved);
        World& world = fixture.world();
        EXPECT_TRUE(world.load_scene_now("Level"));
        world.step(0.02f);
        std::vector<std::string> placed;
        for (Object* o : world.objects()) {
            // The scene's own objects, ArealPosition and LevelLoader, have no template path and
            // are left out, so only what the loader placed is listed.
            if (!o->parent() && !o->template_path().empty()) placed.push_back(o->name());
        }
        return placed;
    }

    // Call this only after open(): the lookup is dereferenced directly and needs the scene to be
    // loaded.
    LoadLevelManager& loader() {
        return *fixture.world().find("LevelLoader")->get_component<LoadLevelManager>();
    }

    test::ContentFixture fixture{make_registry()};
};

// Follows one successful opening from the saved name to the path, the order of placement and both
// poses. The description keeps the pose from its template, while the field takes its pose from the
// scene.
TEST_F(LoadLevelTest, PlacesTheSavedLevelThenTheFieldAtArealPosition) {
    const std::string name = "Level1.2";
    EXPECT_EQ(open(&name), (std::vector<std::string>{"Level1.2(Clone)", "Areal(Clone)"}));
    World& world = fixture.world();
    EXPECT_EQ(loader().LevelName, "Level1.2");
    EXPECT_EQ(loader().LevelManager.path, "ArealAndLevelmanager/Level1.2");
    Object* description = world.find("Level1.2(Clone)");
    EXPECT_EQ(description->position(), (Vec3{0, 1, 0}));  // the template's own pose
    Object* field = world.find("Areal(Clone)");
    EXPECT_EQ(field->position(), (Vec3{-32, 0, -24}));
    const Quat expected = Quat::from_euler({0, 90, 0});
    // The y part is about 0.707 for a turn of 90 degrees, 0.383 for the template's 45, and 0.924
    // if the two were added, so the three outcomes are easy to tell apart.
    EXPECT_NEAR(field->rotation().y, expected.y, 1e-6);  // ArealPosition's, not the template's 45
    EXPECT_NEAR(field->rotation().w, expected.w, 1e-6);
    // The description had started (derived its counts) before the field started.
    EXPECT_EQ(FieldProbe::seen_kinds, 2);
    EXPECT_TRUE(world.error_reports().empty());
}

// A missing and an empty name both end at the bare folder path. An unknown name fails at the
// template lookup, while names that lead out of the content root are refused for their path.
TEST_F(LoadLevelTest, BadSavedNamesPlaceNothing) {
    struct Case {
        const char* label;
        std::optional<std::string> saved;
        std::string reason_part;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "'ArealAndLevelmanager/'"},
        {"empty", std::string(""), "'ArealAndLevelmanager/'"},
        {"unknown", std::string("Level2.9"),
         "no stored template at 'ArealAndLevelmanager/Level2.9'"},
        {"parent", std::string("../x"), "must stay inside the content root"},
        {"absolute", std::string("/etc/x"), "must stay inside the content root"},
    };
    for (const auto& c : cases) {
        // Each case gets its own fixture, so the saved name and the single expected report cannot
        // come from the case before.
        test::ContentFixture local{make_registry()};
        local.write_scene("Level", scene(true));
        // The field template is present, so a field missing from the world means that the loader
        // stopped before placing it.
        local.write_template("ArealAndLevelmanager/Areal", {{"name", "Areal"}});
        if (c.saved) local.store().set_string("LevelName", *c.saved);
        World& world = local.world();
        ASSERT_TRUE(world.load_scene_now("Level"));
        world.step(0.02f);
        EXPECT_EQ(world.find("Areal(Clone)"), nullptr) << c.label;
        ASSERT_EQ(world.error_reports().size(), 1u) << c.label;
        const ErrorReport& r = world.error_reports()[0];
        EXPECT_EQ(r.component, "LoadLevelManager");
        EXPECT_EQ(r.step, "start");
        EXPECT_NE(r.reason.find(c.reason_part), std::string::npos) << c.label << ": " << r.reason;
        // The failed opening must leave the saved name as it was. A key that was never stored
        // reads back as an empty string.
        EXPECT_EQ(local.store().get_string("LevelName"), c.saved.value_or(""));  // nothing is lost
    }
}

// The file is removed after SetUp has written it and before the scene loads. The description is
// placed first, so it stays when the field cannot be loaded.
TEST_F(LoadLevelTest, MissingFieldTemplateKeepsTheDescription) {
    std::filesystem::remove(fixture.root() / "resources/ArealAndLevelmanager/Areal.json");
    const std::string name = "Level1.1";
    EXPECT_EQ(open(&name), (std::vector<std::string>{"Level1.1(Clone)"}));
    ASSERT_EQ(fixture.world().error_reports().size(), 1u);
    EXPECT_EQ(fixture.world().error_reports()[0].reason,
              "no stored template at 'ArealAndLevelmanager/Areal'");
}

// Replaces the scene from SetUp with one whose loader has no position. The error comes after the
// field template is loaded but before it is placed, so the description stands alone.
TEST_F(LoadLevelTest, UnsetArealPositionKeepsTheDescription) {
    fixture.write_scene("Level", scene(false));
    const std::string name = "Level1.1";
    EXPECT_EQ(open(&name), (std::vector<std::string>{"Level1.1(Clone)"}));
    ASSERT_EQ(fixture.world().error_reports().size(), 1u);
    EXPECT_EQ(fixture.world().error_reports()[0].reason, "ArealPosition is not set");
    EXPECT_TRUE(loader().Areal);  // step 4 loaded it
}

}  // namespace
}  // namespace gb
