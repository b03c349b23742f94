// The autopilot plays whole levels through the virtual input: every shipped
// level to its goal, a weak hero through deaths and respawns, the same seed
// to the same trace, and a dead end to a clear failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

// Runs the play command in-process and judges it from outside, by its exit code, its printed text
// and, in one test, the trace file it writes. A test hands its options to play(), which adds the
// command word and a fresh data folder, and gets the outcome back as a PlayRun; saved progress
// therefore does not pass from one run to the next. The parameterised tests take their levels from
// the content folder, so a new level file there is swept without a change here. The test that
// needs an impossible level edits a temporary copy of the content.
struct PlayRun {
    int code;
    std::string out;
    std::string err;
};

// Takes the arguments by value because it adds to them: {"--level", "Level1.3"} runs as play
// --level Level1.3 --data-dir <temporary folder>. The folder object has to live until run()
// returns.
PlayRun play(std::vector<std::string> args) {
    test::TempDir data;
    args.insert(args.begin(), "play");
    args.push_back("--data-dir");
    args.push_back(data.path().string());
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

// A file that cannot be opened gives an empty string, not an error, so a caller comparing two
// files must also check that there is something in them.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every level stored under the shipped content.
std::vector<std::string> shipped_levels() {
    std::vector<std::string> names;
    const auto folder = std::filesystem::path(GRIDBLADE_CONTENT_DIR) / "resources/ArealAndLevelmanager";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // stem() drops just the last extension, so "Level1.1.json" gives "Level1.1", and the
        // prefix test then leaves out the other templates kept in this folder.
        const std::string stem = entry.path().stem().string();
        if (stem.rfind("Level", 0) == 0) names.push_back(stem);
    }
    // A directory iterator promises no order; sorting keeps the order of the generated tests the
    // same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// The seeds every level is played with.
std::vector<std::string> sweep_seeds() {
#ifdef GRIDBLADE_SWEEP_ONE_SEED
    return {"1"};
#else
    return {"1", "2", "3"};
#endif
}

class EveryLevel : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLevel, ReachesTheGoal) {
    for (const std::string& seed : sweep_seeds()) {
        const PlayRun r = play({"--level", GetParam(), "--autopilot", "--seed", seed});
        EXPECT_EQ(r.code, 0) << GetParam() << " seed " << seed << ": " << r.err;
        EXPECT_NE(r.out.find("autopilot: goal reached"), std::string::npos);
        EXPECT_NE(r.out.find("goal: reached the goal of " + GetParam()), std::string::npos);
    }
}

// Killed once in every arena, after walking to its middle (past the door
// that closes behind it), the hero still comes back into each and finishes.
TEST_P(EveryLevel, ComesBackIntoEveryArenaAfterADeathThere) {
    for (const std::string& seed : sweep_seeds()) {
        const PlayRun r =
            play({"--level", GetParam(), "--autopilot", "--die-once-per-arena", "--seed", seed});
        EXPECT_EQ(r.code, 0) << GetParam() << " seed " << seed << ": " << r.err;
        // Every arena won was restarted by a death in it first.
        std::istringstream lines(r.out);
        std::size_t arenas = 0;
        for (std::string line; std::getline(lines, line);) {
            // A line counts when " won" ends it, which is what won + 4 == line.size() checks. The
            // arena's name lies between the 7 characters of "arena: " and that ending: "arena:
            // Spawner5(Clone) won" gives "Spawner5(Clone)".
            const std::size_t won = line.find(" won");
            const std::size_t name = line.find("arena: ");
            if (won == std::string::npos || name == std::string::npos || won + 4 != line.size())
                continue;
            ++arenas;
            const std::string arena = line.substr(name + 7, won - name - 7);
            const std::size_t restart = r.out.find("arena: " + arena + " restarts\n");
            // A restart that was never printed fails here too: find() then returns npos, the
            // largest size_t, which cannot be less than the position of the win.
            EXPECT_LT(restart, r.out.find(line)) << GetParam() << " seed " << seed << ": " << arena;
        }
        EXPECT_GE(arenas, 1u) << GetParam();
        // At least, not exactly: the hero may also fall in an ordinary fight, beyond the one
        // forced death per arena.
        EXPECT_GE(count(r.out, "notice: You are Dead!"), arenas) << GetParam() << " seed " << seed;
        EXPECT_NE(r.out.find("autopilot: goal reached"), std::string::npos)
            << GetParam() << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::ValuesIn(shipped_levels()),
                         [](const auto& info) {
                             // Test names cannot hold a dot, so "Level1.1" becomes "Level1_1".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(Autopilot, AWeakHeroDiesComesBackAndStillFinishes) {
    const PlayRun r =
        play({"--level", "Level1.3", "--autopilot", "--seed", "1", "--hero-health", "25"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::size_t death = r.out.find("notice: You are Dead!");
    ASSERT_NE(death, std::string::npos);
    // Both searches start at the death, so the hero's first placing at the start of the level
    // cannot pass for the respawn.
    const std::size_t restart = r.out.find("restarts", death);
    const std::size_t again = r.out.find("hero: placed", death);
    EXPECT_NE(restart, std::string::npos);
    EXPECT_NE(again, std::string::npos);
    EXPECT_NE(r.out.find("autopilot: goal reached", again), std::string::npos);
}

TEST(Autopilot, TheSameSeedGivesTheSameTrace) {
    test::TempDir dir;
    const auto first = dir.path() / "first.jsonl";
    const auto second = dir.path() / "second.jsonl";
    ASSERT_EQ(
        play({"--level", "Level1.4", "--autopilot", "--seed", "9", "--trace", first.string()}).code,
        0);
    ASSERT_EQ(
        play({"--level", "Level1.4", "--autopilot", "--seed", "9", "--trace", second.string()})
            .code,
        0);
    const std::string a = read_file(first);
    // Without this, two missing or empty traces would compare as equal and the test would pass.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, read_file(second));
    // Every line is an event with its game time.
    std::istringstream lines(a);
    for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line);
        EXPECT_TRUE(event["time"].is_number());
        EXPECT_TRUE(event["kind"].is_string());
    }
    EXPECT_NE(a.find(R"("kind":"goal")"), std::string::npos);
}

TEST(Autopilot, AGoalThatCannotBeReachedEndsWithTheReason) {
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), dir.path(),
                          std::filesystem::copy_options::recursive);
    // Wall up the way on from the arena to the exit.
    const auto file = dir.path() / "resources/ArealAndLevelmanager/Level1.1.json";
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    level["components"][0]["serializedNodes"][5]["serializedWalls"][1]["myWallTyp"] = "Wall";
    // The temporary stream closes at the end of this statement, so the edited level is fully on
    // disk before play() reads it.
    std::ofstream(file) << level.dump(2);
    const PlayRun r = play({"--level", "Level1.1", "--autopilot", "--seed", "1", "--content",
                            dir.path().string(), "--time-limit", "300"});
    EXPECT_EQ(r.code, 1);
    // The exit code alone does not tell a dead end from a run out of time, as both give 1; the
    // message does.
    EXPECT_NE(r.err.find("the autopilot is stuck: no way to Goal found"), std::string::npos)
        << r.err;
}

TEST(Autopilot, TheTimeLimitEndsARunThatTakesTooLong) {
    const PlayRun r =
        play({"--level", "Level1.6", "--autopilot", "--seed", "1", "--time-limit", "10"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("did not reach the goal within 10 s"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gb::app
