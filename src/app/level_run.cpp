/*
 * Picks the scene for a level, its own or the shared layout, and stores the level's name before
 * that scene loads.
 */
#include "app/level_run.hpp"

#include "economy/progress_keys.hpp"
#include "level/level_scenes.hpp"

namespace gb::app {

bool open_level(Session& session, std::string_view level) {
    session.store().set_string(keys::LevelName, level);
    const std::string scene =
        keys::is_level_name(level) ? std::string(level) : std::string(kSharedLevelScene);
    return session.world().load_scene_now(scene);
}

}  // namespace gb::app
