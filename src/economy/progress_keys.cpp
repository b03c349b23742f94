/*
 * Builds the names under which progress is stored and recognises them again. The builders join a
 * prefix and numbers; the parsers accept only the plain decimal form the builders give for
 * non-negative numbers, so one entry cannot have two spellings. known_kind uses the same number
 * check to tell which value type a key holds.
 */
#include "economy/progress_keys.hpp"

#include <array>
#include <charconv>

namespace gb::keys {

namespace {

std::string indexed(std::string_view prefix, int index) {
    return std::string(prefix) + std::to_string(index);
}

// Plain decimal without sign or leading zeros; nothing for other text.
std::optional<int> plain_number(std::string_view text) {
    // At most 9 digits, so the largest value, 999999999, fits an int. "0" passes, "07" does not.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    // from_chars would accept a leading minus, so "-5" is turned away here.
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit; for "12a" the end is not reached and the text is
    // refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "SwordCost12" matches the prefix "SwordCost"; "SwordCost" alone and "SwordCost012" do not.
bool has_index_suffix(std::string_view key, std::string_view prefix) {
    return key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix &&
           plain_number(key.substr(prefix.size())).has_value();
}

}  // namespace

std::string SwordCost(int index) {
    return indexed("SwordCost", index);
}
std::string ShieldCost(int index) {
    return indexed("ShieldCost", index);
}
std::string InventoryHelm(int index) {
    return indexed("InventoryHelm", index);
}
std::string InventoryOArm(int index) {
    return indexed("InventoryOArm", index);
}
std::string InventoryUArm(int index) {
    return indexed("InventoryUArm", index);
}

// World 1, level 3 gives "level1:3", whereas level_name gives "Level1.3".
std::string level_key(int world, int level) {
    return "level" + std::to_string(world) + ":" + std::to_string(level);
}

std::string level_name(int world, int level) {
    return "Level" + std::to_string(world) + "." + std::to_string(level);
}

// Checks the form only, not the range. "Level1.3" splits at the first dot into 1 and 3;
// "Level1.3.2" fails because "3.2" is not a plain number.
std::optional<LevelNumber> parse_level_name(std::string_view name) {
    constexpr std::string_view prefix = "Level";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto world = plain_number(rest.substr(0, dot));
    auto level = plain_number(rest.substr(dot + 1));
    if (!world || !level) return std::nullopt;
    return LevelNumber{*world, *level};
}

// Worlds and levels count from 1, so "Level0.1" parses but is no level name.
bool is_level_name(std::string_view name) {
    auto number = parse_level_name(name);
    return number && number->world >= 1 && number->world <= kWorldCount && number->level >= 1 &&
           number->level <= kLevelsPerWorld;
}

// Fixed names are compared whole, then numbered ones by prefix and suffix; an unknown key gives
// nothing.
std::optional<StoreKind> known_kind(std::string_view key) {
    static constexpr std::array<std::string_view, 11> int_keys = {
        Score,          healthScore,           SelectedWeapon,       SelectedShields,
        SelectedHelm,   SelectedOArm,          SelectedUArm,         WeaponAktivInt,
        ShieldAktivInt, SelectedTooltipWeapon, SelectedTooltipShield};
    for (auto k : int_keys) {
        if (key == k) return StoreKind::Int;
    }
    if (key == HeroHealth || key == HeroStamina) return StoreKind::Float;
    if (key == LevelName || key == SelectedPlayer) return StoreKind::String;
    for (auto prefix :
         {"SwordCost", "ShieldCost", "InventoryHelm", "InventoryOArm", "InventoryUArm"}) {
        if (has_index_suffix(key, prefix)) return StoreKind::Int;
    }
    // The numbers are not held to the worlds and levels that exist: "level99:0" is still an Int
    // key.
    if (key.substr(0, 5) == "level") {
        const std::string_view rest = key.substr(5);
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos && plain_number(rest.substr(0, colon)) &&
            plain_number(rest.substr(colon + 1))) {
            return StoreKind::Int;
        }
    }
    return std::nullopt;
}

}  // namespace gb::keys
