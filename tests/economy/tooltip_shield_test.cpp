// The shield offers panel: its own stored price table, buying, the quality
// label, the +500 control and the wipe with its reset prices.

#include <gtest/gtest.h>

#include "economy/score_manager.hpp"
#include "economy/shop/tooltip_shield.hpp"
#include "shop_fixture.hpp"

namespace gb {
namespace {

// Builds the offers panel by hand from plain objects, without a scene, so each test can choose the
// number of shields, the price table and the reset prices independently.
class TooltipShieldTest : public test::ShopFixture {
protected:
    // An offers panel with `shields` shields and a price table of `prices` entries.
    TooltipShield& offers(int shields = 3, int prices = 3,
                          std::vector<std::int32_t> reset = {0, 200, 500}) {
        // The text, icon and button objects become children of this one under fixed names, which
        // is how shown(), buy_up() and buy_pressable() find them later. Nothing is stepped here,
        // so a test can still change the panel before its first frame.
        Object& o = world().create_object("Offers");
        auto& panel = o.add_component<TooltipShield>();
        auto text = [&](const std::string& name) {
            return world().create_object(name, &o).add_component<ScreenText>().ref_as<ScreenText>();
        };
        panel.itemIconButton = world().create_object("Icon", &o).add_component<Image>().ref_as<Image>();
        panel.WeaponName = text("Name");
        panel.cost = text("Price");
        panel.damagetext = text("Damage");
        panel.staminaCost = text("Stamina");
        panel.defense = text("Defense");
        panel.description = text("Description");
        panel.qualityText = text("Quality");
        Object& buy = world().create_object("Buy", &o);
        buy.add_component<Button>();
        panel.BayButton = buy.ref();
        panel.SelectButton = world().create_object("Select", &o).ref();
        for (int i = 0; i < shields; ++i) {
            auto& sale = world().create_object("Shield" + std::to_string(i)).add_component<WeaponSale>();
            sale.WeaponName = "Shield " + std::to_string(i);
            // The defense differs per shield, 90 for shield 0 and 92 for shield 2, so the text
            // reveals which one is drawn.
            sale.defense = 90 + i;
            panel.WeaponPrefab.push_back(sale.ref_as<WeaponSale>());
        }
        // Filled with -1, a price no test stores, so that values read from the store can be told
        // from ones never loaded.
        panel.WeaponCost.assign(static_cast<std::size_t>(prices), -1);
        panel.WeaponCost2 = std::move(reset);
        offers_ = &o;
        return panel;
    }
    std::string shown(const std::string& child) {
        return offers_->find_child(child)->get_component<ScreenText>()->text();
    }
    // Looks at the button's own switch: the panel hides Buy for an owned shield. For one that is
    // merely too dear it stays up and only buy_pressable() turns false.
    bool buy_up() { return offers_->find_child("Buy")->active_self(); }
    bool buy_pressable() { return offers_->find_child("Buy")->get_component<Button>()->interactable; }

    // The panel built last, set by offers(). The helpers above need it, so offers() has to run
    // first.
    Object* offers_ = nullptr;
};

// With nothing stored, every price is read as 0 in place of the initial -1, and a price of 0 means
// owned. That is why Buy is hidden for shield 0 and shield 2 alike.
TEST_F(TooltipShieldTest, AFreshInstallShowsEveryShieldAsOwned) {
    TooltipShield& panel = offers();
    frames(1);
    EXPECT_EQ(panel.WeaponCost, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_FALSE(buy_up());
    EXPECT_EQ(shown("Price"), "Price: 0");
    EXPECT_EQ(shown("Defense"), "Defense: 90");
    panel.SelectTooltip(2);
    EXPECT_FALSE(buy_up());
}

// Runs both sides of the limit for a price of 500: a score of 500 buys and leaves 0, while 499
// changes neither the score nor the store.
TEST_F(TooltipShieldTest, BuyingWithJustEnoughAndWithOneShort) {
    for (const std::int32_t score : {500, 499}) {
        // Each pass needs a fresh world and store, or the purchase of the first would still be
        // there in the second.
        reset();
        store().set_int("ShieldCost0", 0);
        store().set_int("ShieldCost1", 500);
        store().set_int("ShieldCost2", 800);
        store().set_int("SelectedTooltipShield", 1);
        TooltipShield& panel = offers();
        frames(1);
        // Set after the panel's first frame; the following frame then redraws the button from the
        // new score.
        ScoreManager::score = score;
        frames(1);
        EXPECT_EQ(buy_pressable(), score >= 500);
        // Removing a key the panel has already loaded makes writing visible: it returns as 800
        // only if the purchase writes the whole table from memory.
        store().delete_key("ShieldCost2");
        // Called directly and not through the button, so with 499 it is the method's own price
        // check that refuses.
        panel.Bay();
        if (score == 500) {
            EXPECT_EQ(ScoreManager::score, 0);
            EXPECT_EQ(store().get_int("ShieldCost1"), 0);
            EXPECT_EQ(store().get_int("ShieldCost2"), 800);  // every entry written again
            EXPECT_FALSE(buy_up());
        } else {
            EXPECT_EQ(ScoreManager::score, 499);
            EXPECT_EQ(store().get_int("ShieldCost1"), 500);
            EXPECT_FALSE(store().has_key("ShieldCost2"));  // nothing written
            EXPECT_TRUE(buy_up());
        }
    }
}

// Three calls add 500 each, and 1500 covers the price of 1200. The score changes at once, but the
// button follows only when the panel is next updated.
TEST_F(TooltipShieldTest, MonyeThreeTimesMakesTheShieldAffordableNextFrame) {
    store().set_int("ShieldCost0", 1200);
    TooltipShield& panel = offers();
    frames(1);
    ScoreManager::score = 0;
    frames(1);
    EXPECT_FALSE(buy_pressable());
    for (int i = 0; i < 3; ++i) panel.call("Monye");
    EXPECT_EQ(ScoreManager::score, 1500);
    EXPECT_FALSE(buy_pressable());  // drawn on the next frame
    frames(1);
    EXPECT_TRUE(buy_pressable());
}

// The wipe removes unrelated keys as well, here the score and the level name, and then writes the
// reset table {0, 200, 500}. Shield 1, owned before, costs 200 again.
TEST_F(TooltipShieldTest, SaveRestartLeavesOnlyTheResetPrices) {
    store().set_int("Score", 900);
    store().set_string("LevelName", "Level1.4");
    store().set_int("ShieldCost1", 0);
    TooltipShield& panel = offers();
    frames(1);
    ScoreManager::score = 900;
    panel.SaveRestart();
    EXPECT_EQ(ScoreManager::score, 0);
    const auto entries = store().entries();
    // Exactly three entries means that nothing but the shield prices is left.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(store().get_int("ShieldCost0"), 0);
    EXPECT_EQ(store().get_int("ShieldCost1"), 200);
    EXPECT_EQ(store().get_int("ShieldCost2"), 500);
    EXPECT_EQ(shown("Price"), "Price: 0");  // not redrawn until the next choice
    panel.SelectTooltip(2);
    EXPECT_EQ(shown("Price"), "Price: 500");
}

// Two reset prices for three shields must be refused before anything is erased; otherwise progress
// would be gone with no full table to put in its place.
TEST_F(TooltipShieldTest, AShortResetTableWipesNothing) {
    store().set_int("Score", 900);
    TooltipShield& panel = offers(3, 3, {0, 200});
    frames(1);
    ScoreManager::score = 900;
    // The guard turns the failure into an error report, so the test can go on and check that the
    // score and the store are untouched.
    world().guarded(&panel, "call SaveRestart", [&] { panel.call("SaveRestart"); });
    EXPECT_EQ(ScoreManager::score, 900);
    EXPECT_EQ(store().get_int("Score"), 900);
    ASSERT_EQ(world().error_reports().size(), 1u);
    EXPECT_NE(world().error_reports()[0].reason.find("nothing was wiped"), std::string::npos);
}

TEST_F(TooltipShieldTest, TheQualityLabelHasItsNameAndColour) {
    struct Case {
        TooltipShield::Quality quality;
        const char* name;
        Color colour;
    };
    for (const Case c :
         {Case{TooltipShield::Quality::Common, "Common", {0, 0, 1, 1}},
          Case{TooltipShield::Quality::Uncommon, "Uncommon", {1, 0, 0, 1}},
          Case{TooltipShield::Quality::Rare, "Rare", {1, 235.0f / 255, 4.0f / 255, 1}},
          Case{TooltipShield::Quality::Epic, "Epic", {1, 0, 1, 1}},
          Case{TooltipShield::Quality::Legendery, "Legendery", {0, 1, 0, 1}},
          Case{TooltipShield::Quality::Artifact, "Artifact", {0.5f, 0.5f, 0.5f, 1}}}) {
        reset();
        TooltipShield& panel = offers();
        // Chosen before the first frame, because the label is checked right after the panel has
        // started.
        panel.quality = c.quality;
        frames(1);
        EXPECT_EQ(shown("Quality"), c.name);
        EXPECT_EQ(offers_->find_child("Quality")->get_component<ScreenText>()->color, c.colour)
            << c.name;
    }
}

// The last view travels through the store in both directions: the shop panel leaves 4 for the
// offers panel, which in turn leaves 1 when it is removed.
TEST_F(TooltipShieldTest, ItOpensOnTheShieldTheShopPanelShowedLast) {
    WeaponButton& shop = weapon_panel(WeaponTyp::Shield, 7);
    frames(1);
    shop.SelectTooltip(4);
    world().remove(shop.object());
    frames(1);
    // Seven shields, as in the shop panel, so that index 4 is valid here. With the default three
    // it would take the fallback tested below.
    TooltipShield& panel = offers(7, 7, std::vector<std::int32_t>(7, 0));
    frames(1);
    EXPECT_EQ(panel.selectionIndex, 4);
    EXPECT_EQ(shown("Name"), "Shield 4");
    panel.SelectTooltip(1);
    world().remove(panel.object());
    frames(1);
    EXPECT_EQ(store().get_int("SelectedTooltipShield"), 1);
}

// A list of three has indices 0 to 2, so the saved 5 is reported once and replaced by 0 instead of
// being used as an index.
TEST_F(TooltipShieldTest, ASavedShieldBeyondItsListIsReportedAndShieldZeroShown) {
    store().set_int("SelectedTooltipShield", 5);  // the shop panel lists more shields
    TooltipShield& panel = offers();
    frames(1);
    EXPECT_EQ(panel.selectionIndex, 0);
    EXPECT_EQ(shown("Name"), "Shield 0");
    EXPECT_EQ(world().error_reports().size(), 1u);
    // Tries one valid index and the nearest invalid one on either side, -1 and 3; the selection
    // must stay at 0.
    for (const std::int32_t index : {0, -1, 3}) panel.SelectTooltip(index);
    EXPECT_EQ(panel.selectionIndex, 0);
}

}  // namespace
}  // namespace gb
