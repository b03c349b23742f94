/*
 * Checks which folder default_data_dir() picks from the environment and where progress_file() puts
 * the database inside it. For each row of a table, scoped overrides set or unset XDG_DATA_HOME and
 * HOME, the folder is asked for and compared, and the old values come back before the next row.
 */
#include "platform/sqlite/data_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace gb {
namespace {

// Sets or unsets an environment variable for one scope, then restores it.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may not survive the setenv or
        // unsetenv below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvOverride() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Not copied, so the name must outlive the object; the test passes string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirTest, FollowsXdgDataHomeThenHomeThenTheWorkingFolder) {
    struct Case {
        const char* xdg_data_home;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    // A relative or empty XDG_DATA_HOME counts as unset: "relative/data" with HOME "/home/ada"
    // falls through to "/home/ada/.local/share/gridblade". An empty HOME is passed over in the
    // same way.
    const Case cases[] = {
        {"/srv/data", "/home/ada", "/srv/data/gridblade"},
        {"/srv/data/", "/home/ada", "/srv/data/gridblade"},
        {"relative/data", "/home/ada", "/home/ada/.local/share/gridblade"},
        {"", "/home/ada", "/home/ada/.local/share/gridblade"},
        {nullptr, "/home/ada", "/home/ada/.local/share/gridblade"},
        {nullptr, nullptr, "./gridblade-data"},
        {"relative/data", "", "./gridblade-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg_data_home ? c.xdg_data_home : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        EnvOverride xdg("XDG_DATA_HOME", c.xdg_data_home);
        EnvOverride home("HOME", c.home);
        // Both sides are normalised, so a doubled slash after "/srv/data/" or a leading "./" makes
        // no difference.
        EXPECT_EQ(default_data_dir().lexically_normal(),
                  std::filesystem::path(c.expected).lexically_normal());
    }
}

TEST(DataDirTest, ProgressFileLivesInTheDataFolder) {
    EXPECT_EQ(progress_file("/srv/data/gridblade"), "/srv/data/gridblade/progress.sqlite");
}

}  // namespace
}  // namespace gb
