// One frame of a level with every arena fighting at once and 50 (or 1,000)
// enemies alive, chasing the player.

#include <benchmark/benchmark.h>

#include "app/level_run.hpp"
#include "app/session.hpp"
#include "encounters/spawner.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/input/input.hpp"
#include "platform/mesh/ground.hpp"

namespace gb::app {
namespace {

void BM_FrameWithEveryArenaFighting(benchmark::State& state) {
    Session session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 11);
    World& world = session.world();
    if (!open_level(session, "Level1.6")) {
        state.SkipWithError("Level1.6 did not open");
        return;
    }
    for (int i = 0; i < 5; ++i) world.step(1.0f / 60);  // the hero is placed in the second frame
    std::vector<Object*> arenas = world.find_all_with_tag("Spawner");
    // Walk into each arena in turn; an entry switches off the arenas still
    // waiting, so switch them on again before the next.
    for (Object* arena : arenas) {
        for (Object* other : arenas) other->set_active(true);
        world.find_with_tag("Player")->set_position(arena->position());
        for (int i = 0; i < 3; ++i) world.step(1.0f / 60);
    }
    // Top up the living enemies around the player, in rings further out as
    // there are more.
    const int wanted = static_cast<int>(state.range(0));
    const TemplateRef kind = world.load_template("AI/E2");
    for (int i = static_cast<int>(world.find_all_with_tag("Enemy").size()); i < wanted; ++i) {
        const float angle = static_cast<float>(i) * 0.7f;
        const float ring = 12.0f + static_cast<float>(i / 50) * 2.0f;
        const Vec3 at = world.find_with_tag("Player")->position();
        world.instantiate(kind,
                          Pose{at + Vec3{std::cos(angle) * ring, 0, std::sin(angle) * ring}, {}});
        Spawner::EnemyOnLife += 1;
    }
    // In play the hero walks into an arena, and its first step builds the
    // ground's height index (a one-off of about 1.8 M instructions) long
    // before any fight. Here it was put in place: ask once, as that step would.
    if (const Ground* ground = world.find_service<Ground>()) {
        const Vec3 at = world.find_with_tag("Player")->position();
        benchmark::DoNotOptimize(ground->height_at(at.x, at.z));
    }
    world.step(1.0f / 60);  // the new enemies start (and arm themselves) outside the timing
    std::size_t fighting = 0;
    for (Object* arena : arenas) fighting += arena->compare_tag("Untagged") ? 1 : 0;
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["arenas_fighting"] = static_cast<double>(fighting);
    state.counters["enemies"] = static_cast<double>(world.find_all_with_tag("Enemy").size());
}
BENCHMARK(BM_FrameWithEveryArenaFighting)
    ->ArgName("enemies")
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// The same, for a fixed number of frames: always the same frames of the
// fight, so that instruction counts (valgrind --tool=callgrind) of two
// builds compare exactly, where times on a loaded machine do not.
void BM_FixedFramesWithEveryArenaFighting(benchmark::State& state) {
    BM_FrameWithEveryArenaFighting(state);
}
BENCHMARK(BM_FixedFramesWithEveryArenaFighting)
    ->ArgName("enemies")
    ->Arg(50)
    ->Arg(1000)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The same set-up with 100 frames: the difference of the two counts over
// 200 frames is the cost of a frame, set-up left out.
void BM_FixedFramesWithEveryArenaFightingShort(benchmark::State& state) {
    BM_FrameWithEveryArenaFighting(state);
}
BENCHMARK(BM_FixedFramesWithEveryArenaFightingShort)
    ->ArgName("enemies")
    ->Arg(50)
    ->Arg(1000)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The same for 1,000 frames (the first 16.7 s of the fight): the crowd
// round the hero grows denser as the fight goes on, so later frames cost
// more than the first 300.
void BM_FixedFramesWithEveryArenaFightingLong(benchmark::State& state) {
    BM_FrameWithEveryArenaFighting(state);
}
BENCHMARK(BM_FixedFramesWithEveryArenaFightingLong)
    ->ArgName("enemies")
    ->Arg(50)
    ->Arg(1000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// One frame of the hero fighting 20 enemies: it walks and strikes through the
// virtual input while they close in and strike back.
void BM_FrameWithTheHeroFightingTwentyEnemies(benchmark::State& state) {
    Session session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 5);
    World& world = session.world();
    if (!open_level(session, "Level1.1")) {
        state.SkipWithError("Level1.1 did not open");
        return;
    }
    for (int i = 0; i < 5; ++i) world.step(1.0f / 60);
    Object* hero = world.find_with_tag("Player");
    if (!hero || !hero->get_component<HeroCharacter>()) {
        state.SkipWithError("no hero");
        return;
    }
    hero->get_component<HeroCharacter>()->health = 1e9f;    // it must last the whole run
    const TemplateRef kind = world.load_template("AI/E8");  // the toughest, so few die
    for (int i = 0; i < 20; ++i) {
        const float angle = static_cast<float>(i) * 0.9f;
        Object& enemy = world.instantiate(
            kind, Pose{hero->position() + Vec3{std::cos(angle) * 4, 0, std::sin(angle) * 4}, {}});
        enemy.get_component<EnemyCharacter>()->health = 1e9f;  // the fight lasts the whole run
    }
    Input& input = world.service<Input>();
    input.set_axis("Horizontal", 0.3f);
    long frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) input.press("RB");
        if (frame % 30 == 1) input.release("RB");
        world.step(1.0f / 60);
    }
    state.counters["enemies"] = static_cast<double>(world.find_all_with_tag("Enemy").size());
}
BENCHMARK(BM_FrameWithTheHeroFightingTwentyEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gb::app
