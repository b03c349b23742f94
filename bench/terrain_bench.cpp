// Cost of shaping a 256 x 256 vertex ground, against a loop that only
// evaluates the same noise at the same points, and of height queries on it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "level/mesh_terrain_generator.hpp"
#include "platform/engine/content.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/noise.hpp"

namespace {

using namespace gb;

constexpr std::int32_t kQuads = 255;  // 256 x 256 vertices
constexpr float kExtent = 255;

ComponentRegistry bench_registry() {
    ComponentRegistry registry;
    register_mesh_components(registry);
    register_terrain_components(registry);
    return registry;
}

// A world with one ground object, shaped like a level's: border on, curves
// easing the edges down, a four-key gradient.
class Scene {
public:
    explicit Scene(bool use_border)
        : registry_(bench_registry()),
          content_(GRIDBLADE_CONTENT_DIR, registry_),
          world_(content_, store_) {
        world_.random().seed(7);
        asset = std::make_shared<const Mesh>(make_grid_mesh({kExtent, kExtent}, kQuads));
        ground = &world_.create_object("Ground");
        view = &ground->add_component<MeshView>();
        view->set_mesh(asset);
        collision = &ground->add_component<CollisionMesh>();
        collision->fromMeshView = false;
        generator = &ground->add_component<MeshTerrainGenerator>();
        generator->useBorder = use_border;
        generator->meshVerteces = {kExtent, kExtent};
        generator->border = 10;
        generator->nCurve = Curve::linear(0, 0, 5, 1);
        generator->curve = Curve::linear(0, 1, 5, 0);
        generator->gradient.colour_keys = {{0, {0.2f, 0.3f, 0.8f, 1}},
                                           {0.3f, {0.8f, 0.8f, 0.5f, 1}},
                                           {0.6f, {0.2f, 0.6f, 0.2f, 1}},
                                           {1, {1, 1, 1, 1}}};
        world_.step(0.01f);  // the first generation, at start
    }

    // One run from the flat asset, as at a level start.
    void generate() {
        view->set_mesh(asset);
        generator->StartMeshGeneration();
    }

    float noise_only() const {
        float sum = 0;
        const Vec2 offset = generator->offset;
        const float scale = generator->scale;
        for (const Vec3& v : asset->vertices()) {
            sum += perlin_noise(offset.x + v.x * scale, offset.y + v.z * scale);
        }
        return sum;
    }

    std::shared_ptr<const Mesh> asset;
    Object* ground = nullptr;
    MeshView* view = nullptr;
    CollisionMesh* collision = nullptr;
    MeshTerrainGenerator* generator = nullptr;

private:
    ComponentRegistry registry_;
    ContentLibrary content_;
    MemoryStore store_;
    World world_;
};

void BM_Generation(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    for (auto _ : state) {
        scene.generate();
        benchmark::DoNotOptimize(scene.view->mesh().vertices().data());
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(scene.asset->vertices().size()));
}
BENCHMARK(BM_Generation)->ArgName("border")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NoiseOnly(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) benchmark::DoNotOptimize(scene.noise_only());
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(scene.asset->vertices().size()));
}
BENCHMARK(BM_NoiseOnly)->Unit(benchmark::kMillisecond);

// Both loops in turn on the same data; the counter is generation time over
// noise-only time.
void BM_GenerationOverNoise(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    using Clock = std::chrono::steady_clock;
    Clock::duration generation{}, noise{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.generate();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(scene.noise_only());
        const auto t2 = Clock::now();
        generation += t1 - t0;
        noise += t2 - t1;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["generation_ms"] = ms(generation);
    state.counters["noise_ms"] = ms(noise);
    state.counters["ratio"] = std::chrono::duration<double>(generation).count() /
                              std::chrono::duration<double>(noise).count();
}
BENCHMARK(BM_GenerationOverNoise)->ArgName("border")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Building the collision buckets alone (part of every generation).
void BM_CollisionSetMesh(benchmark::State& state) {
    Scene scene(true);
    const auto surface = scene.collision->shared_mesh();
    for (auto _ : state) scene.collision->set_mesh(surface);
}
BENCHMARK(BM_CollisionSetMesh)->Unit(benchmark::kMillisecond);

// Height queries at random spots of a posed ground.
void BM_HeightAt(benchmark::State& state) {
    Scene scene(true);
    scene.ground->set_local_position({-100, 2, 40});
    scene.ground->set_local_scale({0.5f, 1, 0.5f});
    scene.ground->set_local_rotation(Quat::from_euler({0, 30, 0}));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(0, kExtent);
    std::vector<Vec3> spots;
    for (int i = 0; i < 4096; ++i)
        spots.push_back(scene.ground->transform_point({across(rng), 0, across(rng)}));
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = spots[i++ & 4095];
        benchmark::DoNotOptimize(scene.collision->height_at(p.x, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightAt);

// Height queries on a ground that is only moved, as the levels place theirs:
// along short walks, as characters ask at every step, and at random spots;
// through height_at, or the general line search it must agree with.
void BM_HeightAtTranslated(benchmark::State& state) {
    Scene scene(true);
    scene.ground->set_local_position({-40, -0.05f, -44});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(1, kExtent - 1), turn(-3.1416f, 3.1416f);
    std::vector<Vec3> spots;
    const bool walking = state.range(0) != 0;
    for (int walk = 0; walk < 64; ++walk) {
        Vec3 p{across(rng), 0, across(rng)};
        const float heading = turn(rng);
        for (int step = 0; step < 64; ++step) {
            spots.push_back(scene.ground->transform_point(p));
            p = walking ? p + Vec3{std::sin(heading), 0, std::cos(heading)} * 0.06f
                        : Vec3{across(rng), 0, across(rng)};
        }
    }
    const bool line_search = state.range(1) != 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = spots[i++ & 4095];
        benchmark::DoNotOptimize(line_search ? scene.collision->height_at_by_line_search(p.x, p.z)
                                             : scene.collision->height_at(p.x, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightAtTranslated)
    ->ArgNames({"walking", "line_search"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

// Slanted rays across the ground, as a camera or a throw would cast them.
void BM_RaycastSlanted(benchmark::State& state) {
    Scene scene(true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(0, kExtent), unit(-1, 1);
    std::vector<std::pair<Vec3, Vec3>> rays;
    for (int i = 0; i < 4096; ++i) {
        rays.push_back(
            {{across(rng), 6, across(rng)}, normalized(Vec3{unit(rng), -0.3f, unit(rng)})});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [origin, direction] = rays[i++ & 4095];
        benchmark::DoNotOptimize(scene.collision->raycast(origin, direction, 100));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastSlanted);

}  // namespace
