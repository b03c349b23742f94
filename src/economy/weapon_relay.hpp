#pragma once
// Sits on the hero beside its character: links the character to the
// FindPlayerScript of the object tagged "Inventory" when it starts (so the
// screens can reach it), and hands the stats of the sword and shield placed
// in its hands to the character: the sword's damage and stamina cost are the
// strike's, the shield's defense is the share of a blocked hit it stops
// (percent) and its stamina cost that of a block.

#include <cstdint>

#include "platform/engine/component.hpp"

namespace gb {

class WeaponSale;

class WeaponRelay : public Component {
    GB_COMPONENT(WeaponRelay)
public:
    void start() override;

    void take_sword(const WeaponSale& sword, std::int32_t index);
    void take_shield(const WeaponSale& shield, std::int32_t index);
};

}  // namespace gb
