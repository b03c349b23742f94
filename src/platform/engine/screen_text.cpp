#include "platform/engine/screen_text.hpp"

#include <array>

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

std::span<const std::string_view> enum_members(TextAlignment) {
    static constexpr std::array<std::string_view, 9> kNames{
        "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom",
        "BottomRight"};
    return kNames;
}

Vec2 alignment_anchor(TextAlignment alignment) {
    const auto i = static_cast<int>(alignment);
    if (i < 0 || i > 8) return {0.5f, 0.5f};
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

void ScreenText::fields(FieldVisitor& v) {
    field(v, "text", text_);
    field(v, "fontSize", fontSize);
    field(v, "alignment", alignment);
    field(v, "color", color);
}

void ScreenText::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (active_and_enabled()) tell("text");
}

// A caption of a button or a text on a panel comes and goes with its panel,
// which the timeline tells on its own; every other text tells its showing.
bool ScreenText::tells_showing() const {
    if (object().get_component("Button")) return false;
    for (const Object* o = &object(); o; o = o->parent()) {
        if (o->get_component("Panel")) return false;
    }
    return true;
}

void ScreenText::on_enable() {
    if (tells_showing()) tell("text shown");
}

void ScreenText::on_disable() {
    if (attached() && !object().removed() && tells_showing()) tell("text hidden");
}

void ScreenText::tell(const char* what) {
    world().emit_event(what, object().name() + ": " + text_);
}

}  // namespace gb
