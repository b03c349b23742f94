#pragma once
// Where the game keeps its saved progress.

#include <filesystem>

namespace gb {

// $XDG_DATA_HOME/gridblade when that is set to an absolute path, else
// $HOME/.local/share/gridblade when HOME is set, else ./gridblade-data.
std::filesystem::path default_data_dir();

// The progress database inside a data folder.
std::filesystem::path progress_file(const std::filesystem::path& data_dir);

}  // namespace gb
