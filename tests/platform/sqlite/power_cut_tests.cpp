// The store's flushes against a disk that loses power at each step in turn.
//
// The disk is an SQLite file system layered over the real one. It passes every
// call through and keeps, beside the real files, what a disk with a volatile
// cache is sure to hold after a power cut: a file's bytes as of its last sync,
// and a folder's entries (files made or removed) as of its last sync, with
// the writes and changes made since. SQLite's own rules for syncing a folder
// are followed: the first sync of a journal opened for creation syncs its
// folder too, and a removal syncs the folder when SQLite asks for it. When the
// power goes, that call and every later one fail; afterwards the files are put
// back as the disk may have kept them (none of the unsynced changes, all of
// them, or a random choice of them) and the store is opened again on the real
// file system.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sqlite/sqlite_store.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

class PowerCutDisk {
public:
    // Becomes SQLite's default file system until destroyed.
    PowerCutDisk() : real_(sqlite3_vfs_find(nullptr)) {
        vfs_.iVersion = 2;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.mxPathname = real_->mxPathname;
        vfs_.zName = "gridblade-power-cut";
        vfs_.pAppData = this;
        vfs_.xOpen = &PowerCutDisk::open;
        vfs_.xDelete = &PowerCutDisk::remove;
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return real(v)->xAccess(real(v), name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return real(v)->xFullPathname(real(v), name, n, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) {
            return real(v)->xDlOpen(real(v), name);
        };
        vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) {
            real(v)->xDlError(real(v), n, out);
        };
        vfs_.xDlSym = [](sqlite3_vfs* v, void* lib, const char* name) {
            return real(v)->xDlSym(real(v), lib, name);
        };
        vfs_.xDlClose = [](sqlite3_vfs* v, void* lib) { real(v)->xDlClose(real(v), lib); };
        vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xRandomness(real(v), n, out);
        };
        vfs_.xSleep = [](sqlite3_vfs* v, int us) { return real(v)->xSleep(real(v), us); };
        vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) {
            return real(v)->xCurrentTime(real(v), out);
        };
        vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xGetLastError(real(v), n, out);
        };
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            return real(v)->xCurrentTimeInt64(real(v), out);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~PowerCutDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    PowerCutDisk(const PowerCutDisk&) = delete;
    PowerCutDisk& operator=(const PowerCutDisk&) = delete;

    // Starts keeping what the disk holds, taking every file in `folder` as it
    // is now as already on the disk. The power goes at the `cut`-th write,
    // truncation, sync or removal from now on.
    void arm(const fs::path& folder, int cut) {
        cut_ = cut;
        steps_ = 0;
        names_.clear();
        for (const auto& entry : fs::directory_iterator(folder)) {
            Name& n = names_[entry.path().string()];
            n.on_disk = n.now = true;
            n.same = true;
            n.disk_bytes = n.file.synced = test::read_file(entry.path());
        }
        armed_ = true;
    }

    bool power_went() const { return armed_ && steps_ >= cut_; }

    // Which of the changes made since the last syncs the disk still holds.
    enum class Unsynced { Lost, Kept, SomeKept };

    // The power comes back: the folder's files are what the disk kept, with
    // the unsynced changes `unsynced` says (each a coin toss from `seed` for SomeKept).
    void restore(Unsynced unsynced, unsigned seed) {
        armed_ = false;
        std::mt19937 random(seed);
        auto keep = [&] {
            return unsynced == Unsynced::Kept ||
                   (unsynced == Unsynced::SomeKept && (random() & 1) != 0);
        };
        for (const auto& [name, n] : names_) {
            // The name leads to the file it had at the last sync of the
            // folder, or (if the change reached the disk) to the one it has now.
            const bool current = n.same || keep();
            const bool exists = current ? n.now : n.on_disk;
            std::string bytes = current ? n.file.synced : n.disk_bytes;
            if (current) {
                for (const Change& change : n.file.unsynced) {
                    if (keep()) apply(change, bytes);
                }
            }
            std::error_code ec;
            fs::remove(name, ec);
            if (exists) {
                std::ofstream(name, std::ios::binary)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        }
    }

private:
    struct Change {
        bool truncate = false;
        sqlite3_int64 at = 0;  // where a write starts, or the size truncated to
        std::string bytes;
    };
    struct Contents {
        std::string synced;            // as of its last sync
        std::vector<Change> unsynced;  // since
    };
    // One name in the folder: what it leads to on the disk, and now.
    struct Name {
        bool on_disk = false;
        std::string disk_bytes;  // of the file it leads to on the disk
        bool now = false;
        bool same = false;  // leads to the same file on the disk as now
        Contents file;      // of the file it leads to now
    };
    struct File {
        sqlite3_file base;
        PowerCutDisk* disk;
        const char* name;   // valid until the file is closed
        bool syncs_folder;  // its first sync syncs its folder too
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static_assert(sizeof(File) % 8 == 0);

    static void apply(const Change& change, std::string& bytes) {
        const auto at = static_cast<std::size_t>(change.at);
        if (change.truncate) {
            bytes.resize(at);
            return;
        }
        if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size());
        bytes.replace(at, change.bytes.size(), change.bytes);
    }

    static sqlite3_vfs* real(sqlite3_vfs* v) {
        return static_cast<PowerCutDisk*>(v->pAppData)->real_;
    }
    static File& file(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

    // One step that reaches the disk; false once the power is gone.
    bool step() {
        if (!armed_) return true;
        return ++steps_ < cut_;
    }
    bool dead() const { return power_went(); }

    // A name made or removed in the folder: it leads now to a new file, or
    // to none, and the disk does not know it yet.
    void entry_changed(const std::string& name, bool now) {
        if (!armed_) return;
        Name& n = names_[name];
        n.now = now;
        n.same = false;
        n.file = Contents{};
    }
    void made(const std::string& name) { entry_changed(name, true); }
    void removed(const std::string& name) { entry_changed(name, false); }
    // The folder's entries as they are now reach the disk.
    void sync_folder() {
        if (!armed_) return;
        for (auto& [name, n] : names_) {
            if (n.same) continue;
            n.on_disk = n.now;
            n.disk_bytes = n.file.synced;
            n.same = n.now;
        }
    }
    // A file's bytes as they are now reach the disk.
    void sync_bytes(const std::string& name) {
        if (!armed_) return;
        const auto it = names_.find(name);
        if (it == names_.end()) return;
        it->second.file = Contents{test::read_file(name), {}};
        if (it->second.same) it->second.disk_bytes = it->second.file.synced;
    }
    void note(const char* name, Change change) {
        if (!armed_ || !name) return;
        const auto it = names_.find(name);
        if (it != names_.end()) it->second.file.unsynced.push_back(std::move(change));
    }

    static int open(sqlite3_vfs* v, const char* name, sqlite3_file* out, int flags,
                    int* out_flags) {
        PowerCutDisk& disk = *static_cast<PowerCutDisk*>(v->pAppData);
        File& f = file(out);
        f.base.pMethods = nullptr;
        const bool existed = name && fs::exists(name);
        const int rc = disk.real_->xOpen(disk.real_, name, f.real(), flags, out_flags);
        if (rc != SQLITE_OK) {
            if (f.real()->pMethods) f.real()->pMethods->xClose(f.real());
            return rc;
        }
        const int kind = flags & 0x0FFF00;
        f.base.pMethods = &kMethods;
        f.disk = &disk;
        f.name = name;
        f.syncs_folder = (flags & SQLITE_OPEN_CREATE) &&
                         (kind == SQLITE_OPEN_MAIN_JOURNAL || kind == SQLITE_OPEN_SUPER_JOURNAL ||
                          kind == SQLITE_OPEN_WAL);
        if (name && !existed) disk.made(name);
        return SQLITE_OK;
    }

    static int remove(sqlite3_vfs* v, const char* name, int sync_folder) {
        PowerCutDisk& disk = *static_cast<PowerCutDisk*>(v->pAppData);
        if (!disk.step()) return SQLITE_IOERR_DELETE;
        const int rc = disk.real_->xDelete(disk.real_, name, 0);
        if (rc == SQLITE_OK) disk.removed(name);
        if (rc == SQLITE_OK && sync_folder) {
            if (!disk.step()) return SQLITE_IOERR_DIR_FSYNC;
            disk.sync_folder();
        }
        return rc;
    }

    static int close(sqlite3_file* f) {
        const int rc = file(f).real()->pMethods->xClose(file(f).real());
        file(f).base.pMethods = nullptr;
        return rc;
    }
    static int read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        if (file(f).disk->dead()) return SQLITE_IOERR_READ;
        return file(f).real()->pMethods->xRead(file(f).real(), out, n, at);
    }
    static int write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        if (!file(f).disk->step()) return SQLITE_IOERR_WRITE;
        const int rc = file(f).real()->pMethods->xWrite(file(f).real(), in, n, at);
        if (rc == SQLITE_OK) {
            file(f).disk->note(file(f).name, {false, at,
                                              std::string(static_cast<const char*>(in),
                                                          static_cast<std::size_t>(n))});
        }
        return rc;
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (!file(f).disk->step()) return SQLITE_IOERR_TRUNCATE;
        const int rc = file(f).real()->pMethods->xTruncate(file(f).real(), size);
        if (rc == SQLITE_OK) file(f).disk->note(file(f).name, {true, size, {}});
        return rc;
    }
    static int sync(sqlite3_file* f, int flags) {
        File& me = file(f);
        if (!me.disk->step()) return SQLITE_IOERR_FSYNC;
        const int rc = me.real()->pMethods->xSync(me.real(), flags);
        if (rc != SQLITE_OK) return rc;
        if (me.name) me.disk->sync_bytes(me.name);
        if (me.syncs_folder) {
            me.syncs_folder = false;
            if (!me.disk->step()) return SQLITE_IOERR_DIR_FSYNC;
            me.disk->sync_folder();
        }
        return SQLITE_OK;
    }
    static int size(sqlite3_file* f, sqlite3_int64* out) {
        return file(f).real()->pMethods->xFileSize(file(f).real(), out);
    }
    static int lock(sqlite3_file* f, int level) {
        return file(f).real()->pMethods->xLock(file(f).real(), level);
    }
    static int unlock(sqlite3_file* f, int level) {
        return file(f).real()->pMethods->xUnlock(file(f).real(), level);
    }
    static int reserved(sqlite3_file* f, int* out) {
        return file(f).real()->pMethods->xCheckReservedLock(file(f).real(), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        return file(f).real()->pMethods->xFileControl(file(f).real(), op, arg);
    }
    static int sector(sqlite3_file* f) {
        return file(f).real()->pMethods->xSectorSize(file(f).real());
    }
    static int device(sqlite3_file* f) {
        return file(f).real()->pMethods->xDeviceCharacteristics(file(f).real());
    }

    static constexpr sqlite3_io_methods kMethods = {
        1,       &close,  &read,     &write,   &truncate, &sync,   &size,
        &lock,   &unlock, &reserved, &control, &sector,   &device, nullptr,
        nullptr, nullptr, nullptr,   nullptr,  nullptr,
    };

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    bool armed_ = false;
    int cut_ = 0;
    int steps_ = 0;
    std::map<std::string, Name> names_;
};

using Entries = std::map<std::string, std::string>;  // key -> value text with its kind

Entries entries_of(const SqliteStore& store) {
    Entries out;
    for (const StoreEntry& e : store.entries()) {
        std::string text = kind_name(kind_of(e.value));
        if (const auto* f = std::get_if<float>(&e.value)) {
            text += ":" + std::to_string(std::bit_cast<std::uint32_t>(*f));
        } else {
            text += ":" + value_text(e.value);
        }
        out[e.key] = text;
    }
    return out;
}

// Two rounds of changes, each flushed: what a store held after each.
struct Rounds {
    const char* name;
    std::function<void(Store&)> first;
    std::function<void(Store&)> second;
};

void PrintTo(const Rounds& r, std::ostream* out) {
    *out << r.name;
}

void many_keys(Store& store, int round) {
    for (int i = 0; i < 200; ++i) {
        store.set_string("level." + std::to_string(i), std::string(40, 'a' + (i + round) % 26));
    }
}

const Rounds kRounds[] = {
    {"ChangedDeletedAndNewKeys",
     [](Store& s) {
         s.set_int("Score", 120);
         s.set_float("HeroHealth", 100.0f);
         s.set_string("LevelName", "Level1.1");
     },
     [](Store& s) {
         s.set_int("Score", 151);
         s.delete_key("HeroHealth");
         s.set_int("healthScore", 2);
     }},
    {"FirstFlushOfANewFile", [](Store&) {},
     [](Store& s) {
         s.set_int("Score", 7);
         s.set_string("LevelName", "Level1.2");
     }},
    {"DeleteAllThenWrites",
     [](Store& s) {
         s.set_int("a", 1);
         s.set_int("b", 2);
     },
     [](Store& s) {
         s.delete_all();
         s.set_int("c", 3);
     }},
    {"ManyPagesRewritten", [](Store& s) { many_keys(s, 0); }, [](Store& s) { many_keys(s, 1); }},
};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A missing file is made whole under a temporary name and then named; where
// no temporary name can be made (here: too long for the file system), it is
// made in place as before. Either way it is a database of ours, usable at once,
// with nothing else left in the folder.
TEST(NewFileTest, IsMadeWholeOrInPlaceAndLeavesNothingElse) {
    for (const std::string& name : {std::string("progress.sqlite"), std::string(247, 'p')}) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        const fs::path file = dir.path() / name;
        std::vector<std::string> reports;
        {
            auto store =
                SqliteStore::open(file, [&](const std::string& m) { reports.push_back(m); });
            EXPECT_TRUE(store->persistent());
            EXPECT_FALSE(store->unreadable());
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
            EXPECT_EQ(test::read_file(file).substr(0, 16), std::string("SQLite format 3\0", 16));
            store->set_int("Score", 3);
            ASSERT_TRUE(store->flush());
        }
        EXPECT_EQ(SqliteStore::open(file, nullptr)->get_int("Score"), 3);
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
}

// A journal left behind by an interrupted write to some database, with that
// database gone, must not be played back into the new file made in its place.
TEST(NewFileTest, AJournalLeftWithoutItsDatabaseIsNotPlayedIntoTheNewFile) {
    TempDir dir;
    const fs::path file = dir.path() / "progress.sqlite";
    const fs::path journal = dir.path() / "progress.sqlite-journal";
    {
        auto store = SqliteStore::open(file, nullptr);
        for (int i = 0; i < 200; ++i)
            store->set_string("k" + std::to_string(i), std::string(300, 'x'));
        ASSERT_TRUE(store->flush());
    }
    std::string hot;  // the journal of a write that has spilled pages into the file
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; "
                               "UPDATE progress SET value = printf('%.300c', 'y');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        hot = test::read_file(journal);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_GT(hot.size(), 512u);
    ASSERT_NE(hot.substr(0, 8), std::string(8, '\0')) << "the journal was not hot";
    fs::remove(file);
    fs::remove(journal);
    std::ofstream(journal, std::ios::binary)
        .write(hot.data(), static_cast<std::streamsize>(hot.size()));

    std::vector<std::string> reports;
    auto store = SqliteStore::open(file, [&](const std::string& m) { reports.push_back(m); });
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(store->entries().empty());
    store->set_int("Score", 1);
    ASSERT_TRUE(store->flush());
    store.reset();
    auto reopened = SqliteStore::open(file, [&](const std::string& m) { reports.push_back(m); });
    EXPECT_EQ(reopened->entries().size(), 1u);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

using Unsynced = PowerCutDisk::Unsynced;

class PowerCutTest : public ::testing::TestWithParam<std::tuple<Rounds, Unsynced>> {};

// From making a new file to the end of the second flush, the power goes at
// each step in turn. The store opened again afterwards reports no damage and
// holds what it held before some flush or what it held after it, never a
// mixture; after a flush that reported success, never what came before.
TEST_P(PowerCutTest, EveryFlushIsAllOrNothingAndKeptOnceReported) {
    const auto& [rounds, unsynced] = GetParam();
    const unsigned tosses = unsynced == Unsynced::SomeKept ? 4 : 1;
    std::map<std::size_t, int> outcomes;  // how many cuts left each state
    bool finished = false;                // every step ran before the power went
    for (int cut = 1; !finished; ++cut) {
        ASSERT_LT(cut, 400) << "the flushes never end";
        for (unsigned seed = 1; seed <= tosses; ++seed) {
            SCOPED_TRACE("power cut at step " + std::to_string(cut) + ", coin tosses from seed " +
                         std::to_string(seed));
            TempDir dir;
            const fs::path file = dir.path() / "progress.sqlite";
            std::size_t reported = 0;       // flushes that reported success
            std::vector<Entries> expected;  // before any flush, after the first, after the second
            {
                PowerCutDisk disk;
                disk.arm(dir.path(), cut);
                auto store = SqliteStore::open(file, [](const std::string&) {});
                expected.push_back(entries_of(*store));
                rounds.first(*store);
                expected.push_back(entries_of(*store));
                if (store->flush() && !disk.power_went()) reported = 1;
                rounds.second(*store);
                expected.push_back(entries_of(*store));
                if (reported == 1 && store->flush() && !disk.power_went()) reported = 2;
                finished = !disk.power_went();
                store.reset();
                disk.restore(unsynced, seed * 7919u + static_cast<unsigned>(cut));
            }
            ASSERT_TRUE(expected[0].empty());

            std::vector<std::string> reports;
            auto reopened =
                SqliteStore::open(file, [&](const std::string& m) { reports.push_back(m); });
            EXPECT_TRUE(reports.empty()) << reports.front();
            EXPECT_TRUE(reopened->persistent());
            const Entries now = entries_of(*reopened);
            std::size_t state = expected.size();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (now == expected[i]) state = i;
            }
            ASSERT_LT(state, expected.size()) << "a mixture of two states";
            EXPECT_GE(state, reported) << "a flush that reported success was lost";
            if (finished) {
                EXPECT_EQ(reported, 2u);
            }
            ++outcomes[state];
        }
    }
    // Cuts fell on both sides of the last flush's commit.
    EXPECT_GT(outcomes[1], 0);
    EXPECT_GT(outcomes[2], 0);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Rounds, Unsynced>>& info) {
    static const char* const kUnsynced[] = {"UnsyncedLost", "UnsyncedKept", "SomeUnsyncedKept"};
    return std::string(std::get<0>(info.param).name) + "_" +
           kUnsynced[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Rounds, PowerCutTest,
                         ::testing::Combine(::testing::ValuesIn(kRounds),
                                            ::testing::Values(Unsynced::Lost, Unsynced::Kept,
                                                              Unsynced::SomeKept)),
                         case_name);

}  // namespace
}  // namespace gb
