// How fast an autopilot run simulates: game seconds per wall-clock second,
// for Level1.6 (five arenas) with seed 1, from opening the level to the goal.

#include <benchmark/benchmark.h>

#include <sstream>

#include "app/commands.hpp"

namespace gb::app {
namespace {

void BM_AutopilotLevel1_6(benchmark::State& state) {
    double game_seconds = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        const int code = run({"play", "--level", "Level1.6", "--autopilot", "--seed", "1",
                              "--data-dir", "/tmp/gridblade-autopilot-bench"},
                             out, err);
        if (code != 0) {
            state.SkipWithError("the autopilot did not reach the goal");
            return;
        }
        // The timeline's last line starts with the game time of the goal.
        const std::string text = out.str();
        const std::size_t at = text.rfind("autopilot: goal reached");
        const std::size_t line = text.rfind('\n', at);
        game_seconds = std::stod(text.substr(line + 1, at - line - 1));
    }
    state.counters["game_seconds"] = game_seconds;
    state.counters["game_seconds_per_second"] = benchmark::Counter(
        game_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutopilotLevel1_6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb::app
