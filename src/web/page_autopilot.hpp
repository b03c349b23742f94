#pragma once
// The autopilot playing in the page with real touches: it decides each frame
// as on the command line, but its fingers are handed out to the page (in CSS
// pixels), which sends them back as the browser's own touch events. Used by
// the browser test to play a level with touch only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot.hpp"
#include "app/autopilot_touch.hpp"
#include "platform/engine/world.hpp"

namespace gb::web {

// The fingers' touches in the order they were made, until the page takes them.
class PageFingers : public app::FingerSink {
public:
    enum class Kind { Down, Move, Up };
    struct Touch {
        Kind kind;
        std::int32_t finger;
        Vec2 at;  // screen (canvas) pixels
    };
    void down(std::int32_t finger, const Vec2& at) override { touches_.push_back({Kind::Down, finger, at}); }
    void move(std::int32_t finger, const Vec2& at) override { touches_.push_back({Kind::Move, finger, at}); }
    void up(std::int32_t finger, const Vec2& at) override { touches_.push_back({Kind::Up, finger, at}); }

    // The touches made since the last call, as a JSON array with positions
    // divided by `pixel_ratio` (CSS pixels); they are forgotten here.
    std::string take_json(float pixel_ratio);

private:
    std::vector<Touch> touches_;
};

class PageAutopilot : public WorldListener {
public:
    explicit PageAutopilot(World& world);
    ~PageAutopilot() override;
    PageAutopilot(const PageAutopilot&) = delete;
    PageAutopilot& operator=(const PageAutopilot&) = delete;

    // One frame of decisions (an input system of the world).
    void step();
    PageFingers& fingers() { return fingers_; }
    // Why the autopilot gave up in this level, or empty.
    std::string stuck() const;
    // The level's goal was reached since the scene opened.
    bool goal_reached() const { return goal_reached_; }

    void on_scene_loaded(std::string_view name) override;
    void on_event(std::string_view kind, std::string_view text) override;

private:
    World& world_;
    PageFingers fingers_;
    std::unique_ptr<app::Autopilot> pilot_;
    bool goal_reached_ = false;
};

}  // namespace gb::web
