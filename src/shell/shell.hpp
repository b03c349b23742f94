#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

class World;

// Registers the component types of this folder.
void register_shell_components(ComponentRegistry& registry);
// Forgets the class-wide values of this folder (the current ad manager) for
// a new run.
void reset_shell_state();

// The game controller's request before it brings the hero back: an
// interstitial ad through the current ad manager (made when there is none).
void show_interstitial_ad(World& world);

}  // namespace gb
