/*
 * Adds the six screen control types to the registry it is given, one add call for each type.
 */
#include "platform/ui/ui_components.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

void register_ui_components(ComponentRegistry& registry) {
    registry.add<Canvas>();
    registry.add<RectTransform>();
    registry.add<Image>();
    registry.add<Button>();
    registry.add<Scrollbar>();
    registry.add<Panel>();
}

}  // namespace gb
