// The shop's item panel: built-in and stored price tables, buying and the
// buy control's rules, mixed goods, armor pieces and putting them on, the
// shown item's bounds, and the saved view positions.

#include <gtest/gtest.h>

#include "economy/character_armor.hpp"
#include "economy/economy.hpp"
#include "economy/find_player_script.hpp"
#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/score_manager.hpp"
#include "economy/shop/selected_button.hpp"
#include "economy/shop/shop.hpp"
#include "economy/shop/weapon_button.hpp"
#include "economy/weapon_relay.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/character/character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui_components.hpp"
#include "player/health_items.hpp"
#include "player/player.hpp"
#include "shop_fixture.hpp"

namespace gb {
namespace {

using test::ShopFixture;

class ShopPanelTest : public ShopFixture {};

TEST_F(ShopPanelTest, AFreshSwordPanelOffersTheBuiltInPrices) {
    WeaponButton& panel = weapon_panel(WeaponTyp::Sword, 13);
    // The first frame starts the panel and loads its prices; the score is set afterwards, before
    // the next item is drawn.
    frames(1);
    ScoreManager::score = 150;
    EXPECT_EQ(panel.prices(), std::vector<std::int32_t>(WeaponButton::kSwordPrices.begin(),
                                                         WeaponButton::kSwordPrices.end()));
    EXPECT_EQ(text("Price"), "Price: 0");
    EXPECT_TRUE(select_shown());  // sword 0 is owned from the start
    // Called by name, so the test also covers that the method can be reached under that name with
    // an integer argument.
    panel.call("SelectTooltip", std::int32_t{1});
    frames(1);
    EXPECT_EQ(text("Price"), "Price: 200");
    EXPECT_EQ(text("Name"), "Item 1");
    EXPECT_EQ(text("Damage"), "Damage: 11");
    EXPECT_EQ(text("Stamina"), "Stamina: 21");
    EXPECT_EQ(text("Defense"), "Defense: 1");
    EXPECT_EQ(icon(), "icon_1");
    EXPECT_TRUE(buy_shown());
    EXPECT_FALSE(buy_interactable());  // 150 < 200
}

TEST_F(ShopPanelTest, BuyingSwordThreeWithAThousand) {
    WeaponButton& panel = weapon_panel(WeaponTyp::Sword, 13);
    frames(1);
    ScoreManager::score = 1000;
    // Sword 3 costs 600, so 1000 - 600 = 400 is left. Its price becomes 0, which is how a weapon
    // is marked as owned.
    panel.SelectTooltip(3);
    panel.Bay();
    EXPECT_EQ(ScoreManager::score, 400);
    for (int i = 0; i < 13; ++i) {
        // A purchase writes the whole table, not just the bought entry. A missing key would read
        // as 0, that is as owned, so each key is checked for presence too.
        ASSERT_TRUE(store().has_key("SwordCost" + std::to_string(i))) << i;
        EXPECT_EQ(store().get_int("SwordCost" + std::to_string(i)),
                  i == 3 ? 0 : WeaponButton::kSwordPrices[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(select_shown());
    EXPECT_EQ(text("Price"), "Price: 600");  // the text is drawn when an item is shown
    // Bought again: nothing is taken.
    panel.Bay();
    EXPECT_EQ(ScoreManager::score, 400);
}

TEST_F(ShopPanelTest, TheBuyRulesAtEqualityAndWithTooLittle) {
    struct Case {
        WeaponTyp kind;
        std::int32_t score;
        bool interactable;
    };
    // Swords, shields and mixed goods: score >= price; armor: score > price.
    for (const Case c : {Case{WeaponTyp::Sword, 200, true}, Case{WeaponTyp::Sword, 199, false},
                         Case{WeaponTyp::Shield, 200, true}, Case{WeaponTyp::Mixed, 300, true},
                         Case{WeaponTyp::Helm, 300, false}, Case{WeaponTyp::Helm, 301, true}}) {
        // A new world for each case, so that no price or score carries over; references from the
        // case before are no longer valid.
        reset();
        const bool armor = c.kind == WeaponTyp::Helm;
        WeaponButton& panel = armor ? armor_panel(WeaponTyp::Helm) : weapon_panel(c.kind, 3);
        // Set before the item is shown, because the control's state is drawn from the score at
        // that time.
        ScoreManager::score = c.score;
        frames(1);
        if (armor) {
            // No frame follows here, so the armor panel must update its control within the call
            // itself.
            panel.SelectArmor(1);  // price 300
        } else {
            panel.SelectTooltip(1);  // price 200, or 300 for the health bonus
            frames(1);
        }
        EXPECT_EQ(buy_interactable(), c.interactable)
            << static_cast<int>(c.kind) << " with " << c.score;
    }
    // Not enough, and pressed anyway: the price stays, the table is written unchanged.
    reset();
    WeaponButton& panel = weapon_panel(WeaponTyp::Sword, 13);
    frames(1);
    ScoreManager::score = 150;
    panel.SelectTooltip(1);
    // Called directly, so the disabled control does not stop it; the purchase must check the score
    // itself, and 150 is less than 200.
    panel.Bay();
    EXPECT_EQ(ScoreManager::score, 150);
    EXPECT_EQ(store().get_int("SwordCost1"), 200);
    EXPECT_TRUE(buy_shown());
}

TEST_F(ShopPanelTest, StoredPricesAreUsedOnlyOnceSwitchedOn) {
    // Both stored prices say owned, but WeaponAktivInt is not set, so the panel must not believe
    // them.
    store().set_int("SwordCost1", 0);
    store().set_int("SwordCost2", 0);
    WeaponButton& before = weapon_panel(WeaponTyp::Sword, 13);
    frames(1);
    EXPECT_EQ(before.prices()[1], 200);  // not switched on: the built-in table again
    // Only sets the switch in the store. The second panel starts after it and takes its 13 prices
    // from there.
    before.WeaponAktiv();
    EXPECT_EQ(store().get_int("WeaponAktivInt"), 1);
    world().remove(before.object());
    frames(1);
    WeaponButton& after = weapon_panel(WeaponTyp::Sword, 13);
    frames(1);
    ASSERT_EQ(after.prices().size(), 13u);
    EXPECT_EQ(after.prices()[1], 0);
    // Keys never written read 0, that is owned.
    EXPECT_EQ(after.prices()[12], 0);
}

TEST_F(ShopPanelTest, MixedGoodsCanBeBoughtAgainAndAgain) {
    // Made before the panel starts, under the name the panel looks for.
    Object& health_text = text_object("HealthScore");
    HealthUse::healthScore = 2;
    HealthAndStaminaPlus::heroHealth = 100;
    WeaponButton& panel = weapon_panel(WeaponTyp::Mixed, 3);
    frames(1);
    // Just enough for a potion at 50 and two health bonuses at 300 each: 650 - 50 - 600 = 0.
    // Together the two bonuses lift the health from 100 to 110.
    ScoreManager::score = 650;
    panel.Bay();  // a potion for 50
    EXPECT_EQ(HealthUse::healthScore, 3);
    panel.SelectTooltip(1);
    panel.Bay();
    panel.Bay();
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_FLOAT_EQ(HealthAndStaminaPlus::heroHealth, 110);
    EXPECT_EQ(health_text.get_component<ScreenText>()->text(), "110");
    // No one set HealthText in the fixture, so this shows that the panel found the text itself.
    EXPECT_EQ(panel.HealthText.get(), health_text.get_component<ScreenText>());
    EXPECT_TRUE(buy_shown());  // mixed goods always have a price
    panel.Bay();               // nothing left to pay with
    EXPECT_FLOAT_EQ(HealthAndStaminaPlus::heroHealth, 110);
    // The stamina bonus without its text: bought, and the missing text reported.
    ScoreManager::score = 300;
    // There is no stamina text in this world. The bonus must still be given and the gap reported,
    // not the purchase lost.
    panel.SelectTooltip(2);
    HealthAndStaminaPlus::heroStamina = 300;
    panel.Bay();
    EXPECT_FLOAT_EQ(HealthAndStaminaPlus::heroStamina, 310);
    // The single report also shows that the health purchases above raised none.
    ASSERT_EQ(world().error_reports().size(), 1u);
    EXPECT_NE(world().error_reports()[0].reason.find("StaminaScore"), std::string::npos);
}

TEST_F(ShopPanelTest, SelectTooltipKeepsWithinTheItems) {
    WeaponButton& panel = weapon_panel(WeaponTyp::Sword, 5);
    frames(1);
    panel.SelectTooltip(2);
    ASSERT_EQ(panel.selectionIndex, 2);
    // A redraw would turn this marker back into \"Item 2\", so an unchanged marker proves that the
    // call did nothing.
    set_text("Name", "drawn before");
    // Covers the item already shown and, with five items numbered 0 to 4, one below the range, the
    // first beyond it and one far out.
    for (const std::int32_t index : {2, -1, 5, 100}) {
        panel.SelectTooltip(index);
        EXPECT_EQ(panel.selectionIndex, 2) << index;
        EXPECT_EQ(text("Name"), "drawn before") << index;
    }
    // A request outside the items is ignored silently, unlike a bad saved position, which is
    // reported.
    EXPECT_TRUE(world().error_reports().empty());
}

TEST_F(ShopPanelTest, TheShownItemIsRememberedWhenThePanelGoes) {
    WeaponButton& shields = weapon_panel(WeaponTyp::Shield, 7);
    frames(1);
    shields.SelectTooltip(4);
    // The position is read back from the store once the panel has gone; the frame lets the removal
    // take effect.
    world().remove(shields.object());
    frames(1);
    EXPECT_EQ(store().get_int("SelectedTooltipShield"), 4);
    WeaponButton& again = weapon_panel(WeaponTyp::Shield, 7);
    frames(1);
    EXPECT_EQ(again.selectionIndex, 4);
    // The new panel draws the remembered item at once, with shield 4's price and no call to
    // SelectTooltip.
    EXPECT_EQ(text("Price"), "Price: 1100");
}

TEST_F(ShopPanelTest, ViewPositionsBeyondTheListsAreReportedAndItemZeroShown) {
    struct Case {
        WeaponTyp kind;
        const char* key;
        std::int32_t saved;
    };
    for (const Case c : {Case{WeaponTyp::Sword, "SelectedTooltipWeapon", 13},
                         Case{WeaponTyp::Sword, "SelectedTooltipWeapon", -3},
                         Case{WeaponTyp::Shield, "SelectedTooltipShield", 7},
                         Case{WeaponTyp::Helm, "SelectedHelm", 9}}) {
        reset();
        // Written after reset(), which replaces the fixture holding the store, and before the
        // panel's first frame, which reads it.
        store().set_int(c.key, c.saved);
        WeaponButton& panel = c.kind == WeaponTyp::Helm ? armor_panel(c.kind)
                                                        : weapon_panel(c.kind, c.kind == WeaponTyp::Sword ? 13 : 7);
        frames(1);
        // The positions just miss: 13 swords end at 12 and 7 shields at 6, while the 4 helms end
        // at 3. Each gives exactly one report.
        ASSERT_EQ(world().error_reports().size(), 1u) << c.key << " " << c.saved;
        if (c.kind == WeaponTyp::Helm) {
            // An armor panel keeps its shown piece apart from selectionIndex, so it is asked for
            // through its own method.
            EXPECT_EQ(panel.armor_piece_shown(), 0);
        } else {
            EXPECT_EQ(panel.selectionIndex, 0);
        }
        EXPECT_EQ(text("Price"), "Price: 0");
    }
    // A mixed panel whose editor index lies beyond its prices.
    reset();
    WeaponButton& mixed = weapon_panel(WeaponTyp::Mixed, 3, 7);
    frames(1);
    EXPECT_EQ(mixed.selectionIndex, 0);
    EXPECT_EQ(world().error_reports().size(), 1u);
    // More items than stored prices: an item without a price cannot be shown.
    reset();
    store().set_int("WeaponAktivInt", 1);
    // Five items but three stored prices: index 4 has an item and no price. The panel reports it
    // and stays on item 0.
    WeaponButton& short_table = weapon_panel(WeaponTyp::Sword, 5, 0, 3);
    frames(1);
    short_table.SelectTooltip(4);
    EXPECT_EQ(short_table.selectionIndex, 0);
    EXPECT_EQ(world().error_reports().size(), 1u);
}

TEST_F(ShopPanelTest, AFreeArmorPieceShowsTheSelectControlWithoutAFlag) {
    WeaponButton& panel = armor_panel(WeaponTyp::Helm);
    frames(1);
    // The owned flag is unset, so it is the price of 0 alone that brings up the select control.
    EXPECT_EQ(catalogue().piece(0, 0).have, 0);
    EXPECT_TRUE(select_shown());  // piece 0 costs nothing
    EXPECT_EQ(text("Price"), "Price: 0");
    // Armor uses the weapon texts for other things: the damage text shows the health bonus, and
    // the defense text stays empty.
    EXPECT_EQ(text("Damage"), "Health: +0");
    EXPECT_EQ(text("Defense"), "");
    panel.SelectArmor(2);
    EXPECT_TRUE(buy_shown());
    EXPECT_EQ(text("Damage"), "Health: +20");
    EXPECT_EQ(text("Stamina"), "Stamina: +0");
    // An owned flag read from the store shows the select control.
    store().set_int("InventoryHelm2", 1);
    world().remove(panel.object());
    frames(1);
    WeaponButton& again = armor_panel(WeaponTyp::Helm);
    frames(1);
    again.SelectArmor(2);
    EXPECT_TRUE(select_shown());
}

TEST_F(ShopPanelTest, BuyingArmorNeedsMoreThanThePriceAndAPlayer) {
    WeaponButton& panel = armor_panel(WeaponTyp::Helm);
    frames(1);
    panel.SelectArmor(1);  // 300
    // No player registered: nothing is bought.
    ScoreManager::score = 1000;
    // The score is far above the price, so the missing player is the only reason for the refusal.
    panel.BayArmor();
    EXPECT_EQ(ScoreManager::score, 1000);
    EXPECT_FALSE(store().has_key("InventoryHelm1"));

    // The hero registers during the next frame; before that the panel would still find no player.
    hero_with_armor();
    frames(1);
    // The score dropped after the control was drawn: the press buys nothing.
    panel.SelectArmor(1);
    // The control was drawn enabled with 1000. The press has to compare again, and 300 is not more
    // than 300.
    ScoreManager::score = 300;
    panel.BayArmor();
    EXPECT_EQ(ScoreManager::score, 300);
    EXPECT_FALSE(store().has_key("InventoryHelm1"));
    // The refused press also redraws the control to match the score.
    EXPECT_FALSE(buy_interactable());

    ScoreManager::score = 301;
    // One point above the price is the least that works: 301 - 300 = 1.
    panel.BayArmor();
    EXPECT_EQ(ScoreManager::score, 1);
    // Armor is marked as owned by a flag of 1 under its own key, where a sword's stored price
    // drops to 0.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(store().get_int("InventoryHelm" + std::to_string(j)), j == 1 ? 1 : 0) << j;
    EXPECT_TRUE(select_shown());
    // Owned: a second press takes nothing.
    ScoreManager::score = 1000;
    panel.BayArmor();
    EXPECT_EQ(ScoreManager::score, 1000);
}

TEST_F(ShopPanelTest, SelectingArmorPutsItOnAndMovesTheHighlight) {
    WeaponButton& panel = armor_panel(WeaponTyp::Helm);
    SelectedButton& row = highlight_row(WeaponTyp::Helm, 4);
    // Joined before the first frame. Without this link the panel has no row to repaint after a
    // choice.
    panel.SelectedButtonScript = row.ref_as<SelectedButton>();
    HeroCharacter& hero = hero_with_armor();
    frames(2);
    // Nothing is saved yet, so piece 0 counts as chosen and is the blue one.
    EXPECT_EQ(row_colours(row), (std::vector<char>{'b', 'w', 'w', 'w'}));
    // Taken while the hero wears piece 0, which has no bonus, so the difference after the change
    // is helm 2's 20 alone.
    const float max_health = hero.maxHealth;
    panel.SelectArmor(2);
    // Saves the choice, dresses the hero and repaints the row in one call; no frame runs before
    // the checks.
    panel.SelectArmorInventory();
    EXPECT_EQ(store().get_int("SelectedHelm"), 2);
    EXPECT_FLOAT_EQ(hero.maxHealth, max_health + 20);
    EXPECT_EQ(hero.object().get_component<CharacterArmor>()->worn(0), 2);
    EXPECT_EQ(row_colours(row), (std::vector<char>{'w', 'w', 'b', 'w'}));
}

TEST_F(ShopPanelTest, TheHighlightFollowsTheSavedChoice) {
    SelectedButton& row = highlight_row(WeaponTyp::Sword, 6);
    // Entries 4 and 5 now share an image. Painting 4 blue and then 5 white in turn would lose the
    // highlight, so the chosen image must win.
    row.Buttons[5] = row.Buttons[4];  // the same image twice
    store().set_int("SelectedWeapon", 4);
    frames(1);
    EXPECT_EQ(row_colours(row), (std::vector<char>{'w', 'w', 'w', 'w', 'b', 'b'}));
    store().set_int("SelectedWeapon", 1);
    EXPECT_EQ(row_colours(row)[1], 'w');  // only once repainted
    // Entry 1 turns blue, and the shared image, no longer chosen, goes back to white for both of
    // its entries.
    row.call("ColorSeletedButton");
    EXPECT_EQ(row_colours(row), (std::vector<char>{'w', 'b', 'w', 'w', 'w', 'w'}));
    // Beyond the row: reported, nothing blue.
    store().set_int("SelectedWeapon", 6);
    row.ColorSeletedButton();
    EXPECT_EQ(row_colours(row), (std::vector<char>(6, 'w')));
    EXPECT_EQ(world().error_reports().size(), 1u);
    // Kinds with no saved choice paint nothing.
    SelectedButton& mixed = highlight_row(WeaponTyp::Mixed, 2);
    frames(1);
    // The images keep their starting grey, so they were not even painted white.
    EXPECT_EQ(row_colours(mixed), (std::vector<char>{'?', '?'}));
}

}  // namespace
}  // namespace gb
