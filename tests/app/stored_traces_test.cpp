// Every shipped level played by the autopilot with seeds 1 to 3 gives the
// stored trace, and building it gives the stored dump, byte for byte. Work
// on speed must leave them alone; a change of content or rules that changes
// them on purpose records them again in the same commit, saying why:
//
//   GRIDBLADE_RECORD_TRACES=1 build/tests/app/stored_traces_tests

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

const std::filesystem::path kStored = GRIDBLADE_STORED_TRACES_DIR;

// Binary mode keeps line ends as they are, as the comparison is byte for byte. A file that can't
// be opened reads as empty text.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only the exact value "1" turns recording on; an unset variable, "0" or "true" leaves the test
// comparing.
bool recording() {
    const char* flag = std::getenv("GRIDBLADE_RECORD_TRACES");
    return flag && std::string(flag) == "1";
}

// Where two texts first differ, as "line N: stored <...> now <...>".
std::string first_difference(const std::string& stored, const std::string& now) {
    std::istringstream a(stored), b(now);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both texts are read before either result is tested, so the two streams stay on the same
        // line even when one ends early.
        const bool more_a = static_cast<bool>(std::getline(a, la));
        const bool more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b) return "no difference";
        if (!more_a || !more_b || la != lb) {
            return "line " + std::to_string(line) + ":\n  stored: " + (more_a ? la : "<end>") +
                   "\n  now:    " + (more_b ? lb : "<end>");
        }
    }
}

void compare_or_record(const std::string& now, const std::string& name) {
    const std::filesystem::path file = kStored / name;
    if (recording()) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the return. Earlier content is replaced.
        std::ofstream(file, std::ios::binary) << now;
        return;
    }
    // A failed ASSERT leaves this function but not the calling test, so the remaining seeds and
    // dumps are still checked.
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is not stored";
    const std::string stored = read_file(file);
    // Comparing inside EXPECT_TRUE keeps two whole traces out of the failure message. The first
    // difference is worked out only when the check fails.
    EXPECT_TRUE(stored == now) << name << " differs from the stored one at "
                               << first_difference(stored, now)
                               << "\nIf content or rules changed on purpose, record them again "
                                  "(GRIDBLADE_RECORD_TRACES=1) and say why in the commit.";
}

class StoredTraces : public ::testing::TestWithParam<const char*> {};

TEST_P(StoredTraces, AutopilotTracesAndBuildDumpsAreUnchanged) {
    const std::string level = GetParam();
    for (const char* seed : {"1", "2", "3"}) {
        SCOPED_TRACE(level + " seed " + seed);
        // A new directory for each seed keeps the progress saved by one run from influencing the
        // next.
        test::TempDir data;
        const std::filesystem::path trace = data.path() / "trace.jsonl";
        std::ostringstream out, err;
        const int code = run({"play", "--level", level, "--autopilot", "--seed", seed, "--trace",
                              trace.string(), "--data-dir", (data.path() / "progress").string()},
                             out, err);
        EXPECT_EQ(code, 0) << err.str();
        compare_or_record(read_file(trace), level + "-" + seed + ".trace.jsonl");

        // The dump has its own streams, so nothing printed by the play run can get into the
        // compared text.
        std::ostringstream dump, dump_err;
        EXPECT_EQ(run({"build", "--level", level, "--dump", "--seed", seed}, dump, dump_err), 0)
            << dump_err.str();
        compare_or_record(dump.str(), level + "-" + seed + ".dump.jsonl");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, StoredTraces,
                         ::testing::Values("Level1.1", "Level1.2", "Level1.3", "Level1.4",
                                           "Level1.5", "Level1.6"),
                         [](const auto& info) {
                             // Test names may not contain dots, so "Level1.1" becomes "Level1_1";
                             // a test filter has to use that form.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace gb::app
