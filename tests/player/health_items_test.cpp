// Potions, bought maxima and pickups: fresh-install defaults, drinking,
// saving, and values changed while no holder existed.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "economy/delete_all_prefs.hpp"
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

// Follows potions, maxima and score through their whole life: defaults on a fresh install, use,
// change while no holder exists, and saving. Holders such as HealthUse read the store when they
// start, keep the value in a static member, and the count and score go back to the store when
// their holder is destroyed. That makes the order of creating, stepping and removing objects part
// of what each test checks. A listener gathers the notices shown to the player. The last tests
// cover float_text, which turns a float into its shortest text.
class Notices : public WorldListener {
public:
    std::vector<std::string> seen;
    void on_event(std::string_view kind, std::string_view text) override {
        if (kind == "notice") seen.emplace_back(text);
    }
};

class HealthItemsTest : public ::testing::Test {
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
        world->add_listener(&notices);
    }
    // Runs while the world still exists, since the fixture's members are destroyed only after it.
    void TearDown() override { reset_character_state(); }

    HeroCharacter& hero() {
        Object& o = world->create_object("Hero");
        o.set_tag("Player");
        auto& h = o.add_component<HeroCharacter>();
        o.add_component<HealthAndStaminaPlus>();
        o.add_component<Body>();
        o.add_component<SphereVolume>();
        return h;
    }
    HealthUse& potions() {
        Object& o = world->create_object("Potions");
        o.add_component<ScreenText>();
        auto& use = o.add_component<HealthUse>();
        // The display and its text share one object here; the component still reaches the text
        // through this reference, which has to be set before the first frame.
        use.text = o.get_component<ScreenText>()->ref_as<ScreenText>();
        return use;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(0.02f);
    }

    ComponentRegistry registry;
    test::TempDir dir;
    std::unique_ptr<ContentLibrary> content =
        std::make_unique<ContentLibrary>(dir.path(), registry);
    MemoryStore store;
    Notices notices;  // outlives the world, which tells it of events to the end
    std::unique_ptr<World> world;
};

TEST_F(HealthItemsTest, FreshInstallDefaults) {
    HeroCharacter& h = hero();
    HealthUse& use = potions();
    frames(2);
    EXPECT_EQ(HealthUse::healthScore, 2);
    EXPECT_EQ(use.object().get_component<ScreenText>()->text(), "2");
    EXPECT_FLOAT_EQ(h.maxHealth, 100);
    EXPECT_FLOAT_EQ(h.maxStamina, 300);
    EXPECT_FLOAT_EQ(store.get_float("HeroHealth"), 100);  // written at once
    EXPECT_FLOAT_EQ(store.get_float("HeroStamina"), 300);
    EXPECT_FALSE(store.has_key("healthScore"));  // only when the display is destroyed
    // Destroying the display is what saves the count, so the key that was missing a moment ago is
    // there after the next frame.
    world->remove(use.object());
    frames(1);
    EXPECT_EQ(store.get_int("healthScore"), 2);
}

TEST_F(HealthItemsTest, DrinkingHealsWithinTheMaximumOrGivesTheNotice) {
    HeroCharacter& h = hero();
    HealthUse& use = potions();
    frames(2);
    // At full health nothing is drunk: the count stays at 2 and the first of the two expected
    // notices is given.
    use.UseHealth();  // at full health
    EXPECT_EQ(HealthUse::healthScore, 2);
    h.health = 30;
    use.UseHealth();
    EXPECT_FLOAT_EQ(h.health, 100);  // clamped
    EXPECT_EQ(HealthUse::healthScore, 1);
    h.health = 50;
    // Hurt but without potions: health stays at 50, and the notice is the same "Health is Full" as
    // for a hero at full health.
    HealthUse::healthScore = 0;
    use.call("UseHealth");  // as the screen button does
    EXPECT_FLOAT_EQ(h.health, 50);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"Health is Full", "Health is Full"}));
}

TEST_F(HealthItemsTest, BoughtMaximaAreAppliedWhateverTheTemplateSaid) {
    store.set_float("HeroHealth", 110);
    store.set_float("HeroStamina", 310);
    HeroCharacter& h = hero();
    frames(1);
    EXPECT_FLOAT_EQ(h.maxHealth, 110);
    EXPECT_FLOAT_EQ(h.health, 110);
    EXPECT_FLOAT_EQ(h.maxStamina, 310);
}

TEST_F(HealthItemsTest, ValuesChangedWithoutAHolderAreKept) {
    HealthUse& first = potions();
    frames(1);
    world->remove(first.object());
    frames(1);
    // The removed display saved 2, but the static goes on to 2 + 3 = 5. The next display must keep
    // that 5 and not read the older 2 back from the store.
    HealthUse::healthScore += 3;             // bought in the shop, no display there
    HealthAndStaminaPlus::heroHealth += 25;  // a bonus bought before any hero started
    potions();
    HeroCharacter& h = hero();
    frames(1);
    EXPECT_EQ(HealthUse::healthScore, 5);
    EXPECT_FLOAT_EQ(h.maxHealth, 125);  // the fresh-install 100, plus what was bought
}

TEST_F(HealthItemsTest, PickupsGiveCoinsAndPotionsOnce) {
    hero().object().set_position({0, 0, 0});
    potions();
    Object& score = world->create_object("Score");
    score.add_component<ScoreManager>();
    Object& item = world->create_object("Chest");
    item.set_position({10, 0, 0});
    auto& volume = item.add_component<BoxVolume>();
    volume.trigger = true;
    auto& pickup = item.add_component<Pickup>();
    pickup.coin = true;
    pickup.potion = true;
    Ref<Object> item_ref = item.ref();
    frames(2);
    world->find("Hero")->set_position({10, 0, 0});
    // Two frames on the item, so a pickup that paid out in each of them would reach 170 points and
    // 4 potions instead of 160 and 3.
    frames(2);
    EXPECT_EQ(ScoreManager::score, 160);
    EXPECT_EQ(HealthUse::healthScore, 3);
    EXPECT_FALSE(item_ref);
}

TEST_F(HealthItemsTest, AWipeThenASceneChangeKeepsOnlyWhatTheHoldersWriteBack) {
    // A fresh install: every holder starts from its default.
    hero();
    potions();
    world->create_object("Score").add_component<ScoreManager>();
    frames(2);
    // None of these four keys belongs to a holder in this world, so once wiped nothing writes them
    // back.
    store.set_string("LevelName", "Level1.3");
    store.set_int("level1:2", 1);
    store.set_int("WeaponAktivInt", 1);
    store.set_int("SwordCost3", 0);

    world->create_object("Wipe").add_component<DeleteAllPrefs>().call("Delete");
    // The store is empty while the holders are still alive, so every key found after the scene
    // change was written by their destruction.
    EXPECT_TRUE(store.entries().empty());

    // A scene without objects brings no new holders, whose own writing at the start would blur
    // what the old ones left.
    test::write_file(dir.path() / "scenes" / "Empty.json", R"({"objects": []})");
    ASSERT_TRUE(world->load_scene_now("Empty"));
    // Leaving the scene destroyed the holders, which wrote their values from memory.
    std::vector<std::string> keys;
    for (const auto& [key, value] : store.entries()) keys.push_back(key);
    // Sorted so that the store's own order does not matter. Capitals sort before small letters,
    // which puts healthScore last.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"HeroHealth", "HeroStamina", "Score", "healthScore"}));
    EXPECT_EQ(store.get_int("Score"), 150);
    EXPECT_EQ(store.get_int("healthScore"), 2);
    EXPECT_FLOAT_EQ(store.get_float("HeroHealth"), 100);
    EXPECT_FLOAT_EQ(store.get_float("HeroStamina"), 300);
    EXPECT_FALSE(store.has_key("LevelName"));
    // 0 is what a missing key reads as, so the second level is locked again.
    EXPECT_EQ(store.get_int("level1:2"), 0);
}

struct FloatTextCase {
    float value;
    const char* text;
};

TEST(FloatText, ShowsTheShortestGeneralForm) {
    // The shorter of plain and exponent notation wins, and plain wins a tie: 2500000 and 2.5e+06
    // both take 7 characters, while 1e+10 beats the 11 digits of 10000000000. Negative zero keeps
    // its sign. Floats near 123456789 are 8 apart, so that value is really held as 123456792, and
    // the plain form prints all its digits.
    const FloatTextCase cases[] = {
        {100, "100"},           {305, "305"},         {312.5f, "312.5"},
        {1234567, "1234567"},   {0.1f, "0.1"},        {-2.25f, "-2.25"},
        {1e10f, "1e+10"},       {0, "0"},             {-0.0f, "-0"},
        {1e-5f, "1e-05"},       {0.001f, "0.001"},    {123456789.0f, "123456792"},
        {3.4028235e38f, "3.4028235e+38"},             {1.5e-7f, "1.5e-07"},
        {16777216, "16777216"}, {0.3f, "0.3"},        {2.5e6f, "2500000"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.value;
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has it, the result is exactly std::to_chars's.
TEST(FloatText, MatchesTheStandardShortestFormOverManyFloats) {
    // A fixed start makes every run test the same floats, and the failure message gives the bits
    // to repeat one. The unsigned arithmetic wraps at 2^32 by definition.
    std::uint32_t bits = 12345;
    for (int i = 0; i < 50000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float value;
        // Copying the bits gives floats of every size and sign, very small ones included, which
        // random decimal values would seldom reach.
        std::memcpy(&value, &bits, sizeof value);
        // Bit patterns with all exponent bits set are infinities or NaN, which the comparison
        // leaves out.
        if (!std::isfinite(value)) continue;
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        // to_chars writes no terminating zero, so the expected text is cut at the end pointer it
        // returned.
        ASSERT_EQ(float_text(value), std::string(buffer, end)) << bits;
    }
}
#endif

}  // namespace
}  // namespace gb
