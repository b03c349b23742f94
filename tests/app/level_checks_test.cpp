// The level validator rule by rule: a sound level description written by the
// test, then a table of small broken copies of it, each with the exact file,
// field and message expected (and nothing else reported). Bounds are tried at
// both ends, just outside (reported) and just inside (not reported).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "app/session.hpp"
#include "level/level_checks.hpp"
#include "run_gridblade.hpp"
#include "test_support.hpp"

namespace gb {

// Printed by GoogleTest when a comparison of problem lists fails.
inline void PrintTo(const LevelProblem& p, std::ostream* out) { *out << p.text(); }
// Compares all the parts of a problem, so a right message at the wrong field still fails. It
// stands outside the unnamed namespace, beside PrintTo, so that the comparison of whole vectors
// finds it through the namespace of LevelProblem.
inline bool operator==(const LevelProblem& a, const LevelProblem& b) {
    return a.file == b.file && a.field == b.field && a.message == b.message;
}

namespace {

using nlohmann::json;

// A shipped level, chosen so that its scene exists too. This name and the path below must stay in
// step: `save` writes to the path, `check` asks for the name.
constexpr const char* kLevel = "Level1.2";
constexpr const char* kFile = "resources/ArealAndLevelmanager/Level1.2.json";

// The cells of the fixture description: two arenas (2 and 6, the second with a
// boss in its last wave), an obstacle, props, fences and an exit in a cell wall.
struct CellPlan {
    // Materials and pieces are given by name. The rows of the table also put numbers in their
    // place to step outside the allowed range.
    const char* material;
    const char* slot0;
    const char* slot1;
    // The exit flag belongs to the second slot; the first slot is always written without an exit.
    bool exit1, props, obstacle, fence, arena;
    int waves;
    std::vector<const char*> enemies;
    bool boss;
    // Must be a name from the enemy table even where `boss` is false, because the validator checks
    // the name in every cell it reads.
    const char* boss_name;
    // Counted from 1 up to `waves`. The 0 in cells without a boss is not read.
    int boss_wave;
};

// A row's position is its cell number, and the rule table addresses cells by it, so the order
// matters. Cell 4 is plain, with walls in both slots; cell 11 has two empty slots, so its material
// can be broken without a wall template going missing too; cell 10 holds the only exit.
const std::vector<CellPlan>& plan() {
    static const std::vector<CellPlan> cells = {
        {"Board", "None", "Wall", false, false, false, true, false, 0, {}, false, "E0", 0},
        {"Stone", "Door", "Wall", false, true, false, true, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "Door", false, false, false, false, true, 2, {"E0", "E1", "E1A1"},
         false, "E0", 0},
        {"City", "None", "Wall", false, true, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "Wall", false, false, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "None", "Wall", false, false, true, false, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "Door", false, false, false, false, true, 3, {"E1", "E1m2", "E2"},
         true, "E3", 3},
        {"Stone", "None", "Wall", false, false, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "None", false, false, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "None", false, false, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "Wall", "Wall", true, false, false, false, false, 0, {}, false, "E0", 0},
        {"Stone", "None", "None", false, false, false, false, false, 0, {}, false, "E0", 0},
    };
    return cells;
}

// Turns the plan into the JSON form of a stored level. It has to pass the validator without any
// report, since each broken copy is expected to show just the problems its own change brings.
json sound_description() {
    json nodes = json::array();
    for (const CellPlan& c : plan()) {
        json enemies = json::array();
        // The outer braces make an object with one field. With a single pair, the list would
        // become an array of two strings.
        for (const char* e : c.enemies) enemies.push_back({{"enemyName", e}});
        nodes.push_back({{"myWallMaterial", c.material},
                         {"serializedWalls",
                          {{{"myWallTyp", c.slot0}, {"Exit", false}},
                           {{"myWallTyp", c.slot1}, {"Exit", c.exit1}}}},
                         {"RandomObjects", c.props},
                         {"UseObstacle", c.obstacle},
                         {"UseFence", c.fence},
                         {"UseEnemySpawner", c.arena},
                         {"WavesLengthIndex", c.waves},
                         {"maxEnemiesArray", 0},
                         {"serializedSpawner", enemies},
                         {"BossUse", c.boss},
                         {"bossEnemyName", c.boss_name},
                         {"BossWaveNumber", c.boss_wave}});
    }
    json border = json::array();
    // Exactly the 15 records the border needs, so that erasing one is already too few. Segment 1
    // is left without a piece, which gives the rules about empty segments something to work on.
    for (int j = 0; j < 15; ++j) {
        border.push_back(
            {{"myWallMaterial", "Stone"}, {"myWallTyp", j == 1 ? "None" : "Wall"}, {"Exit", false}});
    }
    // The manager has to stay the first component, since the accessors of the copy reach it by
    // index 0.
    return {{"name", kLevel},
            {"tag", "LevelManager"},
            {"components",
             {{{"type", "LevelManager"}, {"serializedNodes", nodes}, {"serializedBorder", border}}}}};
}

// A copy of the shipped content with the fixture description in place of Level1.2's.
class ContentCopy {
public:
    // The copy still holds the shipped Level1.2 at this point; the fixture replaces it only when
    // `save` is called.
    ContentCopy() {
        std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), dir_.path(),
                              std::filesystem::copy_options::recursive);
    }
    const std::filesystem::path& root() const { return dir_.path(); }

    // The description is edited in memory, and the files see nothing of it until `save`.
    json description = sound_description();
    // Returns a reference into the description, so assignments through it change the copy.
    // Indexing a JSON object with an unknown key adds that key, so a misspelt field name in a row
    // does not fail here but leaves the intended field unchanged.
    json& manager() { return description["components"][0]; }
    // The cast selects the array index form of the JSON subscript. As with any such reference, do
    // not hold it across a change that adds or removes records.
    json& cell(int n) { return manager()["serializedNodes"][static_cast<std::size_t>(n)]; }
    json& border(int j) { return manager()["serializedBorder"][static_cast<std::size_t>(j)]; }

    void remove_template(const std::string& path) {
        // Removal returns false when there was no such file. The assertion thus catches a mistyped
        // path, which would otherwise leave a row that expects no report passing without testing
        // anything.
        ASSERT_TRUE(std::filesystem::remove(dir_.path() / "resources" / (path + ".json"))) << path;
    }
    void write(const std::string& relative, const std::string& text) {
        test::write_file(dir_.path() / relative, text);
    }
    void save() { write(kFile, description.dump(2)); }
    // Rewrites the root components of a stored template.
    void edit_components(const std::string& path, const std::function<void(json&)>& edit) {
        const auto file = dir_.path() / "resources" / (path + ".json");
        // The temporary stream is closed by the end of this statement, before the same file is
        // written again below.
        json body = json::parse(std::ifstream(file));
        edit(body["components"]);
        write("resources/" + path + ".json", body.dump(2));
    }

    // Saves first, so the description in memory replaces whatever a test wrote to the level file
    // by hand. The registry and the library are made anew on each call, so the templates are read
    // as the files now stand and not as an earlier check found them.
    std::vector<LevelProblem> check(const std::string& level = kLevel) {
        save();
        // Declared before the library that is built on it, and so destroyed after it.
        ComponentRegistry registry;
        app::register_all_components(registry);
        ContentLibrary content(dir_.path(), registry);
        return check_level(content, level);
    }

private:
    test::TempDir dir_;
};

// One row of the rule table. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores. An empty `expected` means the change must go unreported.
struct Case {
    const char* name;
    std::function<void(ContentCopy&)> change;
    std::vector<std::pair<std::string, std::string>> expected;  // field, message; file kFile
};

// Adds the file to each expected pair; the table leaves it out because all its rows concern the
// level description, even where a template is the thing that is missing.
std::vector<LevelProblem> in_level_file(const std::vector<std::pair<std::string, std::string>>& e) {
    std::vector<LevelProblem> problems;
    for (const auto& [field, message] : e) problems.push_back({kFile, field, message});
    return problems;
}

// Endings shared by the range messages. A table of 5 members allows 0 to 4, one of 3 allows 0 to 2
// and one of 11 allows 0 to 10.
const std::string kOutside5 = " is outside its table (5 members)";
const std::string kOutside3 = " is outside its table (3 members)";
const std::string kOutside11 = " is outside its table (11 members)";

// The path is given as the level refers to it: below resources and without the .json ending.
std::string not_stored(const std::string& path) {
    return "needs the template '" + path + "', which is not stored";
}

// Built on the first call and then shared by the test body, the name generator and the
// instantiation, which takes its size from here. A new row therefore needs no change elsewhere.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"SoundDescription", [](ContentCopy&) {}, {}},

        // Cell records: 12 needed, more are ignored.
        {"ElevenCells",
         [](ContentCopy& c) { c.manager()["serializedNodes"].erase(11); },
         {{"serializedNodes", "has 11 records; the playing field has 12 cells"}}},
        {"NoCells",
         [](ContentCopy& c) { c.manager()["serializedNodes"] = json::array(); },
         {{"serializedNodes", "has 0 records; the playing field has 12 cells"}}},
        {"ThirteenCellsTheLastOneBroken",
         [](ContentCopy& c) {
             // The extra record becomes number 12, one past the last cell the field has. Its
             // material 99 would be reported if the validator went through all records instead of
             // the needed twelve.
             json extra = c.cell(11);
             extra["myWallMaterial"] = 99;
             c.manager()["serializedNodes"].push_back(extra);
         },
         {}},

        // Wall slots: 2 needed, more are ignored.
        {"OneWallSlot",
         [](ContentCopy& c) { c.cell(4)["serializedWalls"].erase(1); },
         {{"serializedNodes[4].serializedWalls",
           "has 1 wall slots; every cell needs at least 2"}}},
        {"NoWallSlots",
         [](ContentCopy& c) { c.cell(4)["serializedWalls"] = json::array(); },
         {{"serializedNodes[4].serializedWalls",
           "has 0 wall slots; every cell needs at least 2"}}},
        {"ThirdWallSlotIsIgnored",
         [](ContentCopy& c) {
             // Piece 7 lies outside the table of 0 to 2, so silence shows that a third slot is not
             // looked at.
             c.cell(4)["serializedWalls"].push_back({{"myWallTyp", 7}, {"Exit", true}});
         },
         {}},

        // Cell material: 0 to 4. A cell whose slots are empty needs no wall template.
        {"CellMaterialBelowTheTable",
         [](ContentCopy& c) { c.cell(11)["myWallMaterial"] = -1; },
         {{"serializedNodes[11].myWallMaterial", "value -1" + kOutside5}}},
        {"CellMaterialAboveTheTable",
         [](ContentCopy& c) { c.cell(11)["myWallMaterial"] = 5; },
         {{"serializedNodes[11].myWallMaterial", "value 5" + kOutside5}}},
        {"CellMaterialAtBothEndsOfTheTable",
         [](ContentCopy& c) {
             // Both cells hold wall pieces, so the row also shows that the end values of the table
             // lead to no missing wall template.
             c.cell(4)["myWallMaterial"] = 0;
             c.cell(7)["myWallMaterial"] = 4;
         },
         {}},
        // With pieces in its slots, the builder would look for a template named by the digits.
        {"CellMaterialOutsideWithPieces",
         [](ContentCopy& c) { c.cell(4)["myWallMaterial"] = 5; },
         {{"serializedNodes[4].myWallMaterial", "value 5" + kOutside5},
          {"serializedNodes[4].serializedWalls[0].myWallTyp", not_stored("Wall/5/Wall")}}},

        // Slot pieces: 0 to 2 (a cell of material None needs no wall template).
        {"SlotPieceBelowTheTable",
         [](ContentCopy& c) {
             // With material None no wall template is looked up, so the bad piece yields its range
             // report alone. With a real material the same value could also be reported as a
             // template that is not stored, as the bad material is in the row above.
             c.cell(11)["myWallMaterial"] = "None";
             c.cell(11)["serializedWalls"][0]["myWallTyp"] = -1;
         },
         {{"serializedNodes[11].serializedWalls[0].myWallTyp", "value -1" + kOutside3}}},
        {"SlotPieceAboveTheTable",
         [](ContentCopy& c) {
             // The same precaution for the other end of the range, this time in the second slot,
             // so that both slots are covered.
             c.cell(11)["myWallMaterial"] = "None";
             c.cell(11)["serializedWalls"][1]["myWallTyp"] = 3;
         },
         {{"serializedNodes[11].serializedWalls[1].myWallTyp", "value 3" + kOutside3}}},
        {"SlotPieceAtBothEndsOfTheTable",
         [](ContentCopy& c) {
             // The cell keeps its real material here, so the pieces at the ends of the table must
             // also find whatever templates they need.
             c.cell(11)["serializedWalls"][0]["myWallTyp"] = 0;
             c.cell(11)["serializedWalls"][1]["myWallTyp"] = 2;
         },
         {}},

        // Wall and exit templates, each reported once, at the first field that needs it.
        {"MissingWallPiece",
         [](ContentCopy& c) { c.remove_template("Wall/Stone/Door"); },
         {{"serializedNodes[1].serializedWalls[0].myWallTyp", not_stored("Wall/Stone/Door")}}},
        {"MissingExitPiece",
         [](ContentCopy& c) {
             // The cells are checked before the border, so the one report names the exit of cell
             // 10 and not that of segment 5.
             c.remove_template("Wall/Goal");
             c.border(5)["Exit"] = true;  // a second user: still one report
         },
         {{"serializedNodes[10].serializedWalls[1].Exit", not_stored("Wall/Goal")}}},
        {"AnExitInACellOfMaterialNoneStillNeedsTheExitPiece",
         [](ContentCopy& c) {
             // The exit of cell 10 is cleared so that cell 11 is the only one left to need the
             // piece. Material None drops the need for wall templates, but an exit flag still
             // calls for the exit piece.
             c.remove_template("Wall/Goal");
             c.cell(10)["serializedWalls"][1]["Exit"] = false;
             c.cell(11)["myWallMaterial"] = "None";
             c.cell(11)["serializedWalls"][0]["Exit"] = true;
         },
         {{"serializedNodes[11].serializedWalls[0].Exit", not_stored("Wall/Goal")}}},
        {"MissingBorderPiece",
         [](ContentCopy& c) {
             // The fixture uses no Wood elsewhere, so this segment is the first and only user of
             // the removed template. The report names the whole record, since material and piece
             // together choose the template.
             c.border(3)["myWallMaterial"] = "Wood";
             c.remove_template("Wall/Wood/Wall");
         },
         {{"serializedBorder[3]", not_stored("Wall/Wood/Wall")}}},
        {"BorderExitOnAPlacedSegmentNeedsTheExitPiece",
         [](ContentCopy& c) {
             // Once more the exit of cell 10 has to go, or the report would name that cell and the
             // border would not be tested.
             c.remove_template("Wall/Goal");
             c.cell(10)["serializedWalls"][1]["Exit"] = false;
             c.border(7)["Exit"] = true;
         },
         {{"serializedBorder[7].Exit", not_stored("Wall/Goal")}}},
        {"BorderExitOnAnEmptySegmentNeedsNothing",
         [](ContentCopy& c) {
             // Tries both ways in which a segment can be empty, no piece and no material. Nothing
             // is placed on either, so their exit flags do not call for the removed piece.
             c.remove_template("Wall/Goal");
             c.cell(10)["serializedWalls"][1]["Exit"] = false;
             c.border(1)["Exit"] = true;  // piece None
             c.border(8)["myWallMaterial"] = "None";
             c.border(8)["Exit"] = true;
         },
         {}},

        // Extras: every template the random choice may draw.
        {"MissingObstacle",
         [](ContentCopy& c) { c.remove_template("Obstacles/4"); },
         {{"serializedNodes[5].UseObstacle", not_stored("Obstacles/4")}}},
        {"MissingProp",
         [](ContentCopy& c) { c.remove_template("RandomArealObjects/Market_1"); },
         {{"serializedNodes[1].RandomObjects", not_stored("RandomArealObjects/Market_1")}}},
        {"PropsAreNotPlacedBesideAnObstacle",
         [](ContentCopy& c) {
             // Cells 1 and 3 are the only ones with props. Once both have an obstacle, no prop can
             // be drawn, so the missing template does not count. Leaving either cell unchanged
             // would bring the report back.
             c.remove_template("RandomArealObjects/Market_1");
             c.cell(1)["UseObstacle"] = true;
             c.cell(3)["UseObstacle"] = true;
         },
         {}},
        {"MissingFence",
         [](ContentCopy& c) { c.remove_template("Fence/3"); },
         {{"serializedNodes[0].UseFence", not_stored("Fence/3")}}},
        {"BrokenFence",
         [](ContentCopy& c) { c.write("resources/Fence/3.json", "{\"name\": "); },
         {{"serializedNodes[0].UseFence", "<does not load>"}}},

        // Arenas: the spawner of their cell, its waves and its enemy list.
        {"MissingSpawner",
         [](ContentCopy& c) { c.remove_template("Spawner/Spawner6"); },
         {{"serializedNodes[6].UseEnemySpawner", not_stored("Spawner/Spawner6")}}},
        {"SpawnerTemplateOfAnotherCell",
         [](ContentCopy& c) {
             // The template is found by cell number, but the arena picks its record by the number
             // inside the template. If the two differ, cell 6 would run with the waves and enemies
             // of cell 5.
             c.edit_components("Spawner/Spawner6", [](json& components) {
                 for (auto& component : components)
                     if (component["type"] == "Spawner") component["SpawnerNumber"] = 5;
             });
         },
         {{"serializedNodes[6].UseEnemySpawner",
           "the template 'Spawner/Spawner6' carries SpawnerNumber 5: its arena would read the "
           "record of cell 5"}}},
        {"SpawnerTemplateWithoutItsNumberReadsCellZero",
         [](ContentCopy& c) {
             // A field that is left out takes its default, here 0, so the arena of cell 2 would
             // read the record of cell 0.
             c.edit_components("Spawner/Spawner2", [](json& components) {
                 for (auto& component : components)
                     if (component["type"] == "Spawner") component.erase("SpawnerNumber");
             });
         },
         {{"serializedNodes[2].UseEnemySpawner",
           "the template 'Spawner/Spawner2' carries SpawnerNumber 0: its arena would read the "
           "record of cell 0"}}},
        {"SpawnerTemplateWithoutASpawner",
         [](ContentCopy& c) {
             // Collects the other components and drops the Spawner, leaving a template that loads
             // but cannot run an arena.
             c.edit_components("Spawner/Spawner2", [](json& components) {
                 json kept = json::array();
                 for (auto& component : components)
                     if (component["type"] != "Spawner") kept.push_back(component);
                 // `components` refers into the parsed file, so this assignment is what reaches
                 // the disk.
                 components = kept;
             });
         },
         {{"serializedNodes[2].UseEnemySpawner",
           "the template 'Spawner/Spawner2' has no Spawner component"}}},
        {"AnObstacleTakesTheArenasPlace",
         [](ContentCopy& c) {
             // Three things that would each be reported in an arena: no spawner template, no
             // enemies and a negative wave count. The obstacle takes precedence over the spawner
             // in this cell, so none of them is read.
             c.remove_template("Spawner/Spawner2");
             c.cell(2)["UseObstacle"] = true;
             c.cell(2)["serializedSpawner"] = json::array();
             c.cell(2)["WavesLengthIndex"] = -1;
         },
         {}},
        {"NegativeWaveCount",
         [](ContentCopy& c) { c.cell(2)["WavesLengthIndex"] = -1; },
         {{"serializedNodes[2].WavesLengthIndex", "is negative"}}},
        {"NoWavesAndNoEnemies",
         [](ContentCopy& c) {
             // With no waves nothing is ever drawn from the enemy list, so it may be empty.
             c.cell(2)["WavesLengthIndex"] = 0;
             c.cell(2)["serializedSpawner"] = json::array();
         },
         {}},
        {"WavesButNoEnemies",
         [](ContentCopy& c) {
             // A single wave is enough to make the empty list a problem; together with the row
             // above this marks the exact limit.
             c.cell(2)["WavesLengthIndex"] = 1;
             c.cell(2)["serializedSpawner"] = json::array();
         },
         {{"serializedNodes[2].serializedSpawner",
           "is empty, but the arena sends waves: its first spawn would fail"}}},
        {"WavesWithoutASpawnerNeedNoEnemies",
         [](ContentCopy& c) { c.cell(4)["WavesLengthIndex"] = 3; },
         {}},
        {"WavesOfACellWithoutSpawnerAreNotRead",
         [](ContentCopy& c) { c.cell(4)["WavesLengthIndex"] = -2; },
         {}},
        {"EnemyBelowTheTable",
         [](ContentCopy& c) { c.cell(2)["serializedSpawner"][1]["enemyName"] = -1; },
         {{"serializedNodes[2].serializedSpawner[1].enemyName", "value -1" + kOutside11}}},
        {"EnemyAboveTheTable",
         [](ContentCopy& c) { c.cell(2)["serializedSpawner"][2]["enemyName"] = 11; },
         {{"serializedNodes[2].serializedSpawner[2].enemyName", "value 11" + kOutside11}}},
        {"EnemyOutsideTheTableOutsideAnArena",
         [](ContentCopy& c) {
             // Cell 4 has no arena, yet the value is reported: enemy names are held to their table
             // in every cell, while templates are only asked for where an arena will use them.
             c.cell(4)["serializedSpawner"] = json::array({{{"enemyName", 11}}});
         },
         {{"serializedNodes[4].serializedSpawner[0].enemyName", "value 11" + kOutside11}}},
        {"EnemiesAtBothEndsOfTheTable",
         [](ContentCopy& c) {
             // 0 and 10 are the first and last of the 11 members. As cell 2 is an arena, their
             // templates have to be stored as well for the row to stay silent.
             c.cell(2)["serializedSpawner"][0]["enemyName"] = 0;
             c.cell(2)["serializedSpawner"][1]["enemyName"] = 10;
         },
         {}},
        {"MissingEnemy",
         [](ContentCopy& c) { c.remove_template("AI/E1"); },
         {{"serializedNodes[2].serializedSpawner[1].enemyName", not_stored("AI/E1")}}},
        {"EnemyOutsideAnArenaNeedsNoTemplate",
         [](ContentCopy& c) {
             // E8 is a valid name, so the range check passes, and without an arena its missing
             // template does not matter.
             c.remove_template("AI/E8");
             c.cell(4)["serializedSpawner"] = json::array({{{"enemyName", "E8"}}});
         },
         {}},

        // The boss: its name in the table, its template, its wave inside the wave count.
        {"BossBelowTheTable",
         [](ContentCopy& c) { c.cell(6)["bossEnemyName"] = -1; },
         {{"serializedNodes[6].bossEnemyName", "value -1" + kOutside11}}},
        {"BossAboveTheTable",
         [](ContentCopy& c) { c.cell(6)["bossEnemyName"] = 11; },
         {{"serializedNodes[6].bossEnemyName", "value 11" + kOutside11}}},
        {"UnusedBossNameIsStillInTheTable",
         [](ContentCopy& c) { c.cell(4)["bossEnemyName"] = 11; },
         {{"serializedNodes[4].bossEnemyName", "value 11" + kOutside11}}},
        {"MissingBoss",
         [](ContentCopy& c) { c.remove_template("AI/E3"); },
         {{"serializedNodes[6].bossEnemyName", not_stored("AI/E3")}}},
        {"AnUnusedBossNeedsNoTemplate",
         [](ContentCopy& c) {
             // In the fixture E3 appears only as the boss of cell 6, so switching the boss off
             // removes the last need for its template.
             c.remove_template("AI/E3");
             c.cell(6)["BossUse"] = false;
         },
         {}},
        {"BossWaveZero",
         [](ContentCopy& c) { c.cell(6)["BossWaveNumber"] = 0; },
         {{"serializedNodes[6].BossWaveNumber", "0 is outside 1 to WavesLengthIndex (3)"}}},
        {"BossWaveOne",
         [](ContentCopy& c) { c.cell(6)["BossWaveNumber"] = 1; },
         {}},
        {"BossWaveAfterTheLastWave",
         [](ContentCopy& c) { c.cell(6)["BossWaveNumber"] = 4; },
         {{"serializedNodes[6].BossWaveNumber", "4 is outside 1 to WavesLengthIndex (3)"}}},
        {"BossWaveOfAnArenaWithoutWaves",
         [](ContentCopy& c) {
             // With no waves the allowed range, 1 to 0, is empty, so even wave 1 is reported.
             c.cell(6)["WavesLengthIndex"] = 0;
             c.cell(6)["BossWaveNumber"] = 1;
         },
         {{"serializedNodes[6].BossWaveNumber", "1 is outside 1 to WavesLengthIndex (0)"}}},
        {"BossWaveIsNotReadWithoutABoss",
         [](ContentCopy& c) {
             // Wave 0 is reported for a boss in use, as the BossWaveZero row shows; without the
             // boss the number is skipped.
             c.cell(6)["BossUse"] = false;
             c.cell(6)["BossWaveNumber"] = 0;
         },
         {}},

        // Border records: 15 needed, more are ignored.
        {"FourteenBorderRecords",
         [](ContentCopy& c) { c.manager()["serializedBorder"].erase(14); },
         {{"serializedBorder", "has 14 records; the border needs at least 15"}}},
        {"SixteenBorderRecordsTheLastOneBroken",
         [](ContentCopy& c) {
             // This becomes record 15, one past the last segment that is read. All its values
             // would be reported in a record that counts.
             c.manager()["serializedBorder"].push_back(
                 {{"myWallMaterial", 9}, {"myWallTyp", 9}, {"Exit", true}});
         },
         {}},
        {"BorderMaterialBelowTheTable",
         [](ContentCopy& c) { c.border(1)["myWallMaterial"] = -1; },
         {{"serializedBorder[1].myWallMaterial", "value -1" + kOutside5}}},
        {"BorderMaterialAboveTheTable",
         [](ContentCopy& c) { c.border(1)["myWallMaterial"] = 5; },
         {{"serializedBorder[1].myWallMaterial", "value 5" + kOutside5}}},
        {"BorderPieceBelowTheTable",
         [](ContentCopy& c) {
             // Material None keeps this to one report, as with the cell slots, because no template
             // is looked up for the bad piece.
             c.border(0)["myWallMaterial"] = "None";
             c.border(0)["myWallTyp"] = -1;
         },
         {{"serializedBorder[0].myWallTyp", "value -1" + kOutside3}}},
        {"BorderPieceAboveTheTable",
         [](ContentCopy& c) {
             // Record 14 is the last one the border needs, so the row also shows that the check
             // runs to the end of the list.
             c.border(14)["myWallMaterial"] = "None";
             c.border(14)["myWallTyp"] = 3;
         },
         {{"serializedBorder[14].myWallTyp", "value 3" + kOutside3}}},
        {"BorderAtBothEndsOfTheTables",
         [](ContentCopy& c) {
             // Covers both ends of the material table and the upper end of the piece table on
             // segments that are read.
             c.border(0)["myWallMaterial"] = 0;
             c.border(2)["myWallMaterial"] = 4;
             c.border(2)["myWallTyp"] = 2;
         },
         {}},

        // The playing field itself.
        {"MissingPlayingField",
         [](ContentCopy& c) { c.remove_template("ArealAndLevelmanager/Areal"); },
         {{"", not_stored("ArealAndLevelmanager/Areal")}}},

        // The description as a whole.
        {"WrongTag",
         [](ContentCopy& c) { c.description["tag"] = "Untagged"; },
         {{"tag", "is \"Untagged\"; the description must be tagged \"LevelManager\""}}},
        {"NoLevelManagerComponent",
         [](ContentCopy& c) { c.description["components"] = json::array(); },
         {{"components", "the root has no LevelManager component"}}},
    };
    return table;
}

// The parameter is a row number and not the row itself, so the table stays the single copy of the
// cases.
class ValidatorRule : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ValidatorRule, ReportsExactlyWhatIsWrong) {
    const Case& row = cases()[GetParam()];
    // Each row starts from a fresh copy, so neither removed templates nor edited fields carry over
    // to another row.
    ContentCopy copy;
    row.change(copy);
    const std::vector<LevelProblem> found = copy.check();
    std::vector<LevelProblem> expected = in_level_file(row.expected);
    // A template that does not load is reported with the loader's own reason.
    for (std::size_t i = 0; i < expected.size() && i < found.size(); ++i) {
        // The marker stands for a message whose ending comes from the loader and is not fixed by
        // this test. Its fixed start and the file name are checked here, then the found text is
        // taken over, so that the final comparison still covers file, field, order and number of
        // problems.
        if (expected[i].message != "<does not load>") continue;
        const std::string prefix = "needs the template 'Fence/3', which does not load: ";
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with the prefix.
        EXPECT_EQ(found[i].message.rfind(prefix, 0), 0u) << found[i].text();
        EXPECT_NE(found[i].message.find("Fence/3.json"), std::string::npos) << found[i].text();
        expected[i].message = found[i].message;
    }
    // Lists of different length also fail here, which is why the loop above may stop at the
    // shorter one.
    EXPECT_EQ(found, expected);
}

// The upper end of the range is excluded, so the last parameter is the last row. The lambda names
// each test after its row, so a failure can be found in the table by name.
INSTANTIATE_TEST_SUITE_P(Table, ValidatorRule, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto& info) { return std::string(cases()[info.param].name); });

TEST(ValidatorDescription, MissingBrokenOrUnreadableDescriptionsAreReportedAlone) {
    {
        ContentCopy copy;
        EXPECT_EQ(copy.check("Level3.25"),
                  (std::vector<LevelProblem>{{"resources/ArealAndLevelmanager/Level3.25.json", "",
                                              "no level description is stored for 'Level3.25'"}}));
    }
    {
        ContentCopy copy;
        // A number where true or false belongs stops the description from being read at all. The
        // problem therefore has no field of its own; the path of the field is part of the loader's
        // message.
        copy.cell(3)["UseFence"] = 1;
        const auto found = copy.check();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, kFile);
        EXPECT_EQ(found[0].field, "");
        EXPECT_NE(found[0].message.find("field 'serializedNodes[3].UseFence': expected true or false"),
                  std::string::npos)
            << found[0].message;
    }
    {
        ContentCopy copy;
        copy.save();
        copy.write(kFile, "{\"tag\": \"LevelManager\", ");
        ComponentRegistry registry;
        app::register_all_components(registry);
        // The library is built here and not through `check`, which would save the sound
        // description over the cut-off text just written.
        ContentLibrary content(copy.root(), registry);
        const auto found = check_level(content, kLevel);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].field, "");
        EXPECT_NE(found[0].message.find("Level1.2.json"), std::string::npos) << found[0].message;
    }
}

}  // namespace
}  // namespace gb

// The validate command around the checks: the level's scene, the summary and the exit code.
namespace gb::app {
namespace {

using Result = CommandResult;

// Takes the options alone and puts the command name in front, where the program expects it.
Result validate(std::vector<std::string> args) {
    args.insert(args.begin(), "validate");
    return gridblade(args);
}

TEST(ValidateCommand, ASoundCopyPassesAndEachProblemIsALineOfTheSummary) {
    ContentCopy copy;
    copy.save();
    const std::string root = copy.root().string();
    Result r = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(r.code, 0) << r.out;
    // The whole output is compared, so a sound level must print nothing but the summary. Its
    // wording follows the count: "1 level" but "0 problems", and further down "1 problem" and "2
    // problems".
    EXPECT_EQ(r.out, "1 level checked, 0 problems\n");

    copy.cell(6)["BossWaveNumber"] = 0;
    copy.save();
    r = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(r.code, 1);
    // A finding is printed as file, field and message, separated by colons, ahead of the summary.
    // The exit code turns to 1 with the first finding.
    EXPECT_EQ(r.out, std::string(kFile) +
                         ": serializedNodes[6].BossWaveNumber: 0 is outside 1 to "
                         "WavesLengthIndex (3)\n1 level checked, 1 problem\n");

    // One arena problem and one border problem together: boss wave 4 of 3, and 14 border records
    // where 15 are needed. Both have to be counted, so the check must not end at the first.
    copy.cell(6)["BossWaveNumber"] = 4;
    copy.manager()["serializedBorder"].erase(14);
    copy.save();
    r = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("1 level checked, 2 problems\n"), std::string::npos) << r.out;
}

TEST(ValidateCommand, EveryStoredDescriptionIsCheckedWhenNoLevelIsNamed) {
    ContentCopy copy;
    // The only problem placed in the whole copy. The summary expected below thus also requires
    // every other shipped level to pass.
    copy.cell(6)["BossWaveNumber"] = 9;
    copy.save();
    // Counted from the folder, so adding a level does not break the test. This has to happen
    // before the Old folder is written below, since the loop would count that folder as one more
    // entry.
    std::size_t stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             copy.root() / "resources/ArealAndLevelmanager")) {
        // Areal is the playing field that the levels share and not a level itself, so the summary
        // does not count it.
        if (entry.path().stem() != "Areal") ++stored;
    }
    // Descriptions kept in a folder below are not levels.
    copy.write("resources/ArealAndLevelmanager/Old/Level1.2.json", "{\"broken\": ");
    const Result r = validate({"--content", copy.root().string()});
    EXPECT_EQ(r.code, 1);
    // The file in the folder below is cut off, so reading it would have produced a line naming it.
    EXPECT_EQ(r.out.find("Old/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(kFile) + ": serializedNodes[6].BossWaveNumber"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::to_string(stored) + " levels checked, 1 problem\n"),
              std::string::npos)
        << r.out;
}

TEST(ValidateCommand, TheLevelsSceneMustLoad) {
    ContentCopy copy;
    copy.save();
    const std::string root = copy.root().string();
    // Without a scene of its own the level opens the shared one, which has
    // no checkpoints by the level's arenas.
    std::filesystem::remove(copy.root() / "scenes/Level1.2.json");
    const Result shared = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(shared.code, 1);
    // Cell 2 is the first arena of the fixture, so its missing checkpoint leads the output, under
    // the name of the shared scene that was actually opened.
    EXPECT_EQ(shared.out.rfind("scenes/Level.json: the arena in cell 2 ", 0), 0u) << shared.out;

    // Now neither scene is left, and the single report names the shared file, the last one that
    // could have served.
    std::filesystem::remove(copy.root() / "scenes/Level.json");
    Result r = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "scenes/Level.json: the level scene is missing\n1 level checked, 1 problem\n");

    // The level has a scene of its own again, this time cut off. It is reported for itself and the
    // shared scene, still missing, is not mentioned: a broken scene of its own does not make the
    // level fall back.
    copy.write("scenes/Level1.2.json", "{\"objects\": [");
    r = validate({"--level", kLevel, "--content", root});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("scenes/Level1.2.json: ", 0), 0u) << r.out;
    // The search begins at 1 to pass over the name at the very start. A second hit would mean that
    // the loader's message repeats the file name already printed before it.
    EXPECT_EQ(r.out.find("scenes/Level1.2.json", 1), std::string::npos)
        << "the file is named once: " << r.out;
    EXPECT_NE(r.out.find("1 level checked, 1 problem\n"), std::string::npos) << r.out;
}

TEST(ValidateCommand, ADescriptionOutsideTheLevelGridHasNoSceneToCheck) {
    ContentCopy copy;
    // The name does not have the form of the numbered levels. The description goes straight to its
    // own file without `save`, so Level1.2 keeps its shipped text.
    copy.description["name"] = "Trial";
    copy.write("resources/ArealAndLevelmanager/Trial.json", copy.description.dump());
    // With the shared scene gone, looking for a scene would produce a report, so the clean result
    // shows that none was looked for.
    std::filesystem::remove(copy.root() / "scenes/Level.json");
    const Result r = validate({"--level", "Trial", "--content", copy.root().string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "1 level checked, 0 problems\n");
}

TEST(ValidateCommand, NoDescriptionsAtAllIsAnError) {
    test::TempDir empty;
    std::filesystem::create_directories(empty.path() / "resources/ArealAndLevelmanager");
    // The playing field alone does not count as a level, so the folder exists but holds nothing to
    // check.
    test::write_file(empty.path() / "resources/ArealAndLevelmanager/Areal.json", "{}");
    const Result r = validate({"--content", empty.path().string()});
    EXPECT_EQ(r.code, 1);
    // No summary is printed: having nothing to check is an error of the command, told on the error
    // stream, and must not look like a pass with 0 problems.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("gridblade validate: no level descriptions under"), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace gb::app
