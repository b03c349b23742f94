// Second cases of the score's rules: a stored 0 is a score like any other,
// an enemy pays 1 unless it says otherwise, and the counter is shown plainly.

#include <gtest/gtest.h>

#include "economy/economy.hpp"
#include "economy/score_manager.hpp"
#include "platform/character/character.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// The order of the members matters: world uses content and store, and content uses dir and
// registry, so each is declared after what it needs and destroyed before it.
class ScoreRules : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_economy_state();
        register_engine_components(registry);
        register_economy_components(registry);
        register_character_components(registry);
    }
    void TearDown() override { reset_character_state(); }

    Object& holder() {
        Object& o = world.create_object("Score");
        o.add_component<ScreenText>();
        o.add_component<ScoreManager>();
        return o;
    }
    // Leaves scoreValue at its default, which lets a test tell the default award from one it sets
    // itself.
    EnemyCharacter& enemy(float health) {
        Object& o = world.create_object("E0(Clone)");
        o.set_tag("Enemy");
        auto& e = o.add_component<EnemyCharacter>();
        e.health = health;
        return e;
    }

    ComponentRegistry registry;
    test::TempDir dir;
    test::CountingStore store;
    ContentLibrary content{dir.path(), registry};
    World world{content, store};
};

TEST_F(ScoreRules, AStoredZeroIsKeptNotTakenForAFreshInstall) {
    // Must come before holder(), which loads the score. The key exists, so the 0 counts, where a
    // missing key would give 150.
    store.set_int("Score", 0);
    holder();
    EXPECT_EQ(ScoreManager::score, 0);
}

TEST_F(ScoreRules, TheCounterIsShownInPlainDecimal) {
    Object& o = holder();
    // The values cover a sign, zero and a number long enough to show digit grouping; a step is
    // needed before the text follows the counter.
    for (const std::int32_t value : {-40, 0, 1234567}) {
        ScoreManager::score = value;
        world.step(0.02f);
        EXPECT_EQ(o.get_component<ScreenText>()->text(), std::to_string(value));
    }
}

TEST_F(ScoreRules, AnEnemyPaysOneUnlessItsTemplateSaysOtherwiseAndEachEnemyPays) {
    holder();
    EnemyCharacter& plain = enemy(10);
    EnemyCharacter& rich = enemy(10);
    // The plain enemy keeps the default of 1, so the score goes 150 + 1 = 151, then 151 + 25 =
    // 176. Health of 10 - 100 = -90 pays no more than an exact 0.
    rich.scoreValue = 25;
    plain.take_damage(100, nullptr);  // far below 0: still one award
    EXPECT_EQ(ScoreManager::score, 151);
    rich.take_damage(10, nullptr);  // exactly 0 is dead too
    EXPECT_TRUE(rich.dead());
    EXPECT_EQ(ScoreManager::score, 176);
}

}  // namespace
}  // namespace gb
