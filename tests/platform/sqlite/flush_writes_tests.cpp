// A flush writes only what changes the file: values it already holds are left
// alone. These tests hold that short cut to the plain flush, which writes
// every pending key.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_store.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// An entry's kind and bits, so that -0 and 0 or two NaNs differ.
std::string exact(const StoreValue& value) {
    // Written as the bit pattern in decimal: 0.0f gives "float:0" and -0.0f gives
    // "float:2147483648", although the two compare equal as floats.
    if (const auto* f = std::get_if<float>(&value)) {
        return "float:" + std::to_string(std::bit_cast<std::uint32_t>(*f));
    }
    // The kind goes in front so that the int 1 and the string "1" cannot come out alike.
    return std::string(kind_name(kind_of(value))) + ":" + value_text(value);
}

using Exact = std::map<std::string, std::string>;

// Keyed by name, so two stores compare equal whatever order entries() lists them in.
Exact exact_entries(const Store& store) {
    Exact out;
    for (const StoreEntry& e : store.entries()) out[e.key] = exact(e.value);
    return out;
}

// The callback holds a reference to `reports`, so the vector must outlive the store. Collecting
// the messages lets a test require that there were none.
std::unique_ptr<SqliteStore> open_quietly(const fs::path& file, std::vector<std::string>& reports) {
    return SqliteStore::open(file, [&](const std::string& m) { reports.push_back(m); });
}

struct WriteCase {
    const char* name;
    std::function<void(Store&)> saved;   // flushed first
    std::function<void(Store&)> change;  // then flushed again
    bool writes;                         // whether the second flush changes the file
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

// Two NaNs that differ only in their lowest bits. NaN is not equal to itself, so comparing with ==
// would rewrite an unchanged NaN, while treating all NaNs as one would lose the change from one to
// the other.
const float kNaN = std::bit_cast<float>(0x7fc12345u);
const float kOtherNaN = std::bit_cast<float>(0x7fc12346u);

// The rows marked true include pairs that a loose comparison would take for equal: int 1 and float
// 1.0, int 0 and the empty string, an empty string and a missing key, "k" and "K". The rows marked
// false end with what the file already holds.
const WriteCase kWriteCases[] = {
    {"SameInt", [](Store& s) { s.set_int("k", 5); }, [](Store& s) { s.set_int("k", 5); }, false},
    {"SameFloat", [](Store& s) { s.set_float("k", 1.5f); },
     [](Store& s) { s.set_float("k", 1.5f); }, false},
    {"SameNaN", [](Store& s) { s.set_float("k", kNaN); }, [](Store& s) { s.set_float("k", kNaN); },
     false},
    {"SameString", [](Store& s) { s.set_string("k", "ada"); },
     [](Store& s) { s.set_string("k", "ada"); }, false},
    {"ChangedAndChangedBack", [](Store& s) { s.set_int("k", 5); },
     [](Store& s) {
         // Goes through another number and another kind, but only the last value counts, and that
         // is the 5 already saved.
         s.set_int("k", 6);
         s.set_string("k", "six");
         s.set_int("k", 5);
     },
     false},
    {"MissingKeyDeleted", [](Store& s) { s.set_int("k", 5); },
     [](Store& s) { s.delete_key("other"); }, false},
    {"NewKeySetAndDeleted", [](Store& s) { s.set_int("k", 5); },
     [](Store& s) {
         // The key comes and goes between two flushes, so the file has nothing to remove.
         s.set_int("new", 1);
         s.delete_key("new");
     },
     false},
    {"EmptyFileDeletedAll", [](Store&) {}, [](Store& s) { s.delete_all(); }, false},
    {"ZeroToNegativeZero", [](Store& s) { s.set_float("k", 0.0f); },
     [](Store& s) { s.set_float("k", -0.0f); }, true},
    {"NaNToAnotherNaN", [](Store& s) { s.set_float("k", kNaN); },
     [](Store& s) { s.set_float("k", kOtherNaN); }, true},
    {"IntToTheSameNumberAsFloat", [](Store& s) { s.set_int("k", 1); },
     [](Store& s) { s.set_float("k", 1.0f); }, true},
    {"ZeroIntToEmptyString", [](Store& s) { s.set_int("k", 0); },
     [](Store& s) { s.set_string("k", ""); }, true},
    {"EmptyStringForAMissingKey", [](Store& s) { s.set_int("k", 5); },
     [](Store& s) { s.set_string("new", ""); }, true},
    {"KeyDeleted", [](Store& s) { s.set_int("k", 5); }, [](Store& s) { s.delete_key("k"); }, true},
    {"FullFileDeletedAll", [](Store& s) { s.set_int("k", 5); }, [](Store& s) { s.delete_all(); },
     true},
    {"KeyOfOtherCase", [](Store& s) { s.set_int("k", 5); }, [](Store& s) { s.set_int("K", 5); },
     true},
};

class FlushWritesTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FlushWritesTest, OnlyChangesReachTheFile) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path() / "progress.sqlite";
    std::vector<std::string> reports;
    auto store = open_quietly(file, reports);
    c.saved(*store);
    ASSERT_TRUE(store->flush());
    // Taken after the first flush, so a difference in the bytes later on can only come from the
    // second round.
    const std::string before = test::read_file(file);

    c.change(*store);
    ASSERT_TRUE(store->flush());
    // A value that was skipped still counts as flushed: nothing may stay pending, whether or not
    // the file was written.
    EXPECT_EQ(store->pending_keys(), 0u);
    EXPECT_FALSE(store->pending_clear());
    // Every commit that writes changes the file's header (its change counter).
    EXPECT_EQ(test::read_file(file) != before, c.writes);
    // Noted before the store is closed and then compared with a fresh store on the same file. A
    // write skipped by mistake would show here as an old value.
    const Exact held = exact_entries(*store);
    store.reset();
    EXPECT_EQ(exact_entries(*open_quietly(file, reports)), held);
    // The message is evaluated only if the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, FlushWritesTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             // Becomes part of the test's name, so each case needs a unique name
                             // without spaces or punctuation.
                             return std::string(info.param.name);
                         });

// Random changes from two stores on one file, each flushed at random. After
// every flush the file holds what the plain flush would have left: the file
// as it was, emptied for a pending delete_all, with every key the store
// changed since its last flush set to its value or removed.
TEST(FlushWritesRandomTest, TwoStoresOnOneFileLeaveWhatThePlainFlushWould) {
    // Few keys, so that the two stores often change the same one; two differ only in case and one
    // is empty.
    const std::vector<std::string> keys = {"Score", "score", "HeroHealth", "LevelName", "a", ""};
    // Chosen to be easily confused: 0, 0.0, -0.0 and the empty string, or 1, 1.0 and "1".
    const std::vector<StoreValue> values = {
        StoreValue(0),
        StoreValue(1),
        StoreValue(-1),
        StoreValue(0.0f),
        StoreValue(-0.0f),
        StoreValue(1.0f),
        StoreValue(kNaN),
        StoreValue(kOtherNaN),
        StoreValue(std::string()),
        StoreValue(std::string("1")),
        StoreValue(std::string("ada")),
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator's sequence is fixed by the standard, and `pick` takes a plain remainder
        // instead of a library distribution, whose results may vary. A failing seed therefore
        // replays the same steps.
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        TempDir dir;
        const fs::path file = dir.path() / "progress.sqlite";
        std::vector<std::string> reports;

        // Each store, with what it changed since its last flush.
        struct Writer {
            std::unique_ptr<SqliteStore> store;
            std::set<std::string> changed;
            bool cleared = false;
        };
        Writer writers[2];
        for (Writer& w : writers) w.store = open_quietly(file, reports);
        // One model for both writers, because they share the file: for a key both have changed,
        // the later flush wins.
        std::map<std::string, StoreValue> plain;  // what the file should hold

        for (int step = 0; step < 60; ++step) {
            Writer& w = writers[pick(4) == 0 ? 1 : 0];
            // Out of 20: ten sets, three deletes, one delete_all and six flushes.
            const std::size_t what = pick(20);
            const std::string& key = keys[pick(keys.size())];
            if (what < 10) {
                const StoreValue& v = values[pick(values.size())];
                if (const auto* i = std::get_if<std::int32_t>(&v)) {
                    w.store->set_int(key, *i);
                } else if (const auto* f = std::get_if<float>(&v)) {
                    w.store->set_float(key, *f);
                } else {
                    w.store->set_string(key, std::get<std::string>(v));
                }
                w.changed.insert(key);
            } else if (what < 13) {
                // Deleting a key the store does not hold changes nothing.
                if (w.store->has_key(key)) w.changed.insert(key);
                // Must come after the has_key check, which would no longer find the key.
                w.store->delete_key(key);
            } else if (what < 14) {
                w.store->delete_all();
                // Earlier changes are swallowed by the clearing; keys set from here on are noted
                // again.
                w.changed.clear();
                w.cleared = true;
            } else {
                ASSERT_TRUE(w.store->flush());
                // The clearing goes before the changed keys, so a key set after delete_all
                // survives in the model.
                if (w.cleared) plain.clear();
                for (const std::string& k : w.changed) {
                    const std::vector<StoreEntry> held = w.store->entries();
                    // The value is looked up in the store instead of being tracked at each step,
                    // so several sets of one key collapse to the last. A changed key that is not
                    // held was deleted.
                    const auto it = std::find_if(held.begin(), held.end(),
                                                 [&](const StoreEntry& e) { return e.key == k; });
                    if (it == held.end()) {
                        plain.erase(k);
                    } else {
                        plain.insert_or_assign(k, it->value);
                    }
                }
                w.changed.clear();
                w.cleared = false;

                Exact want;
                for (const auto& [k, v] : plain) want[k] = exact(v);
                // Read through a third, fresh store, so that neither writer's memory can hide a
                // wrong write. Checking after each flush names the step that went wrong.
                ASSERT_EQ(exact_entries(*open_quietly(file, reports)), want) << "step " << step;
            }
        }
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
}

}  // namespace
}  // namespace gb
