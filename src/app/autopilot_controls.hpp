#pragma once
// How the autopilot's decisions reach the game: straight into the virtual
// input registry (for tests of the judgement alone), or through the
// on-screen controls by pointer events, as a player's fingers would.

#include <string_view>

namespace gb {
class World;
}

namespace gb::app {

class AutopilotControls {
public:
    virtual ~AutopilotControls() = default;
    // The stick, relative to the view: right and ahead positive, each -1..1;
    // (0, 0) lets go of it.
    virtual void steer(float horizontal, float vertical) = 0;
    // The hero's buttons: "RB" attack, "LB" defend, "B" roll.
    virtual void press(std::string_view button) = 0;
    virtual void release(std::string_view button) = 0;
    virtual bool held(std::string_view button) const = 0;
    // The potion button on screen.
    virtual void drink_potion() = 0;
};

// Writes the virtual axes and buttons directly.
class DirectControls : public AutopilotControls {
public:
    explicit DirectControls(World& world) : world_(world) {}
    void steer(float horizontal, float vertical) override;
    void press(std::string_view button) override;
    void release(std::string_view button) override;
    bool held(std::string_view button) const override;
    void drink_potion() override;

private:
    World& world_;
};

}  // namespace gb::app
