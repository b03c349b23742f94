// The runtime core: one frame over many objects, lookups by tag, placing a
// template, and the memory an object with two components costs.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/world.hpp"

namespace gb {
namespace {

// Counter works in update and Spinner in late_update, so an object that holds both gives each
// frame one hook of either kind to call. Each body is a single addition, which leaves the world's
// own walk over the components as nearly all of the measured time.
class Counter : public Component {
    GB_COMPONENT(Counter)
public:
    int frames = 0;
    void update() override { ++frames; }
};

class Spinner : public Component {
    GB_COMPONENT(Spinner)
public:
    float angle = 0;
    void late_update() override { angle += 1.0f; }
};

// Members are built in declaration order, and content takes dir and registry, so those two must
// stay declared above it. The benchmarks declare their Services before the World that borrows
// content and store, so the world is destroyed first.
struct Services {
    Services()
        : dir(std::filesystem::temp_directory_path() / "gridblade-engine-bench"),
          content(dir, registry) {
        registry.add<Counter>();
        registry.add<Spinner>();
        std::filesystem::create_directories(dir / "resources/Bench");
        // The stream closes when the constructor returns, so the whole template is on disk before
        // a benchmark can load it.
        std::ofstream file(dir / "resources/Bench/Ten.json");
        // A root and nine descendants, with a component on each.
        file << R"({"name":"Ten","components":[{"type":"Counter"}],"children":[)";
        for (int i = 0; i < 9; ++i) {
            // The comma goes before each child except the first: Part0 has none, Part1 to Part8
            // have one, which keeps the array valid JSON.
            file << (i ? "," : "") << R"({"name":"Part)" << i
                 << R"(","position":[1,0,0],"components":[{"type":"Spinner"}]})";
        }
        file << "]}";
    }
    ~Services() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    ComponentRegistry registry;
    ContentLibrary content;
    MemoryStore store;
};

void fill(World& world, int count) {
    for (int i = 0; i < count; ++i) {
        Object& object = world.create_object("object" + std::to_string(i));
        object.add_component<Counter>();
        object.add_component<Spinner>();
    }
}

void BM_StepObjects(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    const int count = static_cast<int>(state.range(0));
    fill(world, count);
    world.step(1.0f / 60);  // starts
    for (auto _ : state) world.step(1.0f / 60);
    // Rate and invert together give time divided by objects stepped: 1,000 objects at 50 us a
    // frame come to 50 ns each. The stored value is in seconds, and the console adds the "n". The
    // name needs its namespace because Counter alone is the component above.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("2 components each (an every-frame and a late hook), 60 frames a second");
}
BENCHMARK(BM_StepObjects)->ArgName("objects")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Fixed frame counts for an instruction counter: the difference between the
// two, divided by 100, is one frame without the set-up.
BENCHMARK(BM_StepObjects)->ArgName("objects")->Arg(100000)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepObjects)->ArgName("objects")->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The nearest of 50 tagged objects (half of them under a parent), searched
// three times, as three callers in one frame would.
void BM_ThreeNearestByTag(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    Object& arena = world.create_object("Arena");
    arena.set_local_position({10, 0, 10});
    // The grid has seven columns 3 apart. Odd ones hang under the arena and so lie 10 further out
    // on x and z. The nearest to (5, 0, 5) is number 16, at (6, 0, 6), with a squared distance of
    // 2.
    for (int i = 0; i < 50; ++i) {
        Object& enemy = world.create_object("Enemy", i % 2 ? &arena : nullptr);
        enemy.set_tag("Enemy");
        enemy.set_local_position(
            {static_cast<float>(i % 7) * 3.0f, 0, static_cast<float>(i / 7) * 3.0f});
    }
    std::vector<Object*> found;
    const Vec3 here{5, 0, 5};
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s) {
            world.find_all_with_tag("Enemy", found);
            Object* nearest = nullptr;
            float best = 1e30f;
            for (Object* enemy : found) {
                const Vec3 to = enemy->position() - here;
                // Squared distances order the same way as distances, so no root is needed; on a
                // tie the earlier object stays.
                if (dot(to, to) < best) {
                    best = dot(to, to);
                    nearest = enemy;
                }
            }
            benchmark::DoNotOptimize(nearest);
        }
    }
}
BENCHMARK(BM_ThreeNearestByTag);

void BM_FirstByTag(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    // With 998, objects 0 to 997 carry the tag but are switched off, 998 is untagged and 999 is
    // the match; with 0, only 999 has the tag.
    const int inactive_before = static_cast<int>(state.range(0));
    for (int i = 0; i < 1000; ++i) {
        Object& object = world.create_object("o");
        if (i < inactive_before) {
            object.set_tag("Enemy");
            object.set_active(false);
        } else {
            object.set_tag(i == 999 ? "Enemy" : "Untagged");
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.find_with_tag("Enemy"));
    state.SetLabel(inactive_before
                       ? "1000 objects, the match last after 998 inactive ones with the tag"
                       : "1000 objects, the only match created last");
}
BENCHMARK(BM_FirstByTag)->Arg(0)->Arg(998);

void BM_PlaceTenObjectTemplate(benchmark::State& state) {
    Services services;
    World world(services.content, services.store);
    const TemplateRef ten = world.load_template("Bench/Ten");
    int placed = 0;
    for (auto _ : state) {
        Object& root = world.instantiate(ten, Pose{{1, 2, 3}, {}});
        benchmark::DoNotOptimize(&root);
        // Without this the world would grow with the iteration count. Every 1,000 placements, or
        // 10,000 objects, it is emptied with the clock stopped.
        if (++placed % 1000 == 0) {
            state.PauseTiming();
            for (Object* o : world.objects()) world.remove(*o);
            world.step(0);
            state.ResumeTiming();
        }
    }
    state.SetLabel("a root and 9 children, one component each");
}
BENCHMARK(BM_PlaceTenObjectTemplate);

void BM_MemoryPerObject(benchmark::State& state) {
    Services services;
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = mallinfo2().uordblks;
        state.ResumeTiming();
        {
            World world(services.content, services.store);
            fill(world, 10000);
            // Stepping before the reading counts whatever the first frame allocates as well.
            world.step(1.0f / 60);
            state.PauseTiming();
            // The difference also holds the world's own storage, spread over the 10,000 objects;
            // that divisor must match the count given to fill.
            const auto used = mallinfo2().uordblks - before;
            state.counters["bytes_per_object"] = static_cast<double>(used) / 10000.0;
            state.counters["MB_for_10000"] = static_cast<double>(used) / (1024.0 * 1024.0);
            // The clock runs again before the scope closes, so the time includes tearing the world
            // down.
            state.ResumeTiming();
        }
    }
    state.SetLabel("10000 objects, 2 components each, heap in use");
}
BENCHMARK(BM_MemoryPerObject)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb
