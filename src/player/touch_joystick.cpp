/*
 * Turns a finger's drag into two virtual axes. Pointer events arrive in canvas coordinates with y
 * down and are flipped to y up before they reach the On... methods. A touch moves the stick's
 * centre, m_StartPos, under the finger; a drag places the knob within MovementRange of it, and the
 * knob's position divided by that range becomes the axis values. start() has to create the axes
 * before a drag can feed them.
 */
#include "player/touch_joystick.hpp"

#include <array>
#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

std::span<const std::string_view> enum_members(TouchJoystick::AxisOption) {
    // The order matches the numbers CreateVirtualAxes() tests: 0 uses both axes, 1 only the
    // horizontal, 2 only the vertical.
    static constexpr std::array<std::string_view, 3> kNames{"Both", "OnlyHorizontal",
                                                            "OnlyVertical"};
    return kNames;
}

void TouchJoystick::fields(FieldVisitor& v) {
    if (v.enter("MovementRange")) {
        visit_value(v, MovementRange);
        // The range divides every offset: a range of 0 or less cannot work.
        if (MovementRange <= 0) v.fail("must be greater than 0, got " + std::to_string(MovementRange));
        v.leave();
    }
    field(v, "axesToUse", axesToUse);
    field(v, "horizontalAxisName", horizontalAxisName);
    field(v, "verticalAxisName", verticalAxisName);
    field(v, "CursorTransform", CursorTransform);
    field(v, "BGTransform", BGTransform);
    field(v, "interactable", interactable);
}

namespace {

// The rectangle a control is placed in: its parent's, or the whole canvas.
Rect parent_rect(const Object& element) {
    // The nearest ancestor with a RectTransform or a Canvas decides; with neither, a 1920 by 1080
    // canvas is assumed.
    for (const Object* o = element.parent(); o; o = o->parent()) {
        if (const auto* r = o->get_component<RectTransform>()) return r->canvas_rect();
        if (const auto* c = o->get_component<Canvas>())
            return {0, 0, c->referenceResolution.x, c->referenceResolution.y};
    }
    return {0, 0, 1920, 1080};
}

Vec2 anchor_point(const RectTransform& r, const Rect& parent) {
    return {parent.x + r.anchor_min().x * parent.width, parent.y + r.anchor_min().y * parent.height};
}

}  // namespace

Vec3 TouchJoystick::element_position(const Object& element) const {
    const auto* r = element.get_component<RectTransform>();
    if (!r) return element.position();
    const Vec2 anchor = anchor_point(*r, parent_rect(element));
    // An anchor at (0, 1080) with an anchored position of (200, -200) is canvas point (200, 880),
    // returned as (200, -880).
    return {anchor.x + r->anchored_position().x, -(anchor.y + r->anchored_position().y), 0};
}

void TouchJoystick::set_element_position(Object& element, const Vec3& point) {
    auto* r = element.get_component<RectTransform>();
    if (!r) {
        element.set_position(point);
        return;
    }
    const Vec2 anchor = anchor_point(*r, parent_rect(element));
    // The inverse of element_position(): for the point (200, -880) and the anchor (0, 1080) it
    // stores (200, -200).
    r->set_anchored_position({point.x - anchor.x, -point.y - anchor.y});
}

Vec3 TouchJoystick::own_position() const {
    const auto* r = object().get_component<RectTransform>();
    if (!r) return object().position();
    // The rectangle comes from the layout, so the layout runs before its centre is read.
    world().service<Ui>().layout();
    const Rect rect = r->canvas_rect();
    return {rect.x + rect.width / 2, -(rect.y + rect.height / 2), 0};
}

void TouchJoystick::on_enable() {
    world().service<Ui>().mark_dirty();
}

void TouchJoystick::pointer_down(const PointerEvent& event) {
    OnPointerDown({event.canvas_position.x, -event.canvas_position.y});
    world().emit_event("joystick", "touched at " + std::to_string(static_cast<int>(event.canvas_position.x)) +
                                       ", " + std::to_string(static_cast<int>(event.canvas_position.y)));
}

void TouchJoystick::pointer_drag(const PointerEvent& event) {
    OnDrag({event.canvas_position.x, -event.canvas_position.y});
}

void TouchJoystick::pointer_up(const PointerEvent& event, bool) {
    OnPointerUp({event.canvas_position.x, -event.canvas_position.y});
    world().emit_event("joystick", "let go");
}

void TouchJoystick::pointer_cancel() {
    // Lets the stick spring back as a normal release does, but without the "let go" event.
    OnPointerUp({m_StartPos.x, m_StartPos.y});
}

void TouchJoystick::start() {
    m_StartPos = own_position();
    CreateVirtualAxes();
}

void TouchJoystick::CreateVirtualAxes() {
    const auto option = static_cast<std::uint32_t>(axesToUse);
    m_UseX = option < 2;
    m_UseY = option == 0 || option == 2;
    Input& input = world().service<Input>();
    if (m_UseX) {
        // An axis already registered under this name gives way, so the stick becomes its source.
        if (input.AxisExists(horizontalAxisName)) input.UnRegisterVirtualAxis(horizontalAxisName);
        m_HorizontalVirtualAxis = std::make_shared<VirtualAxis>(horizontalAxisName);
        input.RegisterVirtualAxis(m_HorizontalVirtualAxis);
    }
    if (m_UseY) {
        if (input.AxisExists(verticalAxisName)) input.UnRegisterVirtualAxis(verticalAxisName);
        m_VerticalVirtualAxis = std::make_shared<VirtualAxis>(verticalAxisName);
        input.RegisterVirtualAxis(m_VerticalVirtualAxis);
    }
}

void TouchJoystick::OnPointerDown(const Vec2& point) {
    const Vec3 at{point.x, point.y, 0};
    if (Object* bg = BGTransform.get()) set_element_position(*bg, at);
    if (Object* knob = CursorTransform.get()) set_element_position(*knob, at);
    // Later drags are measured from the touch point, so touching alone gives no deflection.
    m_StartPos = at;
}

void TouchJoystick::OnDrag(const Vec2& point) {
    // Offsets are cut to whole units, and an unused axis stays at 0, which keeps the knob on a
    // line.
    const float dx = m_UseX ? std::trunc(point.x - m_StartPos.x) : 0.0f;
    const float dy = m_UseY ? std::trunc(point.y - m_StartPos.y) : 0.0f;
    Vec3 offset{dx, dy, 0};
    const float range = static_cast<float>(MovementRange);
    const float len = length(offset);
    // Shortens the offset but keeps its direction: with a range of 100, (120, 160) has length 200
    // and becomes (60, 80).
    if (len > range) offset = offset * (range / len);
    Object* knob = CursorTransform.get();
    if (!knob) throw StepError("the joystick has no knob (CursorTransform)");
    set_element_position(*knob, m_StartPos + offset);
    // The axes follow the knob as placed, after the limit, not the finger.
    UpdateVirtualAxes(element_position(*knob));
}

void TouchJoystick::OnPointerUp(const Vec2&) {
    if (Object* knob = CursorTransform.get()) set_element_position(*knob, m_StartPos);
    if (Object* bg = BGTransform.get()) set_element_position(*bg, m_StartPos);
    // The centre as position gives a zero offset, so both axes return to 0. The stick itself rests
    // where it was last touched.
    UpdateVirtualAxes(m_StartPos);
}

void TouchJoystick::UpdateVirtualAxes(const Vec3& position) {
    // The signs cancel out so that right and up are positive: a knob at (60, 80) from the centre
    // with range 100 gives d = (-0.6, 0.8), and the axes receive 0.6 and 0.8.
    Vec3 d = m_StartPos - position;
    d.y = -d.y;
    const float range = static_cast<float>(MovementRange);
    d = Vec3{d.x / range, d.y / range, d.z / range};
    if (m_UseX && m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Update(-d.x);
    if (m_UseY && m_VerticalVirtualAxis) m_VerticalVirtualAxis->Update(d.y);
}

void TouchJoystick::on_disable() {
    world().service<Ui>().mark_dirty();
    // The pointer checks cover a control disabled before start() has made its axes.
    if (m_UseX && m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Remove();
    if (m_UseY && m_VerticalVirtualAxis) m_VerticalVirtualAxis->Remove();
}

}  // namespace gb
