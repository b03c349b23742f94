/*
 * Stacks the visible screen texts down the left edge, each as a dark band with white words on it.
 * Sizes derive from the window height, and `y` carries the next free position from one text to the
 * next.
 */
#include "app/hud_overlay.hpp"

#include <algorithm>

#include "platform/engine/object.hpp"
#include "platform/engine/screen_text.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/canvas.hpp"

namespace gb::app {

std::vector<render::OverlayItem> screen_texts_overlay(World& world, int width, int height) {
    std::vector<render::OverlayItem> items;
    // 720 pixels give 24; below 420 the minimum of 14 holds.
    const float size = std::max(14.0f, static_cast<float>(height) / 30.0f);
    const float line = size * 1.35f;
    float y = size * 0.5f;
    for (Object* object : world.objects()) {
        if (object->removed() || !object->active_in_hierarchy()) continue;
        // Texts with a rectangle are the canvases' own, drawn with them.
        if (object->get_component<RectTransform>()) continue;
        for (const ScreenText* text : object->get_components<ScreenText>()) {
            if (!text->shown() || text->text().empty()) continue;
            render::OverlayItem band;
            band.kind = render::OverlayItem::Kind::Box;
            band.x = size * 0.4f;
            band.y = y;
            // At 1280x720 the limits are 768 and 432, so 432 wins.
            band.width = std::min(static_cast<float>(width) * 0.6f, size * 18);
            band.height = line;
            band.colour = {0, 0, 0, 0.45f};
            // Copied once the band is complete, so both share one place before the words are
            // inset.
            render::OverlayItem words = band;
            words.kind = render::OverlayItem::Kind::Text;
            words.x += size * 0.4f;
            words.width -= size * 0.8f;
            words.colour = {1, 1, 1, 1};
            words.text = text->text();
            words.font_size = size;
            words.align_x = 0;
            items.push_back(band);
            items.push_back(words);
            // Moves on only for a text that was added, so hidden ones leave no gap.
            y += line + size * 0.2f;
        }
    }
    return items;
}

}  // namespace gb::app
