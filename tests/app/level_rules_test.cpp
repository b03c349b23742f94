// Validation of the rules that keep a level playable beyond its description's
// own fields: a checkpoint inside every way into every arena, and a
// description named after its template path.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

struct Result {
    int code;
    std::string out;
};

// A copy of the shipped content to break.
class ContentCopy {
public:
    ContentCopy() {
        std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), dir_.path(),
                              std::filesystem::copy_options::recursive);
    }
    nlohmann::json read(const std::string& file) const {
        return nlohmann::json::parse(std::ifstream(dir_.path() / file));
    }
    void write(const std::string& file, const nlohmann::json& value) const {
        std::ofstream(dir_.path() / file) << value.dump(2);
    }
    Result validate(const std::string& level) const {
        std::ostringstream out, err;
        const int code = run({"validate", "--level", level, "--content", dir_.path().string()},
                             out, err);
        return {code, out.str() + err.str()};
    }

private:
    test::TempDir dir_;
};

std::string missing(const std::string& scene, int cell, const std::string& from) {
    return "scenes/" + scene + ".json: the arena in cell " + std::to_string(cell) +
           " (serializedNodes[" + std::to_string(cell) + "]) has no checkpoint inside its way in from " +
           from + ":";
}

// Removes the scene objects for which `drop` holds.
template <class Drop>
void drop_objects(const ContentCopy& content, const std::string& scene, Drop drop) {
    const std::string file = "scenes/" + scene + ".json";
    nlohmann::json json = content.read(file);
    auto& objects = json["objects"];
    for (auto it = objects.begin(); it != objects.end();) it = drop(*it) ? objects.erase(it) : it + 1;
    content.write(file, json);
}

TEST(LevelRules, EveryWayIntoAnArenaWithoutACheckpointIsNamed) {
    // Level1.2: arenas in cells 2 and 6; doors 1-2, 2-6 and 6-10, an open side 5-6.
    ContentCopy content;
    drop_objects(content, "Level1.2", [](const nlohmann::json& object) {
        const std::string name = object.value("name", "");
        return name.rfind("Checkpoint", 0) == 0;  // every arena checkpoint; the start one stays
    });
    const Result r = content.validate("Level1.2");
    EXPECT_EQ(r.code, 1);
    for (const auto& expected :
         {missing("Level1.2", 2, "cell 1"), missing("Level1.2", 2, "cell 6"),
          missing("Level1.2", 6, "cell 2"), missing("Level1.2", 6, "cell 10"),
          missing("Level1.2", 6, "cell 5")}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("1 level checked, 5 problems"), std::string::npos) << r.out;
}

TEST(LevelRules, ACheckpointOutsideTheArenaDoesNotCount) {
    // The way from arena 2 straight into arena 6 (a door in cell 2's north
    // wall): a checkpoint on the near side of the door leaves the hero shut out.
    ContentCopy content;
    const std::string file = "scenes/Level1.2.json";
    nlohmann::json json = content.read(file);
    int moved = 0;
    for (auto& object : json["objects"]) {
        if (!object.contains("position") || object.value("name", "").rfind("Checkpoint", 0))
            continue;
        // Cell 6 lies north of cell 2 (z grows northward); its checkpoints by
        // that door stand just north of the wall line, which is at z = 16 - 24.
        auto& z = object["position"][2];
        if (std::abs(z.get<double>() - (-8 + 1.6)) < 0.01 &&
            std::abs(object["position"][0].get<double>() - (-32 + 40)) < 0.01) {
            z = -8 - 3.0;
            ++moved;
        }
    }
    ASSERT_EQ(moved, 1);
    content.write(file, json);
    const Result r = content.validate("Level1.2");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(missing("Level1.2", 6, "cell 2")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 level checked, 1 problem\n"), std::string::npos) << r.out;
}

TEST(LevelRules, AnOpenBorderSegmentIntoAnArenaNeedsACheckpoint) {
    // Level1.5's first arena is the south-west corner cell 0; segment 13 closes its west side.
    ContentCopy content;
    const std::string file = "resources/ArealAndLevelmanager/Level1.5.json";
    nlohmann::json level = content.read(file);
    level["components"][0]["serializedBorder"][13]["myWallTyp"] = "None";
    content.write(file, level);
    const Result r = content.validate("Level1.5");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(missing("Level1.5", 0, "border segment 13")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 level checked, 1 problem\n"), std::string::npos) << r.out;
}

TEST(LevelRules, ADescriptionNamedOtherwiseThanItsPathIsReported) {
    ContentCopy content;
    const std::string file = "resources/ArealAndLevelmanager/Level1.2.json";
    nlohmann::json level = content.read(file);
    level["name"] = "Level1.9";
    content.write(file, level);
    const Result r = content.validate("Level1.2");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(file + ": name: is \"Level1.9\"; it must be \"Level1.2\", the name of its "
                                "template path, or the level is placed as \"Level1.9(Clone)\""),
              std::string::npos)
        << r.out;
}

TEST(LevelRules, EveryLevelOfTheThreeWorldsIsShippedUnderItsOwnName) {
    const auto folder = std::filesystem::path(GRIDBLADE_CONTENT_DIR);
    for (int world = 1; world <= 3; ++world) {
        for (int level = 1; level <= 24; ++level) {
            const std::string name = "Level" + std::to_string(world) + "." + std::to_string(level);
            const auto file = folder / ("resources/ArealAndLevelmanager/" + name + ".json");
            ASSERT_TRUE(std::filesystem::exists(file)) << name;
            EXPECT_EQ(nlohmann::json::parse(std::ifstream(file))["name"], name);
            EXPECT_TRUE(std::filesystem::exists(folder / ("scenes/" + name + ".json"))) << name;
        }
    }
}

}  // namespace
}  // namespace gb::app
