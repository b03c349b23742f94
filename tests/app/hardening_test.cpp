// The gridblade program against hostile input: broken content, bad bytes,
// bad option values, endless files, a second copy on the same saved progress,
// a store that cannot save. Each ends in a clear error and a non-zero exit.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "app/escaped_errors.hpp"
#include "app/printable.hpp"
#include "platform/sqlite/folder_lock.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

namespace fs = std::filesystem;

// Outcome of one run of the program, with its two streams kept apart, because the tests also check
// which stream a message went to: validate lists its findings on `out`, while build reports the
// same finding on `err`.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs the program inside the test process, writing to string streams. The wrapper turns an
// exception that leaves `run` into an "unexpected error" line and exit 1, so a test that finds no
// such line knows the command dealt with the bad input itself.
Result gridblade(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = report_escaped_errors(err, [&] { return run(args, out, err); });
    return {code, out.str(), err.str()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A copy of the shipped content with one level description edited.
class ContentCopy {
public:
    // Copies the whole content tree, so a test can edit or add files without touching the shipped
    // ones that other tests read.
    ContentCopy() {
        fs::copy(fs::path(GRIDBLADE_CONTENT_DIR), dir_.path(), fs::copy_options::recursive);
    }
    std::string root() const { return dir_.path().string(); }
    fs::path file(const std::string& relative) const { return dir_.path() / relative; }
    // Binary mode keeps the bytes as stored, so `edit` writes back a file that differs only in the
    // replaced text.
    std::string read(const std::string& relative) const {
        std::ifstream in(file(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::string& relative, const std::string& text) const {
        test::write_file(file(relative), text);
    }
    // Replaces the first `from` in a file by `to`.
    void edit(const std::string& relative, const std::string& from, const std::string& to) const {
        // The search text must match the file exactly, spacing included. If the content is
        // reformatted, the assertion below marks the test as failed instead of letting it run on
        // unedited content unnoticed. It returns from this helper only, so the calling test still
        // goes on.
        std::string text = read(relative);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        write(relative, text.replace(at, from.size(), to));
    }

private:
    test::TempDir dir_;
};

// Relative to the content root. It serves both as the path to edit and as the start of the
// expected messages, which name files in this form.
const std::string kLevel11 = "resources/ArealAndLevelmanager/Level1.1.json";

TEST(HostileContent, NumbersBeyondRangeEndEveryCommandWithTheFileNamed) {
    ContentCopy content;
    // 1e400 is well-formed JSON but larger than a double can hold (about 1.8e308), so the parser
    // itself refuses it. That is why "not valid JSON" is expected below and not a message about
    // the field.
    content.edit(kLevel11, "\"WavesLengthIndex\": 0", "\"WavesLengthIndex\": 1e400");
    test::TempDir data;
    const std::vector<std::vector<std::string>> commands = {
        {"build", "--level", "Level1.1"},
        {"validate", "--level", "Level1.1"},
        {"preview", "--level", "Level1.1", "--out", (data.path() / "p.png").string()},
        {"play", "--level", "Level1.1", "--seconds", "0.1", "--data-dir", data.path().string()},
    };
    // Taken by value, since the content option is appended to each command and the table is const.
    for (auto args : commands) {
        args.insert(args.end(), {"--content", content.root()});
        const Result r = gridblade(args);
        EXPECT_EQ(r.code, 1) << args[0] << ": " << r.err;
        // The streams are joined because the commands differ in where they report: validate uses
        // its output, build the error stream.
        EXPECT_TRUE(contains(r.out + r.err, kLevel11 + ": not valid JSON")) << args[0] << "\n"
                                                                             << r.out << r.err;
        EXPECT_FALSE(contains(r.err, "unexpected error")) << r.err;
    }
}

TEST(HostileContent, CountsBeyondTheirCeilingFailValidationAndTheBuildWithTheField) {
    ContentCopy content;
    // The largest 32-bit signed value parses without trouble, unlike 1e400 above, so it reaches
    // the check of the field's own ceiling of 100. Without that ceiling an arena would be asked
    // for over two billion waves.
    content.edit(kLevel11, "\"WavesLengthIndex\": 0", "\"WavesLengthIndex\": 2147483647");
    const std::string expected = "field 'serializedNodes[0].WavesLengthIndex': is 2147483647; at most 100";
    const Result validated = gridblade({"validate", "--level", "Level1.1", "--content", content.root()});
    EXPECT_EQ(validated.code, 1);
    EXPECT_TRUE(contains(validated.out, expected)) << validated.out;
    const Result built = gridblade({"build", "--level", "Level1.1", "--content", content.root()});
    EXPECT_EQ(built.code, 1);
    EXPECT_TRUE(contains(built.err, expected)) << built.err;
}

TEST(HostileContent, ASymlinkLoopUnderResourcesIsReportedByValidate) {
    ContentCopy content;
    const fs::path loop = content.file("resources/Wall/loop.json");
    // The link names itself as its target. Creating it succeeds, because the target is not looked
    // up then, but following it can never reach a file.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const Result r = gridblade({"validate", "--content", content.root()});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "resources/Wall/loop.json: cannot be listed")) << r.out;
    EXPECT_TRUE(contains(r.out, "levels checked")) << r.out;  // the other levels were checked
}

TEST(HostileContent, ThePlayingFieldPlacingItselfIsStopped) {
    ContentCopy content;
    // A wall piece that is the whole playing field, which places wall pieces...
    content.write("resources/Wall/Wood/Wall.json", R"({"template": "ArealAndLevelmanager/Areal"})");
    // The field places wall pieces and this piece is again the field, so building would nest
    // without end. The expected message names the same template as both the placing and the placed
    // one, which is how the cycle is recognised.
    const Result r = gridblade({"build", "--level", "Level1.1", "--content", content.root()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, "an instance of 'Wall/Wood/Wall' places 'Wall/Wood/Wall' again"))
        << r.err.substr(0, 2000);
}

TEST(BadBytes, InvalidUtf8InASavedNameReachesTimelineAndTraceAsReplacement) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // Three kinds of trouble in one name: 0xFF and 0xFE can never occur in UTF-8, 0x01 is a
    // control character, and the newline would split a report line. The expected output shows two
    // replacement characters, then \x01 and \x0A spelled out as text.
    const std::string bad = "Level\xff\xfe\x01.1\n";
    // Storing the name succeeds. The bad bytes only matter once play reads the name back as the
    // level to open.
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "LevelName", "string", bad}).code, 0);
    const fs::path trace = data.path() / "trace.jsonl";
    const Result r = gridblade(
        {"play", "--seconds", "0.1", "--data-dir", dir, "--trace", trace.string()});
    EXPECT_EQ(r.code, 1) << r.err;  // the loader reports the bad name
    EXPECT_FALSE(contains(r.err, "unexpected error")) << r.err;
    EXPECT_TRUE(contains(r.out, "saved level name 'Level\xEF\xBF\xBD\xEF\xBF\xBD\\x01.1\\x0A'"))
        << r.out;
    // Valid text passes through `valid_utf8` unchanged, so equality here means the whole output
    // was valid already.
    EXPECT_EQ(r.out, valid_utf8(r.out));
    std::ifstream in(trace);
    int lines = 0;
    // Each trace line has to be a JSON document of its own. The parser refuses invalid UTF-8 and
    // raw control characters inside strings, so a byte copied unescaped from the name would fail
    // here.
    for (std::string line; std::getline(in, line); ++lines) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    // Guards against an empty trace, for which the loop above would check nothing.
    EXPECT_GE(lines, 2);
}

TEST(BadBytes, PrintableTextIsValidUtf8OnOneLine) {
    // `valid` is the result of `valid_utf8`, which replaces bad bytes but keeps control
    // characters; `shown` is the result of `printable`, which also spells those out. Replacement
    // goes byte by byte: the two bytes C0 AF give two replacement characters, the three bytes of
    // the surrogate give three.
    const struct {
        std::string in, valid, shown;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xA1", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xA1",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xA1"},
        {"a\xFFz", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                   // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
        {"line\nbreak\x1B[2J", "line\nbreak\x1B[2J", "line\\x0Abreak\\x1B[2J"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.valid) << c.in;
        EXPECT_EQ(printable(c.in), c.shown) << c.in;
    }
}

TEST(BadOptions, NonFiniteNumbersAreRefused) {
    for (const char* option : {"--seconds", "--frame-time", "--time-limit", "--hero-health"}) {
        // 1e999 looks like an ordinary number but overflows a double, so testing for the words nan
        // and inf alone would let it through.
        for (const char* value : {"nan", "NaN", "inf", "-inf", "1e999"}) {
            test::TempDir data;
            const Result r =
                gridblade({"play", option, value, "--data-dir", data.path().string()});
            // Exit 2 stands for options that are refused, as against 1 for a command that started
            // and failed.
            EXPECT_EQ(r.code, 2) << option << " " << value << ": " << r.out;
            EXPECT_TRUE(contains(r.err, "not a finite number")) << option << " " << value << ": "
                                                                 << r.err;
            EXPECT_FALSE(contains(r.out, "stopped after")) << r.out;
        }
    }
}

TEST(BadOptions, AnEndlessInputFileIsRefused) {
    test::TempDir data;
    // /dev/zero never reports an end of file, so reading has to stop at the size limit; a reader
    // waiting for the end would never return.
    const Result r = gridblade(
        {"play", "--input", "/dev/zero", "--seconds", "0.1", "--data-dir", data.path().string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.err, "--input /dev/zero: is larger than 64 MB")) << r.err;
    const fs::path taps = data.path() / "taps.txt";
    // The temporary stream closes at the end of this statement, so the line is on disk before play
    // opens it. The file is tiny and passes the size limit, yet a tap every 0.02 s until 1e300
    // means about 5e301 taps, which only the limit on commands can stop.
    std::ofstream(taps) << "0 tap RB every 0.02 until 1e300\n";
    const Result many = gridblade(
        {"play", "--input", taps.string(), "--seconds", "0.1", "--data-dir", data.path().string()});
    EXPECT_EQ(many.code, 2);
    EXPECT_TRUE(contains(many.err, "more than 1000000 input commands")) << many.err;
}

TEST(EscapedErrors, BecomeOneLineAndExitOne) {
    std::ostringstream err;
    // The newline inside the exception text comes out as \x0A, which keeps the report on one line.
    EXPECT_EQ(report_escaped_errors(err, []() -> int { throw std::runtime_error("bad\nthing"); }),
              1);
    EXPECT_EQ(err.str(), "gridblade: unexpected error: bad\\x0Athing\n");
    // Emptied so that the next comparison sees the second report alone.
    err.str("");
    EXPECT_EQ(report_escaped_errors(err, []() -> int { throw 7; }), 1);
    EXPECT_EQ(err.str(), "gridblade: unexpected error of unknown kind\n");
    // Without an exception the command's own exit code passes through unchanged.
    EXPECT_EQ(report_escaped_errors(err, [] { return 3; }), 3);
}

TEST(TwoCopies, ASecondGameAndAChangeWhileAGameRunsAreRefused) {
    test::TempDir data;
    const std::string dir = data.path().string();
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "5"}).code, 0);
    {
        // This process holds the folder as a running game would.
        std::string problem;
        // The lock lasts as long as `running`, to the end of this block. The commands below run in
        // this same process, so the refusal must also work between two holders in one process, and
        // the process number it names is our own.
        auto running = FolderLock::acquire(data.path(), problem);
        ASSERT_TRUE(running) << problem;
        const std::string held = "the saved progress is in use by another gridblade, process " +
                                 std::to_string(::getpid());
        const Result play = gridblade({"play", "--level", "Level1.2", "--seconds", "0.1",
                                       "--data-dir", dir});
        EXPECT_EQ(play.code, 1);
        EXPECT_TRUE(contains(play.err, held)) << play.err;
        // Nothing on the output stream shows that play was turned away before it began its
        // timeline.
        EXPECT_TRUE(play.out.empty()) << play.out;
        const Result set = gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "9"});
        EXPECT_EQ(set.code, 1);
        EXPECT_TRUE(contains(set.err, held + " (")) << set.err;
        EXPECT_TRUE(contains(set.err, "nothing was changed")) << set.err;
        const Result reset = gridblade({"progress", "--data-dir", dir, "reset", "--yes"});
        EXPECT_EQ(reset.code, 1);
        // Reading is still allowed.
        EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "5\n");
    }
    // A game started with --level saves the level name, so its absence shows that the refused play
    // wrote nothing.
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "LevelName"}).code, 1);  // never set
    // The block has ended and the lock with it, so the change refused before now goes through.
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "9"}).code, 0);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "9\n");
}

TEST(FailedSaves, AreANonZeroExitWithWhatWasNotSaved) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // Creates the database and gives it a value whose survival is checked at the end.
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "5"}).code, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data.path() / "progress.sqlite").c_str(), &other), SQLITE_OK);
    // An open exclusive transaction on a second connection shuts the program out of the database
    // while the folder itself stays free. Play therefore starts and only meets the trouble when it
    // reads or saves, unlike the refusal at the start in the test above.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const Result play =
        gridblade({"play", "--level", "Level1.1", "--seconds", "0.2", "--data-dir", dir});
    EXPECT_EQ(play.code, 1);
    EXPECT_TRUE(contains(play.err, "could not save")) << play.err;
    EXPECT_TRUE(contains(play.err, "'LevelName'")) << play.err;
    EXPECT_TRUE(contains(play.err, "gridblade play: the progress of this run was not saved"))
        << play.err;

    const Result show = gridblade({"progress", "--data-dir", dir, "show"});
    EXPECT_EQ(show.code, 1);
    // A database that cannot be read must not be presented as one that is empty, or a player would
    // believe the progress lost.
    EXPECT_FALSE(contains(show.out, "no saved progress")) << show.out;
    EXPECT_TRUE(contains(show.err, "could not be read")) << show.err;
    const Result get = gridblade({"progress", "--data-dir", dir, "get", "Score"});
    EXPECT_EQ(get.code, 1);
    EXPECT_TRUE(contains(get.err, "could not be read")) << get.err;

    // Ends the blocking transaction, without which the last read would fail as well. That read
    // then shows the earlier score intact.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "Score"}).out, "5\n");
}

}  // namespace
}  // namespace gb::app
