/*
 * Pins down the text of the saved-progress keys and level names, which must stay stable for stored
 * values to be found again. Builders are compared with literal strings, the level name parser is
 * fed good and bad names, and a table checks which keys have a known value kind. The functions are
 * called directly, without a world or a store.
 */
#include <gtest/gtest.h>

#include "economy/progress_keys.hpp"

namespace gb {
namespace {

TEST(ProgressKeys, IndexedAndLevelKeysUsePlainDecimal) {
    EXPECT_EQ(keys::SwordCost(0), "SwordCost0");
    EXPECT_EQ(keys::SwordCost(12), "SwordCost12");
    EXPECT_EQ(keys::ShieldCost(3), "ShieldCost3");
    EXPECT_EQ(keys::InventoryHelm(3), "InventoryHelm3");
    EXPECT_EQ(keys::InventoryOArm(0), "InventoryOArm0");
    EXPECT_EQ(keys::InventoryUArm(10), "InventoryUArm10");
    EXPECT_EQ(keys::level_key(1, 2), "level1:2");
    EXPECT_EQ(keys::level_key(3, 24), "level3:24");
    EXPECT_EQ(keys::level_name(2, 17), "Level2.17");
}

TEST(ProgressKeys, LevelNamesParseOnlyInTheirExactForm) {
    EXPECT_EQ(keys::parse_level_name("Level1.2"), (keys::LevelNumber{1, 2}));
    EXPECT_EQ(keys::parse_level_name("Level3.24"), (keys::LevelNumber{3, 24}));
    // Each entry breaks one part of the form, such as a missing number, a leading zero, the wrong
    // case or trailing text.
    for (const char* bad : {"", "Level", "Level1", "Level1.", "Level.1", "Level01.2", "Level1.02",
                            "level1.2", "Level1.2x", "Level-1.2", "Level1.2.3", "../x", "/etc/x"}) {
        EXPECT_FALSE(keys::parse_level_name(bad)) << bad;
    }
    // Here the form is not enough: Level4.1 is well shaped but its first number is out of range.
    EXPECT_TRUE(keys::is_level_name("Level1.1"));
    EXPECT_TRUE(keys::is_level_name("Level3.24"));
    EXPECT_FALSE(keys::is_level_name("Level4.1"));
    EXPECT_FALSE(keys::is_level_name("Level1.25"));
    EXPECT_FALSE(keys::is_level_name("Level0.3"));
}

TEST(ProgressKeys, KnownKindsCoverTheTable) {
    struct Case {
        const char* key;
        std::optional<StoreKind> kind;
    };
    // A nullopt row is an unknown key, even when it only lacks its index or has a padded one.
    const Case cases[] = {
        {"Score", StoreKind::Int},        {"healthScore", StoreKind::Int},
        {"HeroHealth", StoreKind::Float}, {"HeroStamina", StoreKind::Float},
        {"LevelName", StoreKind::String}, {"SelectedPlayer", StoreKind::String},
        {"SwordCost7", StoreKind::Int},   {"InventoryUArm0", StoreKind::Int},
        {"level2:13", StoreKind::Int},    {"SelectedTooltipShield", StoreKind::Int},
        {"SwordCost", std::nullopt},      {"SwordCost07", std::nullopt},
        {"MusicVolume", std::nullopt},    {"score", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keys::known_kind(c.key), c.kind) << c.key;
}

}  // namespace
}  // namespace gb
