/*
 * Exercises SqliteStore against real database files in temporary folders: values must survive
 * flush and reopen, a failed flush must leave the file as it was, and an unusable file must be
 * moved aside or left untouched. Tests change a store through its own calls, then check the
 * outcome from outside by reading the table over a second SQLite connection, comparing raw bytes
 * or opening another store on the same path. The fixture gives the stores it opens a callback that
 * appends to one list, so that list counts complaints across a whole test. Lock and corruption
 * scenarios are tables of cases, each table run through one parameterized test.
 */
#include "platform/sqlite/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // The counter separates folders within one process, the process id separates test runs
        // going on at once, and the random number covers a folder left behind by an earlier
        // process with the same id.
        static std::atomic<int> counter{0};
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("gridblade-sqlite-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + std::to_string(random()));
        // An existing folder is not an error here, so a name clash would silently share files
        // between tests; the name itself has to be unique.
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken write permission from the folder, and its entries could not be
        // removed without it. The error_code overloads keep a failed cleanup from throwing out of
        // the destructor.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would be a second owner that removes the folder while the first still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns the whole content, NUL bytes included. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT_TRUE returns from this helper only, so after a failed write the calling test runs on with
// the failure recorded.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

// A second, independent connection to a database file.
class RawDb {
public:
    // The create flag lets make_db build a file from nothing. ADD_FAILURE is used because the
    // ASSERT macros return a value-less result, which a constructor cannot do.
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
        }
    }
    // Closing also rolls back a transaction that is still open, so a lock never outlives its
    // RawDb.
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons and stops at the first that fails. A BEGIN
    // passed here stays in force after the call, which is how tests hold a lock while the store
    // works.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        // SQLite allocates the message, so SQLite has to free it; freeing null does nothing.
        sqlite3_free(error);
    }

    // key -> "kind:quoted value", straight from the table.
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> out;
        sqlite3_stmt* stmt = nullptr;
        // quote() keeps the stored type visible: text comes back in quotes and an integer bare, so
        // the string "five" of kind 2 reads as 2:'five' and the int 10 of kind 0 as 0:10.
        if (sqlite3_prepare_v2(db_, "SELECT key, kind || ':' || quote(value) FROM progress", -1,
                               &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The key's length comes from SQLite, not from the first NUL. Otherwise the key made
            // of one NUL byte would fall onto the empty key and the map would come out one row
            // short.
            out[std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)))] =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        }
        // An unfinished statement would keep its read lock on the file and could block the store's
        // next commit.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// The value column has no declared type, so SQLite keeps each value in the type it was inserted
// with. The corrupt-file cases rely on this to plant text, blobs or integers under a kind they do
// not fit.
constexpr char kOurSchema[] =
    "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value NOT NULL) WITHOUT ROWID;";

// "progress.sqlite.corrupt-YYYYMMDD-HHMMSS", optionally followed by "-N".
bool is_aside_name(std::string_view name) {
    // Consumes the name from the front. With "00000000-000000-2" left after the prefix, digits(8)
    // leaves "-000000-2", the dash goes, digits(6) leaves "-2", and the last call accepts the "2".
    // Only digits are checked, not whether they form a real date. A sibling ending in "-wal" fails
    // because its tail is not all digits.
    constexpr std::string_view kPrefix = "progress.sqlite.corrupt-";
    if (name.substr(0, kPrefix.size()) != kPrefix) return false;
    name.remove_prefix(kPrefix.size());
    // Drops the digits from the name only when all of them match; on failure the name stays as it
    // was.
    auto digits = [&](std::size_t count) {
        if (name.size() < count) return false;
        for (std::size_t i = 0; i < count; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
        }
        name.remove_prefix(count);
        return true;
    };
    // After eight digits the name may be empty; substr then gives an empty view, where name[0]
    // would read past the end.
    if (!digits(8) || name.substr(0, 1) != "-") return false;
    name.remove_prefix(1);
    if (!digits(6)) return false;
    if (name.empty()) return true;
    // A lone trailing dash has to be refused here, because digits(0) would accept the empty rest.
    if (name[0] != '-' || name.size() < 2) return false;
    name.remove_prefix(1);
    return digits(name.size());
}

class SqliteStoreTest : public ::testing::Test {
protected:
    fs::path db_path() const { return dir_.path() / "progress.sqlite"; }

    std::unique_ptr<SqliteStore> open_store(const fs::path& file) {
        // The callback holds a pointer to the fixture, so a store must be gone before the fixture
        // is. Stores are locals of the test body, which ends first.
        return SqliteStore::open(file, [this](const std::string& m) { reports_.push_back(m); });
    }
    std::unique_ptr<SqliteStore> open_store() { return open_store(db_path()); }

    // Files beside the database named like a moved-aside database (no siblings).
    std::vector<fs::path> aside_files() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (is_aside_name(entry.path().filename().string())) out.push_back(entry.path());
        }
        // Directory order is unspecified; sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir_;
    // Shared by all stores the fixture opens, in the order the reports came. A store's destructor
    // can add to it too, so some tests close the store before they count.
    std::vector<std::string> reports_;
};

// Comparing bits tells -0.0f from 0.0f, which == calls equal, and lets a NaN match itself, which
// == never does.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// --- values and persistence -------------------------------------------------

TEST_F(SqliteStoreTest, EveryKindRoundTripsExactlyThroughFlushAndReopen) {
    const std::vector<std::int32_t> ints = {0, 1, -1, INT32_MIN, INT32_MAX};
    // Values that a careless conversion would change: signed zero, the smallest denormal, both
    // infinities and NaNs whose bits matter. SQLite turns a NaN bound as a real into NULL, which a
    // NOT NULL column refuses, so NaNs need a form of their own in the file. The last literal,
    // 2^24 + 1, has no exact float and is already 16777216 before it is stored.
    const std::vector<float> floats = {
        0.1f,
        -0.0f,
        0.0f,
        1.0f / 3.0f,
        std::numeric_limits<float>::denorm_min(),
        FLT_MIN,
        FLT_MAX,
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        std::bit_cast<float>(0x7fc12345u),  // NaN with a payload
        std::bit_cast<float>(0xffc00001u),  // negative NaN
        16777217.0f,
    };
    // The s suffix keeps the text after an embedded NUL; a plain literal would end there. The
    // quoted SQL would break a statement built by pasting values in, and the last string is not
    // valid UTF-8.
    const std::vector<std::string> strings = {"",
                                              "plain",
                                              "with\0nul"s,
                                              "ключ 🗡 über",
                                              std::string(100000, 'x'),
                                              "'); DROP TABLE x; --",
                                              "\xff\xfe not utf-8"};

    {
        // This store closes at the end of the block, so everything read further down comes from
        // the file and not from its cache.
        auto store = open_store();
        for (std::size_t i = 0; i < ints.size(); ++i)
            store->set_int("i" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i) {
            store->set_float("f" + std::to_string(i), floats[i]);
        }
        for (std::size_t i = 0; i < strings.size(); ++i) {
            store->set_string("s" + std::to_string(i), strings[i]);
        }
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(store->pending_keys(), 0u);
    }
    auto store = open_store();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    // 5 ints, 14 floats and 7 strings make 26 entries; the count catches rows that were dropped or
    // added.
    EXPECT_EQ(store->entries().size(), ints.size() + floats.size() + strings.size());
    for (std::size_t i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(store->get_int("i" + std::to_string(i)), ints[i]) << i;
    }
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const std::string key = "f" + std::to_string(i);
        // A missing key reads as 0.0f, so without this check a lost 0.0f would pass the
        // comparison.
        ASSERT_TRUE(store->has_key(key));
        EXPECT_EQ(bits(store->get_float(key)), bits(floats[i])) << key << " = " << floats[i];
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(store->get_string("s" + std::to_string(i)), strings[i]) << i;
    }
}

TEST_F(SqliteStoreTest, ChangesReachTheFileOnlyWhenFlushed) {
    auto writer = open_store();
    writer->set_int("level", 3);
    writer->set_float("time", 12.5f);
    writer->set_string("name", "ada");
    EXPECT_EQ(writer->pending_keys(), 3u);

    // The temporary connection closes at the end of the statement, so it holds no lock when the
    // writer flushes.
    EXPECT_TRUE(RawDb(db_path()).rows().empty());
    EXPECT_FALSE(open_store()->has_key("level"));

    ASSERT_TRUE(writer->flush());
    EXPECT_EQ(RawDb(db_path()).rows().size(), 3u);
    {
        auto reader = open_store();
        EXPECT_EQ(reader->get_int("level"), 3);
        EXPECT_EQ(reader->get_float("time"), 12.5f);
        EXPECT_EQ(reader->get_string("name"), "ada");
    }

    writer->set_int("level", 4);
    EXPECT_EQ(writer->get_int("level"), 4);  // the cache sees it at once
    // A store opened now loads what the file holds, so it still sees 3 while the writer's own
    // cache says 4.
    EXPECT_EQ(open_store()->get_int("level"), 3);
    ASSERT_TRUE(writer->flush());
    EXPECT_EQ(open_store()->get_int("level"), 4);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(SqliteStoreTest, DestructorFlushesPendingChanges) {
    {
        auto store = open_store();
        store->set_int("a", 1);
        store->set_int("b", 2);
        ASSERT_TRUE(store->flush());
        // From here on nothing is flushed by hand. The destructor has to write both the pending
        // clear and the two keys set after it.
        store->delete_all();
        store->set_string("c", "kept");
        store->set_float("d", -2.25f);
    }
    auto store = open_store();
    EXPECT_FALSE(store->has_key("a"));
    EXPECT_FALSE(store->has_key("b"));
    EXPECT_EQ(store->get_string("c"), "kept");
    EXPECT_EQ(store->get_float("d"), -2.25f);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(SqliteStoreTest, MissingKeysAndOtherKindsReadAsDefaults) {
    {
        auto store = open_store();
        store->set_int("int", 7);
        store->set_float("float", 1.5f);
        store->set_string("string", "text");
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    struct Case {
        const char* key;
        bool present;
        std::int32_t as_int;
        float as_float;
        const char* as_string;
    };
    // Each key is read through all three getters. A value of another kind is not converted: 1.5f
    // read as an int gives 0, not 1, although has_key still says true.
    const Case cases[] = {
        {"int", true, 7, 0.0f, ""},        {"float", true, 0, 1.5f, ""},
        {"string", true, 0, 0.0f, "text"}, {"missing", false, 0, 0.0f, ""},
        {"INT", false, 0, 0.0f, ""},  // keys are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->has_key(c.key), c.present);
        EXPECT_EQ(store->get_int(c.key), c.as_int);
        EXPECT_EQ(store->get_float(c.key), c.as_float);
        EXPECT_EQ(store->get_string(c.key), c.as_string);
    }
}

TEST_F(SqliteStoreTest, OverwritingWithAnotherKindKeepsTheNewKind) {
    {
        auto store = open_store();
        store->set_int("slot", 5);
        ASSERT_TRUE(store->flush());
        store->set_string("slot", "five");
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    EXPECT_EQ(store->get_int("slot"), 0);
    EXPECT_EQ(store->get_string("slot"), "five");
    // A single row of kind 2 shows that the string replaced both the value and the kind of the
    // earlier int, which would have read as "0:5".
    EXPECT_EQ(RawDb(db_path()).rows().at("slot"), "2:'five'");
}

TEST_F(SqliteStoreTest, KeysDifferingOnlyInCaseAreSeparate) {
    {
        auto store = open_store();
        // Three keys that a case-insensitive comparison would merge into one row, leaving only the
        // last value.
        store->set_int("Score", 1);
        store->set_int("score", 2);
        store->set_int("SCORE", 3);
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    EXPECT_EQ(store->entries().size(), 3u);
    EXPECT_EQ(store->get_int("Score"), 1);
    EXPECT_EQ(store->get_int("score"), 2);
    EXPECT_EQ(store->get_int("SCORE"), 3);
}

TEST_F(SqliteStoreTest, DeletedKeyStaysDeletedAfterFlushAndReopen) {
    {
        auto store = open_store();
        store->set_int("a", 1);
        store->set_int("b", 2);
        store->set_int("c", 3);
        ASSERT_TRUE(store->flush());
        // One flush carries a real deletion, a deletion of a key that never existed, and a key set
        // and deleted again. None of them may fail the flush or leave a row, so "a" and "c" are
        // the 2 rows counted at the end.
        store->delete_key("b");
        store->delete_key("never-there");
        store->set_int("temp", 9);
        store->delete_key("temp");  // set and deleted before any flush
        EXPECT_FALSE(store->has_key("b"));
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    EXPECT_EQ(store->get_int("a"), 1);
    EXPECT_FALSE(store->has_key("b"));
    EXPECT_EQ(store->get_int("c"), 3);
    EXPECT_FALSE(store->has_key("temp"));
    EXPECT_EQ(RawDb(db_path()).rows().size(), 2u);
}

TEST_F(SqliteStoreTest, DeleteAllThenFlushEmptiesTheFile) {
    {
        auto store = open_store();
        store->set_int("a", 1);
        store->set_string("b", "two");
        ASSERT_TRUE(store->flush());
        store->delete_all();
        // The cache empties at once, while the file keeps its rows until the flush; pending_clear
        // marks that gap and goes back to false once the flush succeeds.
        EXPECT_TRUE(store->pending_clear());
        EXPECT_TRUE(store->entries().empty());
        ASSERT_TRUE(store->flush());
        EXPECT_FALSE(store->pending_clear());
    }
    EXPECT_TRUE(RawDb(db_path()).rows().empty());
    EXPECT_TRUE(open_store()->entries().empty());
}

TEST_F(SqliteStoreTest, KeysWrittenAfterDeleteAllSurviveIt) {
    {
        auto store = open_store();
        store->set_int("old", 1);
        store->set_int("both", 1);
        ASSERT_TRUE(store->flush());
        store->delete_all();
        // The flush has to clear the table before it writes the new rows. The other way round,
        // "both" and "new" would be deleted again right after being written.
        store->set_int("both", 2);
        store->set_int("new", 3);
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    const std::vector<StoreEntry> entries = store->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(store->get_int("both"), 2);
    EXPECT_EQ(store->get_int("new"), 3);
    EXPECT_FALSE(store->has_key("old"));
}

TEST_F(SqliteStoreTest, AwkwardKeysRoundTrip) {
    // Quotes, SQL fragments, LIKE wildcards, parameter names such as ?1 and :name, embedded NULs
    // and a very long key. Each must be treated as plain data when it is written, deleted and
    // loaded.
    const std::vector<std::string> keys = {
        "",
        "'",
        "\"",
        "it's",
        "a\"b'c",
        "'; DROP TABLE progress; --",
        "x'); DELETE FROM progress; --",
        "semi;colon",
        "%",
        "_",
        "back\\slash",
        "new\nline\ttab",
        "with\0nul"s,
        "\0"s,
        "ключ",
        "🗡️ blade",
        "日本語のキー",
        "?1",
        ":name",
        "@v",
        "$x",
        std::string(5000, 'k'),
    };
    {
        auto store = open_store();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Adding 100 keeps a value from equaling the default: key 0 holds 100, while a missing
            // key would read as 0.
            store->set_int(keys[i], static_cast<std::int32_t>(i) + 100);
        }
        ASSERT_TRUE(store->flush());
        // Deleting a lone quote checks that deletions treat the key as data too, and that only
        // this one row goes.
        store->delete_key("'");
        ASSERT_TRUE(store->flush());
    }
    auto store = open_store();
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    EXPECT_EQ(store->entries().size(), keys.size() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        if (keys[i] == "'") {
            EXPECT_FALSE(store->has_key(keys[i]));
        } else {
            EXPECT_EQ(store->get_int(keys[i]), static_cast<std::int32_t>(i) + 100);
        }
    }
    EXPECT_EQ(RawDb(db_path()).rows().size(), keys.size() - 1);  // the table is still there
}

TEST_F(SqliteStoreTest, CreatesMissingParentFolders) {
    const fs::path file = dir_.path() / "a" / "b" / "c" / "progress.sqlite";
    {
        auto store = open_store(file);
        EXPECT_TRUE(store->persistent());
        store->set_int("x", 1);
        ASSERT_TRUE(store->flush());
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(open_store(file)->get_int("x"), 1);
    EXPECT_TRUE(reports_.empty());
}

// --- flush failures ----------------------------------------------------------

struct LockCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in its list.
    const char* name;
    const char* lock_sql;  // run on a second connection and held during the flush
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct; without it a failure would print the struct's raw bytes.
void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class FlushUnderLockTest : public SqliteStoreTest,
                           public ::testing::WithParamInterface<LockCase> {};

TEST_P(FlushUnderLockTest, FailedFlushWritesNothingAndKeepsChangesPending) {
    auto store = open_store();
    store->set_int("a", 1);
    store->set_float("b", 2.5f);
    store->set_string("c", "three");
    ASSERT_TRUE(store->flush());
    // What the file must still hold after the failed flush.
    const std::map<std::string, std::string> before = RawDb(db_path()).rows();
    ASSERT_EQ(before.size(), 3u);

    // One overwrite, one deletion and one new key: three pending changes of different sorts,
    // matching the "3 changed keys" in the report.
    store->set_int("a", 10);
    store->delete_key("b");
    store->set_string("d", "four");
    {
        RawDb other(db_path());
        other.exec(GetParam().lock_sql);
        EXPECT_FALSE(store->flush());
        // Ends the transaction and with it the lock, so the later flush can go through.
        other.exec("ROLLBACK");
    }
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("could not save 3 changed keys"), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find(db_path().string()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("stay pending"), std::string::npos) << reports_[0];

    EXPECT_EQ(RawDb(db_path()).rows(), before);
    // A failed flush must not drop its pending changes, and the cache goes on serving the new
    // values.
    EXPECT_EQ(store->pending_keys(), 3u);
    EXPECT_EQ(store->get_int("a"), 10);
    EXPECT_FALSE(store->has_key("b"));

    // The retry needs no new set calls; the changes kept from the failed attempt are written now.
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->pending_keys(), 0u);
    store.reset();
    auto reopened = open_store();
    EXPECT_EQ(reopened->get_int("a"), 10);
    EXPECT_FALSE(reopened->has_key("b"));
    EXPECT_EQ(reopened->get_string("c"), "three");
    EXPECT_EQ(reopened->get_string("d"), "four");
    // Still the one report from the failed flush: the retry, the close and the reopening all
    // stayed silent.
    EXPECT_EQ(reports_.size(), 1u);
}

// The locks stop the flush at different points. A reader's shared lock lets another connection
// write but not commit; the SELECT is needed because a plain BEGIN takes no lock. IMMEDIATE and
// EXCLUSIVE keep the flush from writing a row at all.
INSTANTIATE_TEST_SUITE_P(
    Locks, FlushUnderLockTest,
    ::testing::Values(
        // The flush writes its rows, then cannot commit while the reader is there.
        LockCase{"ReaderBlocksCommit", "BEGIN; SELECT count(*) FROM progress;"},
        LockCase{"WriterBlocksBegin", "BEGIN IMMEDIATE;"},
        LockCase{"ExclusiveLock", "BEGIN EXCLUSIVE;"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, FailurePartWayThroughAFlushUndoesItsEarlierWrites) {
    for (const bool clear_first : {false, true}) {
        SCOPED_TRACE(clear_first ? "after delete_all" : "single changes");
        // Each pass gets its own folder, so the second one does not start from the first one's
        // rows.
        TempDir dir;
        const fs::path file = dir.path() / "progress.sqlite";
        auto store = open_store(file);
        store->set_int("a", 1);
        store->set_int("b", 2);
        ASSERT_TRUE(store->flush());
        const std::map<std::string, std::string> before = RawDb(file).rows();

        if (clear_first) store->delete_all();
        store->set_int("a", 10);
        store->delete_key("b");
        store->set_int("c", 3);
        store->set_int("zz-poison", 4);  // written last: pending keys go in key order
        RawDb other(file);
        // RAISE(ABORT) undoes only the insert that hit the trigger and leaves the transaction
        // open. The rows written earlier in the same flush disappear only if the store rolls back
        // the whole transaction.
        other.exec(
            "CREATE TRIGGER poison BEFORE INSERT ON progress WHEN NEW.key = 'zz-poison' "
            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");

        // The fixture's list is shared by both passes, so the first pass's report has to go before
        // the next is counted.
        reports_.clear();
        EXPECT_FALSE(store->flush());
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_[0].find("injected failure"), std::string::npos) << reports_[0];
        EXPECT_EQ(RawDb(file).rows(), before);
        // Without the clear, "a", "b", "c" and "zz-poison" are pending, which makes 4. After
        // delete_all, deleting "b" adds nothing, which leaves 3.
        EXPECT_EQ(store->pending_keys(), clear_first ? 3u : 4u);  // "b" was already gone
        EXPECT_EQ(store->pending_clear(), clear_first);

        other.exec("DROP TRIGGER poison;");
        ASSERT_TRUE(store->flush());
        // Both passes end in the same rows: "a" is overwritten with 10 and "b" is gone, by its own
        // deletion or by the clear.
        EXPECT_EQ(RawDb(file).rows(), (std::map<std::string, std::string>{
                                          {"a", "0:10"}, {"c", "0:3"}, {"zz-poison", "0:4"}}));
    }
}

TEST_F(SqliteStoreTest, FailedDeleteAllStaysPendingUntilAFlushSucceeds) {
    auto store = open_store();
    store->set_int("a", 1);
    store->set_int("b", 2);
    ASSERT_TRUE(store->flush());
    store->delete_all();
    store->set_int("c", 3);
    {
        RawDb reader(db_path());
        reader.exec("BEGIN; SELECT count(*) FROM progress;");
        EXPECT_FALSE(store->flush());
        reader.exec("ROLLBACK");
    }
    ASSERT_EQ(reports_.size(), 1u);
    // The clear is reported apart from the changed keys, of which there is one: "c".
    EXPECT_NE(reports_[0].find("deletion of every key and 1 changed key"), std::string::npos)
        << reports_[0];
    // The old "a" and "b" are both still in the file, so the clear was undone along with the
    // insert of "c".
    EXPECT_EQ(RawDb(db_path()).rows().size(), 2u);
    EXPECT_TRUE(store->pending_clear());

    ASSERT_TRUE(store->flush());
    EXPECT_EQ(RawDb(db_path()).rows(), (std::map<std::string, std::string>{{"c", "0:3"}}));
}

TEST_F(SqliteStoreTest, FlushWithNothingPendingDoesNotTouchTheFile) {
    auto store = open_store();
    store->set_int("a", 1);
    ASSERT_TRUE(store->flush());
    RawDb other(db_path());
    other.exec("BEGIN EXCLUSIVE;");  // any write would now fail
    EXPECT_TRUE(store->flush());
    // Deleting a key that does not exist must add no pending change; if it did, the next flush
    // would meet the exclusive lock and fail.
    store->delete_key("not-there");
    EXPECT_TRUE(store->flush());
    other.exec("ROLLBACK");
    EXPECT_TRUE(reports_.empty());
}

TEST_F(SqliteStoreTest, DestructorReportsAFailedFlushWithoutThrowing) {
    auto store = open_store();
    store->set_int("a", 1);
    // The lock is taken after the store has opened. Taken earlier, it would already make the
    // opening fail and report, as DatabaseLockedByAnotherProgramIsLeftAlone shows.
    RawDb other(db_path());
    other.exec("BEGIN EXCLUSIVE;");
    store.reset();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("they are lost"), std::string::npos) << reports_[0];

    // The callback itself throws here. The destructor must contain that exception, since one that
    // escapes a destructor normally ends the process.
    auto throwing = SqliteStore::open(dir_.path() / "other.sqlite",
                                      [](const std::string& m) { throw std::runtime_error(m); });
    throwing->set_int("b", 2);
    RawDb second(dir_.path() / "other.sqlite");
    second.exec("BEGIN EXCLUSIVE;");
    EXPECT_NO_THROW(throwing.reset());
    second.exec("ROLLBACK");
    other.exec("ROLLBACK");
}

// --- files that cannot be used --------------------------------------------------

struct CorruptCase {
    const char* name;
    // Gets the path of a database that does not exist yet and must leave a file there that is not
    // empty.
    std::function<void(const fs::path&)> make;
    const char* reason;  // part of the report
};

// The temporary connection closes at the end of the statement, so the file is complete before the
// test reads its bytes.
void make_db(const fs::path& file, const std::string& sql) {
    RawDb(file).exec(sql);
}

// A fixed seed gives the same bytes on each run, and a different seed gives different bytes, so
// files that got mixed up are noticed.
std::string garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

// A valid database of ours whose pages past the first are overwritten.
void make_damaged(const fs::path& file) {
    {
        RawDb db(file);
        db.exec(std::string(kOurSchema) + "PRAGMA user_version = 1;");
        // 400 rows with a 200-character string each come to about 80,000 bytes, far more than one
        // page.
        db.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO progress SELECT 'key' || i, 2, printf('%.200c', 'v') FROM n;");
    }
    std::string bytes = read_bytes(file);
    ASSERT_GT(bytes.size(), 16384u);
    // 4096 is SQLite's default page size. The first page holds the file header and the schema, so
    // the file still opens with the right version and table, and the damage lies in the pages
    // behind it. The noise has the length of what it replaces, so the file size still fits the
    // header.
    const std::string noise = garbage(bytes.size() - 4096, 7);
    bytes.replace(4096, noise.size(), noise);
    write_bytes(file, bytes);
}

void PrintTo(const CorruptCase& c, std::ostream* out) {
    *out << c.name;
}

class CorruptFileTest : public SqliteStoreTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsMovedAsideIntactReportedAndReplaced) {
    GetParam().make(db_path());
    // Taken before the store sees the file, to prove later that the moved file is the same byte
    // for byte.
    const std::string original = read_bytes(db_path());
    ASSERT_FALSE(original.empty());

    {
        auto store = open_store();
        EXPECT_TRUE(store->entries().empty());
        EXPECT_TRUE(store->persistent());
        // The replacement database has to be fully usable, not just an empty store in memory.
        store->set_int("fresh", 1);
        ASSERT_TRUE(store->flush());
    }
    const std::vector<fs::path> aside = aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), original);

    ASSERT_EQ(reports_.size(), 1u);
    const std::string& message = reports_[0];
    EXPECT_NE(message.find(db_path().string()), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_NE(message.find("aside to " + aside[0].string()), std::string::npos) << message;

    // The replacement must be accepted when opened again: no second report and no second file
    // moved aside.
    auto reopened = open_store();
    EXPECT_EQ(reopened->get_int("fresh"), 1);
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(aside_files().size(), 1u);
}

// The cases that test a row carry the full schema and user_version 1, so only the row can be at
// fault. TruncatedHeader has SQLite's 16-byte signature, but the file ends two bytes later.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"GarbageBytes", [](const fs::path& f) { write_bytes(f, garbage(8192, 1)); },
                    "is not an SQLite database"},
        CorruptCase{"ShortText", [](const fs::path& f) { write_bytes(f, "SQLite"); },
                    "is not an SQLite database"},
        CorruptCase{"TruncatedHeader",
                    [](const fs::path& f) { write_bytes(f, "SQLite format 3"s + '\0' + "xx"); },
                    "cannot be read"},
        CorruptCase{"ForeignSchema",
                    [](const fs::path& f) {
                        // user_version is left at SQLite's default of 0, which the report words as
                        // "no format version".
                        make_db(f,
                                "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT);"
                                "INSERT INTO users(name) VALUES('ada'), ('grace');");
                    },
                    "is a database of another kind (no format version; holds table 'users')"},
        CorruptCase{"VersionedButNoProgressTable",
                    [](const fs::path& f) {
                        make_db(f, "CREATE TABLE other(x); PRAGMA user_version = 1;");
                    },
                    "has no progress table"},
        CorruptCase{"ProgressTableOfAnotherLayout",
                    [](const fs::path& f) {
                        // The table has the right name but lacks the kind column.
                        make_db(f,
                                "CREATE TABLE progress(key TEXT PRIMARY KEY, value TEXT);"
                                "PRAGMA user_version = 1;");
                    },
                    "has a progress table of another layout"},
        CorruptCase{"ExtraTable",
                    [](const fs::path& f) {
                        make_db(f, std::string(kOurSchema) +
                                       "CREATE TABLE extra(x); PRAGMA user_version = 1;");
                    },
                    "holds an unexpected table 'extra'"},
        CorruptCase{"NewerFormat",
                    [](const fs::path& f) {
                        make_db(f, std::string(kOurSchema) + "PRAGMA user_version = 2;");
                    },
                    "was written by a newer version of the game (format 2"},
        CorruptCase{"UnknownKind",
                    [](const fs::path& f) {
                        // One valid row stands beside the bad one: a single bad row condemns the
                        // whole file, and the store starts empty without keeping 'good'.
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('good', 0, 1), ('odd', 7, 1);"
                                       "PRAGMA user_version = 1;");
                    },
                    "has a row 'odd' of unknown kind 7"},
        CorruptCase{"IntHoldingText",
                    [](const fs::path& f) {
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('k', 0, 'seven');"
                                       "PRAGMA user_version = 1;");
                    },
                    "has a row 'k' of kind int holding text"},
        CorruptCase{"IntBeyond32Bits",
                    [](const fs::path& f) {
                        // The largest 32-bit int is 2147483647, so 5000000000 cannot be loaded
                        // without changing it.
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('k', 0, 5000000000);"
                                       "PRAGMA user_version = 1;");
                    },
                    "beyond the 32-bit range"},
        CorruptCase{"FloatNotExactIn32Bits",
                    [](const fs::path& f) {
                        // The double 0.1 differs from the float 0.1f widened to double, about
                        // 0.10000000149, so no float the store wrote could have left this value.
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('k', 1, 0.1);"
                                       "PRAGMA user_version = 1;");
                    },
                    "not a 32-bit float"},
        CorruptCase{"FloatIntegerThatIsNotNaN",
                    [](const fs::path& f) {
                        // An integer in a float row stands for the bits of a NaN. The bits of 1
                        // are those of the smallest denormal, so the row is refused.
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('k', 1, 1);"
                                       "PRAGMA user_version = 1;");
                    },
                    "not the bits of a NaN"},
        CorruptCase{"StringHoldingBlob",
                    [](const fs::path& f) {
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES('k', 2, x'00ff');"
                                       "PRAGMA user_version = 1;");
                    },
                    "of kind string holding a blob"},
        CorruptCase{"KeyThatIsNotText",
                    [](const fs::path& f) {
                        // The column's TEXT affinity converts numbers but not blobs, so this key
                        // stays a blob even though its bytes spell "kk".
                        make_db(f, std::string(kOurSchema) +
                                       "INSERT INTO progress VALUES(x'6b6b', 0, 1);"
                                       "PRAGMA user_version = 1;");
                    },
                    "has a key that is not text"},
        CorruptCase{"DamagedPages", make_damaged, "is damaged"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, SiblingFilesAreMovedAsideWithTheDatabase) {
    write_bytes(db_path(), garbage(4096, 2));
    const std::map<std::string, std::string> siblings = {
        {"-journal", garbage(512, 3)}, {"-wal", garbage(1024, 4)}, {"-shm", garbage(256, 5)}};
    // SQLite looks for these files by name beside the database. Left in place, they would be taken
    // as belonging to the new one.
    for (const auto& [suffix, bytes] : siblings)
        write_bytes(db_path().string() + suffix, bytes);
    const std::string original = read_bytes(db_path());

    auto store = open_store();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("with its -journal, -wal and -shm files"), std::string::npos)
        << reports_[0];
    const std::vector<fs::path> aside = aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), original);
    for (const auto& [suffix, bytes] : siblings) {
        SCOPED_TRACE(suffix);
        // The suffix follows the complete aside name, which keeps each sibling paired with the
        // moved database.
        EXPECT_EQ(read_bytes(aside[0].string() + suffix), bytes);
        // The new database may create files under these names itself, so only a file that still
        // holds the old bytes counts as left behind.
        EXPECT_FALSE(fs::exists(db_path().string() + suffix) &&
                     read_bytes(db_path().string() + suffix) == bytes);
    }
}

TEST_F(SqliteStoreTest, EachCorruptFileGetsItsOwnAsideName) {
    write_bytes(db_path(), "first broken file");
    open_store().reset();
    // Overwrites the replacement that the first opening created, so the second opening finds a
    // broken file again, most likely within the same second.
    write_bytes(db_path(), "second broken file");
    open_store().reset();

    const std::vector<fs::path> aside = aside_files();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {read_bytes(aside[0]), read_bytes(aside[1])};
    // Sorted by content, so the result depends on neither the clock nor the order of the names.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
    EXPECT_EQ(reports_.size(), 2u);
}

TEST(UnusedAsidePathTest, StampsTheTimeAndCountsPastTakenNames) {
    TempDir dir;
    const fs::path file = dir.path() / "progress.sqlite";
    using namespace std::chrono;
    // sys_days counts in UTC, and the expected names carry the same hour, so the stamp does not
    // follow the machine's time zone.
    const system_clock::time_point when =
        sys_days{year{2026} / December / 23} + hours{4} + minutes{15} + seconds{0};

    const fs::path first = unused_aside_path(file, when);
    EXPECT_EQ(first, dir.path() / "progress.sqlite.corrupt-20261223-041500");
    write_bytes(first, "taken");
    // The count starts at 2: the first file with a given stamp has no number.
    EXPECT_EQ(unused_aside_path(file, when),
              dir.path() / "progress.sqlite.corrupt-20261223-041500-2");
    // A leftover sibling alone also makes the name taken.
    write_bytes(dir.path() / "progress.sqlite.corrupt-20261223-041500-2-wal", "taken");
    EXPECT_EQ(unused_aside_path(file, when),
              dir.path() / "progress.sqlite.corrupt-20261223-041500-3");
}

TEST_F(SqliteStoreTest, FileThatCannotBeMovedAsideIsLeftAloneAndNothingIsSaved) {
    // A name so long that adding the aside suffix passes the file system's
    // limit on name length, so the move fails even for a privileged user.
    const fs::path file = dir_.path() / (std::string(240, 'p') + ".sqlite");
    write_bytes(file, garbage(2048, 6));
    const std::string original = read_bytes(file);
    {
        // Tries a name as long as the one the move would need. If the file system accepts it, the
        // move would succeed and there would be nothing to test.
        std::ofstream probe(dir_.path() / (file.filename().string() + ".corrupt-20261223-041500"));
        if (probe) GTEST_SKIP() << "this file system allows names long enough to move the file";
    }

    {
        auto store = open_store(file);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_[0].find("is not an SQLite database, and it could not be moved aside"),
                  std::string::npos)
            << reports_[0];
        EXPECT_NE(reports_[0].find("left untouched"), std::string::npos) << reports_[0];
        EXPECT_FALSE(store->persistent());

        EXPECT_TRUE(store->flush());  // nothing pending
        store->set_int("a", 1);
        EXPECT_EQ(store->get_int("a"), 1);
        // Without a usable file the store works in memory only: the set and the get succeed, but
        // the flush fails and the key stays pending.
        EXPECT_FALSE(store->flush());
        ASSERT_EQ(reports_.size(), 2u);
        EXPECT_NE(reports_[1].find("could not save 1 changed key"), std::string::npos)
            << reports_[1];
        EXPECT_EQ(store->pending_keys(), 1u);
    }
    // One report from opening, one from the failed flush and one from closing.
    EXPECT_EQ(reports_.size(), 3u);  // the close reports the lost change
    EXPECT_EQ(read_bytes(file), original);
    // The original is the only entry in the folder, so no new database, journal or partial copy
    // was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(SqliteStoreTest, CorruptFileInReadOnlyFolderIsLeftAlone) {
    write_bytes(db_path(), garbage(2048, 8));
    const std::string original = read_bytes(db_path());
    // The file can still be read, but renaming it or creating another needs write permission on
    // the folder.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not bind root; if the probe can be created, the move would succeed as well.
    // The temporary folder restores its own permissions when it is removed.
    if (std::ofstream(dir_.path() / "probe")) {
        GTEST_SKIP() << "folder permissions do not bind this user (running as root?)";
    }
    {
        auto store = open_store();
        EXPECT_FALSE(store->persistent());
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_[0].find("could not be moved aside"), std::string::npos) << reports_[0];
        store->set_int("a", 1);
        EXPECT_FALSE(store->flush());
    }
    // Restored only after the store has closed, so its last attempt to save also met the read-only
    // folder.
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_EQ(read_bytes(db_path()), original);
    EXPECT_TRUE(aside_files().empty());
}

TEST_F(SqliteStoreTest, DatabaseLockedByAnotherProgramIsLeftAlone) {
    {
        auto store = open_store();
        store->set_int("a", 1);
        ASSERT_TRUE(store->flush());
    }
    const std::string original = read_bytes(db_path());
    {
        RawDb other(db_path());
        // A locked database is not a broken one. Moving it aside would take a good file away from
        // the program that is using it.
        other.exec("BEGIN EXCLUSIVE;");
        auto store = open_store();
        EXPECT_FALSE(store->persistent());
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_[0].find("left untouched"), std::string::npos) << reports_[0];
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(aside_files().empty());
    EXPECT_EQ(read_bytes(db_path()), original);
    // With the lock gone, a new store finds the saved value, so the failed opening changed
    // nothing.
    EXPECT_EQ(open_store()->get_int("a"), 1);
}

TEST_F(SqliteStoreTest, FolderThatCannotBeCreatedMeansNothingIsSaved) {
    // A regular file where a folder is needed makes creating the path fail for any user, root
    // included, so this test needs no skip.
    write_bytes(dir_.path() / "blocker", "a file where a folder should be");
    auto store = open_store(dir_.path() / "blocker" / "sub" / "progress.sqlite");
    EXPECT_FALSE(store->persistent());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("cannot create the folder"), std::string::npos) << reports_[0];
    store->set_string("a", "x");
    EXPECT_FALSE(store->flush());
    // The change is neither dropped nor hidden: it stays pending and can still be read from
    // memory.
    EXPECT_EQ(store->pending_keys(), 1u);
    EXPECT_EQ(store->get_string("a"), "x");
}

}  // namespace
}  // namespace gb
