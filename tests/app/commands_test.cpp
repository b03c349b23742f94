// The gridblade command line, run in-process against the shipped content and
// temporary saved-progress folders.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "run_gridblade.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

using Result = CommandResult;

// Expects one complete JSON value per line. A blank or plain text line makes parse() throw, which
// fails the calling test; the newline at the end of the output adds no extra entry.
std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The first two objects are checked by index, so their order in the dump is part of what is
// tested. The last check reads the raw text because nlohmann::json sorts keys when it parses,
// which would hide the printed order.
TEST(BuildCommand, DumpListsTheDescriptionThenTheFieldAtItsPoint) {
    const Result r = gridblade({"build", "--level", "Level1.2", "--dump", "--seed", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = json_lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "Level1.2(Clone)");
    EXPECT_EQ(lines[0]["template"], "ArealAndLevelmanager/Level1.2");
    EXPECT_EQ(lines[1]["name"], "Areal(Clone)");
    EXPECT_EQ(lines[1]["template"], "ArealAndLevelmanager/Areal");
    EXPECT_EQ(lines[1]["position"], nlohmann::json::parse("[-32.0, 0.0, -24.0]"));
    EXPECT_EQ(lines[1]["rotation"], nlohmann::json::parse("[0.0, 0.0, 0.0, 1.0]"));
    // Keys come in a fixed order, so lines can be compared as text.
    EXPECT_EQ(r.out.substr(0, 9), "{\"name\":\"");
}

// Here the name reaches the level loader, whose failure ends the command with 1. The play command
// instead refuses such names as bad arguments, with 2.
TEST(BuildCommand, UnknownOrEscapingLevelExitsNonZeroWithTheReason) {
    for (const char* level : {"Level3.25", "../x", "/etc/x", ""}) {
        const Result r = gridblade({"build", "--level", level, "--dump"});
        EXPECT_EQ(r.code, 1) << level;
        EXPECT_NE(r.err.find("LoadLevelManager"), std::string::npos) << level << ": " << r.err;
        EXPECT_EQ(r.out.find("ArealAndLevelmanager"), std::string::npos)
            << level;  // no level, no field
    }
}

TEST(BuildCommand, BrokenContentIsReportedWithFileObjectAndField) {
    test::TempDir dir;
    const auto shipped = std::filesystem::path(GRIDBLADE_CONTENT_DIR);
    std::filesystem::copy(shipped, dir.path(), std::filesystem::copy_options::recursive);
    // UseFence holds the number 1 instead of a boolean. The reader must not convert it, and must
    // name the element by its index, serializedNodes[0], so that the faulty value can be found in
    // the file.
    test::write_file(
        dir.path() / "resources/ArealAndLevelmanager/Level1.1.json",
        R"({"tag":"LevelManager","components":[{"type":"LevelManager","serializedNodes":[{"UseFence":1}]}]})");
    const Result r = gridblade({"build", "--level", "Level1.1", "--content", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(
        r.err.find("resources/ArealAndLevelmanager/Level1.1.json: object 'Level1.1', component "
                   "LevelManager, field 'serializedNodes[0].UseFence': expected true or false"),
        std::string::npos)
        << r.err;
}

// With --seconds and no autopilot, reaching the goal is not asked for: half a second of play ends
// with 0.
TEST(PlayCommand, StoresTheLevelAndPrintsWhatWasPlaced) {
    test::TempDir data;
    const Result r = gridblade({"play", "--level", "Level1.1", "--seconds", "0.5", "--seed", "3",
                                "--data-dir", data.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("seed 3"), std::string::npos);
    EXPECT_NE(r.out.find("placed Level1.1(Clone) from ArealAndLevelmanager/Level1.1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("placed Areal(Clone)"), std::string::npos);
    // A second command on the same data folder shows that the level name was really stored and did
    // not just live in the first run.
    const Result saved =
        gridblade({"progress", "--data-dir", data.path().string(), "get", "LevelName"});
    EXPECT_EQ(saved.out, "Level1.1\n");
}

// "Level1.1; rm -rf /" begins with a valid name, so the whole text has to match, not a prefix.
// "Level4.1" has the right form but lies outside the grid.
TEST(PlayCommand, RejectsANameOutsideTheLevelGridAndStoresNothing) {
    test::TempDir data;
    for (const char* level : {"../x", "/etc/x", "Level4.1", "Level1.1; rm -rf /"}) {
        const Result r = gridblade({"play", "--level", level, "--data-dir", data.path().string()});
        EXPECT_EQ(r.code, 2) << level;
        EXPECT_NE(r.err.find("is not a level name"), std::string::npos) << r.err;
    }
    // Not even an empty store may be left behind by a refused name.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "progress.sqlite"));
}

// The progress command stores any string under LevelName, so a bad name can get past the check on
// --level. Played without that option, the stored name goes to the loader, which reports it on the
// normal output and ends the run with 1. The bad value stays in the store.
TEST(PlayCommand, BadSavedNameIsReportedByTheLoader) {
    test::TempDir data;
    const std::string dir = data.path().string();
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "LevelName", "string", "../x"}).code,
              0);
    const Result r = gridblade({"play", "--seconds", "0.1", "--data-dir", dir});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error: LoadLevelManager on 'LevelLoader' in start"), std::string::npos)
        << r.out;
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "LevelName"}).out, "../x\n");
}

TEST(ProgressCommand, SetGetShowAndReset) {
    test::TempDir data;
    const std::string dir = data.path().string();
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "420"}).code, 0);
    EXPECT_EQ(
        gridblade({"progress", "--data-dir", dir, "set", "HeroHealth", "float", "125.5"}).code, 0);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "set", "MusicVol", "float", "0.25"}).code,
              0);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "420\n");
    const Result shown = gridblade({"progress", "--data-dir", dir, "show"});
    EXPECT_NE(shown.out.find("HeroHealth"), std::string::npos);
    EXPECT_NE(shown.out.find("125.5"), std::string::npos);
    EXPECT_NE(shown.out.find("MusicVol"), std::string::npos);

    // Without --yes the reset counts as a usage error, 2, and the score must still be there. After
    // the confirmed reset, reading the same key gives 1, the code for a value that is not set.
    const Result unconfirmed = gridblade({"progress", "--data-dir", dir, "reset"});
    EXPECT_EQ(unconfirmed.code, 2);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "420\n");
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "reset", "--yes"}).code, 0);
    const Result gone = gridblade({"progress", "--data-dir", dir, "get", "Score"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_NE(gone.err.find("'Score' is not set"), std::string::npos);
}

// --data-dir is accepted before the action, after the action's own values, and between reset and
// its --yes. Reading one value back through both positions shows that they lead to the same store.
TEST(ProgressCommand, TheDataFolderMayFollowTheAction) {
    test::TempDir data;
    const std::string dir = data.path().string();
    EXPECT_EQ(gridblade({"progress", "set", "Score", "int", "5", "--data-dir", dir}).code, 0);
    EXPECT_EQ(gridblade({"progress", "get", "Score", "--data-dir", dir}).out, "5\n");
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "5\n");
    EXPECT_NE(gridblade({"progress", "show", "--data-dir", dir}).out.find("Score"),
              std::string::npos);
    EXPECT_EQ(gridblade({"progress", "reset", "--data-dir", dir, "--yes"}).code, 0);
    EXPECT_EQ(gridblade({"progress", "get", "Score", "--data-dir", dir}).code, 1);
    // An option nobody has is still refused.
    EXPECT_EQ(gridblade({"progress", "get", "Score", "--nope", dir}).code, 2);
}

TEST(ProgressCommand, BadValuesAreRefusedAndChangeNothing) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // This stored int is needed twice: the first case clashes with its type, and the final check
    // shows that no refused command changed it.
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "10"}).code, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The edges are chosen on purpose: 2147483648 is one more than the largest 32-bit int, and
    // 1e99 is far above the largest float, about 3.4e38. "12abc" starts with a good number, so the
    // parser must use up the whole text. "double" is not among the type names the command takes.
    const Case cases[] = {
        {{"set", "Score", "string", "lots"}, "'Score' holds int values, not string"},
        {{"set", "Score", "int", "12abc"}, "'12abc' is not a valid int"},
        {{"set", "Score", "int", "2147483648"}, "is not a valid int"},
        {{"set", "HeroHealth", "float", "nan"}, "is not a valid float"},
        {{"set", "HeroHealth", "float", "1e99"}, "is not a valid float"},
        {{"set", "Score", "double", "1"}, "double"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"progress", "--data-dir", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = gridblade(args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "10\n");
}

// A file that is no database must not end the command: it exits with 0 and puts the notice on the
// error output. The old file is kept under a new name, not deleted.
TEST(ProgressCommand, CorruptStoreIsMovedAsideAndReported) {
    test::TempDir data;
    test::write_file(data.path() / "progress.sqlite", "definitely not a database");
    const Result r = gridblade({"progress", "--data-dir", data.path().string(), "show"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("moved it aside"), std::string::npos) << r.err;
    int aside = 0;
    // find() == 0 means the name starts with this prefix, whatever follows it. Exactly one such
    // file is expected, so a single command must not move the store twice.
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        if (entry.path().filename().string().find("progress.sqlite.corrupt-") == 0) ++aside;
    }
    EXPECT_EQ(aside, 1);
}

// Asking for help is a success, 0, with the text on the normal output. Anything wrong with the
// command line itself gives 2: an unknown option, a bad value, a missing required option, no
// command or an unknown one.
TEST(CommandLine, HelpAndBadFlags) {
    for (const auto& command : {std::vector<std::string>{"--help"},
                                {"play", "--help"},
                                {"build", "--help"},
                                {"progress", "--help"}}) {
        const Result r = gridblade(command);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
    }
    EXPECT_EQ(gridblade({"play", "--bogus"}).code, 2);
    EXPECT_EQ(gridblade({"play", "--seconds", "-3"}).code, 2);
    EXPECT_EQ(gridblade({"play", "--seed", "abc"}).code, 2);
    EXPECT_EQ(gridblade({"build"}).code, 2);  // --level is required
    EXPECT_EQ(gridblade({}).code, 2);
    EXPECT_EQ(gridblade({"fly"}).code, 2);
}

}  // namespace
}  // namespace gb::app

namespace gb::app {
namespace {

// A fixed list: a level added to the content is not built by the test below until its name is
// added here.
const char* const kShippedLevels[] = {"Level1.1", "Level1.2", "Level1.3",
                                      "Level1.4", "Level1.5", "Level1.6"};

TEST(ShippedLevels, PassValidation) {
    const Result r = gridblade({"validate"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("levels checked, 0 problems"), std::string::npos) << r.out;
}

// The template folders are gathered over all the listed levels and both seeds, so a kind of piece
// needs to turn up just once somewhere, not in each level.
TEST(ShippedLevels, BuildWithoutErrorsAndPlaceEveryPieceKind) {
    std::set<std::string> folders;
    for (const char* level : kShippedLevels) {
        for (const char* seed : {"1", "2"}) {
            const Result r = gridblade({"build", "--level", level, "--dump", "--seed", seed});
            ASSERT_EQ(r.code, 0) << level << ": " << r.err;
            const auto lines = json_lines(r.out);
            ASSERT_GT(lines.size(), 20u) << level;
            for (const auto& line : lines) {
                const std::string path = line["template"];
                // Cuts off the last part of the path, so "Fence/2" gives "Fence". The match on the
                // folder is exact: "Wall/Board" does not count as "Wall", which needs a template
                // stored directly under it.
                folders.insert(path.substr(0, path.rfind('/')));
            }
        }
    }
    for (const char* folder : {"Wall/Board", "Wall/Wood", "Wall/Stone", "Wall/City", "Wall",
                               "Obstacles", "RandomArealObjects", "Fence", "Spawner"}) {
        EXPECT_TRUE(folders.count(folder)) << folder;
    }
}

TEST(Validate, BrokenCopyFailsWithFileAndField) {
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), dir.path(),
                          std::filesystem::copy_options::recursive);
    const auto file = dir.path() / "resources/ArealAndLevelmanager/Level1.3.json";
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    auto& manager = level["components"][0];
    // Five separate faults go into one copy, to show that validation reports them all in one pass
    // instead of stopping at the first. Wave 7 is out of range because this level's upper limit is
    // 2.
    manager["serializedNodes"][4]["BossUse"] = true;
    manager["serializedNodes"][4]["BossWaveNumber"] = 7;
    // The table has 5 members, so 0 to 4 are valid. The build puts the number straight into a
    // template path, which is why the later error speaks of 'Wall/9/'.
    manager["serializedNodes"][2]["myWallMaterial"] = 9;
    manager["serializedNodes"][6]["serializedWalls"].erase(1);
    // Removing index 14 from the 15 records leaves 0 to 13. Validation reports a count of 14, and
    // the build fails when it asks for index 14.
    manager["serializedBorder"].erase(14);
    std::ofstream(file) << level.dump(2);
    std::filesystem::remove(dir.path() / "resources/Fence/2.json");

    const Result r =
        gridblade({"validate", "--level", "Level1.3", "--content", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    const std::string prefix = "resources/ArealAndLevelmanager/Level1.3.json: ";
    // Each message is looked for on its own, so their order in the output does not matter and a
    // failure names every one that is missing.
    for (
        const std::string& expected : std::vector<std::string>{
            prefix + "serializedNodes[4].BossWaveNumber: 7 is outside 1 to WavesLengthIndex (2)",
            prefix + "serializedNodes[2].myWallMaterial: value 9 is outside its table (5 members)",
            prefix +
                "serializedNodes[6].serializedWalls: has 1 wall slots; every cell needs at least 2",
            prefix + "serializedBorder: has 14 records; the border needs at least 15",
            prefix +
                "serializedNodes[2].UseFence: needs the template 'Fence/2', which is not stored"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n"
                                                           << r.out;
    }
    // The broken level still builds as far as it can, and says where it stopped.
    const Result built =
        gridblade({"build", "--level", "Level1.3", "--content", dir.path().string()});
    EXPECT_EQ(built.code, 1);
    EXPECT_NE(built.err.find(
                  "BorderSpawner on 'Areal(Clone)/Border' in start: index 14 beyond the end of "
                  "serializedBorder (14 entries)"),
              std::string::npos)
        << built.err;
    // This error comes from a different spawner than the border error above. Finding both shows
    // that one failing component does not keep the others from starting.
    EXPECT_NE(
        built.err.find(
            "WallSpawner on 'Areal(Clone)/Cells/Cell2' in start: no stored template at 'Wall/9/"),
        std::string::npos)
        << built.err;
}

}  // namespace
}  // namespace gb::app

namespace gb::app {
namespace {

// Found from this source file's own path, so the tests need the source tree at run time, and a
// relative __FILE__ has to resolve from the working directory.
const std::filesystem::path kInputs = std::filesystem::path(__FILE__).parent_path() / "inputs";

// The input file gives its commands at fixed times, so level, seed and script belong together:
// another seed can change the battle under the same key presses.
TEST(PlayWithInput, AHeroWalksThroughTheArenaToTheGoal) {
    test::TempDir data;
    const std::string dir = data.path().string();
    const Result r = gridblade({"play", "--level", "Level1.1", "--seconds", "45", "--seed", "4",
                                "--input", (kInputs / "Level1.1.txt").string(), "--data-dir", dir});
    EXPECT_EQ(r.code, 0) << r.err;
    // Each line is searched from the start of the output, so this checks that they occur, not
    // their order.
    for (const char* line : {"hero: placed", "arena: Spawner5(Clone) entered", "enemy died",
                             "arena: Spawner5(Clone) won", "door: exit door opened",
                             "exit: exit menu shown", "goal: reached the goal of Level1.1"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "level1:2"}).out,
              "1\n");  // unlocked
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "level1:3"}).out,
              "0\n");  // created locked
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out,
              "152\n");  // two kills at 1 each
}

// The exit menu's buttons leave the level: shown before the goal is reached,
// a tap on them at first sight would leave without unlocking the next level.
// So in every hand-made level the menu first shows in the goal's own step.
TEST(PlayWithAutopilot, TheExitMenuNeverShowsBeforeTheGoalUnlocksTheNextLevel) {
    // Gives the game time printed at the start of the first line that holds the text. It steps
    // back to the previous newline, and stod() reads the number there and stops at the first
    // character that is no part of it: a line starting with 12.5 gives 12.5. Text that is not
    // found gives -1.
    const auto time_of = [](const std::string& out, const std::string& line) {
        const std::size_t at = out.find(line);
        if (at == std::string::npos) return -1.0;
        const std::size_t start = out.rfind('\n', at);
        return std::stod(out.substr(start == std::string::npos ? 0 : start + 1));
    };
    for (int level = 1; level <= 6; ++level) {
        const std::string name = "Level1." + std::to_string(level);
        SCOPED_TRACE(name);
        test::TempDir data;
        const Result r = gridblade({"play", "--level", name, "--autopilot", "--seed", "1",
                                    "--data-dir", data.path().string()});
        ASSERT_EQ(r.code, 0) << r.err;
        const double menu = time_of(r.out, "exit: exit menu shown");
        const double goal = time_of(r.out, "goal: reached the goal of " + name);
        // If neither line were printed, both times would be -1 and the comparison below would
        // pass; this check rules that out.
        ASSERT_GT(goal, 0.0) << r.out;
        // Exact equality of doubles is right here, as both are parsed from printed times and
        // events of one step share the same time.
        EXPECT_EQ(menu, goal) << r.out;
    }
}

TEST(PlayWithInput, AHeroThatDiesInTheArenaComesBackAndStillReachesTheGoal) {
    test::TempDir data;
    const Result r =
        gridblade({"play", "--level", "Level1.1", "--seconds", "100", "--seed", "4", "--input",
                   (kInputs / "Level1.1-death.txt").string(), "--data-dir", data.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // In this order: the battle, the death, the ad, the arena reset, the new hero, the
    // battle again, the win and the goal.
    std::size_t at = 0;
    for (const char* line :
         {"arena: Spawner5(Clone) entered", "notice: You are Dead!", "ads: is ready",
          "arena: Spawner5(Clone) restarts", "hero: placed", "arena: Spawner5(Clone) entered",
          "arena: Spawner5(Clone) won", "goal: reached the goal of Level1.1"}) {
        const std::size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n"
                                            << r.out;
        // The next search starts from this match, which enforces the order. That matters for the
        // arena's "entered" line, listed twice: the second search begins at the new hero's placing
        // and cannot find the first entry again.
        at = found;
    }
}

TEST(PlayWithInput, BadInputFilesAndAdSettingsAreRefused) {
    test::TempDir dir;
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1 jump RB\n", "in.txt:1: unknown command 'jump'"},
        {"# fine\nsoon axis Vertical 1\n", "in.txt:2: 'soon' is not a number"},
        {"-1 press RB\n", "in.txt:1: a time cannot be negative"},
        {"1 axis Vertical\n", "in.txt:1: expected '<seconds> axis <name> <value>'"},
        {"1 tap RB every 0 until 5\n", "in.txt:1: taps must be at least 0.02 s apart"},
    };
    for (const auto& c : cases) {
        test::write_file(dir.path() / "in.txt", c.text);
        const Result r =
            gridblade({"play", "--level", "Level1.1", "--input", (dir.path() / "in.txt").string()});
        EXPECT_EQ(r.code, 2) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A script that cannot be read is treated like a malformed one: exit code 2, before any play.
    const Result missing =
        gridblade({"play", "--level", "Level1.1", "--input", (dir.path() / "none.txt").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cannot be read"), std::string::npos);
    const Result ads = gridblade({"play", "--level", "Level1.1", "--ads", "sometimes"});
    EXPECT_EQ(ads.code, 2);
    EXPECT_NE(ads.err.find("--ads"), std::string::npos) << ads.err;
}

}  // namespace
}  // namespace gb::app
