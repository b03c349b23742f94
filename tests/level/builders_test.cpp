// The cell and border builders: what each record places, in which order and
// where; when random numbers are drawn; where a failure stops the build.

#include <gtest/gtest.h>

#include "level/border_spawner.hpp"
#include "level/level.hpp"
#include "level/wall_spawner.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// A placed piece reduced to what the tests compare. The defaulted equality lets whole vectors be
// compared, so an expected list fixes the order of placement as well as the pieces.
struct Placed {
    std::string path;
    std::string at;  // the name of the point whose pose it took
    friend bool operator==(const Placed&, const Placed&) = default;
};

// GoogleTest picks this up through argument-dependent lookup, so a failed list comparison prints
// entries such as Wall/Goal@Slot1 instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.path << "@" << p.at;
}

ComponentRegistry make_registry() {
    ComponentRegistry r;
    register_level_components(r);
    return r;
}

class BuilderTest : public ::testing::Test {
protected:
    // Stores an empty template for each path the successful cases expect. There is no folder for
    // the material None, so a builder that tried to load a piece for it would leave an error
    // report.
    void SetUp() override {
        for (const char* material : {"Board", "Wood", "Stone", "City"}) {
            for (const char* piece : {"Wall", "Door"}) {
                fixture.write_template(std::string("Wall/") + material + "/" + piece,
                                       json::object());
            }
        }
        fixture.write_template("Wall/Goal", json::object());
        // Obstacles and fences are numbered from 1, while the random draws start at 0, so a draw
        // of 2 stands for Obstacles/3. Spawners are numbered from 0 and match the cell number
        // directly.
        for (int i = 1; i <= 4; ++i)
            fixture.write_template("Obstacles/" + std::to_string(i), json::object());
        for (int i = 1; i <= 3; ++i)
            fixture.write_template("Fence/" + std::to_string(i), json::object());
        for (int i = 0; i < 12; ++i)
            fixture.write_template("Spawner/Spawner" + std::to_string(i), json::object());
        // The names come from a default-constructed component, so the stored templates follow its
        // list when that list changes.
        for (const auto& name : WallSpawner().RandomObjectsnames) {
            fixture.write_template("RandomArealObjects/" + name, json::object());
        }
    }

    // Twelve records, where the index is the cell number. A test overwrites only the record it is
    // about; the others keep the component's defaults.
    static json empty_nodes() {
        json nodes = json::array();
        for (int i = 0; i < 12; ++i)
            nodes.push_back(json::object());
        return nodes;
    }

    // With no border given, the key is left out altogether, so the component keeps its own default
    // segments instead of reading a null.
    void write_description(const json& nodes, const json& border = nullptr) {
        json settings = {{"type", "LevelManager"}, {"serializedNodes", nodes}};
        if (!border.is_null()) settings["serializedBorder"] = border;
        // json::array spells out the one-element list. With plain braces around a single json
        // value, compilers differ on whether the value is wrapped in an array or just copied. The
        // tag is what the builders look the description up by.
        fixture.write_template("Test/Description",
                               {{"tag", "LevelManager"}, {"components", json::array({settings})}});
    }

    // A cell at some pose, with its slot points and object point.
    void write_cell(int number, bool with_object_point = true) {
        // The number is written unchecked, so a case can ask for cell 12, one past the last
        // record.
        json spawner = {
            {"type", "WallSpawner"}, {"cellNumber", number}, {"Wallposition", {"Slot0", "Slot1"}}};
        if (with_object_point) spawner["SpawnerPosition"] = "Center";
        // The cell stands away from the origin, so local and world positions of its points differ:
        // Slot0 is at x 8 in the cell and 108 in the world. Slot0 is also turned by 90 degrees, so
        // a piece that takes the position but not the rotation is not matched to it.
        fixture.write_template(
            "Test/Cell", {{"position", {100, 0, 0}},
                          {"components", json::array({spawner})},
                          {"children",
                           {{{"name", "Slot0"}, {"position", {8, 0, 0}}, {"rotation", {0, 90, 0}}},
                            {{"name", "Slot1"}, {"position", {0, 0, 8}}},
                            {{"name", "Center"}, {"position", {0, 0, 0}}}}}});
    }

    // Creates the given number of points, 16 apart, so that position alone tells the segments
    // apart; they all face the same way.
    void write_border(int points) {
        json positions = json::array();
        json children = json::array();
        for (int j = 0; j < points; ++j) {
            positions.push_back("Segment" + std::to_string(j));
            children.push_back(
                {{"name", "Segment" + std::to_string(j)}, {"position", {j * 16, 0, 0}}});
        }
        // The list is filled up to fifteen with nulls, so a missing point is an unset entry and
        // not a shorter list. With 3 points, entries 3 to 14 are null.
        while (positions.size() < 15)
            positions.push_back(nullptr);
        fixture.write_template(
            "Test/Border",
            {{"components", {{{"type", "BorderSpawner"}, {"Borderposition", positions}}}},
             {"children", children}});
    }

    // Places the description and the builder, runs one frame, and lists what
    // the builder placed with the point each piece stands on.
    std::vector<Placed> build(const std::string& builder) {
        World& world = fixture.world();
        // The description goes in before the builder, so it is there when the builder starts
        // during the step below.
        world.place("Test/Description");
        Object& holder = world.place(builder);
        world.step(0.02f);
        std::vector<Placed> out;
        // Skips the points (they have a parent), the description and builder (both under Test/),
        // and objects made without a template. What remains is what the builder placed, in the
        // order of the world's object list.
        for (Object* o : world.objects()) {
            if (o->parent() || o->template_path().rfind("Test/", 0) == 0 ||
                o->template_path().empty())
                continue;
            // The question mark stays when no point matches, so a misplaced piece shows up as a
            // mismatch and is not dropped from the list.
            std::string at = "?";
            for (Object* point : holder.children()) {
                // The position and the forward direction must both agree. The dot product of two
                // unit vectors is 1 only when they point the same way.
                if (length(point->position() - o->position()) < 1e-4f &&
                    std::abs(dot(point->forward(), o->forward()) - 1) < 1e-4f) {
                    at = point->name();
                }
            }
            out.push_back({o->template_path(), at});
        }
        return out;
    }

    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const auto& r : fixture_world_errors())
            out.push_back(r.reason);
        return out;
    }
    // The fixture member is const inside a const method, while world() is called on a non-const
    // fixture, hence the cast. Only the report list is read through it.
    const std::vector<ErrorReport>& fixture_world_errors() const {
        return const_cast<test::ContentFixture&>(fixture).world().error_reports();
    }

    // GoogleTest constructs a new BuilderTest for each test, so templates, placed objects and
    // error reports do not carry over from one to the next.
    test::ContentFixture fixture{make_registry()};
};

// Two wall records, for Slot0 and Slot1 in that order, each with its own exit flag.
json walls(const char* a, bool exit_a, const char* b, bool exit_b) {
    return {{{"myWallTyp", a}, {"Exit", exit_a}}, {{"myWallTyp", b}, {"Exit", exit_b}}};
}

// The cell number serves twice: as the index of the record to replace and as the number given to
// the cell. In a failing case, expected lists the pieces that were placed before the error and
// must still stand.
struct CellCase {
    const char* name;
    int cell;
    json node;
    std::vector<Placed> expected;
    std::string error;  // part of the one expected error reason, or empty
};

class CellBuilder : public BuilderTest, public ::testing::WithParamInterface<CellCase> {};

// Checks the pieces and the error reports together, so a case fails both when a build stops
// without a report and when it goes on after one.
TEST_P(CellBuilder, PlacesWhatTheRecordSays) {
    const CellCase& c = GetParam();
    json nodes = empty_nodes();
    // The guard matters for cell 12: indexing a non-const json array past its end grows it, which
    // would create the very record that case needs to be absent.
    if (c.cell >= 0 && c.cell < 12) nodes[c.cell] = c.node;
    write_description(nodes);
    write_cell(c.cell);
    const auto placed = build("Test/Cell");
    if (c.expected.empty()) {
        EXPECT_TRUE(placed.empty()) << ::testing::PrintToString(placed);
    } else {
        // Random picks are checked elsewhere: compare the folder of each extra.
        std::vector<Placed> folded;
        for (auto p : placed) {
            for (const char* folder : {"Obstacles/", "Fence/", "RandomArealObjects/"}) {
                if (p.path.rfind(folder, 0) == 0) p.path = std::string(folder) + "*";
            }
            folded.push_back(p);
        }
        EXPECT_EQ(folded, c.expected);
    }
    const auto& errors = fixture_world_errors();
    if (c.error.empty()) {
        // The message is evaluated only when the check fails, and then the list has a first entry
        // to read.
        EXPECT_TRUE(errors.empty()) << errors.front().reason;
    } else {
        // ASSERT ends the test here on a wrong count, so errors[0] below is never read from an
        // empty list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].component, "WallSpawner");
        EXPECT_NE(errors[0].reason.find(c.error), std::string::npos) << errors[0].reason;
    }
}

// Materials may be given by name or number: 4 yields City. An obstacle rules out the spawner and
// the random prop but not the fence; without an obstacle, all three others can stand together.
// Walls are built before exits, so material 7 fails at Wall/7/Wall and its exit is never placed.
// With no material the walls are skipped, but the exits still read record 0, which fails on an
// empty list. After any of these errors the requested fence is missing too.
INSTANTIATE_TEST_SUITE_P(
    Table, CellBuilder,
    ::testing::Values(
        CellCase{
            "no_material_only_the_exit",
            3,
            {{"myWallMaterial", "None"}, {"serializedWalls", walls("Wall", false, "None", true)}},
            {{"Wall/Goal", "Slot1"}},
            ""},
        CellCase{
            "door_and_exit_share_a_slot",
            3,
            {{"myWallMaterial", "Stone"}, {"serializedWalls", walls("Door", true, "None", false)}},
            {{"Wall/Stone/Door", "Slot0"}, {"Wall/Goal", "Slot0"}},
            ""},
        CellCase{"two_pieces_in_slot_order",
                 0,
                 {{"myWallMaterial", 4}, {"serializedWalls", walls("Wall", false, "Door", false)}},
                 {{"Wall/City/Wall", "Slot0"}, {"Wall/City/Door", "Slot1"}},
                 ""},
        CellCase{"all_extras_give_obstacle_and_fence",
                 2,
                 {{"serializedWalls", walls("None", false, "None", false)},
                  {"UseObstacle", true},
                  {"UseEnemySpawner", true},
                  {"RandomObjects", true},
                  {"UseFence", true}},
                 {{"Obstacles/*", "Center"}, {"Fence/*", "Center"}},
                 ""},
        CellCase{
            "spawner_of_its_own_cell",
            7,
            {{"serializedWalls", walls("None", false, "None", false)}, {"UseEnemySpawner", true}},
            {{"Spawner/Spawner7", "Center"}},
            ""},
        CellCase{"spawner_prop_and_fence_together",
                 5,
                 {{"serializedWalls", walls("None", false, "None", false)},
                  {"UseEnemySpawner", true},
                  {"RandomObjects", true},
                  {"UseFence", true}},
                 {{"Spawner/Spawner5", "Center"},
                  {"RandomArealObjects/*", "Center"},
                  {"Fence/*", "Center"}},
                 ""},
        CellCase{"one_wall_slot_stops_after_the_first_piece",
                 1,
                 {{"myWallMaterial", "Wood"},
                  {"serializedWalls", {{{"myWallTyp", "Wall"}}}},
                  {"UseFence", true}},
                 {{"Wall/Wood/Wall", "Slot0"}},
                 "index 1 beyond the end of serializedWalls (1 entries)"},
        CellCase{"no_slots_and_no_material_fails_at_the_exits",
                 1,
                 {{"UseFence", true}},
                 {},
                 "index 0 beyond the end of serializedWalls (0 entries)"},
        CellCase{"material_outside_the_table_names_no_template",
                 4,
                 {{"myWallMaterial", 7},
                  {"serializedWalls", walls("Wall", true, "None", false)},
                  {"UseFence", true}},
                 {},
                 "no stored template at 'Wall/7/Wall'"},
        CellCase{"piece_outside_the_table",
                 4,
                 {{"myWallMaterial", "Board"},
                  {"serializedWalls", {{{"myWallTyp", 5}}, {{"myWallTyp", 0}}}}},
                 {},
                 "no stored template at 'Wall/Board/5'"},
        CellCase{"cell_number_beyond_the_records",
                 12,
                 json::object(),
                 {},
                 "index 12 beyond the end of serializedNodes (12 entries)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuilderTest, NoDescriptionStopsTheCell) {
    write_cell(0);
    World& world = fixture.world();
    world.place("Test/Cell");
    world.step(0.02f);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].reason, "no object tagged \"LevelManager\"");
}

// Walls come before the extras, so the wall in Slot0 is already placed when the fence needs the
// object point, and it stays.
TEST_F(BuilderTest, UnsetObjectPointStopsAtTheFirstExtra) {
    json nodes = empty_nodes();
    nodes[0] = {{"myWallMaterial", "Wood"},
                {"serializedWalls", walls("Wall", false, "None", false)},
                {"UseFence", true}};
    write_description(nodes);
    write_cell(0, false);
    EXPECT_EQ(build("Test/Cell"), (std::vector<Placed>{{"Wall/Wood/Wall", "Slot0"}}));
    EXPECT_EQ(reasons(), (std::vector<std::string>{"SpawnerPosition is not set"}));
}

// A second generator with the same seed repeats the expected draws. Its upper bound is exclusive,
// so range(0, 4) gives 0 to 3 and one is added for the template number. A draw spent on the
// ruled-out prop would shift the sequence, and the fence would be picked from a later number.
TEST_F(BuilderTest, RandomNumbersAreDrawnOnlyForPlacedExtrasInOrder) {
    json nodes = empty_nodes();
    nodes[0] = {{"serializedWalls", walls("None", false, "None", false)},
                {"UseObstacle", true},
                {"RandomObjects", true},  // ruled out by the obstacle: no draw
                {"UseFence", true}};
    write_description(nodes);
    write_cell(0);
    // Seeding must come before build(), because the cell draws its numbers during the step inside
    // it.
    fixture.world().random().seed(99);
    Random expected(99);
    const int obstacle = expected.range(0, 4);
    const int fence = expected.range(0, 3);
    EXPECT_EQ(build("Test/Cell"),
              (std::vector<Placed>{{"Obstacles/" + std::to_string(obstacle + 1), "Center"},
                                   {"Fence/" + std::to_string(fence + 1), "Center"}}));
}

// With 3000 cells and three fences, each is expected 1000 times with a standard deviation of about
// 26, so a margin of 120 is more than four deviations. The fixed seed makes the result repeatable.
TEST_F(BuilderTest, FencesAreEquallyLikely) {
    json nodes = empty_nodes();
    nodes[0] = {{"serializedWalls", walls("None", false, "None", false)}, {"UseFence", true}};
    write_description(nodes);
    write_cell(0);
    World& world = fixture.world();
    world.random().seed(5);
    world.place("Test/Description");
    std::map<std::string, int> counts;
    for (int i = 0; i < 3000; ++i) {
        Object& cell = world.place("Test/Cell");
        world.step(0.02f);
        counts[cell.get_component<WallSpawner>()->currentFence.path]++;
        // Fences stand at the top level and not under the cell, so removing the cell alone would
        // leave them to pile up over the rounds.
        for (Object* o : world.objects()) {
            if (!o->parent() && o->template_path().rfind("Fence/", 0) == 0) world.remove(*o);
        }
        world.remove(cell);
        world.step(0.02f);
    }
    // Exactly three keys means that each fence came up and that no cell was left with an empty
    // path, which would count as a fourth.
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [path, n] : counts)
        EXPECT_NEAR(n, 1000, 120) << path;
}

json segment(const char* material, const char* piece, bool exit) {
    return {{"myWallMaterial", material}, {"myWallTyp", piece}, {"Exit", exit}};
}

// The default fill is an open segment without an exit. A count below fifteen gives a list that
// ends early.
json border_of(std::size_t count, const json& fill = segment("None", "None", false)) {
    json border = json::array();
    for (std::size_t j = 0; j < count; ++j)
        border.push_back(fill);
    return border;
}

// A segment needs both a material and a piece. Segment 2 lacks the piece and segment 6 the
// material, so their exit flags have no effect. Segment 5 gets its wall and then the goal on the
// same point, and segment 9 gets a door alone.
TEST_F(BuilderTest, BorderSegmentsGetTheirPieceAndOnlyThenAnExit) {
    json border = border_of(15);
    border[2] = segment("Wood", "None", true);  // open: no exit either
    border[5] = segment("City", "Wall", true);
    border[6] = segment("None", "Door", true);
    border[9] = segment("Board", "Door", false);
    write_description(empty_nodes(), border);
    write_border(15);
    EXPECT_EQ(build("Test/Border"), (std::vector<Placed>{{"Wall/City/Wall", "Segment5"},
                                                         {"Wall/Goal", "Segment5"},
                                                         {"Wall/Board/Door", "Segment9"}}));
    // No report also shows that segment 6 was skipped before any lookup, since no template is
    // stored at Wall/None/Door.
    EXPECT_TRUE(fixture.world().error_reports().empty());
}

TEST_F(BuilderTest, AllOpenBorderPlacesNothingAndLoadsNoExit) {
    write_description(empty_nodes(), border_of(15));
    write_border(15);
    EXPECT_TRUE(build("Test/Border").empty());
    // The template gives no name of its own, so the placed object is named after the last part of
    // its path.
    const auto* border = fixture.world().find("Border(Clone)")->get_component<BorderSpawner>();
    EXPECT_TRUE(border->ExitPrefab.path.empty());
}

// Each segment in these cases is a wall without an exit, so the number built equals the index of
// the segment that fails.
struct BorderFailureCase {
    const char* name;
    json border;
    int points;
    std::size_t built;
    std::string error;
};

class BorderFailures : public BuilderTest,
                       public ::testing::WithParamInterface<BorderFailureCase> {};

TEST_P(BorderFailures, KeepTheSegmentsBuiltBefore) {
    const BorderFailureCase& c = GetParam();
    write_description(empty_nodes(), c.border);
    write_border(c.points);
    EXPECT_EQ(build("Test/Border").size(), c.built);
    ASSERT_EQ(fixture.world().error_reports().size(), 1u);
    EXPECT_EQ(fixture.world().error_reports()[0].component, "BorderSpawner");
    EXPECT_NE(fixture.world().error_reports()[0].reason.find(c.error), std::string::npos)
        << fixture.world().error_reports()[0].reason;
}

// The border is taken by value, so the change is made to a copy that is then returned.
json with_material(json border, std::size_t at, int material) {
    border[at]["myWallMaterial"] = material;
    return border;
}

// Ten records build segments 0 to 9 and fail at 10. Three points build 0 to 2 and fail at 3.
// Material 9 in segment 4 leaves the four walls before it.
INSTANTIATE_TEST_SUITE_P(
    Table, BorderFailures,
    ::testing::Values(
        BorderFailureCase{"ten_records", border_of(10, segment("Stone", "Wall", false)), 15, 10,
                          "index 10 beyond the end of serializedBorder (10 entries)"},
        BorderFailureCase{"missing_point", border_of(15, segment("Stone", "Wall", false)), 3, 3,
                          "Borderposition[3] is not set"},
        BorderFailureCase{"value_outside_the_table",
                          with_material(border_of(15, segment("Stone", "Wall", false)), 4, 9), 15,
                          4, "no stored template at 'Wall/9/Wall'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb
