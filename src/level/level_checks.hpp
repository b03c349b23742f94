#pragma once
// Checks of level descriptions for level authors: the invariants the
// builders and spawners rely on, and every template a level would need.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/content.hpp"

namespace gb {

struct LevelProblem {
    std::string file;   // content file, relative to the content root
    std::string field;  // field path inside it, or empty
    std::string message;
    std::string text() const;
};

// Every problem of the level description stored for `level_name` and, for a
// level name, of its scene (that it loads, and a checkpoint inside every way
// into every arena).
std::vector<LevelProblem> check_level(ContentLibrary& content, std::string_view level_name);

// The names of all level descriptions under "ArealAndLevelmanager/" (the
// playing field itself excluded).
std::vector<std::string> stored_level_names(const ContentLibrary& content);

}  // namespace gb
