// One running game per saved progress folder, and a store that says when it
// could not read its file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sqlite/folder_lock.hpp"
#include "platform/sqlite/sqlite_store.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

namespace fs = std::filesystem;

// Both attempts come from this one process, so the lock must refuse a second holder even there,
// and the id in the message is the test's own.
TEST(FolderLock, ASecondHolderIsRefusedWithTheFirstOnesProcessId) {
    test::TempDir dir;
    // Not made here: acquire has to create the folder before it can put the lock file in it.
    const fs::path folder = dir.path() / "data";
    std::string problem;
    auto first = FolderLock::acquire(folder, problem);
    ASSERT_TRUE(first) << problem;
    EXPECT_TRUE(fs::exists(FolderLock::lock_file(folder)));

    auto second = FolderLock::acquire(folder, problem);
    EXPECT_FALSE(second);
    EXPECT_NE(problem.find("the saved progress is in use by another gridblade, process " +
                           std::to_string(::getpid())),
              std::string::npos)
        << problem;

    // Destroying the holder releases the folder. The text is cleared so that the earlier refusal
    // cannot show up in the next check's message.
    first.reset();
    problem.clear();
    EXPECT_TRUE(FolderLock::acquire(folder, problem)) << problem;
}

TEST(FolderLock, AKilledHolderLeavesTheFolderFree) {
    test::TempDir dir;
    // The child reports through this pipe, and the parent's read blocks until it has tried for the
    // lock. Without it the parent could get there first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string problem;
        // Held until the process dies. SIGKILL runs no destructors, so the lock has to go away
        // with the process itself.
        auto lock = FolderLock::acquire(dir.path(), problem);
        // A failure is sent as 'n', because a failed check inside the child would not reach the
        // parent's test result.
        const char byte = lock ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    std::string problem;
    EXPECT_FALSE(FolderLock::acquire(dir.path(), problem));
    // The holder is now another process, so the message must carry the child's id and not the
    // caller's.
    EXPECT_NE(problem.find("process " + std::to_string(child)), std::string::npos) << problem;

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been waited for, so it is gone; a lock file it left behind must not count as
    // held.
    problem.clear();
    EXPECT_TRUE(FolderLock::acquire(dir.path(), problem)) << problem;
}

// The callback given to each store captures the fixture, so a store must not outlive it. open()
// can be called again and again on the same file, with the reports adding up in one list.
class StoreReadTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> reports;
    fs::path file() const { return dir.path() / "progress.sqlite"; }
    std::unique_ptr<SqliteStore> open() {
        return SqliteStore::open(file(), [this](const std::string& m) { reports.push_back(m); });
    }
};

TEST_F(StoreReadTest, AFileLockedByAnotherProgramIsUnreadableNotEmpty) {
    {
        auto store = open();
        store->set_int("Score", 12);
        ASSERT_TRUE(store->flush());
        EXPECT_FALSE(store->unreadable());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // Takes the exclusive lock at once instead of at the first write, so the store below meets a
    // file that exists but cannot be read.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto store = open();
        // With no entries the store looks just like one on a new file; unreadable() is what tells
        // the two apart.
        EXPECT_TRUE(store->unreadable());
        EXPECT_TRUE(store->entries().empty());
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The 12 is still there, so opening under the lock neither replaced nor emptied the file.
    auto store = open();
    EXPECT_FALSE(store->unreadable());
    EXPECT_EQ(store->get_int("Score"), 12);
}

TEST_F(StoreReadTest, ANewFileIsNotUnreadable) {
    EXPECT_FALSE(open()->unreadable());
}

TEST_F(StoreReadTest, AFailedSaveNamesTheKeysThatWereNotSaved) {
    open()->set_int("Score", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    {
        auto store = open();
        // Locked only after the store has opened, so that reading works and the flush is what
        // fails.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        store->set_int("Score", 40);
        store->set_string("LevelName", "Level1.2");
        // Drops anything said before the flush, which must then give exactly one report for both
        // keys.
        reports.clear();
        EXPECT_FALSE(store->flush());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("2 changed keys ('LevelName' and 'Score')"), std::string::npos)
            << reports[0];
        // Lets go of the lock while the store still exists, so that its destruction does not run
        // against a locked file.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
}

// Files the store fuzzer found: each passed the quick check (or looked like
// an empty database), took a flush without complaint, and then did not give
// the flushed value back.
TEST_F(StoreReadTest, DamageTheQuickCheckMissesIsMovedAsideAndSavingWorks) {
    // Found from this source file's path as given to the compiler, so the source tree must still
    // be there when the test runs.
    const fs::path kept = fs::path(__FILE__).parent_path() / "../../fuzz/fuzz_store";
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"keys-out-of-order", "is damaged (row not in PRIMARY KEY order for progress)"},
        {"damaged-free-list-looks-empty", "is damaged (*** in database main *** Main freelist"},
    };
    for (const auto& c : cases) {
        test::TempDir case_dir;
        const fs::path db = case_dir.path() / "progress.sqlite";
        // Works on a copy, because opening a damaged file moves it aside and the sample must stay
        // in place.
        fs::copy_file(kept / c.file, db);
        std::vector<std::string> seen;
        const auto sink = [&seen](const std::string& m) { seen.push_back(m); };
        {
            auto store = SqliteStore::open(db, sink);
            // Stops the test here if there is no report, since seen[0] is read next.
            ASSERT_EQ(seen.size(), 1u) << c.file;
            EXPECT_NE(seen[0].find(c.reason), std::string::npos) << seen[0];
            EXPECT_NE(seen[0].find("moved it aside"), std::string::npos) << seen[0];
            store->set_int("Score", 1);
            EXPECT_TRUE(store->flush());
        }
        // Opened again with the same list: a count still at 1 means the new database raised no
        // complaint, and the value shows that the flush reached it.
        auto store = SqliteStore::open(db, sink);
        EXPECT_EQ(seen.size(), 1u) << (seen.size() > 1 ? seen[1] : "");
        EXPECT_EQ(store->get_int("Score"), 1) << c.file;
    }
}

}  // namespace
}  // namespace gb
