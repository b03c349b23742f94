/*
 * Checks that what is written to Input between frames can be read from the next world step on.
 * Axis values are clamped, a button counts as down in just the frame that takes in its press, and
 * unknown names read as zero or not pressed. A press and release written before the same step are
 * spread over two: down shows first, and up one step later.
 */
#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

TEST(Input, WritesAreTakenInAtTheNextFrame) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Input& input = world.service<Input>();
    input.set_axis("Horizontal", 0.5f);
    input.set_axis("Vertical", -3);
    input.press("RB");
    EXPECT_EQ(input.axis("Horizontal"), 0);
    EXPECT_FALSE(input.button("RB"));
    world.step(0.02f);
    EXPECT_EQ(input.axis("Horizontal"), 0.5f);
    EXPECT_EQ(input.axis("Vertical"), -1.0f);  // clamped
    EXPECT_TRUE(input.button("RB"));
    EXPECT_TRUE(input.button_down("RB"));
    world.step(0.02f);
    EXPECT_TRUE(input.button("RB"));
    EXPECT_FALSE(input.button_down("RB"));  // down for one frame only
    input.release("RB");
    world.step(0.02f);
    EXPECT_TRUE(input.button_up("RB"));
    EXPECT_FALSE(input.button("RB"));
    EXPECT_FALSE(input.button("Unknown"));
    EXPECT_EQ(input.axis("Unknown"), 0);
}

TEST(Input, ATapBetweenTwoFramesIsNotLost) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Input& input = world.service<Input>();
    world.step(0.02f);
    input.press("B");
    input.release("B");
    world.step(0.02f);
    EXPECT_TRUE(input.button_down("B"));
    world.step(0.02f);
    EXPECT_TRUE(input.button_up("B"));
}

}  // namespace
}  // namespace gb
