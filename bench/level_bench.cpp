// Building a whole level headless from the content files: description,
// playing field, every piece and the terrain.

#include <benchmark/benchmark.h>

#include "app/level_run.hpp"
#include "app/session.hpp"

namespace gb::app {
namespace {

void BM_BuildLevelFromFiles(benchmark::State& state, const char* level) {
    std::size_t objects = 0;
    for (auto _ : state) {
        // A new session reads every content file again.
        Session session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 7);
        if (!open_level(session, level)) state.SkipWithError("the level scene did not open");
        session.world().step(Clock::kFixedStep);
        if (!session.world().error_reports().empty()) {
            state.SkipWithError(session.world().error_reports().front().text().c_str());
        }
        objects = session.world().object_count();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK_CAPTURE(BM_BuildLevelFromFiles, Level1_1, "Level1.1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildLevelFromFiles, Level1_6, "Level1.6")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb::app
