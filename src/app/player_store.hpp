#pragma once
// The player's saved progress on the desktop: SQLite in the user's data
// folder, held by one running gridblade at a time.

#include <memory>
#include <ostream>
#include <string>

#include "platform/sqlite/folder_lock.hpp"
#include "platform/sqlite/sqlite_store.hpp"

namespace gb::app {

// open_player_store() (session.hpp), as the SQLite store it is.
std::unique_ptr<SqliteStore> open_player_sqlite_store(const std::string& data_dir_flag,
                                                      std::ostream& problems);

// Holds the player's saved progress folder for this process (see
// FolderLock); nullptr, with the reason in `problem`, when another gridblade
// holds it. Take it before opening the store and keep it while the store lives.
std::unique_ptr<FolderLock> lock_player_folder(const std::string& data_dir_flag,
                                               std::string& problem);

}  // namespace gb::app
