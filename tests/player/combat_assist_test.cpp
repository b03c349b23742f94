// The hero's combat assist: turning toward the nearest enemy on an attack
// press or a held defend, the two control sets, roll, the back key, death.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/character/character.hpp"
#include "platform/character/follow_camera.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/turning.hpp"
#include "platform/engine/animator.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"
#include "player/player.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Builds a hero beside two control sets, a follow camera and enemies that are bare tagged objects,
// then feeds button presses and checks turning, stance, camera lock and which set shows. Input
// reaches the hero only through world steps of 0.02 s, so tests press, step, then look. An enemy
// is placed and one frame run before the press that should react to it. The lock is checked both
// on the camera and in HeroCharacter::CameraLockAt, a static that outlasts a test's world and is
// the reason the setup resets character state first.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_player_components(r);
    return r;
}

class CombatAssistTest : public ::testing::Test {
protected:
    // The control sets are created and tagged before the hero exists, and the closing frame lets
    // the hero start and find them. Each test therefore begins with the attack set and the cursor
    // already hidden.
    void SetUp() override {
        reset_character_state();
        attack_set = &world().create_object("AttackControls");
        attack_set->set_tag("UIAttack");
        other_set = &world().create_object("MoveControls");
        other_set->set_tag("UINonAttack");
        Object& camera_object = world().create_object("Camera");
        camera = &camera_object.add_component<FollowCamera>();
        Object& o = world().create_object("Hero");
        o.set_tag("Player");
        o.add_component<Body>();
        o.add_component<SphereVolume>();
        animator = &o.add_component<Animator>();
        hero = &o.add_component<HeroCharacter>();
        hero->AttackSpeedRotation = 10;  // a fifth of the way in a frame of 0.02 s
        hero->DefenseSpeedRotation = 5;
        frame();
    }
    World& world() { return fixture.world(); }
    Input& input() { return world().service<Input>(); }
    void frame() { world().step(0.02f); }
    // The release comes after the step, so the hero sees the button down for exactly one frame;
    // the next frame is the first without it.
    void tap(const char* button) {
        input().press(button);
        frame();
        input().release(button);
    }
    // The tag alone makes this object an enemy to the hero's search; it has no body, health or
    // behaviour, so nothing moves it during a test.
    Object& enemy(const Vec3& at) {
        Object& e = world().create_object("Enemy");
        e.set_tag("Enemy");
        e.set_position(at);
        return e;
    }
    // In degrees: 0 looks along +z and 90 along +x, so an enemy at {5, 0, 0} lies at yaw 90 from
    // the hero's starting direction.
    float yaw() const { return yaw_of(hero->object().forward()); }

    // Owns the world; the pointers below only borrow objects and components from it.
    test::ContentFixture fixture{registry()};
    Object* attack_set = nullptr;
    Object* other_set = nullptr;
    FollowCamera* camera = nullptr;
    Animator* animator = nullptr;
    HeroCharacter* hero = nullptr;
};

TEST_F(CombatAssistTest, StartHidesTheAttackSetAndTheCursor) {
    EXPECT_FALSE(attack_set->active_self());
    EXPECT_TRUE(other_set->active_self());
    EXPECT_EQ(hero->UIAttack.get(), attack_set);
    EXPECT_EQ(hero->UINonAttack.get(), other_set);
    EXPECT_FALSE(world().service<Ui>().cursor_visible());
}

// With no enemy ever found there is no distance to compare, so both sets keep the state the start
// gave them and the hero keeps its heading.
TEST_F(CombatAssistTest, NoEnemyOnlyPlaysTheAttack) {
    tap("RB");
    EXPECT_FALSE(hero->closest);
    EXPECT_EQ(animator->trigger_count("MeleeAttack"), 1);
    EXPECT_FALSE(hero->RotateToEnemy);
    EXPECT_TRUE(other_set->active_self());
    EXPECT_FALSE(attack_set->active_self());
    EXPECT_FLOAT_EQ(yaw(), 0);
}

TEST_F(CombatAssistTest, AttackPressTurnsOnlyWithinTheDetectionDistance) {
    struct Case {
        float distance;
        bool turns;
        bool attack_set_shown;
        bool sets_changed;
    };
    // 6 is the detection distance itself. 5 falls inside it and 7 outside, while exactly 6 belongs
    // to neither side, so the hero does not turn and the sets are left alone.
    for (const Case c : {Case{5, true, true, true}, Case{7, false, false, true},
                         Case{6, false, false, false}}) {
        SCOPED_TRACE("enemy " + std::to_string(c.distance) + " units away");
        // The case at 5 units leaves the hero turned by about 18 degrees; later cases expect a yaw
        // of 0.
        hero->object().set_rotation({});
        Object& e = enemy({c.distance, 0, 0});
        frame();
        // At exactly the distance, neither set is touched: start from the attack set shown.
        attack_set->set_active(!c.sets_changed);
        other_set->set_active(c.sets_changed);
        // The trigger count runs on over the cases, so each one compares with the count just
        // before its own press.
        const int attacks = animator->trigger_count("MeleeAttack");
        // Full stamina for every case, so whatever the earlier attacks left of it cannot decide
        // whether this one plays.
        hero->stamina = hero->maxStamina;
        tap("RB");
        EXPECT_EQ(animator->trigger_count("MeleeAttack"), attacks + 1) << "the attack plays at any distance";
        EXPECT_EQ(hero->RotateToEnemy, c.turns);
        EXPECT_EQ(HeroCharacter::CameraLockAt, c.turns);
        if (c.turns) {
            // The enemy stands at 90 degrees and the factor is 10 x 0.02 = 0.2, so one frame turns
            // the hero 18 degrees.
            EXPECT_NEAR(yaw(), 90 * 0.2f, 0.5f) << "slerp by AttackSpeedRotation x frame time";
            EXPECT_EQ(hero->speedRotation, hero->AttackSpeedRotation);
            EXPECT_TRUE(hero->strafing);
            EXPECT_EQ(camera->target_lock(), &e);
        } else {
            EXPECT_FLOAT_EQ(yaw(), 0);
        }
        if (c.sets_changed) {
            EXPECT_EQ(attack_set->active_self(), c.attack_set_shown);
            EXPECT_EQ(other_set->active_self(), !c.attack_set_shown);
        } else {
            // Still as set before the press. Had 6 units counted as out of range, the attack set
            // would now be hidden, as it is at 7.
            EXPECT_TRUE(attack_set->active_self());
            EXPECT_FALSE(other_set->active_self());
        }
        // The next frame without a press stops the turn.
        const float after_press = yaw();
        frame();
        EXPECT_FALSE(hero->RotateToEnemy);
        EXPECT_FLOAT_EQ(yaw(), after_press);
        // Left in the world, the enemy at 5 units would stay the nearest one and spoil the cases
        // at 7 and 6.
        world().remove(e);
        fixture.run_for(0.5f, 0.02f);  // the swing ends
    }
}

TEST_F(CombatAssistTest, EnemyAboveTurnsTheHeroOnlyAboutTheVertical) {
    hero->AttackSpeedRotation = 100;  // all the way in one frame
    // The distance is sqrt(9 + 16 + 9), about 5.8, which is still inside the 6 units even with the
    // height counted. Level with the ground the direction is 45 degrees.
    enemy({3, 4, 3});
    frame();
    tap("RB");
    const Vec3 ahead = hero->object().forward();
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_NEAR(yaw(), 45, 0.1f);
}

TEST_F(CombatAssistTest, TouchDefendHoldsTheShieldAndKeepsFacingTheEnemy) {
    enemy({0, 0, -3});  // behind the hero
    frame();
    input().press("LB");
    frame();
    EXPECT_TRUE(hero->defenseBool);
    EXPECT_TRUE(hero->blocking);
    EXPECT_TRUE(hero->strafing);
    EXPECT_EQ(hero->speedRotation, hero->DefenseSpeedRotation);
    // Held (no new press), it keeps turning at DefenseSpeedRotation.
    float turned = std::abs(yaw());
    EXPECT_GT(turned, 0);
    // Each frame covers 5 x 0.02 = 0.1 of the angle left. After 61 frames, the first one included,
    // 180 x 0.9^61 leaves about 0.3 degrees, within the tolerance of 1.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(hero->blocking);
    EXPECT_NEAR(std::abs(yaw()), 180, 1.0f);
    input().release("LB");
    frame();
    EXPECT_FALSE(hero->defenseBool);
    EXPECT_FALSE(hero->blocking);
}

TEST_F(CombatAssistTest, RollClearsTheTurn) {
    enemy({0, 0, -3});
    frame();
    input().press("LB");
    frame();
    ASSERT_TRUE(hero->RotateToEnemy);
    // Defend is let go before the roll's frame, so a held shield cannot ask for the turn again
    // while the roll clears it.
    input().release("LB");
    input().press("B");
    frame();
    EXPECT_FALSE(hero->RotateToEnemy);
    EXPECT_TRUE(hero->rolling());
}

// The enemy object stays in the world and `closest` still points to it, so an empty reference
// cannot be what ends the stance; the changed tag has to be.
TEST_F(CombatAssistTest, ADyingTargetEndsTheFightingStance) {
    Object& e = enemy({0, 0, 3});
    frame();
    input().press("LB");
    frame();
    ASSERT_TRUE(hero->strafing);
    ASSERT_EQ(camera->target_lock(), &e);
    e.set_tag("Untagged");  // how a dying enemy leaves the search
    input().release("LB");
    frame();
    EXPECT_EQ(hero->closest.get(), &e) << "the search never clears its last find";
    EXPECT_FALSE(hero->strafing);
    EXPECT_FALSE(hero->blocking);
    EXPECT_FALSE(HeroCharacter::CameraLockAt);
    EXPECT_EQ(camera->target_lock(), nullptr);
}

TEST_F(CombatAssistTest, BackKeyShowsTheCursorAndNothingElse) {
    Ui& ui = world().service<Ui>();
    ASSERT_FALSE(ui.cursor_visible());
    // Anything the key opened or loaded would show up as a changed object count or a scene name;
    // no scene is loaded here, so the name stays empty.
    const std::size_t objects = world().object_count();
    ui.press_key(kKeyEscape);
    frame();
    EXPECT_TRUE(ui.cursor_visible());
    EXPECT_EQ(world().object_count(), objects);
    EXPECT_EQ(world().scene_name(), "");
}

TEST_F(CombatAssistTest, DeathShowsBothSetsAndClearsTheCameraLock) {
    Object& e = enemy({0, 0, 3});
    frame();
    input().press("LB");
    frame();
    ASSERT_EQ(camera->target_lock(), &e);
    hero->take_damage(1000, nullptr);
    // Checked before any step: the lock is cleared within take_damage itself, while the control
    // sets are looked at after the next frame. Defend is still held at that point.
    EXPECT_EQ(camera->target_lock(), nullptr);
    frame();
    EXPECT_TRUE(attack_set->active_self());
    EXPECT_TRUE(other_set->active_self());
}

TEST_F(CombatAssistTest, LockedHeroStandsStill) {
    hero->locked = true;
    input().set_axis("Vertical", 1);
    const Vec3 at = hero->object().position();
    for (int i = 0; i < 10; ++i) frame();
    // An exact comparison, so even a tiny drift over the ten frames of full forward input fails.
    EXPECT_EQ(hero->object().position(), at);
}

}  // namespace
}  // namespace gb
