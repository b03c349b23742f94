// The screen commands of --input files: how they are read and what they refuse.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/input_script.hpp"
#include "platform/ui/ui.hpp"

namespace gb::app {
namespace {

TEST(InputScriptScreenCommands, AreReadWithTheirArguments) {
    const auto commands = parse_input_script(
        "0.5 click PlayButton\n"
        "1 scroll MusicVolume 0.25\n"
        "2 pointer down 960 540 3\n"
        "2.1 pointer move 970.5 540\n"
        "2.2 pointer up 970 541 3\n"
        "3 key escape\n"
        "3.5 key Q\n",
        "in.txt");
    // One command per line, in the order of the text; the checks below rely on that order.
    ASSERT_EQ(commands.size(), 7u);
    using K = InputCommand::Kind;
    EXPECT_EQ(commands[0].kind, K::Click);
    EXPECT_EQ(commands[0].name, "PlayButton");
    EXPECT_EQ(commands[1].kind, K::Scroll);
    EXPECT_FLOAT_EQ(commands[1].value, 0.25f);
    EXPECT_EQ(commands[2].kind, K::PointerDown);
    EXPECT_EQ(commands[2].point, (Vec2{960, 540}));
    EXPECT_EQ(commands[2].id, 3);
    EXPECT_EQ(commands[3].kind, K::PointerMove);
    // This line gives no pointer id, so it gets 0, while the lines before and after name finger 3.
    EXPECT_EQ(commands[3].id, 0);
    EXPECT_EQ(commands[4].kind, K::PointerUp);
    EXPECT_EQ(commands[5].kind, K::Key);
    EXPECT_EQ(commands[5].key, kKeyEscape);
    // A letter key is stored in lower case, whichever case the script uses.
    EXPECT_EQ(commands[6].key, 'q');
}

TEST(InputScriptScreenCommands, RefuseWhatCannotBePlayed) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1 click\n", "in.txt:1: expected '<seconds> <command>"},
        {"1 click A B\n", "in.txt:1: expected '<seconds> click <control>'"},
        {"1 scroll Bar\n", "in.txt:1: expected '<seconds> scroll <scrollbar> <value>'"},
        {"1 scroll Bar 1.5\n", "in.txt:1: a scrollbar value is between 0 and 1"},
        {"1 scroll Bar half\n", "in.txt:1: 'half' is not a number"},
        {"1 pointer press 1 2\n", "in.txt:1: expected '<seconds> pointer down|move|up <x> <y> [id]'"},
        {"1 pointer down 1\n", "in.txt:1: expected '<seconds> pointer down|move|up"},
        {"1 pointer down 1 2 -1\n", "in.txt:1: a pointer id is a whole number"},
        {"1 pointer down 1 2 1.5\n", "in.txt:1: a pointer id is a whole number"},
        {"1 key f13\n", "in.txt:1: unknown key 'f13'"},
    };
    for (const auto& c : cases) {
        try {
            // A script that is wrongly accepted reaches the next line, which records a failure and
            // lets the remaining rows run.
            parse_input_script(c.text, "in.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            // A substring search, because the rows give only the part of the message that matters.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

}  // namespace
}  // namespace gb::app
