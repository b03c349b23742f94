#pragma once
// A world with a canvas, and helpers to put controls on it and press them
// with pointer events.

#include <string>
#include <vector>

#include "platform/engine/engine_components.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_components.hpp"
#include "test_support.hpp"

namespace gb::test {

// Records the operations screen controls call on it.
class Recorder : public Component {
    GB_COMPONENT(Recorder)
public:
    std::vector<std::string> calls;
    Recorder() {
        register_operation("Hit", [this] { calls.push_back("Hit"); });
        register_text_operation("Say", [this](const std::string& t) { calls.push_back("Say " + t); });
        register_int_operation("Count", [this](std::int32_t n) {
            calls.push_back("Count " + std::to_string(n));
        });
        register_float_operation("Level", [this](float f) {
            calls.push_back("Level " + std::to_string(f));
        });
    }
};

// Collects the world's events of one kind.
class EventLog : public WorldListener {
public:
    std::vector<std::string> lines;
    void on_event(std::string_view kind, std::string_view text) override {
        lines.push_back(std::string(kind) + ": " + std::string(text));
    }
};

inline ComponentRegistry ui_registry() {
    ComponentRegistry registry;
    register_engine_components(registry);
    register_ui_components(registry);
    registry.add<Recorder>();
    return registry;
}

class UiFixture {
public:
    UiFixture() : content_(ui_registry()) {
        world().add_listener(&events);
        canvas_object = &world().create_object("Canvas");
        canvas = &canvas_object->add_component<Canvas>();
        target = &world().create_object("Target");
        recorder = &target->add_component<Recorder>();
    }
    ~UiFixture() { world().remove_listener(&events); }

    World& world() { return content_.world(); }
    Ui& ui() { return world().service<Ui>(); }

    // An object under `parent` (the canvas by default) with a rectangle of
    // that size whose top-left corner is at (x, y) of the parent.
    Object& box(const std::string& name, float x, float y, float w, float h,
                Object* parent = nullptr) {
        Object& o = world().create_object(name, parent ? parent : canvas_object);
        auto& rect = o.add_component<RectTransform>();
        rect.set_anchors({0, 0}, {0, 0});
        rect.set_pivot({0, 0});
        rect.set_anchored_position({x, y});
        rect.set_size_delta({w, h});
        return o;
    }
    // A button that calls Recorder.Say(name) when pressed.
    Button& button(const std::string& name, float x, float y, float w, float h,
                   Object* parent = nullptr) {
        Button& b = box(name, x, y, w, h, parent).add_component<Button>();
        UiCall call;
        call.target = target->ref();
        call.operation = "Say";
        call.argument = UiCall::Argument::Text;
        call.text = name;
        b.onClick.push_back(call);
        return b;
    }
    void frame() { world().step(1.0f / 60); }
    void click(float x, float y, std::int32_t id = 0) {
        ui().pointer_down(id, {x, y});
        ui().pointer_up(id, {x, y});
        frame();
    }

    EventLog events;
    Object* canvas_object = nullptr;
    Canvas* canvas = nullptr;
    Object* target = nullptr;
    Recorder* recorder = nullptr;

private:
    ContentFixture content_;
};

}  // namespace gb::test
