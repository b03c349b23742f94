// The one-file progress store: what a flush writes, reading it back, and a
// damaged file kept aside untouched.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/blobstore/blob_store.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and NULs as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so a store opened next sees all
// the bytes.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks only for the marker inside the name, so the rest of the name is left to the store. The
// list is complete before it is returned, and callers may remove the files while walking it.
std::vector<fs::path> aside_files(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Each test gets its own folder and counters. The callbacks given to the store hold this fixture's
// address, so a store must not outlive it.
class BlobStoreTest : public ::testing::Test {
protected:
    // Uses the value of file at the time of the call, so a test can point it elsewhere first.
    std::unique_ptr<BlobStore> open() {
        return BlobStore::open(file, [this](const std::string& m) { reports.push_back(m); },
                               [this] {
                                   ++syncs;
                                   // Read anew at each call, so a test can make the platform
                                   // refuse or agree while a store is open.
                                   return platform_keeps;
                               });
    }
    test::TempDir dir;
    // Built from dir, which must therefore stay declared above it.
    fs::path file = dir.path() / "progress.blob";
    std::vector<std::string> reports;
    // Counts refused syncs as well as granted ones.
    int syncs = 0;
    bool platform_keeps = true;
};

TEST_F(BlobStoreTest, AFlushKeepsEveryKindExactlyAcrossAReopen) {
    // The length is given because a plain C string would end at the NUL, leaving only "a".
    const std::string odd_text("a\0b\xff\xfe", 5);  // a NUL and bytes that are not UTF-8
    {
        auto store = open();
        // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an
        // int.
        store->set_int("Score", -2147483647 - 1);
        store->set_float("HeroHealth", 312.5f);
        store->set_float("Nan", std::numeric_limits<float>::quiet_NaN());
        store->set_float("NegZero", -0.0f);
        store->set_float("Inf", std::numeric_limits<float>::infinity());
        store->set_string("LevelName", "Level1.3");
        store->set_string(odd_text, odd_text);
        EXPECT_FALSE(fs::exists(file));  // nothing is written before a flush
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(syncs, 1);
        EXPECT_TRUE(store->flush());  // nothing changed: no write, no sync
        EXPECT_EQ(syncs, 1);
    }
    auto store = open();
    EXPECT_EQ(store->get_int("Score"), -2147483647 - 1);
    EXPECT_EQ(store->get_float("HeroHealth"), 312.5f);
    // NaN equals nothing, itself included, and -0.0f equals 0.0f, so these two need isnan and
    // signbit where EXPECT_EQ would mislead.
    EXPECT_TRUE(std::isnan(store->get_float("Nan")));
    EXPECT_TRUE(std::signbit(store->get_float("NegZero")));
    EXPECT_TRUE(std::isinf(store->get_float("Inf")));
    EXPECT_EQ(store->get_string("LevelName"), "Level1.3");
    EXPECT_EQ(store->get_string(odd_text), odd_text);
    EXPECT_EQ(store->entries().size(), 7u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BlobStoreTest, ClosingFlushesAndAWipeIsWrittenToo) {
    {
        auto store = open();
        store->set_int("level1:2", 1);
    }  // closing flushes
    // The unnamed store is destroyed at the end of this statement, before the next one opens the
    // file.
    EXPECT_EQ(open()->get_int("level1:2"), 1);
    {
        auto store = open();
        store->delete_all();
        // A wipe counts as a change in itself; its flush leaves a file without entries rather than
        // no file.
        EXPECT_TRUE(store->pending());
        EXPECT_TRUE(store->flush());
    }
    EXPECT_TRUE(open()->entries().empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

// Every way a file can be broken: each is kept aside byte for byte, reported
// once, and the store starts empty and writes a new file of its own.
TEST_F(BlobStoreTest, ADamagedFileIsMovedAsideAndNeverWrittenOver) {
    // Encoded without a store, so the cases below start from known intact bytes. They need at
    // least 21 of them, as one flips a bit of byte 20.
    const std::string good = BlobStore::encode({{"Score", std::int32_t{900}}, {"LevelName", std::string("Level2.4")}});
    std::vector<std::pair<std::string, std::string>> broken{
        {"empty", ""},
        {"bad magic", "XX" + good.substr(2)},
        {"trailing byte", good + "x"},
        {"flipped bit", good.substr(0, 20) + static_cast<char>(good[20] ^ 1) + good.substr(21)},
    };
    // Cuts to 1, 4, 7 and so on bytes; length 0 is the "empty" case above.
    for (std::size_t cut = 1; cut < good.size(); cut += 3) {
        broken.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    }
    for (const auto& [why, bytes] : broken) {
        SCOPED_TRACE(why);
        // The cases share one folder, so the file set aside by the last case must go before this
        // one's is counted.
        for (const auto& f : aside_files(dir.path())) fs::remove(f);
        reports.clear();
        write_bytes(file, bytes);
        auto store = open();
        EXPECT_TRUE(store->entries().empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("damaged"), std::string::npos);
        const auto aside = aside_files(dir.path());
        // Stops the test here if the list is empty, since aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), bytes);
        // The damaged file was moved, not copied, and opening alone writes no new one.
        EXPECT_FALSE(fs::exists(file));
        store->set_int("Score", 5);
        EXPECT_TRUE(store->flush());
        // Compared again after the flush, to show that the new file did not touch the one set
        // aside.
        EXPECT_EQ(read_bytes(aside[0]), bytes);
        // The first store is still open, but its change is flushed, so a second one reads 5 from
        // the file.
        EXPECT_EQ(open()->get_int("Score"), 5);
    }
    // The intact file reads back.
    write_bytes(file, good);
    reports.clear();
    EXPECT_EQ(open()->get_string("LevelName"), "Level2.4");
    EXPECT_TRUE(reports.empty());
}

TEST_F(BlobStoreTest, APlatformThatCannotKeepTheFileFailsTheFlush) {
    auto store = open();
    store->set_int("Score", 9);
    platform_keeps = false;
    EXPECT_FALSE(store->flush());
    // A refused sync leaves the change pending, which is what lets the later flush try again.
    EXPECT_TRUE(store->pending());
    ASSERT_EQ(reports.size(), 1u);
    platform_keeps = true;
    EXPECT_TRUE(store->flush());  // the next flush tries again
    EXPECT_FALSE(store->pending());
    // One refused call and one granted.
    EXPECT_EQ(syncs, 2);
}

TEST_F(BlobStoreTest, AFlushThatCannotWriteIsReportedAndStaysPending) {
    // A plain file where a folder is needed makes writes beneath it fail, whatever the user's
    // permissions.
    write_bytes(dir.path() / "not-a-folder", "x");
    file = dir.path() / "not-a-folder" / "progress.blob";
    auto store = open();
    store->set_int("Score", 7);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->pending());
    // The write fails first, so the platform is not asked to keep anything.
    EXPECT_EQ(syncs, 0);
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(store->get_int("Score"), 7);  // still readable in memory
    // Emptied so that a report found afterwards can only come from closing the store.
    reports.clear();
    store.reset();  // closing tries once more and reports, never throws
    EXPECT_FALSE(reports.empty());
}

}  // namespace
}  // namespace gb
