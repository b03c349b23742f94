/*
 * Keeps the store's entries in one SQLite table and goes on in memory, with a report, when the
 * file cannot be used. Opening checks the header, format, integrity, schema and rows before any
 * entry is handed over; a file that fails is left alone or moved aside and replaced. Later changes
 * only mark keys as pending, and a flush or the destructor writes them in one transaction.
 * on_file_ mirrors the file so that unchanged values are skipped, and data_version tells when
 * another connection has made the mirror stale. A null db_ means a session in memory only.
 */
#include "platform/sqlite/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace gb {

namespace {

namespace fs = std::filesystem;

// About how long SQLite waits for another connection's lock before it gives up with SQLITE_BUSY.
// Opening and flushing can block the caller this long.
constexpr int kBusyTimeoutMs = 250;
// These numbers are stored in the kind column of saved files, so changing one would make existing
// rows read as another type.
constexpr std::int64_t kKindInt = 0;
constexpr std::int64_t kKindFloat = 1;
constexpr std::int64_t kKindString = 2;
constexpr std::size_t kKeyShownInMessages = 60;
// A journal kept between commits is cut back to this size after each one.
constexpr int kJournalSizeLimit = 64 * 1024;

// A database file ("") and the files SQLite may keep beside it, which belong to it.
constexpr std::array<const char*, 4> kFileSuffixes = {"", "-journal", "-wal", "-shm"};

// The value column has no type on purpose: SQLite then keeps what was bound, so an integer stays
// INTEGER and a float stays REAL. read_value() depends on that to tell a number from the bits of a
// NaN. load() compares the names, types and NOT NULL flags here with its own list.
constexpr char kCreateSchema[] =
    "CREATE TABLE progress("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL, "
    "value NOT NULL) WITHOUT ROWID";

// += extends the file name itself, where / would add a path component: progress.sqlite becomes
// progress.sqlite-wal.
fs::path with_suffix(const fs::path& file, const char* suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// Looks at the name without following links, so a symbolic link counts as taken even when its
// target is missing.
bool path_taken(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

std::string shown_key(std::string_view key) {
    std::string out = "'";
    out += key.substr(0, kKeyShownInMessages);
    if (key.size() > kKeyShownInMessages) out += "...";
    out += "'";
    return out;
}

// Problems visible before SQLite opens the file. Checking the header first
// keeps SQLite from acting on a -journal or -wal file beside something that is
// not a database at all.
std::optional<std::string> header_problem(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // A missing file may set ec as well, so the type is tested first. No file is no problem:
    // SQLite creates it.
    if (st.type() == fs::file_type::not_found) return std::nullopt;
    if (ec) return "cannot be examined (" + ec.message() + ")";
    if (!fs::is_regular_file(st)) return std::string("is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot be read (" + std::string(std::strerror(errno)) + ")";
    std::array<char, 16> head{};
    in.read(head.data(), head.size());
    const std::streamsize got = in.gcount();
    if (got == 0) return std::nullopt;  // an empty file is an empty database
    // The literal has 15 characters and its closing zero byte makes 16, which is also how the
    // header of a real database ends. A shorter file cannot hold the header.
    if (got < static_cast<std::streamsize>(head.size()) ||
        std::memcmp(head.data(), "SQLite format 3", head.size()) != 0) {
        return std::string("is not an SQLite database");
    }
    return std::nullopt;
}

// The same kind and the same bits (floats compare as stored: -0 is not 0 and
// each NaN is its own payload).
bool same_value(const StoreValue& a, const StoreValue& b) {
    // An int 1 and a float 1.0 count as different, since they are stored under different kinds.
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) {
        // With a plain == a NaN would not equal itself and would be written again whenever its key
        // is pending.
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

bool is_busy(int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Steps a prepared statement once and makes it ready for reuse. On failure
// `error` (when given) receives SQLite's message before the reset.
int run(sqlite3_stmt* stmt, std::string* error = nullptr) {
    const int rc = sqlite3_step(stmt);
    if (error && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        *error = sqlite3_errmsg(sqlite3_db_handle(stmt));
    }
    sqlite3_reset(stmt);
    // A reset keeps the bindings. Clearing them drops the pointers that write_pending() bound
    // without a copy, so none outlives its string.
    sqlite3_clear_bindings(stmt);
    return rc;
}

// Finalizes a statement used only while opening.
struct StatementGuard {
    // Stays null when preparing fails; finalizing null does nothing.
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// Joins as in a sentence: "a", "a and b", "a, b and c". An empty list gives an empty string.
std::string list_words(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

// Reads the value column of a row of the given kind; an error names what is wrong.
std::optional<StoreValue> read_value(sqlite3_stmt* stmt, int column, std::int64_t kind,
                                     std::string& error) {
    // The type is read before any column value, because SQLite may convert a value when it is
    // fetched as another type. A break below means that the kind is known but the stored type does
    // not fit it.
    const int type = sqlite3_column_type(stmt, column);
    switch (kind) {
        case kKindInt: {
            if (type != SQLITE_INTEGER) break;
            const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
            // SQLite integers have 64 bits. The range is checked before the cast, which would
            // otherwise change the number silently.
            if (v < INT32_MIN || v > INT32_MAX) {
                error = "of kind int holding " + std::to_string(v) + ", beyond the 32-bit range";
                return std::nullopt;
            }
            return StoreValue(static_cast<std::int32_t>(v));
        }
        case kKindFloat: {
            if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(stmt, column);
                // Infinity converts exactly but would fail the FLT_MAX test below, so it is
                // handled first.
                if (std::isinf(d)) return StoreValue(static_cast<float>(d));
                // Floats are saved as doubles without loss, so a proper row converts back exactly:
                // 0.5 passes, while the double 0.1 does not, as no 32-bit float equals it. The
                // size test comes first because converting a double beyond the float range is
                // undefined.
                if (std::fabs(d) <= FLT_MAX && static_cast<double>(static_cast<float>(d)) == d) {
                    return StoreValue(static_cast<float>(d));
                }
                error = "of kind float holding a number that is not a 32-bit float";
                return std::nullopt;
            }
            if (type == SQLITE_INTEGER) {
                // A NaN, kept as its bits since SQLite has no REAL NaN.
                const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
                // Accepts just those 32-bit patterns that are NaNs, such as 0x7FC00000, stored as
                // 2143289344. An ordinary float stored as its bits is refused.
                if (v >= 0 && v <= INT64_C(0xFFFFFFFF)) {
                    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(v));
                    if (std::isnan(f)) return StoreValue(f);
                }
                error = "of kind float holding an integer that is not the bits of a NaN";
                return std::nullopt;
            }
            break;
        }
        case kKindString: {
            if (type != SQLITE_TEXT) break;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            // The length comes from SQLite, so text with a zero byte inside is kept whole. It is
            // asked for after the text, since fetching the text may convert the value and change
            // its length.
            const int bytes = sqlite3_column_bytes(stmt, column);
            return StoreValue(std::string(text ? text : "", static_cast<std::size_t>(bytes)));
        }
        default:
            error = "of unknown kind " + std::to_string(kind);
            return std::nullopt;
    }
    // Ordered by SQLite's type codes, 1 for integer to 5 for null, with "?" for anything else.
    static constexpr std::array<const char*, 6> kTypeNames = {"?",    "an integer", "a real",
                                                              "text", "a blob",     "null"};
    error = std::string("of kind ") + kind_name(static_cast<StoreKind>(kind)) + " holding " +
            kTypeNames[static_cast<std::size_t>(type) < kTypeNames.size() ? type : 0];
    return std::nullopt;
}

}  // namespace

// Finds a free name in the same folder, so that the later rename stays on one file system. The
// name gets a UTC stamp, and if it is taken -2, -3 and so on are appended. The files are not
// created here, so the name is free only at the time of the check.
std::filesystem::path unused_aside_path(const std::filesystem::path& file,
                                        std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.filename().string() + ".corrupt-" + stamp.data();
    for (int n = 1;; ++n) {
        const fs::path candidate =
            file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        bool taken = false;
        // The name must be free with every suffix, since a journal beside the database is moved
        // under the same new name.
        for (const char* suffix : kFileSuffixes) {
            taken = taken || path_taken(with_suffix(candidate, suffix));
        }
        if (!taken) return candidate;
    }
}

SqliteStore::SqliteStore(std::filesystem::path file, StoreReport report)
    : file_(std::move(file)), report_(std::move(report)) {}

// Gives a store even when the file cannot be used; that one works in memory and has already told
// the reason through the report.
std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file,
                                               StoreReport report) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, std::move(report)));
    store->start();
    return store;
}

// Writes what is still pending before the connection closes. If that fails, the message says that
// the changes are lost, as no later flush can retry them.
SqliteStore::~SqliteStore() {
    try {
        flush_pending(/*closing=*/true);
    } catch (...) {
        // A throwing report sink must not escape a destructor.
    }
    disconnect();
}

void SqliteStore::report(const std::string& message) const {
    if (report_) report_(message);
}

void SqliteStore::start() {
    const bool existed = path_taken(file_);
    open_file();
    // True when something stood at this path and no load came to its end, neither of that file nor
    // of a replacement. open_file() may create the file itself, so existed is taken before it.
    unreadable_ = existed && !file_read_;
}

// Brings the store into one of three states: connected to the file with its entries loaded,
// connected to a fresh file after moving a bad one aside, or in memory only. The two ways to end
// without a connection go through run_in_memory().
void SqliteStore::open_file() {
    const std::string name = file_.string();
    const fs::path parent = file_.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            run_in_memory("cannot create the folder " + parent.string(),
                          "saved progress: cannot create the folder " + parent.string() + " (" +
                              ec.message() + "); progress will not be saved this session");
            return;
        }
    }

    const bool existed = path_taken(file_);
    // Tried first so that the file appears under its name already complete. If this does nothing,
    // connect_and_load() still creates the file in place.
    if (!existed) make_whole_file();
    std::vector<StoreEntry> rows;
    std::optional<Problem> problem;
    if (std::optional<std::string> header = header_problem(file_)) {
        problem = Problem{*header};
    } else {
        problem = connect_and_load(rows);
    }
    // A file left alone may still have been read (a read-only one); its
    // entries stay usable in memory.
    if (!problem) remember_file(rows);
    // The loop moves the rows out, so remember_file() has to copy them before it. Entries of a
    // file about to be moved aside are not taken over.
    if (!problem || problem->leave_alone) {
        for (StoreEntry& row : rows) {
            put_loaded(std::move(row.key), std::move(row.value));
        }
    }
    if (!problem) return;
    // SQLite must have let go of the file before it is renamed, or the open connection would go on
    // using the moved one.
    disconnect();

    // There was nothing here before, so no saved progress needs keeping and nothing is moved
    // aside.
    if (!existed) {
        run_in_memory("cannot create " + name, "saved progress: cannot create the database " +
                                                   name + " (it " + problem->reason +
                                                   "); progress will not be saved this session");
        return;
    }

    if (problem->leave_alone) {
        run_in_memory(name + " " + problem->reason,
                      "saved progress: " + name + " " + problem->reason +
                          "; it is left untouched and progress will not be saved this session");
        return;
    }

    // Move the file and its siblings aside; undo on any failure so that the
    // set is never split.
    const fs::path aside = unused_aside_path(file_, std::chrono::system_clock::now());
    std::vector<std::pair<fs::path, fs::path>> moved;
    std::vector<std::string> moved_siblings;
    std::error_code move_error;
    // The database itself goes first, as its suffix is empty, then whichever siblings exist. The
    // loop stops at the first failure, so moved lists exactly the renames to take back.
    for (const char* suffix : kFileSuffixes) {
        const fs::path from = with_suffix(file_, suffix);
        if (*suffix != '\0' && !path_taken(from)) continue;
        const fs::path to = with_suffix(aside, suffix);
        fs::rename(from, to, move_error);
        if (move_error) break;
        moved.emplace_back(from, to);
        if (*suffix != '\0') moved_siblings.emplace_back(suffix);
    }
    if (move_error) {
        // Undone in reverse, so the database gets its own name back last, after its journal files.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::error_code ignored;
            fs::rename(it->second, it->first, ignored);
        }
        run_in_memory(name + " " + problem->reason,
                      "saved progress: " + name + " " + problem->reason +
                          ", and it could not be moved aside to " + aside.string() + " (" +
                          move_error.message() +
                          "); it is left untouched and progress will not be saved this session");
        return;
    }

    std::string message = "saved progress: " + name + " " + problem->reason + "; moved it";
    if (!moved_siblings.empty()) {
        message += " (with its " + list_words(moved_siblings) + " file";
        message += moved_siblings.size() > 1 ? "s)" : ")";
    }
    message += " aside to " + aside.string() + " and started with no saved progress";

    // load() appends, so entries read from the rejected file must be gone before the new one is
    // read.
    rows.clear();
    make_whole_file();
    if (std::optional<Problem> fresh = connect_and_load(rows)) {
        disconnect();
        run_in_memory("cannot create a new database at " + name,
                      message + ", but cannot create a new database there (" + fresh->reason +
                          "); progress will not be saved this session");
        return;
    }
    remember_file(rows);
    // Reported once the new database works, so one message tells both what was wrong and how the
    // session goes on.
    report(message);
}

void SqliteStore::make_whole_file() const {
    // A journal left without its database is SQLite's to clear away (a new
    // file of ours beside a journal that looks hot would be rolled back with it).
    for (const char* suffix : kFileSuffixes) {
        if (path_taken(with_suffix(file_, suffix))) return;
    }
    const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    // The process id separates processes and the atomic counter separates calls within one, giving
    // names such as progress.sqlite.new-4711-0.
    static std::atomic<unsigned> made{0};
    const std::string temp = file_.string() + ".new-" + std::to_string(::getpid()) + "-" +
                             std::to_string(made++);
    // O_EXCL makes this fail if the name exists, so a file left by someone else is not
    // overwritten. A failure here ends quietly, since connect_and_load() can still create the
    // database.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ::close(fd);
    bool built = false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // No journal: nobody else knows this file, and a broken one is never
        // given the database's name. FULL syncs it when the commit ends.
        const std::string sql = std::string(
                                    "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL; "
                                    "BEGIN; ") +
                                kCreateSchema + "; PRAGMA user_version = " +
                                std::to_string(kFormatVersion) + "; COMMIT";
        built = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed in both cases;
    // null is allowed.
    sqlite3_close_v2(db);
    // A hard link gives the file its name only if nothing has taken it meanwhile.
    if (built && ::link(temp.c_str(), file_.c_str()) == 0) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::unlink(temp.c_str());
        if (dir >= 0) {
            // Syncing the folder once both names have changed keeps a power
            // cut from bringing the temporary name back.
            ::fsync(dir);
            ::close(dir);
        }
        return;
    }
    ::unlink(temp.c_str());
}

// Makes on_file_ an exact copy of the file's rows, which lets write_pending() skip values that are
// already saved.
void SqliteStore::remember_file(const std::vector<StoreEntry>& rows) {
    on_file_.clear();
    for (const StoreEntry& row : rows) on_file_.emplace(row.key, row.value);
    on_file_known_ = true;
}

// The short reason is kept for later: each flush with changes fails while db_ is null, and
// write_pending() gives this text as the cause.
void SqliteStore::run_in_memory(const std::string& why, const std::string& message) {
    disconnect();
    memory_only_reason_ = why;
    report(message);
}

// Opens the file, loads it and prepares it for writing, or returns what stands in the way. The
// order matters: nothing in an existing database is changed before load() has checked it, and
// read-only is tested after the load so that such a file still gives its entries. On a problem the
// caller disconnects.
std::optional<SqliteStore::Problem> SqliteStore::connect_and_load(std::vector<StoreEntry>& rows) {
    const int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite's message belongs to the connection, so it is copied before disconnect() closes
        // it. Without a handle, the text for the bare code is used.
        Problem problem{"cannot be opened (" +
                            std::string(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) + ")",
                        is_busy(rc)};
        disconnect();
        return problem;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    if (std::optional<Problem> problem = load(rows)) {
        rows.clear();  // a file that fails a check gives no entries at all
        return problem;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        return Problem{"is read-only", /*leave_alone=*/true};
    }
    if (std::optional<Problem> problem = choose_journal()) return problem;
    // Comes last because the statements name the progress table, which in an empty database exists
    // only after load() has created it.
    return prepare_statements();
}

// Sets a full sync for each commit and a journal that stays between commits. It runs after load()
// has ended its transaction, because SQLite refuses to change the synchronous setting inside one.
std::optional<SqliteStore::Problem> SqliteStore::choose_journal() {
    // The file has passed every check: whatever fails here, it is not damaged.
    auto problem = [this](int) {
        return Problem{"cannot be used (" + std::string(sqlite3_errmsg(db_)) + ")",
                       /*leave_alone=*/true};
    };
    const std::string settings = "PRAGMA synchronous = FULL; PRAGMA journal_size_limit = " +
                                 std::to_string(kJournalSizeLimit);
    if (const int rc = sqlite3_exec(db_, settings.c_str(), nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        return problem(rc);
    }
    // A file another program has put in WAL mode stays so: FULL syncs every
    // commit there as well.
    for (const char* sql : {"PRAGMA journal_mode", "PRAGMA journal_mode = PERSIST"}) {
        StatementGuard stmt;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt.stmt);
        if (rc != SQLITE_ROW) return problem(rc);
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 0));
        if (mode && (sqlite3_stricmp(mode, "wal") == 0 || sqlite3_stricmp(mode, "persist") == 0)) {
            return std::nullopt;
        }
    }
    return Problem{"cannot be used (its journal cannot be kept between commits)",
                   /*leave_alone=*/true};
}

// Checks the file from the outside in: format number, integrity, list of tables, columns, then the
// rows. Each step relies on the earlier ones. On a problem rows may be partly filled, and
// connect_and_load() empties it.
std::optional<SqliteStore::Problem> SqliteStore::load(std::vector<StoreEntry>& rows) {
    auto sqlite_problem = [this](int rc) {
        // A busy file is marked to be left alone: another program is using it, which says nothing
        // about damage.
        return Problem{"cannot be read (" + std::string(sqlite3_errmsg(db_)) + ")", is_busy(rc)};
    };
    auto query = [&](const char* sql, StatementGuard& guard) {
        return sqlite3_prepare_v2(db_, sql, -1, &guard.stmt, nullptr);
    };

    // One read transaction, so that everything below sees the same file.
    if (const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return sqlite_problem(rc);
    }
    // Ends the read transaction on whichever return is taken. Autocommit is on when no transaction
    // is open, so nothing is rolled back after the COMMIT made for an empty database.
    struct EndRead {
        sqlite3* db;
        ~EndRead() {
            if (!sqlite3_get_autocommit(db)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
    } end_read{db_};

    int version = 0;
    {
        StatementGuard stmt;
        int rc = query("PRAGMA user_version", stmt);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt.stmt);
        if (rc != SQLITE_ROW) return sqlite_problem(rc);
        version = sqlite3_column_int(stmt.stmt, 0);
    }
    {
        // Tells later whether another connection has written since this read.
        StatementGuard stmt;
        int rc = query("PRAGMA data_version", stmt);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt.stmt);
        if (rc != SQLITE_ROW) return sqlite_problem(rc);
        // The number means something only next to a later reading on this same connection. Commits
        // of this connection do not change it, so it stays valid across the store's own flushes.
        file_version_ = sqlite3_column_int64(stmt.stmt, 0);
    }
    if (version > kFormatVersion) {
        return Problem{"was written by a newer version of the game (format " +
                       std::to_string(version) + "; this one reads format " +
                       std::to_string(kFormatVersion) + ")"};
    }
    if (version < 0) return Problem{"has unknown format " + std::to_string(version)};

    {
        StatementGuard stmt;
        // The full check, before anything is written (an empty database gets its
        // table next, which a damaged free list would corrupt). The quick check
        // misses keys out of order, and in such a file a write of a key that is
        // there adds a second row with it, so a saved value would not read back.
        int rc = query("PRAGMA integrity_check(1)", stmt);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt.stmt);
        if (rc != SQLITE_ROW) return sqlite_problem(rc);
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0) {
            std::string details = verdict ? verdict : "?";
            std::replace(details.begin(), details.end(), '\n', ' ');
            return Problem{"is damaged (" + details + ")"};
        }

    std::vector<std::string> objects;
    bool has_table = false;
    {
        StatementGuard stmt;
        // Names starting with sqlite_ are reserved for SQLite and are skipped. In LIKE an
        // underscore matches any character, hence the escape that makes it a plain one.
        int rc = query(
            "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite!_%' ESCAPE '!' "
            "ORDER BY name",
            stmt);
        if (rc != SQLITE_OK) return sqlite_problem(rc);
        while ((rc = sqlite3_step(stmt.stmt)) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 1));
            if (!type || !name) return Problem{"has an unnamed schema entry"};
            // Both type and name must fit: a view called progress goes to the list of unexpected
            // objects.
            if (std::strcmp(type, "table") == 0 && std::strcmp(name, "progress") == 0) {
                has_table = true;
            } else {
                objects.push_back(std::string(type) + " '" + name + "'");
            }
        }
        if (rc != SQLITE_DONE) return sqlite_problem(rc);
    }
    // SQLite reports version 0 for a file in which none was set. With no objects that is a new
    // database; with any, it belongs to something else.
    if (version == 0) {
        if (!has_table && objects.empty()) {
            // SQLite does not nest BEGIN, so the read transaction ends before create_schema()
            // starts its own.
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            file_read_ = true;  // an empty database holds no entries
            return create_schema();
        }
        if (has_table) objects.insert(objects.begin(), "table 'progress'");
        return Problem{"is a database of another kind (no format version; holds " +
                       list_words(objects) + ")"};
    }
    if (!has_table) return Problem{"has no progress table"};
    if (!objects.empty()) return Problem{"holds an unexpected " + list_words(objects)};

    {
        struct Column {
            const char* name;
            const char* type;
            bool primary;
        };
        static constexpr std::array<Column, 3> kColumns = {
            {{"key", "TEXT", true}, {"kind", "INTEGER", false}, {"value", "", false}}};
        StatementGuard stmt;
        int rc = query("PRAGMA table_info(progress)", stmt);
        if (rc != SQLITE_OK) return sqlite_problem(rc);
        std::size_t count = 0;
        bool matches = true;
        while ((rc = sqlite3_step(stmt.stmt)) == SQLITE_ROW) {
            // table_info gives the name in column 1, the type in 2, the NOT NULL flag in 3 and the
            // primary key position in 5. Extra columns are counted but not compared, so a fourth
            // one fails the count test below without reading past kColumns.
            if (count < kColumns.size()) {
                const Column& want = kColumns[count];
                const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 1));
                const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 2));
                matches = matches && name && std::strcmp(name, want.name) == 0 &&
                          sqlite3_stricmp(type ? type : "", want.type) == 0 &&
                          sqlite3_column_int(stmt.stmt, 3) == 1 &&
                          (sqlite3_column_int(stmt.stmt, 5) != 0) == want.primary;
            }
            ++count;
        }
        if (rc != SQLITE_DONE) return sqlite_problem(rc);
        if (!matches || count != kColumns.size()) {
            return Problem{"has a progress table of another layout"};
        }
    }

    }

    {
        StatementGuard stmt;
        int rc = query("SELECT key, kind, value FROM progress", stmt);
        if (rc != SQLITE_OK) return sqlite_problem(rc);
        while ((rc = sqlite3_step(stmt.stmt)) == SQLITE_ROW) {
            // SQLite's column types do not bind, so a TEXT key column can still hold a blob. The
            // type is tested before the text is fetched, which could convert it.
            if (sqlite3_column_type(stmt.stmt, 0) != SQLITE_TEXT) {
                return Problem{"has a key that is not text"};
            }
            const auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 0));
            std::string key(key_text ? key_text : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt.stmt, 0)));
            if (sqlite3_column_type(stmt.stmt, 1) != SQLITE_INTEGER) {
                return Problem{"has a row " + shown_key(key) + " whose kind is not a number"};
            }
            std::string error;
            std::optional<StoreValue> value =
                read_value(stmt.stmt, 2, sqlite3_column_int64(stmt.stmt, 1), error);
            if (!value) return Problem{"has a row " + shown_key(key) + " " + error};
            rows.push_back({std::move(key), std::move(*value)});
        }
        if (rc != SQLITE_DONE) return sqlite_problem(rc);
    }
    // Set after the last row, so a file that fails halfway does not count as read.
    file_read_ = true;
    return std::nullopt;
}

// Creates the table and sets the format number in one transaction. A crash between the two would
// otherwise leave a table with version 0, which load() takes for a database of another kind.
std::optional<SqliteStore::Problem> SqliteStore::create_schema() {
    std::string sql = "BEGIN IMMEDIATE; ";
    sql += kCreateSchema;
    sql += "; PRAGMA user_version = " + std::to_string(kFormatVersion) + "; COMMIT";
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return std::nullopt;
    // A locked or read-only file is not damaged, so those two cases ask for it to be left where it
    // is.
    Problem problem{"cannot be set up (" + std::string(error ? error : sqlite3_errstr(rc)) + ")",
                    /*leave_alone=*/is_busy(rc) || (rc & 0xff) == SQLITE_READONLY};
    sqlite3_free(error);
    // sqlite3_exec stops at the first failing statement, so the transaction from BEGIN may still
    // be open.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return problem;
}

// Prepares the statements that flushing reuses. If one fails, those already made stay in their
// members and disconnect() finalizes them.
std::optional<SqliteStore::Problem> SqliteStore::prepare_statements() {
    const std::array<std::pair<sqlite3_stmt**, const char*>, 7> statements = {{
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO progress(key, kind, value) VALUES(?1, ?2, ?3)"},
        {&delete_one_, "DELETE FROM progress WHERE key = ?1"},
        {&delete_all_, "DELETE FROM progress"},
        {&data_version_, "PRAGMA data_version"},
    }};
    for (const auto& [stmt, sql] : statements) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            return Problem{"cannot be used (" + std::string(sqlite3_errmsg(db_)) + ")",
                           is_busy(rc)};
        }
    }
    return std::nullopt;
}

// Finalizes the statements before closing, since sqlite3_close_v2 keeps the connection alive while
// any remain. Setting everything to null makes a second call harmless, which open_file() and
// run_in_memory() rely on.
void SqliteStore::disconnect() noexcept {
    for (sqlite3_stmt** stmt :
         {&begin_, &commit_, &rollback_, &upsert_, &delete_one_, &delete_all_, &data_version_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Notes the key alone. write_pending() looks up the value when it runs, so ten changes to one key
// between flushes become one write.
void SqliteStore::on_changed(std::string_view key) {
    if (pending_.find(key) == pending_.end()) pending_.emplace(key);
}

// Changes made before the clear no longer matter, so they are dropped. Keys changed after it are
// added again and written once the table has been emptied.
void SqliteStore::on_cleared() {
    pending_.clear();
    cleared_ = true;
}

bool SqliteStore::flush() {
    return flush_pending(/*closing=*/false);
}

std::string SqliteStore::describe_pending() const {
    std::string out;
    if (cleared_) out = "the deletion of every key";
    if (!pending_.empty()) {
        if (!out.empty()) out += " and ";
        out += std::to_string(pending_.size()) +
               (pending_.size() == 1 ? " changed key" : " changed keys");
        // Name them, so the player knows what was lost.
        constexpr std::size_t kKeysNamed = 8;
        std::vector<std::string> names;
        for (const std::string& key : pending_) {
            if (names.size() == kKeysNamed) break;
            names.push_back(shown_key(key));
        }
        // With ten keys, eight are named and the list ends in "and others", while the count before
        // it still says 10.
        if (pending_.size() > kKeysNamed) names.push_back("others");
        out += " (" + list_words(names) + ")";
    }
    return out;
}

// Writes all pending work or none of it. After a success the pending state is emptied; after a
// failure it stays, so the next flush tries the same changes again.
bool SqliteStore::flush_pending(bool closing) {
    if (pending_.empty() && !cleared_) return true;
    std::string error;
    bool written = false;
    // An exception counts as a failed write, so the rollback and the report below still happen.
    try {
        written = write_pending(error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (written) {
        pending_.clear();
        cleared_ = false;
        return true;
    }
    // SQLite rolls back by itself after some errors, and a ROLLBACK without a transaction is an
    // error, so autocommit is asked first.
    if (db_ && !sqlite3_get_autocommit(db_)) run(rollback_);
    // A failed commit may or may not have reached the file: compare no more.
    on_file_known_ = false;
    on_file_.clear();
    report("saved progress: could not save " + describe_pending() + " to " + file_.string() + " (" +
           error + (closing ? "); they are lost" : "); they stay pending"));
    return false;
}

// Saves the clear and the pending keys in one transaction. On false the transaction may still be
// open, and flush_pending() rolls it back.
bool SqliteStore::write_pending(std::string& error) {
    if (!db_) {
        error = "progress is not being saved this session: " + memory_only_reason_;
        return false;
    }
    // IMMEDIATE takes the write lock at the start. With a plain BEGIN another connection could
    // commit between the check below and the first write.
    if (run(begin_, &error) != SQLITE_DONE) return false;
    // Under the write lock now: what this store knows of the file still holds
    // if no other connection has written since.
    if (on_file_known_) {
        // A changed number means that another connection has written, so the mirror is dropped and
        // each pending key is written without comparing.
        on_file_known_ = sqlite3_step(data_version_) == SQLITE_ROW &&
                         sqlite3_column_int64(data_version_, 0) == file_version_;
        sqlite3_reset(data_version_);
        if (!on_file_known_) on_file_.clear();
    }
    const bool known = on_file_known_;
    // Only what changes the file is written; a flush that changes nothing
    // commits without writing, so without a sync.
    const bool clear = cleared_ && !(known && on_file_.empty());
    if (clear && run(delete_all_, &error) != SQLITE_DONE) return false;
    for (const std::string& key : pending_) {
        const StoreValue* value = find(key);
        // After the delete the table is empty while on_file_ still lists the old rows, so the
        // mirror is not asked: keys with a value are written and missing ones need nothing.
        // Without a delete, a key is skipped when the file already agrees. If the file says 5 and
        // the value went to 6 and back to 5, nothing is written.
        if (known && (clear ? value == nullptr : on_file(key, value))) continue;
        sqlite3_stmt* stmt = value ? upsert_ : delete_one_;
        // SQLITE_STATIC makes no copy, so the key and any text value must stay unchanged until
        // run() has stepped the statement and cleared its bindings.
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (value) {
            if (const auto* i = std::get_if<std::int32_t>(value)) {
                sqlite3_bind_int64(stmt, 2, kKindInt);
                sqlite3_bind_int64(stmt, 3, *i);
            } else if (const auto* f = std::get_if<float>(value)) {
                sqlite3_bind_int64(stmt, 2, kKindFloat);
                // SQLite turns a bound NaN into NULL, which the NOT NULL column refuses. The
                // unsigned bits give a non-negative integer, as read_value() expects.
                if (std::isnan(*f)) {
                    sqlite3_bind_int64(stmt, 3, std::bit_cast<std::uint32_t>(*f));
                } else {
                    sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                }
            } else {
                const std::string& text = std::get<std::string>(*value);
                sqlite3_bind_int64(stmt, 2, kKindString);
                sqlite3_bind_text64(stmt, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        if (run(stmt, &error) != SQLITE_DONE) return false;
    }
    if (run(commit_, &error) != SQLITE_DONE) return false;
    // The mirror changes only after the commit has succeeded, so it does not run ahead of the
    // file. If it was not known before, it stays unknown.
    if (known) {
        if (cleared_) on_file_.clear();
        for (const std::string& key : pending_) {
            if (const StoreValue* value = find(key)) {
                on_file_.insert_or_assign(key, *value);
            } else {
                on_file_.erase(key);
            }
        }
    }
    return true;
}

// A null value means that the key is deleted, so a key absent from the file matches null and one
// that is present does not.
bool SqliteStore::on_file(const std::string& key, const StoreValue* value) const {
    const auto it = on_file_.find(key);
    if (it == on_file_.end()) return value == nullptr;
    return value != nullptr && same_value(it->second, *value);
}

}  // namespace gb
