/*
 * Picks a level's own scene file over the shared one; other scene names pass through unchanged.
 */
#include "level/level_scenes.hpp"

#include "economy/progress_keys.hpp"

namespace gb {

std::string level_scene_file(std::string_view scene_name,
                             const std::filesystem::path& content_root) {
    const std::string name(scene_name);
    if (!keys::is_level_name(scene_name)) return name;
    std::error_code ec;
    // With ec, a file system error counts as no file.
    if (std::filesystem::is_regular_file(content_root / "scenes" / (name + ".json"), ec))
        return name;
    return std::string(kSharedLevelScene);
}

}  // namespace gb
