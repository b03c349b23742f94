#pragma once
// The texts the world shows outside the canvases (score, waves, potions,
// notices) as a plain screen layer: each shown ScreenText with something to
// say and no rectangle of a canvas, one line each in the top-left corner on
// a dark band, drawn over the canvases.

#include <vector>

#include "platform/render/overlay.hpp"

namespace gb {
class World;
}

namespace gb::app {

std::vector<render::OverlayItem> screen_texts_overlay(World& world, int width, int height);

}  // namespace gb::app
