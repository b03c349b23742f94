/*
 * Checks the data that describes a level: how its enum values turn into text, what a new
 * description holds, and what changes when it starts. The text matters because template paths are
 * put together from it. The content tests store a description as a template, place it in a world
 * and run one step, since the enemy counts are derived only at the start. The lookup they use
 * needs a tagged object that also carries the component.
 */
#include <gtest/gtest.h>

#include "level/level.hpp"
#include "level/level_description.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// A value outside the table is not an error here: 7 becomes "7" and -1 becomes "-1". A bad
// material therefore only fails later, when no template is found at the path.
TEST(LevelDescription, TextFormsAreMemberNamesOrDecimalDigits) {
    EXPECT_EQ(to_text(EnemyName{3}), "E1m2");
    EXPECT_EQ(to_text(BossEnemyName::E8), "E8");
    EXPECT_EQ(to_text(SerializableNode::WallMaterial{4}), "City");
    EXPECT_EQ(to_text(SerializableWalls::WallTyp{2}), "Door");
    EXPECT_EQ(to_text(SerializableBorder::WallMaterial::None), "None");
    EXPECT_EQ(to_text(SerializableBorder::WallTyp{1}), "Wall");
    EXPECT_EQ(to_text(SerializableNode::WallMaterial{7}), "7");
    EXPECT_EQ(to_text(EnemyName{11}), "11");
    EXPECT_EQ(to_text(SerializableWalls::WallTyp{-1}), "-1");
    // The text forms build the template paths.
    EXPECT_EQ("Wall/" + to_text(SerializableNode::WallMaterial{4}) + "/" +
                  to_text(SerializableWalls::WallTyp{2}),
              "Wall/City/Door");
    EXPECT_EQ("AI/" + to_text(EnemyName{3}), "AI/E1m2");
}

TEST(LevelDescription, DefaultsHoldTwelveCellsAndFifteenSegments) {
    LevelManager manager;
    EXPECT_EQ(manager.serializedNodes.size(), 12u);
    EXPECT_EQ(manager.serializedBorder.size(), 15u);
    EXPECT_TRUE(manager.serializedNodes[0].serializedWalls.empty());
    EXPECT_EQ(manager.serializedNodes[0].WavesLengthIndex, 0);
}

class LevelDescriptionContent : public ::testing::Test {
protected:
    static ComponentRegistry make_registry() {
        ComponentRegistry r;
        register_level_components(r);
        return r;
    }
    test::ContentFixture fixture{make_registry()};
};

// The stored maximum is overwritten by the number of spawner entries: cell 4 goes from 5 to 3, and
// cell 5, which has no entries, from 2 to 0. Enemy names may be text or numbers, as in cell 4.
TEST_F(LevelDescriptionContent, StartDerivesEnemyKindCountsAndNothingElse) {
    json nodes = json::array();
    for (int i = 0; i < 12; ++i)
        nodes.push_back(json::object());
    nodes[4] = {{"maxEnemiesArray", 5},
                {"WavesLengthIndex", 3},
                {"serializedSpawner",
                 {{{"enemyName", "E1m2"}}, {{"enemyName", 0}}, {{"enemyName", "E8"}}}}};
    nodes[5] = {{"maxEnemiesArray", 2}};
    fixture.write_template(
        "ArealAndLevelmanager/Level9.9",
        {{"tag", "LevelManager"},
         {"components", {{{"type", "LevelManager"}, {"serializedNodes", nodes}}}}});
    World& world = fixture.world();
    Object& placed = world.place("ArealAndLevelmanager/Level9.9");
    // The dot is part of the name and is not cut off as a file extension.
    EXPECT_EQ(placed.name(), "Level9.9(Clone)");
    auto& manager = find_level_manager(world);
    EXPECT_EQ(manager.serializedNodes[4].maxEnemiesArray, 5);  // not before it starts
    world.step(0.02f);
    EXPECT_EQ(manager.serializedNodes[4].maxEnemiesArray, 3);
    EXPECT_EQ(manager.serializedNodes[5].maxEnemiesArray, 0);  // no enemy kinds
    EXPECT_EQ(manager.serializedNodes[4].WavesLengthIndex, 3);
    EXPECT_EQ(manager.serializedNodes[4].serializedSpawner[0].enemyName, EnemyName::E1m2);
    EXPECT_EQ(manager.serializedBorder.size(), 15u);  // not in the file: the defaults stay
}

TEST_F(LevelDescriptionContent, MissingDescriptionIsAStepError) {
    World& world = fixture.world();
    EXPECT_THROW(find_level_manager(world), StepError);
    // The tag alone is not enough: an object without the LevelManager component is refused as
    // well.
    world.create_object("Impostor").set_tag("LevelManager");
    EXPECT_THROW(find_level_manager(world), StepError);
}

}  // namespace
}  // namespace gb
