#pragma once
// Visits the shop between two levels the way a player would: opens the Shop
// scene and, only with taps on its controls, buys the dearest sword, shield
// or armor piece the score pays for and selects it (or, when none is
// affordable, a potion while fewer than three are left). It reads the world
// to decide, as the autopilot does, and tells each step to `say`.

#include <functional>
#include <string>

#include "platform/engine/world.hpp"

namespace gb::app {

// False when the Shop scene could not be opened or a control was missing.
bool visit_shop(World& world, const std::function<void(const std::string&)>& say);

// Taps the middle of the named control (a visible one) and lets two frames
// pass; false when no such control is shown.
bool tap_control(World& world, const std::string& name);

}  // namespace gb::app
