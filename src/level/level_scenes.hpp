#pragma once
// Which scene file a scene name opens. Every level name of the grid
// ("Level<w>.<l>", worlds 1 to 3, levels 1 to 24) opens a level scene: its own
// file when there is one, else the shared layout "Level".

#include <filesystem>
#include <string>
#include <string_view>

namespace gb {

inline constexpr std::string_view kSharedLevelScene = "Level";

std::string level_scene_file(std::string_view scene_name,
                             const std::filesystem::path& content_root);

}  // namespace gb
