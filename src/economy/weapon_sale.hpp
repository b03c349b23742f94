#pragma once
// The record of one sword, shield or mixed item: its icon, name and the
// stats the shop shows. Sword and shield models carry one on their root, so
// the hero fights with the stats of what it holds. The shop never reads
// `cost`: prices come from its price tables.

#include <cstdint>
#include <string>

#include "platform/engine/component.hpp"

namespace gb {

class WeaponSale : public Component {
    GB_COMPONENT(WeaponSale)
public:
    std::string itemIconButton;  // sprite name
    std::string WeaponName;
    std::int32_t cost = 0;
    std::int32_t damage = 0;
    std::int32_t staminaCost = 0;
    std::int32_t defense = 0;
    std::string description;

    void fields(FieldVisitor& v) override;
};

}  // namespace gb
