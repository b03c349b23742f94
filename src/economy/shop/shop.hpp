#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the shop's panels and highlight rows.
void register_shop_components(ComponentRegistry& registry);

}  // namespace gb
