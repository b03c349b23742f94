#pragma once
// The level's game controller: it places the hero when the level starts and
// brings it back after a death. One per scene, reachable class-wide.

#include "platform/engine/component.hpp"

namespace gb {

class GameController : public Component {
    GB_COMPONENT(GameController)
public:
    // The arena the hero is fighting in; its "Restart" is called when the
    // hero is brought back. Empty once that arena is gone.
    Ref<Component> ActiveSpawner;
    // Where the hero comes back after a death; set by the checkpoints.
    Ref<Object> ActiveCheckpoint;

    // The first game controller of the scene, found when first asked for and
    // kept until its object is removed; nullptr when the scene has none.
    static GameController* instance(World& world);

private:
    static inline Ref<GameController> instance_;
};

}  // namespace gb
