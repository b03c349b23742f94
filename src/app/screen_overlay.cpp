/*
 * Turns the UI's draw list into items the renderer can draw, one for one and in the same order.
 * The texts shown outside the canvases are appended after those items, and sprite pictures are
 * fetched by name through a separate loader.
 */
#include "app/screen_overlay.hpp"

#include <string>

#include "app/hud_overlay.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/sprites.hpp"
#include "platform/ui/ui.hpp"

namespace gb::app {

std::vector<render::OverlayItem> screen_overlay(World& world) {
    std::vector<render::OverlayItem> items;
    for (const UiDrawItem& d : world.service<Ui>().draw_list()) {
        render::OverlayItem item;
        item.x = d.rect.x;
        item.y = d.rect.y;
        item.width = d.rect.width;
        item.height = d.rect.height;
        item.colour = {d.color.r, d.color.g, d.color.b, d.color.a};
        if (d.kind == UiDrawItem::Kind::Text) {
            item.kind = render::OverlayItem::Kind::Text;
            // A copy of the text, so the item does not depend on the draw list's lifetime.
            item.text = std::string(d.text);
            item.font_size = d.font_size;
            // TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight.
            const int a = static_cast<int>(d.alignment);
            // The nine alignments count row by row, so the remainder is the column and the
            // quotient the row: BottomLeft is 6, giving column 0 and row 2.
            item.align_x = a % 3;
            item.align_y = a / 3;
        } else {
            item.kind = d.sprite.empty() ? render::OverlayItem::Kind::Box : render::OverlayItem::Kind::Sprite;
            item.sprite = std::string(d.sprite);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<render::OverlayItem> whole_screen_overlay(World& world, int width, int height) {
    std::vector<render::OverlayItem> items = screen_overlay(world);
    for (render::OverlayItem& item : screen_texts_overlay(world, width, height))
        items.push_back(std::move(item));
    return items;
}

render::SpriteLoader content_sprites(const ContentLibrary& content) {
    // The loader holds the library by reference, so the library must outlive it. A sprite that
    // fails to load gives no picture, and the problem text is dropped.
    return [&content](const std::string& name) -> std::optional<render::Picture> {
        std::string problem;
        auto pixels = load_sprite(content, name, problem);
        if (!pixels) return std::nullopt;
        return render::Picture{pixels->width, pixels->height, std::move(pixels->rgba)};
    };
}

}  // namespace gb::app
