// The floating touch stick: truncation and the circular clamp, one axis only,
// pointer up, axes replaced by a newer stick, disabling, and a range that
// content may not set.

#include <gtest/gtest.h>

#include "platform/engine/engine_components.hpp"
#include "platform/input/input.hpp"
#include "player/player.hpp"
#include "player/touch_joystick.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Feeds pointer events straight into TouchJoystick and checks three results: the knob and ring
// positions, the stick's own virtual axes, and what Input reports under the axis names. A stick
// registers its axes when it starts, so stick() steps the world once before handing it over. After
// that, pointer down sets the centre, dragging moves the knob and writes the axes, and pointer up
// brings both back to rest. Offsets are divided by a range of 100, the default used here.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_player_components(r);
    return r;
}

class TouchJoystickTest : public ::testing::Test {
protected:
    TouchJoystick& stick(TouchJoystick::AxisOption option = TouchJoystick::AxisOption::Both,
                         const Vec3& at = {200, 300, 0}) {
        Object& o = world().create_object("Joystick");
        o.set_position(at);
        Object& bg = world().create_object("Ring", &o);
        Object& knob = world().create_object("Knob", &o);
        auto& j = o.add_component<TouchJoystick>();
        // The option has to be set before the step below, because the start decides from it which
        // axes to create and register.
        j.axesToUse = option;
        j.BGTransform = bg.ref();
        j.CursorTransform = knob.ref();
        world().step(0.02f);  // starts: registers its axes
        return j;
    }
    World& world() { return fixture.world(); }
    Input& input() { return world().service<Input>(); }
    Vec3 knob(const TouchJoystick& j) { return j.CursorTransform->position(); }

    test::ContentFixture fixture{registry()};
};

TEST_F(TouchJoystickTest, OffsetsAreTruncatedThenClampedToTheCircle) {
    struct Case {
        Vec2 drag;  // from the centre of the touch
        Vec3 knob;
        float horizontal, vertical;
    };
    // Truncation goes toward zero, so -1.5 becomes -1 and not -2. Clamping keeps the direction:
    // (300, 400) has length 500 and shrinks to (60, 80). The last case ends at (-70, -70), about
    // 99 long and just inside the circle, so it is left alone.
    for (const Case c : {Case{{0.9f, -0.9f}, {0, 0, 0}, 0, 0}, Case{{-1.5f, 0}, {-1, 0, 0}, -0.01f, 0},
                         Case{{300, 400}, {60, 80, 0}, 0.6f, 0.8f}, Case{{50, 0}, {50, 0, 0}, 0.5f, 0},
                         Case{{-70.7f, -70.7f}, {-70, -70, 0}, -0.7f, -0.7f}}) {
        TouchJoystick& j = stick();
        j.OnPointerDown({500, 400});
        EXPECT_EQ(j.m_StartPos, (Vec3{500, 400, 0}));
        EXPECT_EQ(j.BGTransform->position(), (Vec3{500, 400, 0}));
        j.OnDrag({500 + c.drag.x, 400 + c.drag.y});
        const Vec3 moved = knob(j) - Vec3{500, 400, 0};
        EXPECT_NEAR(moved.x, c.knob.x, 1e-3f) << c.drag.x << ", " << c.drag.y;
        EXPECT_NEAR(moved.y, c.knob.y, 1e-3f) << c.drag.x << ", " << c.drag.y;
        EXPECT_EQ(j.BGTransform->position(), (Vec3{500, 400, 0})) << "the ring stays during a drag";
        world().step(0.02f);
        EXPECT_NEAR(input().axis("Horizontal"), c.horizontal, 1e-5f);
        EXPECT_NEAR(input().axis("Vertical"), c.vertical, 1e-5f);
        // The stick is taken out, and a step run, so that the next case starts with a stick of its
        // own and no older one beside it.
        world().remove(j.object());
        world().step(0.02f);
    }
}

TEST_F(TouchJoystickTest, OnlyHorizontalIgnoresTheVerticalOffset) {
    TouchJoystick& j = stick(TouchJoystick::AxisOption::OnlyHorizontal);
    EXPECT_TRUE(j.m_UseX);
    EXPECT_FALSE(j.m_UseY);
    EXPECT_TRUE(input().AxisExists("Horizontal"));
    EXPECT_FALSE(input().AxisExists("Vertical"));
    j.OnPointerDown({0, 0});
    // The vertical part must be dropped before clamping. If it counted, the offset (250, 90) would
    // be scaled by its full length of about 266 and the knob would stop near 94 instead of 100.
    j.OnDrag({250, 90});
    EXPECT_EQ(knob(j), (Vec3{100, 0, 0})) << "sideways only, clamped to the range";
    EXPECT_FLOAT_EQ(j.m_HorizontalVirtualAxis->GetValue(), 1.0f);
    // The unused axis is never created, so code that reads it has to check for null first.
    EXPECT_EQ(j.m_VerticalVirtualAxis, nullptr);
}

TEST_F(TouchJoystickTest, PointerUpCentresTheKnobAndZeroesTheAxes) {
    TouchJoystick& j = stick();
    EXPECT_EQ(j.m_StartPos, (Vec3{200, 300, 0})) << "before a touch: the control's own place";
    j.OnPointerDown({800, 100});
    // The offset (30, 40) is 50 long, inside the range, so the vertical axis reads 0.4 before the
    // release.
    j.OnDrag({830, 140});
    EXPECT_GT(j.m_VerticalVirtualAxis->GetValue(), 0);
    j.OnPointerUp({830, 140});
    // Release returns the knob to where the finger came down, not to the control's original place
    // at (200, 300).
    EXPECT_EQ(knob(j), (Vec3{800, 100, 0}));
    EXPECT_EQ(j.BGTransform->position(), (Vec3{800, 100, 0}));
    EXPECT_FLOAT_EQ(j.m_HorizontalVirtualAxis->GetValue(), 0);
    EXPECT_FLOAT_EQ(j.m_VerticalVirtualAxis->GetValue(), 0);
    // The next touch starts from zero: going down writes nothing.
    j.OnPointerDown({10, 10});
    EXPECT_FLOAT_EQ(j.m_HorizontalVirtualAxis->GetValue(), 0);
}

TEST_F(TouchJoystickTest, ANewerStickReplacesTheAxesAndTheOlderOneCannotRemoveThem) {
    TouchJoystick& older = stick();
    TouchJoystick& newer = stick();
    // Taking over the names is not treated as a duplicate registration, unlike registering a
    // second axis directly.
    EXPECT_EQ(input().refused_registrations(), 0);
    older.OnPointerDown({0, 0});
    older.OnDrag({100, 0});
    // The drag still reaches the older stick's own axis object, but Input now looks up the newer
    // one under that name.
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0) << "the older stick's axis is no longer read";
    newer.OnPointerDown({0, 0});
    newer.OnDrag({-50, 0});
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), -0.5f);
    // Disabling must remove only the stick's own axes. Removing by name alone would cut off the
    // newer stick, which has taken the same names.
    older.set_enabled(false);
    EXPECT_TRUE(input().AxisExists("Horizontal"));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), -0.5f);
}

TEST_F(TouchJoystickTest, RegisteringAnAxisTwiceIsRefusedAndReported) {
    auto first = std::make_shared<VirtualAxis>("Horizontal");
    auto second = std::make_shared<VirtualAxis>("Horizontal");
    input().RegisterVirtualAxis(first);
    input().RegisterVirtualAxis(second);
    EXPECT_EQ(input().refused_registrations(), 1);
    ASSERT_EQ(world().error_reports().size(), 1u);
    // A refused axis still accepts values, but nobody reads them through Input: the name stays
    // bound to the first one.
    second->Update(1);
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0);
    first->Update(0.25f);
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.25f);
}

TEST_F(TouchJoystickTest, DisablingRemovesBothAxesForGood) {
    TouchJoystick& j = stick();
    ASSERT_TRUE(input().AxisExists("Horizontal"));
    ASSERT_TRUE(input().AxisExists("Vertical"));
    j.set_enabled(false);
    EXPECT_FALSE(input().AxisExists("Horizontal"));
    EXPECT_FALSE(input().AxisExists("Vertical"));
    // Enabled again, it moves its knob but feeds nothing.
    j.set_enabled(true);
    world().step(0.02f);
    j.OnPointerDown({0, 0});
    j.OnDrag({40, 30});
    EXPECT_EQ(knob(j), (Vec3{40, 30, 0}));
    EXPECT_FALSE(input().AxisExists("Horizontal"));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0);
}

TEST_F(TouchJoystickTest, ContentMayNotSetARangeOfZeroOrLess) {
    for (int range : {0, -5}) {
        // Each range gets its own file, because a template already read would be reused; the names
        // become Stick0 and Stick1.
        const std::string path = "Stick" + std::to_string(range < 0 ? 1 : 0);
        fixture.write_template(path, {{"name", "Stick"},
                                      {"components",
                                       {{{"type", "TouchJoystick"}, {"MovementRange", range}}}}});
        try {
            world().load_template(path);
            // Reached only when loading did not throw. The check belongs to loading, so no object
            // has to be placed to find the mistake.
            ADD_FAILURE() << "a range of " << range << " was accepted";
        } catch (const std::exception& e) {
            // The message must name the file, the setting and the rule, so that whoever edits the
            // content can find the mistake from it alone.
            const std::string what = e.what();
            EXPECT_NE(what.find(path + ".json"), std::string::npos) << what;
            EXPECT_NE(what.find("MovementRange"), std::string::npos) << what;
            EXPECT_NE(what.find("greater than 0"), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace gb
