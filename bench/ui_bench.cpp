// The screen layer: routing a pointer through a canvas of 200 controls, and
// a frame of the layer over such a canvas when nothing changed (and, for
// comparison, when everything has to be laid out again).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/content.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_components.hpp"

namespace gb {
namespace {

// 20 panels of 10 controls each (buttons with a picture and a caption, and
// pictures), 200 controls in all, laid over a 1920 x 1080 canvas.
class Screen {
public:
    Screen() : content_(".", registry()), world_(content_, store_) {
        Object& canvas = world_.create_object("Canvas");
        canvas.add_component<Canvas>();
        for (int p = 0; p < 20; ++p) {
            Object& panel = world_.create_object("Panel" + std::to_string(p), &canvas);
            auto& rect = panel.add_component<RectTransform>();
            rect.set_anchors({0, 0}, {0, 0});
            rect.set_pivot({0, 0});
            rect.set_anchored_position({static_cast<float>(p % 5) * 380, static_cast<float>(p / 5) * 260});
            rect.set_size_delta({360, 240});
            for (int c = 0; c < 10; ++c) {
                Object& control = world_.create_object("Control", &panel);
                auto& r = control.add_component<RectTransform>();
                r.set_anchors({0, 0}, {0, 0});
                r.set_pivot({0, 0});
                r.set_anchored_position({static_cast<float>(c % 5) * 70, static_cast<float>(c / 5) * 110});
                r.set_size_delta({64, 100});
                control.add_component<Image>();
                if (c % 2 == 0) {
                    control.add_component<ScreenText>().set_text("Go");
                    control.add_component<Button>();
                }
            }
        }
        ui().layout();
    }
    Ui& ui() { return world_.service<Ui>(); }

private:
    static const ComponentRegistry& registry() {
        static ComponentRegistry r = [] {
            ComponentRegistry out;
            register_engine_components(out);
            register_ui_components(out);
            return out;
        }();
        return r;
    }
    ContentLibrary content_;
    MemoryStore store_;
    World world_;
};

// One pointer down and its routing to the control under it; the point lies
// under the first panel, so the search walks past every control drawn later.
void BM_RoutePointerThrough200Controls(benchmark::State& state) {
    Screen screen;
    Ui& ui = screen.ui();
    std::int32_t id = 0;
    for (auto _ : state) {
        ui.pointer_down(id, {10, 10});
        ui.begin_frame();
        ui.pointer_up(id, {1900, 1070});  // over nothing: no press, the pointer is free again
        ui.begin_frame();
    }
    state.SetLabel("down + up, two events");
    state.counters["controls"] = static_cast<double>(ui.node_count());
}
BENCHMARK(BM_RoutePointerThrough200Controls);

void BM_HitTest200Controls(benchmark::State& state) {
    Screen screen;
    Ui& ui = screen.ui();
    for (auto _ : state) benchmark::DoNotOptimize(ui.receiver_at({10, 10}));
}
BENCHMARK(BM_HitTest200Controls);

// A frame of the layer with nothing changed: the input step (no events) and
// the layout, which is kept.
void BM_UiFrameNothingChanged(benchmark::State& state) {
    Screen screen;
    Ui& ui = screen.ui();
    for (auto _ : state) {
        ui.begin_frame();
        ui.layout();
    }
}
BENCHMARK(BM_UiFrameNothingChanged);

// The same after a change that moves everything: all 220 rectangles again.
void BM_UiRelayout200Controls(benchmark::State& state) {
    Screen screen;
    Ui& ui = screen.ui();
    for (auto _ : state) {
        ui.mark_dirty();
        ui.layout();
    }
}
BENCHMARK(BM_UiRelayout200Controls);

// What a front end reads every frame to draw the screen.
void BM_DrawList200Controls(benchmark::State& state) {
    Screen screen;
    Ui& ui = screen.ui();
    for (auto _ : state) benchmark::DoNotOptimize(ui.draw_list());
}
BENCHMARK(BM_DrawList200Controls);

}  // namespace
}  // namespace gb
