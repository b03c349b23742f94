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

class TouchControls : public AutopilotControls {
public:
    explicit TouchControls(World& world) : world_(world) {}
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

    World& world_;
    bool stick_down_ = false;
    Vec2 stick_base_, stick_at_;
    std::map<std::string, Finger, std::less<>> held_;
    // The controls on screen are looked for at every frame.
    ComponentIndex<TouchJoystick> sticks_{world_};
    ComponentIndex<TouchButton> buttons_{world_};
    ComponentIndex<RectTransform> rects_{world_};
};

}  // namespace gb::app
