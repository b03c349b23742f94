// The three nearest-enemy searches of a frame (the camera turn, the lock-on
// marker and the hero's combat assist), each over 50 enemies tagged "Enemy"
// in a world of a level's size, with nothing cached between frames.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/character/hero_character.hpp"
#include "platform/engine/content.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"
#include "player/targeting.hpp"

namespace gb {
namespace {

void BM_ThreeEnemySearchesWith50Enemies(benchmark::State& state) {
    ComponentRegistry registry;
    ContentLibrary content(GRIDBLADE_CONTENT_DIR, registry);
    MemoryStore store;
    World world(content, store);
    // Other objects, as in a built level (walls, props, cells).
    for (int i = 0; i < 1500; ++i) world.create_object("Piece" + std::to_string(i));
    for (int i = 0; i < 50; ++i) {
        Object& e = world.create_object("Enemy" + std::to_string(i));
        e.set_tag("Enemy");
        const float a = static_cast<float>(i) * 0.37f;
        e.set_position({std::cos(a) * (5 + static_cast<float>(i % 7)), 0, std::sin(a) * 9});
    }
    Object& pivot = world.create_object("CameraPivot");
    auto& camera = pivot.add_component<CameraRotate>();
    camera.speed = 1;
    auto& lock = world.create_object("LockOnMarker").add_component<myLockOn>();
    Object& hero_object = world.create_object("Hero");
    auto& hero = hero_object.add_component<HeroCharacter>();
    for (auto _ : state) {
        camera.FindClosestEnemy();
        camera.RotateToEnemy();
        lock.FindClosestEnemy();
        hero.FindClosestEnemy();
        benchmark::DoNotOptimize(camera.closest.get());
        benchmark::DoNotOptimize(lock.closest.get());
        benchmark::DoNotOptimize(hero.closest.get());
    }
}
BENCHMARK(BM_ThreeEnemySearchesWith50Enemies);

}  // namespace
}  // namespace gb
