#pragma once
// A camera that follows the hero (the object tagged "Player") from behind
// and above, at a fixed heading, and gives the hero that heading so the
// movement axes are read relative to what the player sees.

#include "platform/engine/component.hpp"

namespace gb {

class FollowCamera : public Component {
    GB_COMPONENT(FollowCamera)
public:
    float yaw = 0;       // degrees about the vertical axis; 0 looks north (+z)
    float distance = 9;  // behind the hero
    float height = 8;    // above it
    float follow = 6;    // how quickly it catches up (1 / seconds)

    void fields(FieldVisitor& v) override;
    void late_update() override;
};

}  // namespace gb
