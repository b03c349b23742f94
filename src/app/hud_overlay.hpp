#pragma once
// The texts the world shows (score, waves, potions, notices) as a plain
// screen layer: each shown ScreenText with something to say, one line each
// in the top-left corner on a dark band. It stands in until the scenes'
// canvases lay out their own screens.

#include <vector>

#include "platform/render/overlay.hpp"

namespace gb {
class World;
}

namespace gb::app {

std::vector<render::OverlayItem> screen_texts_overlay(World& world, int width, int height);

}  // namespace gb::app
