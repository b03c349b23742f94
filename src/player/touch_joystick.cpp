#include "player/touch_joystick.hpp"

#include <array>
#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

std::span<const std::string_view> enum_members(TouchJoystick::AxisOption) {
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
}

Vec3 TouchJoystick::element_position(const Object& element) const {
    return element.position();
}

void TouchJoystick::set_element_position(Object& element, const Vec3& point) {
    element.set_position(point);
}

Vec3 TouchJoystick::own_position() const {
    return element_position(object());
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
    m_StartPos = at;
}

void TouchJoystick::OnDrag(const Vec2& point) {
    const float dx = m_UseX ? std::trunc(point.x - m_StartPos.x) : 0.0f;
    const float dy = m_UseY ? std::trunc(point.y - m_StartPos.y) : 0.0f;
    Vec3 offset{dx, dy, 0};
    const float range = static_cast<float>(MovementRange);
    const float len = length(offset);
    if (len > range) offset = offset * (range / len);
    Object* knob = CursorTransform.get();
    if (!knob) throw StepError("the joystick has no knob (CursorTransform)");
    set_element_position(*knob, m_StartPos + offset);
    UpdateVirtualAxes(element_position(*knob));
}

void TouchJoystick::OnPointerUp(const Vec2&) {
    if (Object* knob = CursorTransform.get()) set_element_position(*knob, m_StartPos);
    if (Object* bg = BGTransform.get()) set_element_position(*bg, m_StartPos);
    UpdateVirtualAxes(m_StartPos);
}

void TouchJoystick::UpdateVirtualAxes(const Vec3& position) {
    Vec3 d = m_StartPos - position;
    d.y = -d.y;
    const float range = static_cast<float>(MovementRange);
    d = Vec3{d.x / range, d.y / range, d.z / range};
    if (m_UseX && m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Update(-d.x);
    if (m_UseY && m_VerticalVirtualAxis) m_VerticalVirtualAxis->Update(d.y);
}

void TouchJoystick::on_disable() {
    if (m_UseX && m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Remove();
    if (m_UseY && m_VerticalVirtualAxis) m_VerticalVirtualAxis->Remove();
}

}  // namespace gb
