// The score holder: loading and saving the counter, the fresh-install
// default, earnings made while no holder exists, and enemies paying once.

#include <gtest/gtest.h>

#include "economy/economy.hpp"
#include "economy/score_manager.hpp"
#include "platform/character/character.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// The tests build their own World over the shared store, so that a holder can be removed and
// another made, as happens when scenes change.
class ScoreTest : public ::testing::Test {
protected:
    // The score is a static member that outlives a World, so state is reset before each test to
    // keep one test's score out of the next.
    void SetUp() override {
        reset_character_state();
        reset_economy_state();
        register_engine_components(registry);
        register_economy_components(registry);
        register_character_components(registry);
    }
    void TearDown() override { reset_character_state(); }

    // The stored score has been loaded when this returns, so tests read the counter without
    // running a frame. Anything put in the store must therefore be set before the call.
    Object& holder(World& world) {
        Object& o = world.create_object("Score");
        o.add_component<ScreenText>();
        o.add_component<ScoreManager>();
        return o;
    }

    ComponentRegistry registry;
    test::TempDir dir;
    test::CountingStore store;
};

TEST_F(ScoreTest, FreshInstallStartsAt150AndSavesWhenDestroyed) {
    ContentLibrary content(dir.path(), registry);
    {
        World world(content, store);
        Object& o = holder(world);
        EXPECT_EQ(ScoreManager::score, 150);
        EXPECT_FALSE(store.has_key("Score"));  // first written at destruction
        world.step(0.02f);
        world.step(0.02f);
        EXPECT_EQ(o.get_component<ScreenText>()->text(), "150");
        ScoreManager::score += 25;
        world.step(0.02f);
        EXPECT_EQ(o.get_component<ScreenText>()->text(), "175");
        world.remove(o);
        world.step(0.02f);
    }
    // Checked after the world itself is gone: 150 + 25 = 175, and a single flush shows that its
    // end adds no second save.
    EXPECT_EQ(store.get_int("Score"), 175);
    EXPECT_EQ(store.flushes, 1);
}

TEST_F(ScoreTest, StoredValueIsUsedUnchecked) {
    // A negative value is neither clamped to 0 nor replaced by the default of 150.
    store.set_int("Score", -40);
    ContentLibrary content(dir.path(), registry);
    World world(content, store);
    holder(world);
    EXPECT_EQ(ScoreManager::score, -40);
}

TEST_F(ScoreTest, EarningsWithoutAHolderAreKept) {
    ContentLibrary content(dir.path(), registry);
    World world(content, store);
    Object& first = holder(world);
    world.remove(first);
    world.step(0.02f);          // saves 150
    ScoreManager::score += 10;  // a coin in a scene without a holder
    // The counter (160) no longer equals the value last saved (150), so the new holder keeps it
    // instead of loading 150 and losing the coin.
    holder(world);
    EXPECT_EQ(ScoreManager::score, 160);
}

TEST_F(ScoreTest, UnchangedCounterIsReloadedFromTheStore) {
    ContentLibrary content(dir.path(), registry);
    World world(content, store);
    Object& first = holder(world);
    world.remove(first);
    world.step(0.02f);
    store.set_int("Score", 999);  // edited by a tool between scenes
    // The counter still equals the 150 that was saved, so nothing was earned in between and the
    // stored 999 wins.
    holder(world);
    EXPECT_EQ(ScoreManager::score, 999);
}

TEST_F(ScoreTest, AnEnemyPaysItsScoreValueOnce) {
    ContentLibrary content(dir.path(), registry);
    World world(content, store);
    holder(world);
    Object& enemy = world.create_object("E1(Clone)");
    enemy.set_tag("Enemy");
    auto& character = enemy.add_component<EnemyCharacter>();
    // Health goes 10, 4, -2, so the second hit kills and pays 7: 150 + 7 = 157. The third hit and
    // the health forced to -5 must not pay again.
    character.health = 10;
    character.scoreValue = 7;
    character.take_damage(6, nullptr);
    EXPECT_EQ(ScoreManager::score, 150);
    character.take_damage(6, nullptr);
    character.take_damage(6, nullptr);
    character.health = -5;
    world.step(0.02f);  // its health check runs again: nothing more
    EXPECT_EQ(ScoreManager::score, 157);
    EXPECT_EQ(enemy.tag(), "Untagged");
    Ref<Object> ref = enemy.ref();
    // 210 steps of 0.02 s make 4.2 s, just past the delay.
    for (int i = 0; i < 210; ++i) world.step(0.02f);
    EXPECT_FALSE(ref);  // removed 4 s later
}

}  // namespace
}  // namespace gb
