// The autopilot between battles: it breaks a destructible near its way and
// picks up what drops; one it cannot reach does not hold the run.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

struct PlayRun {
    int code;
    std::string out;
    std::string err;
};

PlayRun play(std::vector<std::string> args) {
    test::TempDir data;
    args.insert(args.begin(), "play");
    args.push_back("--data-dir");
    args.push_back(data.path().string());
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(AutopilotDetours, BreaksTheCrateByTheStartAndPicksUpTheDrop) {
    // Level1.2 has a random prop, with its crate and barrel, in the start cell.
    const PlayRun r = play({"--level", "Level1.2", "--autopilot", "--seed", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t broken = r.out.find("destructible: Crate broken");
    ASSERT_NE(broken, std::string::npos) << r.out;
    const std::size_t dropped = r.out.find("item: dropped", broken);
    ASSERT_NE(dropped, std::string::npos);
    EXPECT_NE(r.out.find("pickup: ", dropped), std::string::npos);
    EXPECT_NE(r.out.find("destructible: Barrel broken"), std::string::npos);
    EXPECT_NE(r.out.find("autopilot: goal reached"), std::string::npos);
}

TEST(AutopilotDetours, ACrateOutOfReachIsGivenUp) {
    test::TempDir dir;
    std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), dir.path(),
                          std::filesystem::copy_options::recursive);
    // A crate inside a closed box beside the start: seen, never reached.
    const auto file = dir.path() / "scenes/Level1.1.json";
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(file));
    nlohmann::json hero;
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == "HeroSpawn") hero = o.at("position");
    const float x = hero[0].get<float>() + 4.5f, z = hero[2].get<float>();
    nlohmann::json walls = nlohmann::json::array();
    // Wide enough that a swing from outside does not reach the crate.
    for (const auto& [dx, dz, sx, sz] : {std::tuple{0.f, 2.5f, 5.3f, 0.3f}, std::tuple{0.f, -2.5f, 5.3f, 0.3f},
                                         std::tuple{2.5f, 0.f, 0.3f, 5.3f}, std::tuple{-2.5f, 0.f, 0.3f, 5.3f}}) {
        walls.push_back({{"name", "Cage"},
                         {"position", {dx, 0, dz}},
                         {"components", {{{"type", "BoxVolume"}, {"size", {sx, 3, sz}}, {"center", {0, 1.5, 0}}}}}});
    }
    scene["objects"].push_back({{"name", "Caged"}, {"position", {x, 0, z}}, {"children", walls}});
    scene["objects"].push_back({{"template", "Destructibles/Crate"}, {"position", {x, 0, z}}});
    std::ofstream(file) << scene.dump(2);
    const PlayRun r = play({"--level", "Level1.1", "--autopilot", "--seed", "1", "--content",
                            dir.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("destructible: Crate struck"), std::string::npos);
    // It tried for the detour's time before going on (the level alone takes 13 s).
    const std::size_t goal = r.out.find("goal: reached the goal");
    ASSERT_NE(goal, std::string::npos);
    const double at = std::stod(r.out.substr(r.out.rfind('\n', goal) + 1));
    EXPECT_GT(at, 13 + 7);
    EXPECT_NE(r.out.find("autopilot: goal reached"), std::string::npos);
}

}  // namespace
}  // namespace gb::app
