#pragma once
// The kinds of goods a shop panel sells and a highlight row shows.

#include <cstdint>
#include <span>
#include <string_view>

namespace gb {

enum class WeaponTyp : std::int32_t { None, Sword, Shield, Mixed, Helm, OArm, UArm };

std::span<const std::string_view> enum_members(WeaponTyp);

// The armor kind of a goods kind (0 helm, 1 upper arm, 2 lower arm), or -1.
int armor_kind(WeaponTyp kind);

}  // namespace gb
