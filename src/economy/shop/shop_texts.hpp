#pragma once
// Small helpers the shop panels draw with.

#include <string>
#include <string_view>

#include "platform/engine/component.hpp"

namespace gb {

class Image;
class ScreenText;

// Sets the text or the sprite when the reference is set; an unset one is left alone.
void set_text(const Ref<ScreenText>& text, std::string value);
void set_sprite(const Ref<Image>& image, const std::string& sprite);
// Shows a bought maximum on the text of the object named `name` and returns
// that text; a missing one is reported (the purchase itself stays).
Ref<ScreenText> show_bonus(Component& shop, std::string_view name, float value);

}  // namespace gb
