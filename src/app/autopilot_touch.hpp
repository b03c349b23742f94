#pragma once
// The autopilot's fingers: the floating stick on the left half of the screen
// and the buttons of whichever control set is shown, all by pointer events
// of the screen layer, exactly as a player's touches arrive.

#include <cstdint>
#include <map>
#include <string>

#include "app/autopilot_controls.hpp"
#include "platform/engine/component_index.hpp"
#include "platform/engine/math.hpp"

namespace gb {
class RectTransform;
class TouchButton;
class TouchJoystick;
}  // namespace gb

namespace gb::app {

// Where the fingers' touches go instead of straight into the screen layer:
// a browser page hands them out to be sent back as the browser's own touches.
class FingerSink {
public:
    virtual ~FingerSink() = default;
    virtual void down(std::int32_t finger, const Vec2& screen_position) = 0;
    virtual void move(std::int32_t finger, const Vec2& screen_position) = 0;
    virtual void up(std::int32_t finger, const Vec2& screen_position) = 0;
};

class TouchControls : public AutopilotControls {
public:
    // Without a sink, the touches go into the world's screen layer.
    explicit TouchControls(World& world, FingerSink* sink = nullptr) : world_(world), sink_(sink) {}
    void steer(float horizontal, float vertical) override;
    void press(std::string_view button) override;
    void release(std::string_view button) override;
    bool held(std::string_view button) const override;
    void drink_potion() override;

    // Where the stick finger goes down, in canvas units of the screen (y down).
    Vec2 stick_home{420, 760};

private:
    struct Finger {
        std::int32_t id;
        Vec2 at;
    };
    static std::int32_t finger_of(std::string_view button);
    void down(std::int32_t finger, const Vec2& at);
    void move(std::int32_t finger, const Vec2& at);
    void up(std::int32_t finger, const Vec2& at);

    World& world_;
    FingerSink* sink_;
    bool stick_down_ = false;
    Vec2 stick_base_, stick_at_;
    std::map<std::string, Finger, std::less<>> held_;
    // The controls on screen are looked for at every frame.
    ComponentIndex<TouchJoystick> sticks_{world_};
    ComponentIndex<TouchButton> buttons_{world_};
    ComponentIndex<RectTransform> rects_{world_};
};

}  // namespace gb::app
