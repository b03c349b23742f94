// The player's saved progress on the desktop: SQLite in the user's data folder.

#include <ostream>

#include "app/player_store.hpp"
#include "app/session.hpp"
#include "platform/sqlite/data_dir.hpp"
#include "platform/sqlite/sqlite_store.hpp"

namespace gb::app {

// An empty flag means the default data folder. The lock and the store both take their path from
// here, so they cannot end up in different folders.
std::filesystem::path player_store_file(const std::string& data_dir_flag) {
    return progress_file(data_dir_flag.empty() ? default_data_dir()
                                               : std::filesystem::path(data_dir_flag));
}

std::unique_ptr<FolderLock> lock_player_folder(const std::string& data_dir_flag,
                                               std::string& problem) {
    // What is locked is the folder around the progress file, not the file.
    return FolderLock::acquire(player_store_file(data_dir_flag).parent_path(), problem);
}

std::unique_ptr<Store> open_player_store(const std::string& data_dir_flag, std::ostream& problems) {
    return open_player_sqlite_store(data_dir_flag, problems);
}

std::unique_ptr<SqliteStore> open_player_sqlite_store(const std::string& data_dir_flag,
                                                      std::ostream& problems) {
    // The callback holds `problems` by reference, so the stream has to stay alive for as long as
    // the callback can be called.
    return SqliteStore::open(
        player_store_file(data_dir_flag),
        [&problems](const std::string& message) { problems << message << "\n"; });
}

}  // namespace gb::app
