#pragma once
// The floating on-screen stick. Each touch moves the whole control (ring and
// knob) to where the finger went down; dragging moves the knob, clamped to a
// circle of MovementRange around that point, and writes the offset, scaled
// to -1..1, into two axis objects of the virtual input registry (by default
// "Horizontal" and "Vertical", which the hero steers by). The axes are
// registered once, when the control starts; disabling it unregisters them.
//
// Points are screen points with y upward, in the canvas units of the control.
// On a canvas the knob and the ring are placed through their rectangles
// (anchored at a point of their parent, pivot in the middle); elsewhere
// (tests without a screen) through their objects' positions.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

class TouchJoystick : public PointerReceiver {
    GB_COMPONENT(TouchJoystick)
public:
    enum class AxisOption : std::int32_t { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };

    std::int32_t MovementRange = 100;
    AxisOption axesToUse = AxisOption::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    Vec3 m_StartPos;
    bool m_UseX = false;
    bool m_UseY = false;
    std::shared_ptr<VirtualAxis> m_HorizontalVirtualAxis;
    std::shared_ptr<VirtualAxis> m_VerticalVirtualAxis;
    Ref<Object> CursorTransform;
    Ref<Object> BGTransform;

    // A MovementRange of 0 or less is refused when content sets it.
    void fields(FieldVisitor& v) override;
    void start() override;
    void on_enable() override;
    void on_disable() override;
    // The screen layer's pointer events, in canvas units (y down there).
    void pointer_down(const PointerEvent& event) override;
    void pointer_drag(const PointerEvent& event) override;
    void pointer_up(const PointerEvent& event, bool over) override;
    void pointer_cancel() override;

    void CreateVirtualAxes();
    void UpdateVirtualAxes(const Vec3& position);
    void OnPointerDown(const Vec2& point);
    void OnDrag(const Vec2& point);
    void OnPointerUp(const Vec2& point);

    // Where the control's own object stands on the screen.
    Vec3 own_position() const;

private:
    Vec3 element_position(const Object& element) const;
    void set_element_position(Object& element, const Vec3& point);
};

std::span<const std::string_view> enum_members(TouchJoystick::AxisOption);

}  // namespace gb
