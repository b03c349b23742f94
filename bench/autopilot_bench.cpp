// How fast an autopilot run simulates: game seconds per wall-clock second,
// from opening the level to the goal, each run on a fresh saved progress (a
// progress that builds up between runs changes what the next run plays).
//
// In process: Level1.6 (five arenas) with seed 1. Whole process: the program
// itself over every shipped level (as the content lists them, 72 now) with
// seeds 1 to 3, startup included; and over the first six levels only, the
// set the figures before the 72 levels were measured on.
//
// The saved progress goes to a fresh folder under the temporary folder, on
// disk: its syncs (12 a run on a fresh folder, 2 of them to make the file)
// take from under a millisecond each on a quiet disk to over 10 ms on a busy
// one. The ...InMemory variants put the
// folder in /dev/shm, so that they measure the game and not the disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/session.hpp"
#include "level/level_checks.hpp"

namespace gb::app {
namespace {

using WallClock = std::chrono::steady_clock;

// The game time of the goal: the timeline line "<t>s  autopilot: goal reached".
double goal_time(const std::string& timeline) {
    const std::size_t at = timeline.rfind("autopilot: goal reached");
    if (at == std::string::npos) return -1;
    const std::size_t line = timeline.rfind('\n', at);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    return std::stod(timeline.substr(from, at - from));
}

// Where fresh data folders go: on disk, or in memory.
enum class Store { Disk, Memory };

std::filesystem::path folder_for(Store store) {
    return store == Store::Memory ? std::filesystem::path("/dev/shm")
                                  : std::filesystem::temp_directory_path();
}

// A fresh, empty data folder for one run, removed afterwards.
class FreshDataDir {
public:
    explicit FreshDataDir(Store store) {
        std::string pattern = (folder_for(store) / "gridblade-autopilot-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~FreshDataDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void autopilot_level1_6(benchmark::State& state, Store store) {
    double game_seconds = 0;
    double game_total = 0;
    WallClock::duration wall{};
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<FreshDataDir>(store);
        if (dir->path().empty()) {
            state.SkipWithError("no fresh data folder could be made");
            return;
        }
        std::ostringstream out, err;
        state.ResumeTiming();
        const auto t0 = WallClock::now();
        const int code = run({"play", "--level", "Level1.6", "--autopilot", "--seed", "1",
                              "--data-dir", dir->path()},
                             out, err);
        wall += WallClock::now() - t0;
        state.PauseTiming();
        dir.reset();
        if (code != 0) {
            state.SkipWithError("the autopilot did not reach the goal");
            return;
        }
        game_seconds = goal_time(out.str());
        game_total += game_seconds;
        state.ResumeTiming();
    }
    state.counters["game_seconds"] = game_seconds;
    state.counters["game_seconds_per_wall_second"] =
        game_total / std::chrono::duration<double>(wall).count();
}
void BM_AutopilotLevel1_6(benchmark::State& state) {
    autopilot_level1_6(state, Store::Disk);
}
BENCHMARK(BM_AutopilotLevel1_6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutopilotLevel1_6InMemory(benchmark::State& state) {
    autopilot_level1_6(state, Store::Memory);
}
BENCHMARK(BM_AutopilotLevel1_6InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the program and returns what it printed; the exit code in `code`.
std::string run_program(const std::string& command, int& code) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        code = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    code = pclose(pipe);
    return out;
}

// The program the whole-process figures run: this build's, or another build's
// named by GRIDBLADE_BENCH_PROGRAM (to set two builds side by side).
std::string program() {
    const char* other = std::getenv("GRIDBLADE_BENCH_PROGRAM");
    return other && *other ? other : GRIDBLADE_PROGRAM;
}

// Every level the content ships, in name order.
std::vector<std::string> shipped_levels() {
    ComponentRegistry registry;
    register_all_components(registry);
    const ContentLibrary content(GRIDBLADE_CONTENT_DIR, registry);
    std::vector<std::string> names = stored_level_names(content);
    std::sort(names.begin(), names.end());
    return names;
}

void levels_whole_process(benchmark::State& state, const std::vector<std::string>& levels,
                          Store store) {
    double game_total = 0;
    WallClock::duration wall{};
    for (auto _ : state) {
        for (const std::string& level : levels) {
            for (const char* seed : {"1", "2", "3"}) {
                state.PauseTiming();
                auto dir = std::make_unique<FreshDataDir>(store);
                if (dir->path().empty()) {
                    state.SkipWithError("no fresh data folder could be made");
                    return;
                }
                const std::string command = program() +
                                            " play --autopilot --level " + level + " --seed " +
                                            seed + " --data-dir " + dir->path() + " 2>&1";
                state.ResumeTiming();
                int code = 0;
                const auto t0 = WallClock::now();
                const std::string timeline = run_program(command, code);
                wall += WallClock::now() - t0;
                state.PauseTiming();
                dir.reset();
                const double t = goal_time(timeline);
                if (code != 0 || t < 0) {
                    state.SkipWithError((level + " seed " + seed + " did not reach the goal").c_str());
                    return;
                }
                game_total += t;
                state.ResumeTiming();
            }
        }
    }
    state.counters["levels"] = static_cast<double>(levels.size());
    state.counters["game_seconds"] = game_total / static_cast<double>(state.iterations());
    state.counters["game_seconds_per_wall_second"] =
        game_total / std::chrono::duration<double>(wall).count();
}

const std::vector<std::string> kFirstSix{"Level1.1", "Level1.2", "Level1.3",
                                         "Level1.4", "Level1.5", "Level1.6"};

void BM_AutopilotEveryLevelWholeProcess(benchmark::State& state) {
    levels_whole_process(state, shipped_levels(), Store::Disk);
}
BENCHMARK(BM_AutopilotEveryLevelWholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutopilotEveryLevelWholeProcessInMemory(benchmark::State& state) {
    levels_whole_process(state, shipped_levels(), Store::Memory);
}
BENCHMARK(BM_AutopilotEveryLevelWholeProcessInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutopilotFirstSixLevelsWholeProcess(benchmark::State& state) {
    levels_whole_process(state, kFirstSix, Store::Disk);
}
BENCHMARK(BM_AutopilotFirstSixLevelsWholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutopilotFirstSixLevelsWholeProcessInMemory(benchmark::State& state) {
    levels_whole_process(state, kFirstSix, Store::Memory);
}
BENCHMARK(BM_AutopilotFirstSixLevelsWholeProcessInMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace gb::app
