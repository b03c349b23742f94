#pragma once
// A camera that follows the hero (the object tagged "Player") from behind
// and above and gives the hero its heading, so the movement axes are read
// relative to what the player sees.
//
// Its pivot, when set, is kept on the hero. While the camera holds a target
// lock (the hero fights facing an enemy), its heading follows the pivot,
// which a turning component points toward the fight; without a lock the
// heading eases back to the authored `yaw` and the pivot is turned along
// with it, so the next lock starts from the current view.

#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/tag_list.hpp"

namespace gb {

class FollowCamera : public Component {
    GB_COMPONENT(FollowCamera)
public:
    float yaw = 0;       // the authored heading, degrees about the vertical axis; 0 looks north (+z)
    float distance = 9;  // behind the hero
    float height = 8;    // above it
    float follow = 6;    // how quickly it catches up (1 / seconds)
    Ref<Object> pivot;

    void fields(FieldVisitor& v) override;
    void late_update() override;

    // The target lock: set, the heading follows the pivot while `target` lives.
    void lock_on(Object& target);
    void clear_target_lock();
    Object* target_lock() const { return lock_target_.get(); }
    // The heading the camera looks along now.
    float heading() const { return heading_; }

    // The first follow camera of the scene; nullptr when there is none.
    static FollowCamera* find(World& world);

private:
    TagList player_;  // "Player", taken at the first frame
    Ref<Object> lock_target_;
    float heading_ = 0;
    bool started_ = false;
};

}  // namespace gb
