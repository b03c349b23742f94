// The menus end to end: driven by an input file, and by the autopilot from
// the main menu through every shipped level of World1.
#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.hpp"
#include "run_gridblade.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

using Result = CommandResult;

// Built from the path the compiler was given for this source, so the input files are looked up
// beside it and not in a data directory passed to the tests.
const std::filesystem::path kInputs = std::filesystem::path(__FILE__).parent_path() / "inputs";

// Finds each line in turn, after the one before; fails naming the first one missing.
void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    // The offset moves past each match, so a text listed twice must occur twice: the autopilot
    // test needs a second "scene World1 opened" after the first victory, not the same one again.
    // Other output may stand in between.
    std::size_t at = 0;
    for (const auto& line : lines) {
        const std::size_t found = out.find(line, at);
        // A failed ASSERT leaves this helper only, which is why it returns void; the calling test
        // runs on with its later checks.
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << out;
        at = found + line.size();
    }
}

TEST(MenuFlow, AnInputFileDrivesTheMenusWithPointerEventsAndKeys) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // The fixed seed makes the run repeatable, and the temporary data directory means it starts
    // with no saved progress.
    const Result r = gridblade({"play", "--from-menu", "--seconds", "3", "--seed", "4", "--input",
                                (kInputs / "menus.txt").string(), "--data-dir", dir});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    expect_in_order(r.out, {
        "scene MainMenu opened",
        "button: SettingsButton pressed", "panel: SettingsPanel shown",
        "scrollbar: MusicVolume = 0.500", "mixer: Music.MusicVol = 0.50",
        "button: SettingsBackButton pressed", "panel: SettingsPanel hidden", "panel: MainPanel shown",
        "button: PlayButton pressed", "panel: LevelPanel shown",
        "button: World1Button pressed", "scene World1 opened",
        "button: ChooseLevelButton pressed", "panel: WorldPanel hidden",
        "button: Level1Button pressed", "scene Level1.1 opened",
        "panel: EscapeMenu shown", "panel: EscapeMenu hidden",
    });
    // The ordered list cannot show that something did not happen, so these searches cover the
    // whole output.
    EXPECT_EQ(r.out.find("button: Level2Button pressed"), std::string::npos) << "a locked entry";
    EXPECT_EQ(r.out.find("ads: is ready rewardedVideo"), std::string::npos) << "Level1.1 has no ad";
    // A second command on the same data directory reads the values back, which proves the first
    // run saved them. The 0.5 is the position the scrollbar reported above.
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "MusicVolume"}).out, "0.5\n");
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "LevelName"}).out, "Level1.1\n");
}

TEST(MenuFlow, AControlThatIsNotOnTheScreenIsAnErrorReport) {
    test::TempDir data;
    test::write_file(data.path() / "in.txt", "0.1 click Level1Button\n0.2 scroll Nothing 0.5\n");
    // The run lasts past both events, at 0.1 and 0.2 seconds. Both messages are expected, so the
    // first bad event must not end the run before the second is tried.
    const Result r = gridblade({"play", "--from-menu", "--seconds", "0.5", "--input",
                                (data.path() / "in.txt").string(), "--data-dir", data.path().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no control named 'Level1Button' on the screen"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no scrollbar named 'Nothing' on the screen"), std::string::npos) << r.out;
    // Starting from the menu and naming a level are refused together with code 2, apart from the
    // code 1 of a run that reported errors.
    EXPECT_EQ(gridblade({"play", "--from-menu", "--level", "Level1.1"}).code, 2);
}

TEST(MenuFlow, TheAutopilotPlaysWorldOneFromTheMainMenuAndBack) {
    test::TempDir data;
    const std::string dir = data.path().string();
    const Result r = gridblade({"play", "--from-menu", "--autopilot", "--seed", "4", "--data-dir", dir});
    // Shows at most the last 4000 characters of the output. The size test matters because the
    // subtraction is unsigned and would wrap round for a shorter text.
    ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    expect_in_order(r.out, {
        "scene MainMenu opened", "button: PlayButton pressed", "button: World1Button pressed",
        "scene World1 opened", "autopilot: lock pictures match the saved flags",
        "button: ChooseLevelButton pressed", "button: Level1Button pressed", "scene Level1.1 opened",
        "goal: reached the goal of Level1.1", "button: VictoryButton pressed", "scene World1 opened",
        "panel: WorldPanel hidden",  // the victory opens the level panel at once
        "autopilot: lock pictures match the saved flags", "button: Level2Button pressed",
        "ads: is ready rewardedVideo", "scene Level1.2 opened", "goal: reached the goal of Level1.2",
        "button: VictoryButton pressed", "scene World1 opened",
    });
    // Level1.1 was chosen without an ad.
    const std::size_t first = r.out.find("button: Level1Button pressed");
    const std::size_t opened = r.out.find("scene Level1.1 opened");
    // Looks at just the stretch between the button press and the opening of the scene, because the
    // ad line does belong in the output later, before Level1.2.
    EXPECT_EQ(r.out.substr(first, opened - first).find("rewardedVideo"), std::string::npos);
    EXPECT_NE(r.out.find("every level finished"), std::string::npos);
    // Read back by a separate command, so the flag must have reached the data directory and not
    // just the memory of the run.
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "level1:2"}).out, "1\n");
}

}  // namespace
}  // namespace gb::app

#include "app/session.hpp"
#include "platform/engine/store.hpp"
#include "platform/ui/controls.hpp"

namespace gb::app {
namespace {

// Every button and scrollbar of the shipped screens calls operations that exist,
// with the kind of argument they take.
TEST(ShippedScreens, EveryWiredCallReachesAnOperation) {
    std::vector<std::string> scenes{"MainMenu", "World1", "World2", "World3", "Level"};
    // Adds Level1.1 to Level1.24. A number without a template is skipped below, so the range may
    // be wider than the set of shipped levels.
    for (int l = 1; l <= 24; ++l) scenes.push_back("Level1." + std::to_string(l));
    int calls = 0;
    for (const auto& name : scenes) {
        // A new session and store for each scene keep the error reports of one scene out of the
        // check on the next.
        Session session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 1);
        // The rfind at position 0 is a prefix test. The plain "Level" scene lacks the dot and
        // number, so it is not skipped and must load.
        if (name.rfind("Level1.", 0) == 0 &&
            !session.content().load_template("ArealAndLevelmanager/" + name))
            continue;
        ASSERT_TRUE(session.world().load_scene_now(name)) << name;
        for (Object* object : session.world().objects()) {
            // Gathers pointers to the components' own call lists, so buttons and scrollbars share
            // one loop. The pointers stay good while the session and its objects live, which is to
            // the end of this pass.
            std::vector<const std::vector<UiCall>*> lists;
            if (auto* b = object->get_component<Button>()) lists.push_back(&b->onClick);
            if (auto* s = object->get_component<Scrollbar>()) lists.push_back(&s->onValueChanged);
            for (const auto* list : lists) {
                for (const UiCall& call : *list) {
                    ++calls;
                    // The check returns a description of the problem, and an empty text means the
                    // call is in order.
                    EXPECT_EQ(ui_call_problem(call), "") << name << ": " << object->path();
                }
            }
        }
        EXPECT_TRUE(session.world().error_reports().empty()) << name;
    }
    // Without this floor the test would also pass if no control or call were found at all.
    EXPECT_GT(calls, 50);
}

}  // namespace
}  // namespace gb::app
