#pragma once
// The screen layer's draw list (canvases, images, texts) as overlay items
// for the renderer, and the sprites' pictures from the content.

#include <vector>

#include "platform/render/overlay.hpp"

namespace gb {
class ContentLibrary;
class World;
}  // namespace gb

namespace gb::app {

std::vector<render::OverlayItem> screen_overlay(World& world);
// What a front end draws over the world: the canvases, then the texts shown
// outside any canvas (score, waves, potions) on top of them.
std::vector<render::OverlayItem> whole_screen_overlay(World& world, int width, int height);
render::SpriteLoader content_sprites(const ContentLibrary& content);

}  // namespace gb::app
