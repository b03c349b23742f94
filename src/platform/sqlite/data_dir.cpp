/*
 * Builds the save paths from the environment alone, without creating or checking anything on disk.
 */
#include "platform/sqlite/data_dir.hpp"

#include <cstdlib>

namespace gb {

std::filesystem::path default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        const std::filesystem::path base(xdg);
        // A relative XDG path is ignored, as the XDG rules ask, and HOME is tried next.
        if (base.is_absolute()) return base / "gridblade";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "gridblade";
    }
    return std::filesystem::path(".") / "gridblade-data";
}

std::filesystem::path progress_file(const std::filesystem::path& data_dir) {
    return data_dir / "progress.sqlite";
}

}  // namespace gb
