#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the screen controls: Canvas, RectTransform, Image, Button,
// Scrollbar and Panel (ScreenText is one of the engine's own).
void register_ui_components(ComponentRegistry& registry);

}  // namespace gb
