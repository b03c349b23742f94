// The other branches of the hero's guard and of its respawn place: a block
// that costs stamina and fails without it, a roll that costs stamina, ends on
// time and is refused when tired; a new hero at the active checkpoint's world
// position and rotation, whichever checkpoint is active at the death.

#include <gtest/gtest.h>

#include "platform/character/character.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "platform/input/input.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    return r;
}

class HeroRules : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        GameController::request_interstitial = nullptr;
        fixture.write_template(
            "Heroes/Hero", {{"tag", "Player"},
                            {"components",
                             {{{"type", "Body"}},
                              {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 0.5, 0}}},
                              {{"type", "HeroCharacter"}}}}});
        // A checkpoint under a turned parent: its world pose differs from its local one.
        fixture.write_scene(
            "Level",
            {{"objects",
              {{{"name", "Start"}, {"position", {2, 0, 3}}},
               {{"name", "Placeholder"}, {"tag", "Player"}},
               {{"name", "Ruins"},
                {"position", {20, 0, 0}},
                {"rotation", {0, 90, 0}},
                {"children",
                 {{{"name", "Checkpoint"}, {"position", {4, 0, 0}}, {"rotation", {0, 45, 0}}}}}},
               {{"name", "Gate"}, {"position", {-6, 0, 9}}, {"rotation", {0, 180, 0}}},
               {{"name", "Controller"},
                {"components",
                 {{{"type", "GameController"},
                   {"spawnPoint", "Start"},
                   {"heroPlaceholder", "Placeholder"},
                   {"respawnDelay", 1}}}}}}}});
        ASSERT_TRUE(world.load_scene_now("Level"));
        step(3);
        ASSERT_NE(hero(), nullptr);
    }
    void TearDown() override { reset_character_state(); }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    HeroCharacter* hero() {
        Object* o = world.find_with_tag("Player");
        return o ? o->get_component<HeroCharacter>() : nullptr;
    }
    GameController& controller() { return *GameController::instance(world); }
    Input& input() { return world.service<Input>(); }
    // Dies, and is back after the respawn delay.
    HeroCharacter& die_and_return() {
        HeroCharacter* before = hero();
        before->take_damage(before->health + 1, nullptr);
        EXPECT_TRUE(before->dead());
        step(55);
        HeroCharacter* after = hero();
        EXPECT_NE(after, nullptr);
        EXPECT_NE(after, before);
        return *after;
    }

    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
};

void expect_same_rotation(const Quat& a, const Quat& b) {
    const Vec3 fa = a * Vec3{0, 0, 1}, fb = b * Vec3{0, 0, 1};
    EXPECT_NEAR(fa.x, fb.x, 1e-4f);
    EXPECT_NEAR(fa.y, fb.y, 1e-4f);
    EXPECT_NEAR(fa.z, fb.z, 1e-4f);
}

void expect_near(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(HeroRules, ABlockCostsStaminaAndWithoutEnoughTheHitLandsInFull) {
    HeroCharacter& h = *hero();
    h.staminaRegen = 0;  // keep the stamina where the test puts it
    input().press("LB");
    step(2);
    ASSERT_TRUE(h.blocking);

    h.stamina = h.blockCost;  // just enough
    h.take_damage(40, nullptr);
    EXPECT_FLOAT_EQ(h.health, 100 - 40 * h.blockedShare);
    EXPECT_FLOAT_EQ(h.stamina, 0);

    h.health = 100;
    h.stamina = h.blockCost - 1;  // too tired to hold the shield up
    h.take_damage(40, nullptr);
    EXPECT_FLOAT_EQ(h.health, 60);
    EXPECT_FLOAT_EQ(h.stamina, h.blockCost - 1);

    input().release("LB");
    step(2);
    EXPECT_FALSE(h.blocking);
    h.health = 100;
    h.stamina = 300;
    h.take_damage(40, nullptr);
    EXPECT_FLOAT_EQ(h.health, 60);
    EXPECT_FLOAT_EQ(h.stamina, 300);
}

TEST_F(HeroRules, ARollCostsStaminaEndsOnTimeAndIsRefusedWhenTired) {
    HeroCharacter& h = *hero();
    h.staminaRegen = 0;
    h.stamina = h.rollCost;  // just enough
    input().press("LB");     // a roll drops the guard
    input().press("B");
    step(1);
    ASSERT_TRUE(h.rolling());
    const double started = world.time();
    EXPECT_FLOAT_EQ(h.stamina, 0);
    input().release("B");
    step(1);
    EXPECT_FALSE(h.blocking);
    input().release("LB");
    // Rolling lasts rollSeconds, then hits land again.
    while (world.time() < started + h.rollSeconds - 0.06) step(1);
    ASSERT_TRUE(h.rolling());
    h.take_damage(30, nullptr);
    EXPECT_FLOAT_EQ(h.health, 100);
    while (world.time() < started + h.rollSeconds + 0.04) step(1);
    ASSERT_FALSE(h.rolling());
    h.take_damage(30, nullptr);
    EXPECT_FLOAT_EQ(h.health, 70);

    h.stamina = h.rollCost - 1;  // too tired
    input().press("B");
    step(1);
    EXPECT_FALSE(h.rolling());
    EXPECT_FLOAT_EQ(h.stamina, h.rollCost - 1);
}

TEST_F(HeroRules, TheNewHeroTakesTheWorldPoseOfTheActiveCheckpoint) {
    Object& checkpoint = *world.find("Ruins")->find_child("Checkpoint");
    controller().ActiveCheckpoint = checkpoint.ref();
    const Pose at = checkpoint.pose();
    // (4, 0, 0) turned a quarter about the parent: neither its local place nor the unturned one.
    EXPECT_GT(length(at.position - Vec3{24, 0, 0}), 1.0f);
    EXPECT_GT(length(at.position - Vec3{4, 0, 0}), 1.0f);
    HeroCharacter& back = die_and_return();
    expect_near(back.object().position(), at.position);
    expect_same_rotation(back.object().rotation(), at.rotation);
    expect_near(world.find("Start")->position(), at.position);
}

TEST_F(HeroRules, EachDeathReturnsToTheCheckpointActiveAtThatDeath) {
    controller().ActiveCheckpoint = world.find("Ruins")->find_child("Checkpoint")->ref();
    die_and_return();
    Object& gate = *world.find("Gate");
    controller().ActiveCheckpoint = gate.ref();  // a checkpoint passed since, behind or ahead
    HeroCharacter& back = die_and_return();
    expect_near(back.object().position(), {-6, 0, 9});
    expect_same_rotation(back.object().rotation(), gate.rotation());
    // A checkpoint that moves is followed to where it stands at the death.
    gate.set_position({1, 0, -2});
    HeroCharacter& again = die_and_return();
    expect_near(again.object().position(), {1, 0, -2});
    EXPECT_TRUE(world.error_reports().empty());
}

}  // namespace
}  // namespace gb
