/*
 * Turns a finger on a control into a held virtual button. Pointer up, cancel and disable all end
 * in let_go(), so a press is released whichever way it ends.
 */
#include "player/touch_button.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

void TouchButton::fields(FieldVisitor& v) {
    field(v, "interactable", interactable);
    field(v, "buttonName", buttonName);
}

void TouchButton::on_enable() {
    world().service<Ui>().mark_dirty();
}

void TouchButton::on_disable() {
    let_go();
    world().service<Ui>().mark_dirty();
}

void TouchButton::pointer_down(const PointerEvent&) {
    if (!interactable) return;
    world().service<Input>().press(buttonName);
    pressed_ = true;
    world().emit_event("touch", object().name() + " pressed");
}

void TouchButton::pointer_up(const PointerEvent&, bool) {
    let_go();
}

void TouchButton::pointer_cancel() {
    let_go();
}

void TouchButton::let_go() {
    // pressed_ allows one release per accepted press, so a touch ignored while not interactable
    // releases nothing.
    if (!pressed_) return;
    pressed_ = false;
    world().service<Input>().release(buttonName);
}

}  // namespace gb
