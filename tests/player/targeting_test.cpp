// The camera turn toward the nearest enemy, the lock-on search and the spinner.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/character/character.hpp"
#include "platform/engine/engine_components.hpp"
#include "player/player.hpp"
#include "player/targeting.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Checks how CameraRotate and myLockOn choose a target and how CameraRotate and AutoRotator turn,
// one fixed step of 0.02 s at a time. Both searchers collect the objects tagged "Enemy" into `gos`
// and keep the nearest as `closest`; CameraRotate then turns toward it by a limited angle. The
// expected angles follow from speed times stepped time, so changing a step length or count changes
// them too.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_player_components(r);
    return r;
}

// Gives the angle in radians. Rounding can push the dot product of two unit vectors slightly past
// 1, where acos returns NaN, so it is clamped first.
float angle_between(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(dot(normalized(a), normalized(b)), -1.0f, 1.0f));
}

class TargetingTest : public ::testing::Test {
protected:
    World& world() { return fixture.world(); }
    Object& enemy(const Vec3& at) {
        Object& o = world().create_object("Enemy" + std::to_string(++enemies_));
        // The searches go by this tag; the numbered name only keeps the objects apart.
        o.set_tag("Enemy");
        o.set_position(at);
        return o;
    }
    CameraRotate& pivot(float speed) {
        Object& o = world().create_object("Pivot");
        auto& turn = o.add_component<CameraRotate>();
        // The speed is in radians per second: at 1, a 0.02 s step turns the pivot by at most 0.02.
        turn.speed = speed;
        return turn;
    }

    test::ContentFixture fixture{registry()};
    int enemies_ = 0;
};

TEST_F(TargetingTest, NoEnemyNeverTurns) {
    CameraRotate& turn = pivot(5);
    myLockOn& lock = world().create_object("Marker").add_component<myLockOn>();
    // At speed 5 these 0.4 s would allow a turn of 2 radians, so an unwanted turn could not go
    // unnoticed.
    for (int i = 0; i < 20; ++i) world().step(0.02f);
    EXPECT_FALSE(turn.closest);
    EXPECT_FALSE(lock.closest);
    EXPECT_EQ(turn.object().rotation(), Quat{});
}

TEST_F(TargetingTest, NearestWinsAndTheFirstOfEqualsKeepsIt) {
    CameraRotate& turn = pivot(1);
    myLockOn& lock = world().create_object("Marker").add_component<myLockOn>();
    Object& far = enemy({0, 0, 10});
    Object& first = enemy({5, 0, 0});
    enemy({-5, 0, 0});  // as near as `first`, found after it
    // The distance is sqrt(3 * 3 + 4 * 4) = 5, a tie with the two before it. A search that ignored
    // height would see 4 and choose this one.
    enemy({0, 3, 4});   // height counts: 5 away as well
    world().step(0.02f);
    EXPECT_EQ(turn.closest.get(), &first);
    EXPECT_EQ(lock.closest.get(), &first);
    EXPECT_EQ(turn.gos.size(), 4u);
    EXPECT_EQ(lock.gos.size(), 4u);
    // Whenever enemies are found, the nearest of them is taken, even a farther one.
    world().remove(first);
    // Only the enemy 10 away is left. The old target was 5 away, so a search that accepted only a
    // shorter distance than before would find nothing.
    for (Object* o : world().find_all_with_tag("Enemy"))
        if (o != &far) world().remove(*o);
    world().step(0.02f);
    world().step(0.02f);
    EXPECT_EQ(turn.closest.get(), &far);
    EXPECT_EQ(lock.closest.get(), &far);
    ASSERT_EQ(turn.gos.size(), 1u);
    EXPECT_EQ(turn.gos[0].get(), &far);
    // New enemies take the places of removed ones in the list.
    Object& next = enemy({0, 0, 1});
    world().step(0.02f);
    ASSERT_EQ(lock.gos.size(), 2u);
    // The list follows the order in which enemies were created, so the new one comes second
    // although it is nearest.
    EXPECT_EQ(lock.gos[1].get(), &next);
    EXPECT_EQ(lock.closest.get(), &next);
}

TEST_F(TargetingTest, TurnIsLimitedPerFrameAndStopsOnTheTarget) {
    CameraRotate& turn = pivot(1);
    enemy({10, 0, 0});  // 90 degrees to the right of +z
    Vec3 before = turn.object().forward();
    world().step(0.02f);
    EXPECT_NEAR(angle_between(before, turn.object().forward()), 0.02f, 1e-4f);
    // A quarter turn is about 1.571 radians, or 79 steps at this speed. With the step above, 101
    // have been taken, so the pivot has arrived and had time to overshoot.
    for (int i = 0; i < 100; ++i) world().step(0.02f);
    EXPECT_NEAR(angle_between(turn.object().forward(), {1, 0, 0}), 0.0f, 1e-3f);
    before = turn.object().forward();
    world().step(0.02f);
    EXPECT_NEAR(angle_between(before, turn.object().forward()), 0.0f, 1e-4f) << "no overshoot";
}

TEST_F(TargetingTest, AnEnemyAboveTiltsTheTurn) {
    CameraRotate& turn = pivot(10);
    enemy({0, 5, 5});
    for (int i = 0; i < 50; ++i) world().step(0.02f);
    const Vec3 ahead = turn.object().forward();
    // The enemy is as high as it is far ahead, so the turn ends 45 degrees up, where the forward
    // vector has a height of sqrt(0.5), about 0.707.
    EXPECT_NEAR(ahead.y, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(turn.object().right().y, 0.0f, 1e-4f) << "no roll";
}

TEST_F(TargetingTest, DestroyedTargetStopsTheTurnAndAHiddenOneStaysTheTarget) {
    CameraRotate& turn = pivot(1);
    Object& e = enemy({10, 0, 0});
    // Ten steps cover 0.2 of the 1.571 radians needed, so the pivot is still turning when the
    // enemy is hidden and removed; otherwise standing still would prove nothing.
    for (int i = 0; i < 10; ++i) world().step(0.02f);
    // Switched off, it is no longer found, but stays the target: the turn goes on.
    e.set_active(false);
    const Vec3 before = turn.object().forward();
    world().step(0.02f);
    EXPECT_EQ(turn.closest.get(), &e);
    EXPECT_GT(angle_between(before, turn.object().forward()), 0.01f);
    // Removed, the turn stops where it is.
    world().remove(e);
    world().step(0.02f);
    // The rotation is recorded one step after the removal, and ten more steps must leave it
    // exactly equal.
    const Quat kept = turn.object().rotation();
    for (int i = 0; i < 10; ++i) world().step(0.02f);
    EXPECT_FALSE(turn.closest);
    EXPECT_EQ(turn.object().rotation(), kept);
}

TEST_F(TargetingTest, AutoRotatorSpinsAboutItsOwnZ) {
    Object& o = world().create_object("Ring");
    o.set_rotation(Quat::from_euler({0, 90, 0}));
    o.add_component<AutoRotator>().RotationSpeed = 90;
    for (int i = 0; i < 50; ++i) world().step(0.02f);  // one second: a quarter turn
    // Multiplying the spin on the right applies it in the object's own axes. On the left it would
    // turn about the world's z and carry the object's forward direction away from +x.
    const Quat expected = Quat::from_euler({0, 90, 0}) * Quat::angle_axis(90, {0, 0, 1});
    // Directions are compared instead of quaternions, because q and -q describe the same rotation.
    const Vec3 up = o.rotation() * Vec3{0, 1, 0};
    const Vec3 expected_up = expected * Vec3{0, 1, 0};
    EXPECT_NEAR(length(up - expected_up), 0.0f, 1e-3f);
    EXPECT_NEAR(length(o.forward() - Vec3{1, 0, 0}), 0.0f, 1e-3f) << "its own z stays put";
}

}  // namespace
}  // namespace gb
