// Four small scenarios kept the same as in an outside runtime's headless
// build, so the per-frame cost can be compared from this tree: an empty
// frame; 1,000 objects with two per-frame scripts each; and the nearest of 50
// enemies, searched 3 and 100 times in a frame, as targeting does.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/world.hpp"

namespace gb {
namespace {

class Mover : public Component {
    GB_COMPONENT(Mover)
public:
    void update() override {
        Object& o = object();
        o.set_local_position(o.local_position() + Vec3{0.001f, 0, 0});
    }
};

class Turner : public Component {
    GB_COMPONENT(Turner)
public:
    float angle = 0;
    void update() override { angle += 0.5f; }
};

// Searches the tagged objects for the nearest one each frame, `searches`
// times over (a fresh search each time, as separate callers would).
class Seeker : public Component {
    GB_COMPONENT(Seeker)
public:
    int searches = 3;
    Object* found = nullptr;
    void update() override {
        const Vec3 here = object().position();
        for (int s = 0; s < searches; ++s) {
            world().find_all_with_tag("Enemy", candidates_);
            Object* nearest = nullptr;
            float best = 1e30f;
            for (Object* enemy : candidates_) {
                const Vec3 to = enemy->position() - here;
                const float d = dot(to, to);
                if (d < best) {
                    best = d;
                    nearest = enemy;
                }
            }
            found = nearest;
        }
    }

private:
    std::vector<Object*> candidates_;
};

struct Services {
    Services() : dir(std::filesystem::temp_directory_path() / "gridblade-twin-bench"),
                 content(dir, registry) {}
    std::filesystem::path dir;
    ComponentRegistry registry;
    ContentLibrary content;
    MemoryStore store;
};

void BM_TwinEmptyFrame(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    world.step(1.0f / 60);
    for (auto _ : state) world.step(1.0f / 60);
}
BENCHMARK(BM_TwinEmptyFrame);

void BM_TwinThousandObjectsTwoScripts(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    for (int i = 0; i < 1000; ++i) {
        Object& o = world.create_object("o" + std::to_string(i));
        o.add_component<Mover>();
        o.add_component<Turner>();
    }
    world.step(1.0f / 60);
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["ns_per_hook"] = benchmark::Counter(
        2000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwinThousandObjectsTwoScripts)->Unit(benchmark::kMicrosecond);
// Fixed frame counts: under an instruction counter the difference between
// the two, divided by 1,000, is one frame without the set-up.
BENCHMARK(BM_TwinThousandObjectsTwoScripts)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwinThousandObjectsTwoScripts)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Fifty enemies, some under a parent (as spawned ones sit in their arena),
// and one seeker running `range(0)` searches a frame.
void BM_TwinNearestEnemy(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    Object& arena = world.create_object("Arena");
    arena.set_local_position({10, 0, 10});
    for (int i = 0; i < 50; ++i) {
        Object& enemy = world.create_object("Enemy" + std::to_string(i), i % 2 ? &arena : nullptr);
        enemy.set_tag("Enemy");
        enemy.set_local_position(
            {static_cast<float>(i % 7) * 3.0f, 0, static_cast<float>(i / 7) * 3.0f});
    }
    for (int i = 0; i < 20; ++i) world.create_object("Prop" + std::to_string(i)).set_tag("Prop");
    Object& hero = world.create_object("Hero");
    hero.set_local_position({5, 0, 5});
    auto& seeker = hero.add_component<Seeker>();
    seeker.searches = static_cast<int>(state.range(0));
    world.step(1.0f / 60);
    for (auto _ : state) {
        world.step(1.0f / 60);
        benchmark::DoNotOptimize(seeker.found);
    }
}
BENCHMARK(BM_TwinNearestEnemy)->ArgName("searches")->Arg(3)->Arg(100);

}  // namespace
}  // namespace gb
