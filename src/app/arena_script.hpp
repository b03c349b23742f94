#pragma once
// A stand-in player for headless runs: it walks straight to each arena that
// is waiting, steps into its trigger volume and defeats whatever the arena
// sends, one strike at a time, until no arena is left. It moves the object
// tagged "Player" directly and strikes enemies through their health; it
// knows nothing of walls (the hero and the autopilot do).

#include "platform/engine/world.hpp"

namespace gb::app {

class ArenaScript {
public:
    explicit ArenaScript(World& world);

    // One frame of the script; installed as an input system.
    void step();
    bool finished() const { return finished_; }

    float walk_speed = 6;      // units per second
    float strike_damage = 25;  // per strike
    float strike_interval = 0.4f;

private:
    World& world_;
    double next_strike_ = 0;
    bool finished_ = false;
};

}  // namespace gb::app
