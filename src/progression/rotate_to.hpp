#pragma once
// The goal pointer: turns its object (an arrow) toward the object tagged
// "ArrowTarget" after every frame's regular updates. The target is chosen
// once, at start; a destroyed target freezes the arrow, a hidden one is
// still aimed at.

#include "platform/engine/component.hpp"
#include "platform/engine/object.hpp"

namespace gb {

class RotateTo : public Component {
    GB_COMPONENT(RotateTo)
public:
    // The point aimed at; replaced at start by the first object tagged "ArrowTarget".
    Ref<Object> target;

    void fields(FieldVisitor& v) override;
    void start() override;
    void late_update() override;
};

}  // namespace gb
