#include "platform/engine/screen_text.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void ScreenText::fields(FieldVisitor& v) {
    field(v, "text", text_);
}

void ScreenText::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (active_and_enabled()) tell("text");
}

void ScreenText::on_enable() {
    tell("text shown");
}

void ScreenText::on_disable() {
    if (attached() && !object().removed()) tell("text hidden");
}

void ScreenText::tell(const char* what) {
    world().emit_event(what, object().name() + ": " + text_);
}

}  // namespace gb
