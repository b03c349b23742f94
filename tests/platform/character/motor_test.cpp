// Characters are blocked by solid volumes, slide along them, pass through
// triggers and stand on the ground.

#include <gtest/gtest.h>

#include <limits>

#include "platform/character/motor.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

class MotorTest : public ::testing::Test {
protected:
    Object& wall(Vec3 at, Vec3 size, float yaw = 0) {
        Object& o = world.create_object("wall");
        o.set_position(at);
        o.set_rotation(Quat::from_euler({0, yaw, 0}));
        auto& box = o.add_component<BoxVolume>();
        box.size = size;
        box.center = {0, size.y / 2, 0};
        return o;
    }
    Object& walker(Vec3 at) {
        Object& o = world.create_object("walker");
        o.set_position(at);
        o.add_component<Body>();
        o.add_component<SphereVolume>().radius = 0.5f;
        return o;
    }
    void walk(Object& o, Vec3 velocity, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
            world.step(0.02f);
            move_character(world, o, velocity * 0.02f, 0.5f);
        }
    }
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
};

// A volume of no size or a move that is not a number (broken content) is
// made in one step, never a count of steps that does not exist.
TEST_F(MotorTest, MovesWithNoRadiusOrNoNumberAreMadeInOneStep) {
    Object& o = walker({0, 0, 0});
    wall({5, 0, 0}, {1, 2, 10});
    world.step(0.02f);
    const Vec3 moved = move_character(world, o, {1, 0, 0}, 0.0f);
    EXPECT_FLOAT_EQ(moved.x, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    move_character(world, o, {nan, 0, 0}, 0.5f);
    move_character(world, o, {0, 0, 0}, 0.0f);
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(MotorTest, AWallBlocksAndTheCharacterSlidesAlongIt) {
    wall({0, 0, 5}, {16, 3, 0.6f});  // a wall across the way north
    Object& w = walker({0, 0, 0});
    walk(w, {0, 0, 6}, 2);  // straight into it
    EXPECT_NEAR(w.position().z, 5 - 0.3f - 0.5f, 0.05f);
    walk(w, {4, 0, 4}, 1);  // along it
    EXPECT_GT(w.position().x, 3.5f);
    EXPECT_LT(w.position().z, 5 - 0.3f);
}

TEST_F(MotorTest, ThinTurnedWallsAreNotPassedThroughAtSpeed) {
    wall({0, 0, 3}, {16, 3, 0.3f}, 45);
    Object& w = walker({-1, 0, 0});
    walk(w, {6, 0, 20}, 1);  // a fast run at a slant
    // Still on the near side of the wall's line through (0, 0, 3).
    const Vec3 p = w.position() - Vec3{0, 0, 3};
    const Vec3 normal = Quat::from_euler({0, 45, 0}) * Vec3{0, 0, 1};
    EXPECT_LT(dot(p, normal), 0);
}

TEST_F(MotorTest, TriggersAndBodiesDoNotBlock) {
    Object& room = wall({0, 0, 3}, {6, 3, 6});
    room.get_component<BoxVolume>()->trigger = true;
    Object& other = walker({0, 0, 6});
    (void)other;
    Object& w = walker({0, 0, 0});
    walk(w, {0, 0, 5}, 2);
    EXPECT_NEAR(w.position().z, 10, 0.05f);
}

TEST_F(MotorTest, CharactersStandOnTheGround) {
    Object& ground = world.create_object("ground");
    auto mesh = std::make_shared<Mesh>(make_grid_mesh({20, 20}, 4, 1));
    for (auto& v : mesh->edit_vertices()) v.y = v.x * 0.1f;  // a slope rising to the east
    ground.set_position({-10, 0, -10});
    ground.add_component<CollisionMesh>().set_mesh(mesh);
    Object& w = walker({0, 5, 0});
    walk(w, {2, 0, 0}, 1);
    EXPECT_NEAR(w.position().y, (w.position().x + 10) * 0.1f, 0.02f);
}

}  // namespace
}  // namespace gb
