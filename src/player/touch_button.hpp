#pragma once
// An on-screen button that holds a virtual button of the input registry
// ("RB" attack, "LB" defend, "B" roll) while a finger is on it: pressed when
// the pointer goes down, released when it goes up, is called off, or the
// control is hidden.

#include <string>

#include "platform/ui/controls.hpp"

namespace gb {

class TouchButton : public PointerReceiver {
    GB_COMPONENT(TouchButton)
public:
    std::string buttonName = "RB";

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;
    void pointer_down(const PointerEvent& event) override;
    void pointer_up(const PointerEvent& event, bool over) override;
    void pointer_cancel() override;

    bool pressed() const { return pressed_; }

private:
    void let_go();
    bool pressed_ = false;
};

}  // namespace gb
