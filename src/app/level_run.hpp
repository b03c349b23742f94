#pragma once
// Opening a level scene the way the level select screen does: the level's
// name is stored under "LevelName", then its scene is opened.

#include <string_view>

#include "app/session.hpp"

namespace gb::app {

// Stores `level` as the chosen level and opens its scene (the shared level
// layout for names outside the level grid). False when no scene opened.
bool open_level(Session& session, std::string_view level);

}  // namespace gb::app
