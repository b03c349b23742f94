// Second cases of the potion and bought-maxima rules: stored counts (0
// included) are used, a potion heals its own value, a count below 1 never
// drinks, the maxima are assignments that leave the current stamina alone,
// and a pickup gives only what its options say.

#include <gtest/gtest.h>

#include "economy/economy.hpp"
#include "economy/score_manager.hpp"
#include "platform/character/character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/pickup.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "player/health_items.hpp"
#include "player/player.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Checks how potion counts and bought maxima get from the store into play, with values chosen so
// that a wrong rule gives a different number. A test seeds the store first, then creates the
// holders, and the following frames let them read it. From then on the potion count and score live
// in static members, which the tests read and change directly. Those statics outlast a world, so
// the setup resets them before building the next one.
class HealthItemsRules : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_economy_state();
        reset_player_state();
        register_engine_components(registry);
        register_character_components(registry);
        register_player_components(registry);
        register_economy_components(registry);
        world = std::make_unique<World>(*content, store);
    }
    void TearDown() override { reset_character_state(); }

    // The hero object carries its character, or holds it one level down.
    HeroCharacter& hero(bool character_in_child = false) {
        Object& o = world->create_object("Hero");
        Object& body = character_in_child ? world->create_object("Body", &o) : o;
        body.set_tag("Player");
        auto& h = body.add_component<HeroCharacter>();
        body.add_component<Body>();
        body.add_component<SphereVolume>();
        // Stays on the outer object even when the character and its Player tag sit on the child,
        // so in that case the maxima have to be passed down a level.
        o.add_component<HealthAndStaminaPlus>();
        return h;
    }
    HealthUse& potions() {
        Object& o = world->create_object("Potions");
        o.add_component<ScreenText>();
        auto& use = o.add_component<HealthUse>();
        use.text = o.get_component<ScreenText>()->ref_as<ScreenText>();
        return use;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(0.02f);
    }
    // The hero walks into an item with the given options, which is gone afterwards.
    void pick_up(bool coin, bool potion) {
        hero().object().set_position({0, 0, 0});
        potions();
        world->create_object("Score").add_component<ScoreManager>();
        Object& item = world->create_object("Chest");
        // Away from the hero for the first two frames, so the touch comes from the later move and
        // not from where things were created.
        item.set_position({10, 0, 0});
        item.add_component<BoxVolume>().trigger = true;
        auto& pickup = item.add_component<Pickup>();
        pickup.coin = coin;
        pickup.potion = potion;
        // A Ref becomes empty when its object is destroyed, so the check at the end never touches
        // a dead object as a plain reference would.
        Ref<Object> item_ref = item.ref();
        frames(2);
        world->find("Hero")->set_position({10, 0, 0});
        frames(2);
        EXPECT_FALSE(item_ref);
    }

    ComponentRegistry registry;
    test::TempDir dir;
    std::unique_ptr<ContentLibrary> content =
        std::make_unique<ContentLibrary>(dir.path(), registry);
    MemoryStore store;
    // Declared last and so destroyed first: the world works with the store and the content library
    // above, which have to outlive it.
    std::unique_ptr<World> world;
};

TEST_F(HealthItemsRules, AStoredZeroPotionsIsUsed) {
    // 0 differs from the fresh default of 2, so code that took a stored 0 for a missing key would
    // show 2 here.
    store.set_int("healthScore", 0);
    HealthUse& use = potions();
    frames(2);
    EXPECT_EQ(HealthUse::healthScore, 0);
    EXPECT_EQ(use.object().get_component<ScreenText>()->text(), "0");
}

TEST_F(HealthItemsRules, AStoredPotionCountIsUsed) {
    store.set_int("healthScore", 7);
    HealthUse& use = potions();
    frames(2);
    EXPECT_EQ(HealthUse::healthScore, 7);
    EXPECT_EQ(use.object().get_component<ScreenText>()->text(), "7");
}

TEST_F(HealthItemsRules, APotionHealsItsOwnValueUpToTheMaximum) {
    HeroCharacter& h = hero();
    HealthUse& use = potions();
    frames(2);
    // 30 + 25 = 55, well under the maximum of 100, so the whole value counts and the potions go
    // from 2 to 1.
    use.value = 25;
    h.health = 30;
    use.UseHealth();
    EXPECT_FLOAT_EQ(h.health, 55);
    EXPECT_EQ(HealthUse::healthScore, 1);
    // 99.5 + 25 would be 124.5; the drink stops at 100 and still costs the last potion.
    h.health = h.maxHealth - 0.5f;  // only just hurt: still a drink
    use.UseHealth();
    EXPECT_FLOAT_EQ(h.health, h.maxHealth);
    EXPECT_EQ(HealthUse::healthScore, 0);
}

TEST_F(HealthItemsRules, ACountBelowOneNeverDrinks) {
    HeroCharacter& h = hero();
    HealthUse& use = potions();
    frames(2);
    // A test for exactly 0 would let this through, heal the hero and take the count on to -2.
    HealthUse::healthScore = -1;
    h.health = 20;
    use.UseHealth();
    EXPECT_FLOAT_EQ(h.health, 20);
    EXPECT_EQ(HealthUse::healthScore, -1);
}

TEST_F(HealthItemsRules, BoughtMaximaReplaceTheCharactersAndLeaveItsStaminaAlone) {
    store.set_float("HeroHealth", 110);  // stamina never bought: the default is written
    Object& o = world->create_object("Hero");
    o.set_tag("Player");
    auto& h = o.add_component<HeroCharacter>();
    // Higher than the stored 110, which shows that the bought value is assigned even when it
    // lowers the maximum. Health follows it down to 110.
    h.maxHealth = h.health = 250;
    h.maxStamina = 50;
    h.stamina = 20;
    // No regeneration, so the 20 can be compared after a frame has run; a refill to the new
    // maximum would show 300.
    h.staminaRegen = 0;
    o.add_component<HealthAndStaminaPlus>();
    frames(1);
    EXPECT_FLOAT_EQ(h.maxHealth, 110);
    EXPECT_FLOAT_EQ(h.health, 110);
    EXPECT_FLOAT_EQ(h.maxStamina, 300);
    EXPECT_FLOAT_EQ(h.stamina, 20);
    EXPECT_FLOAT_EQ(store.get_float("HeroStamina"), 300);
    EXPECT_FLOAT_EQ(store.get_float("HeroHealth"), 110);
}

TEST_F(HealthItemsRules, TheMaximaReachACharacterBelowTheirObject) {
    store.set_float("HeroHealth", 140);
    store.set_float("HeroStamina", 320);
    // The maxima component is on the parent here and the character on its child.
    HeroCharacter& h = hero(true);
    frames(1);
    EXPECT_FLOAT_EQ(h.maxHealth, 140);
    EXPECT_FLOAT_EQ(h.health, 140);
    EXPECT_FLOAT_EQ(h.maxStamina, 320);
}

TEST_F(HealthItemsRules, ACoinOnlyPickupGivesScoreAndNoPotion) {
    pick_up(true, false);
    // The score starts at 150 and the coin adds 10; the potions stay at their default of 2.
    EXPECT_EQ(ScoreManager::score, 160);
    EXPECT_EQ(HealthUse::healthScore, 2);
}

TEST_F(HealthItemsRules, APotionOnlyPickupGivesAPotionAndNoScore) {
    pick_up(false, true);
    // The other way round: the score keeps its starting 150 and the potions go from 2 to 3.
    EXPECT_EQ(ScoreManager::score, 150);
    EXPECT_EQ(HealthUse::healthScore, 3);
}

}  // namespace
}  // namespace gb
