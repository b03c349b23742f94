/*
 * Gives the shop panels null-tolerant ways to draw: a panel may leave a text or image unset and
 * still run the same drawing code. Bought bonuses are shown on a text found by object name
 * instead.
 */
#include "economy/shop/shop_texts.hpp"

#include "platform/engine/screen_text.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/controls.hpp"
#include "player/health_items.hpp"

namespace gb {

void set_text(const Ref<ScreenText>& text, std::string value) {
    if (ScreenText* t = text.get()) t->set_text(std::move(value));
}

void set_sprite(const Ref<Image>& image, const std::string& sprite) {
    if (Image* i = image.get()) i->sprite = sprite;
}

// A missing object and an object without a text end the same way, with one report and an unset
// reference.
Ref<ScreenText> show_bonus(Component& shop, std::string_view name, float value) {
    World& world = shop.world();
    Object* holder = world.find(name);
    ScreenText* text = holder ? holder->get_component<ScreenText>() : nullptr;
    if (!text) {
        world.report(&shop, "show the bought bonus",
                     "no text on an object named \"" + std::string(name) + "\"");
        return {};
    }
    text->set_text(float_text(value));
    return text->ref_as<ScreenText>();
}

}  // namespace gb
