#pragma once
// Every key of the saved progress store, in one place: fixed names, the
// builders of indexed and level keys, and the defaults readers substitute
// when a key is missing. Game code uses these instead of spelling keys out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/store.hpp"

namespace gb::keys {

// Fixed keys.
inline constexpr std::string_view Score = "Score";                    // int
inline constexpr std::string_view healthScore = "healthScore";        // int, potions owned
inline constexpr std::string_view HeroHealth = "HeroHealth";          // float, bought maximum
inline constexpr std::string_view HeroStamina = "HeroStamina";        // float, bought maximum
inline constexpr std::string_view WeaponAktivInt = "WeaponAktivInt";  // int, 1: stored sword prices
inline constexpr std::string_view ShieldAktivInt =
    "ShieldAktivInt";  // int, 1: stored shield prices
inline constexpr std::string_view SelectedWeapon = "SelectedWeapon";                // int
inline constexpr std::string_view SelectedShields = "SelectedShields";              // int
inline constexpr std::string_view SelectedHelm = "SelectedHelm";                    // int
inline constexpr std::string_view SelectedOArm = "SelectedOArm";                    // int
inline constexpr std::string_view SelectedUArm = "SelectedUArm";                    // int
inline constexpr std::string_view SelectedTooltipWeapon = "SelectedTooltipWeapon";  // int
inline constexpr std::string_view SelectedTooltipShield = "SelectedTooltipShield";  // int
inline constexpr std::string_view LevelName = "LevelName";            // string, "Level1.1"
inline constexpr std::string_view SelectedPlayer = "SelectedPlayer";  // string, hero template name

// Defaults of the readers that test for their key first.
inline constexpr std::int32_t kDefaultScore = 150;
inline constexpr std::int32_t kDefaultPotions = 2;
inline constexpr float kDefaultHeroHealth = 100.0f;
inline constexpr float kDefaultHeroStamina = 300.0f;
inline constexpr float kDefaultVolume = 1.0f;

// The level grid: worlds 1 to 3, levels 1 to 24 in each.
inline constexpr int kWorldCount = 3;
inline constexpr int kLevelsPerWorld = 24;

// Indexed keys: prefix + index in plain decimal, counting from 0.
std::string SwordCost(int index);
std::string ShieldCost(int index);
std::string InventoryHelm(int index);
std::string InventoryOArm(int index);
std::string InventoryUArm(int index);

// Unlock flag of a level: "level" + world + ":" + level, for example "level1:2".
std::string level_key(int world, int level);

// Level names: "Level" + world + "." + level, for example "Level1.2".
std::string level_name(int world, int level);

struct LevelNumber {
    int world = 0;
    int level = 0;
    friend bool operator==(const LevelNumber&, const LevelNumber&) = default;
};
// The world and level of a name of the form "Level<w>.<l>" (plain decimal,
// no leading zeros); nothing for any other text. Ranges are not checked.
std::optional<LevelNumber> parse_level_name(std::string_view name);
// True for the names of the level grid (worlds 1 to 3, levels 1 to 24).
bool is_level_name(std::string_view name);

// The kind a key of the table holds, or nothing for a key the game does not
// use (a volume slider's key is a setting and so is not known here).
std::optional<StoreKind> known_kind(std::string_view key);

}  // namespace gb::keys
