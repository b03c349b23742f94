// Cost of saving progress with the SQLite backend.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 1000;

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("gridblade-store-bench-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> make_keys() {
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) keys.push_back("level." + std::to_string(i) + ".best");
    return keys;
}

// One write of a kind chosen by the key's position: ints, floats and texts in turn.
void write_mixed(gb::Store& store, const std::string& key, int i, int round) {
    switch (i % 3) {
        case 0:
            store.set_int(key, i * 7 + round);
            break;
        case 1:
            store.set_float(key, static_cast<float>(i) * 0.25f + static_cast<float>(round));
            break;
        default:
            store.set_string(key, "rank " + std::to_string(i + round));
            break;
    }
}

std::unique_ptr<gb::SqliteStore> open_store(const fs::path& file, benchmark::State& state) {
    return gb::SqliteStore::open(
        file, [&state](const std::string& message) { state.SkipWithError(message.c_str()); });
}

// A database at `file` holding the first `count` keys, written and flushed.
std::unique_ptr<gb::SqliteStore> filled_store(const fs::path& file, const std::vector<std::string>& keys,
                                              int count, benchmark::State& state) {
    auto store = open_store(file, state);
    for (int i = 0; i < count; ++i) write_mixed(*store, keys[i], i, 0);
    if (!store->flush()) state.SkipWithError("setup flush failed");
    return store;
}

// 1,000 writes of distinct keys into a new database, then one flush.
void BM_ThousandWritesAndFlush(benchmark::State& state) {
    TempDir dir;
    const std::vector<std::string> keys = make_keys();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = dir.path() / ("progress-" + std::to_string(round) + ".sqlite");
        auto store = open_store(file, state);
        state.ResumeTiming();

        for (int i = 0; i < kKeys; ++i) write_mixed(*store, keys[i], i, round);
        if (!store->flush()) state.SkipWithError("flush failed");

        state.PauseTiming();
        store.reset();
        fs::remove(file);
        ++round;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ThousandWritesAndFlush)->Unit(benchmark::kMillisecond);

// A flush of 1,000 pending changes (900 updates, then 100 deletions or
// re-insertions by turns) over a database already holding 1,000 keys.
void BM_FlushThousandChangesOverThousandKeys(benchmark::State& state) {
    TempDir dir;
    const std::vector<std::string> keys = make_keys();
    auto store = filled_store(dir.path() / "progress.sqlite", keys, kKeys, state);

    int round = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kKeys; ++i) {
            if (i < 900) {
                write_mixed(*store, keys[i], i, round);
            } else if (round % 2 == 1) {
                store->delete_key(keys[i]);
            } else {
                write_mixed(*store, keys[i], i, round);
            }
        }
        ++round;
        state.ResumeTiming();

        if (!store->flush()) state.SkipWithError("flush failed");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_FlushThousandChangesOverThousandKeys)->Unit(benchmark::kMillisecond);

// The game's usual flush: one changed key over a database of 100 keys (one
// commit and its syncs).
void BM_FlushOneChangedKeyOverHundredKeys(benchmark::State& state) {
    TempDir dir;
    const std::vector<std::string> keys = make_keys();
    auto store = filled_store(dir.path() / "progress.sqlite", keys, 100, state);
    int round = 1;
    for (auto _ : state) {
        store->set_int("Score", round++);
        if (!store->flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_FlushOneChangedKeyOverHundredKeys)->Unit(benchmark::kMillisecond);

// A flush of 1,000 pending keys each set to the value the file already holds.
void BM_FlushThousandUnchangedValues(benchmark::State& state) {
    TempDir dir;
    const std::vector<std::string> keys = make_keys();
    auto store = filled_store(dir.path() / "progress.sqlite", keys, kKeys, state);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kKeys; ++i) write_mixed(*store, keys[i], i, 0);
        state.ResumeTiming();
        if (!store->flush()) state.SkipWithError("flush failed");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_FlushThousandUnchangedValues)->Unit(benchmark::kMillisecond);

// Opening a database of 1,000 keys: checks and loads every row into the cache.
void BM_OpenThousandKeys(benchmark::State& state) {
    TempDir dir;
    const fs::path file = dir.path() / "progress.sqlite";
    filled_store(file, make_keys(), kKeys, state);
    for (auto _ : state) {
        auto store = open_store(file, state);
        benchmark::DoNotOptimize(store->get_int("level.0.best"));
    }
}
BENCHMARK(BM_OpenThousandKeys)->Unit(benchmark::kMillisecond);

}  // namespace
