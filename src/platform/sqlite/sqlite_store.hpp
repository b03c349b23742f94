#pragma once
// The saved progress store kept in an SQLite database file.
//
// Every entry is read into the in-memory cache when the store opens; reads
// never touch the file. Writes change the cache at once and are remembered as
// pending until flush() writes all of them in one transaction.
//
// File format (PRAGMA user_version = 1):
//   CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL,
//                         kind INTEGER NOT NULL,
//                         value NOT NULL) WITHOUT ROWID
//   kind 0: value is an INTEGER in the 32-bit range.
//   kind 1: value is a REAL that a 32-bit float holds exactly (infinities
//           included), or, for a NaN, an INTEGER holding its 32 bits.
//   kind 2: value is TEXT (any bytes, NUL included).
//
// A file that is not such a database is never written to: it is moved aside
// (with its -journal, -wal and -shm siblings) under a name like
// "progress.sqlite.corrupt-20261223-041500", and the store starts empty on a
// fresh database. (A file with a valid header may still get SQLite's own
// crash recovery from its journal before the checks run.) A file that is
// locked by another program or read-only is left alone. Whenever the store
// cannot write to its file it runs in memory only: entries it could read stay
// readable, and every flush of pending changes reports failure.
//
// Durability: a flush that reports success survives a power cut. The file
// keeps a rollback journal with synchronous=FULL in PERSIST mode: committing
// zeroes and syncs the journal's header, where deleting the journal (the
// default) would leave the commit to an unsynced directory change. A flush
// whose changes leave every value as the file already holds it writes
// nothing, and so makes no sync at all.
//
// Not thread-safe: use one store from one thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/store.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace gb {

// Receives one human-readable line per problem (corrupt file, failed flush...).
using StoreReport = std::function<void(const std::string&)>;

class SqliteStore : public MemoryStore {
public:
    static constexpr int kFormatVersion = 1;

    // Opens (creating folders and the database as needed) and loads every
    // entry. Never fails: problems go to `report` and the store carries on as
    // described above.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, StoreReport report);

    // Flushes pending changes; a failure is reported, never thrown.
    ~SqliteStore() override;

    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool flush() override;

    const std::filesystem::path& file() const { return file_; }
    // False when the store runs in memory only (the file could not be used).
    bool persistent() const { return db_ != nullptr; }
    // True when the file exists but its entries could not be read (it is
    // locked by another program, say): the store then holds none of them.
    bool unreadable() const { return unreadable_; }
    // Number of keys changed or deleted since the last successful flush.
    std::size_t pending_keys() const { return pending_.size(); }
    // True when delete_all() has not been flushed yet.
    bool pending_clear() const { return cleared_; }

protected:
    void on_changed(std::string_view key) override;
    void on_cleared() override;

private:
    SqliteStore(std::filesystem::path file, StoreReport report);

    // Why the file cannot be used. `leave_alone` marks problems that do not
    // mean the file is damaged (locked by another program, read-only), so it
    // must not be moved aside.
    struct Problem {
        std::string reason;
        bool leave_alone = false;
    };

    void start();
    void open_file();
    // Puts a new, empty database of ours where the file is missing, all at
    // once: built under a temporary name beside it and synced, then given
    // its name, which a power cut cannot leave half made (built in place, a
    // torn first page reads as "not a database"). It takes two syncs where
    // SQLite's journal takes four. Where a file beside it (a journal) is
    // there, or on any failure, the file stays missing and is made the usual way.
    void make_whole_file() const;
    // Both read the entries into `rows` without touching the cache.
    std::optional<Problem> connect_and_load(std::vector<StoreEntry>& rows);
    std::optional<Problem> load(std::vector<StoreEntry>& rows);
    std::optional<Problem> create_schema();
    std::optional<Problem> choose_journal();
    std::optional<Problem> prepare_statements();
    void remember_file(const std::vector<StoreEntry>& rows);
    void run_in_memory(const std::string& why, const std::string& message);
    void disconnect() noexcept;
    bool flush_pending(bool closing);
    bool write_pending(std::string& error);
    // True when `value` (nullptr: no entry) is what the file holds under `key`.
    bool on_file(const std::string& key, const StoreValue* value) const;
    std::string describe_pending() const;
    void report(const std::string& message) const;

    std::filesystem::path file_;
    StoreReport report_;
    std::string memory_only_reason_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_one_ = nullptr;
    sqlite3_stmt* delete_all_ = nullptr;
    sqlite3_stmt* data_version_ = nullptr;

    // What the file holds, as this store last read or wrote it; valid while
    // `on_file_known_` and no other connection has written since (SQLite's
    // data_version is still `file_version_`).
    std::map<std::string, StoreValue, std::less<>> on_file_;
    bool on_file_known_ = false;
    std::int64_t file_version_ = 0;

    std::set<std::string, std::less<>> pending_;
    bool cleared_ = false;
    bool file_read_ = false;  // the cache holds what the file holds
    bool unreadable_ = false;
};

// The first name beside `file` of the form "<name>.corrupt-YYYYMMDD-HHMMSS"
// (UTC), then "...-2", "...-3" and so on, such that neither it nor any of its
// -journal/-wal/-shm siblings exists yet.
std::filesystem::path unused_aside_path(const std::filesystem::path& file,
                                        std::chrono::system_clock::time_point when);

}  // namespace gb
