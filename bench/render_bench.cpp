// The window's cost per frame for Level1.6 with every arena fighting and 50
// enemies alive: building the draw list on the CPU, and drawing it at
// 1280x720 (under Xvfb with Mesa's software renderer when no display is
// set; a real GPU is far faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "../tests/platform/render/xvfb_display.hpp"
#include "app/frame_builder.hpp"
#include "app/level_run.hpp"
#include "app/session.hpp"
#include "encounters/spawner.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/renderer.hpp"
#include "platform/window/window.hpp"

namespace gb::app {
namespace {

// Level1.6 with each arena entered in turn (switched on again after every
// entry) and topped up to 50 living enemies around the hero.
std::unique_ptr<Session> fighting_level() {
    auto session = std::make_unique<Session>(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 11);
    World& world = session->world();
    if (!open_level(*session, "Level1.6")) return nullptr;
    for (int i = 0; i < 5; ++i) world.step(1.0f / 60);
    std::vector<Object*> arenas = world.find_all_with_tag("Spawner");
    for (Object* arena : arenas) {
        for (Object* other : arenas) other->set_active(true);
        world.find_with_tag("Player")->set_position(arena->position());
        for (int i = 0; i < 3; ++i) world.step(1.0f / 60);
    }
    const TemplateRef kind = world.load_template("AI/E2");
    for (int i = static_cast<int>(world.find_all_with_tag("Enemy").size()); i < 50; ++i) {
        const float angle = static_cast<float>(i) * 0.7f;
        const Vec3 at = world.find_with_tag("Player")->position();
        world.instantiate(kind, Pose{at + Vec3{std::cos(angle) * 12, 0, std::sin(angle) * 12}, {}});
        Spawner::EnemyOnLife += 1;
    }
    for (int i = 0; i < 30; ++i) world.step(1.0f / 60);
    return session;
}

void BM_BuildDrawListLevel1_6Fighting(benchmark::State& state) {
    auto session = fighting_level();
    if (!session) {
        state.SkipWithError("Level1.6 did not open");
        return;
    }
    FrameBuilder builder;
    render::DrawList list;
    for (auto _ : state) {
        builder.build(session->world(), list);
        benchmark::DoNotOptimize(list.boxes.data());
    }
    state.counters["boxes"] = static_cast<double>(list.boxes.size() + list.glow_boxes.size());
    state.counters["meshes"] = static_cast<double>(list.meshes.size());
    state.counters["enemies"] = static_cast<double>(session->world().find_all_with_tag("Enemy").size());
}
BENCHMARK(BM_BuildDrawListLevel1_6Fighting)->Unit(benchmark::kMicrosecond);

void BM_DrawLevel1_6Fighting1280x720(benchmark::State& state) {
    auto session = fighting_level();
    if (!session) {
        state.SkipWithError("Level1.6 did not open");
        return;
    }
    window::WindowOptions options;
    options.vsync = false;
    // The display there is, else a virtual one of our own.
    std::unique_ptr<test::XvfbDisplay> display;
    std::unique_ptr<window::Window> win;
    try {
        try {
            win = std::make_unique<window::Window>(options);
        } catch (const window::WindowError&) {
            display = std::make_unique<test::XvfbDisplay>();
            win = std::make_unique<window::Window>(options);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    render::Renderer renderer;
    FrameBuilder builder;
    render::DrawList list;
    builder.build(session->world(), list);
    for (auto _ : state) {
        renderer.draw(list, win->framebuffer_width(), win->framebuffer_height());
        glFinish();  // the frame is drawn, not just queued
    }
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["triangles"] = static_cast<double>(renderer.stats().triangles);
}
BENCHMARK(BM_DrawLevel1_6Fighting1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gb::app
