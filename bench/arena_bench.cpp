// One frame of a level with every arena fighting at once and 50 enemies
// alive, chasing the player.

#include <benchmark/benchmark.h>

#include "app/level_run.hpp"
#include "app/session.hpp"
#include "encounters/spawner.hpp"

namespace gb::app {
namespace {

void BM_FrameWithEveryArenaFighting(benchmark::State& state) {
    Session session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 11);
    World& world = session.world();
    if (!open_level(session, "Level1.6")) state.SkipWithError("Level1.6 did not open");
    world.step(1.0f / 60);
    Object* player = world.find_with_tag("Player");
    std::vector<Object*> arenas = world.find_all_with_tag("Spawner");
    // Walk into each arena in turn; an entry switches off the arenas still
    // waiting, so switch them on again before the next.
    for (Object* arena : arenas) {
        for (Object* other : arenas) other->set_active(true);
        player->set_position(arena->position());
        for (int i = 0; i < 3; ++i) world.step(1.0f / 60);
    }
    // Top up to 50 living enemies around the player.
    const TemplateRef kind = world.load_template("AI/E2");
    for (int i = static_cast<int>(world.find_all_with_tag("Enemy").size()); i < 50; ++i) {
        const float angle = static_cast<float>(i) * 0.7f;
        world.instantiate(kind, Pose{player->position() + Vec3{std::cos(angle) * 12, 0, std::sin(angle) * 12}, {}});
        Spawner::EnemyOnLife += 1;
    }
    std::size_t fighting = 0;
    for (Object* arena : arenas) fighting += arena->compare_tag("Untagged") ? 1 : 0;
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["arenas_fighting"] = static_cast<double>(fighting);
    state.counters["enemies"] = static_cast<double>(world.find_all_with_tag("Enemy").size());
}
BENCHMARK(BM_FrameWithEveryArenaFighting)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gb::app
