#pragma once
// A point where an arena's enemies appear. When it starts it turns (about
// the vertical axis) to face its target, unless told to keep its rotation,
// and then switches itself off.

#include "platform/engine/component.hpp"

namespace gb {

class SpawnPointEnemy : public Component {
    GB_COMPONENT(SpawnPointEnemy)
public:
    Ref<Object> target;
    bool RotateManuell = false;

    void fields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace gb
