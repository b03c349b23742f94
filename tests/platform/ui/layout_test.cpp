// Layout: anchors, pivots, nesting, the canvas's scale and draw order.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.hpp"

namespace gb::test {
namespace {

// Checks the layout maths and the draw list built on it. One test places single rectangles with
// place_in and a parent given by hand; others run the fixture's Ui over a small object tree and
// read canvas_rect or draw_list. The scale test asks a bare Canvas for its factor, with no world
// at all. Coordinates grow rightwards and downwards from the top-left corner.
TEST(RectLayout, AnchorsPivotPositionAndSizePlaceARectangleInItsParent) {
    const Rect parent{100, 50, 1000, 500};
    struct Case {
        const char* what;
        Vec2 anchor_min, anchor_max, pivot, position, size;
        Rect expected;
    };
    // The anchors pick a point or span of the parent, the size delta is added to that span, and
    // the pivot is the part of the rectangle put at the position. Bottom-right: anchor (1100,
    // 550), moved by -10 to (1090, 540), less the full size gives (890, 440). Stretched: 1000x500
    // less 40 and 20 gives 960x480.
    const std::vector<Case> cases{
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {500, 250, 200, 100}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 100}, {110, 70, 200, 100}},
        {"bottom-right, pivot at its own corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100},
         {890, 440, 200, 100}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20},
         {120, 60, 960, 480}},
        {"a band across the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 80}, {100, 55, 1000, 80}},
    };
    for (const auto& c : cases) {
        UiFixture f;
        auto& rect = f.world().create_object("R").add_component<RectTransform>();
        rect.set_anchors(c.anchor_min, c.anchor_max);
        rect.set_pivot(c.pivot);
        rect.set_anchored_position(c.position);
        rect.set_size_delta(c.size);
        const Rect r = rect.place_in(parent);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.what;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.what;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.what;
    }
}

TEST(RectLayout, NestedRectanglesFollowTheirParentsAndObjectsWithoutOneArePassedThrough) {
    UiFixture f;
    Object& panel = f.box("Panel", 100, 100, 400, 300);
    Object& plain = f.world().create_object("Group", &panel);  // no rectangle of its own
    Object& inner = f.box("Inner", 10, 20, 50, 50, &plain);
    f.ui().layout();
    EXPECT_EQ(inner.get_component<RectTransform>()->canvas_rect(), (Rect{110, 120, 50, 50}));
    // Only Panel moves, so Inner's x can go from 110 to 210 only by way of Group, which has no
    // rectangle.
    panel.get_component<RectTransform>()->set_anchored_position({200, 100});
    f.ui().layout();
    EXPECT_EQ(inner.get_component<RectTransform>()->canvas_rect(), (Rect{210, 120, 50, 50}));
}

TEST(CanvasScale, TheMatchRuleBlendsWidthAndHeightRatios) {
    Canvas canvas;  // 1920x1080 reference
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    // A screen of 3840x1080 has ratios 2 and 1: match 0 takes the width's 2, match 1 the height's
    // 1. Halfway gives the square root of 2, the geometric mean, not 1.5.
    const std::vector<Case> cases{
        {{1920, 1080}, 0.5f, 1.0f},   {{960, 540}, 0.5f, 0.5f},    {{3840, 1080}, 0.0f, 2.0f},
        {{3840, 1080}, 1.0f, 1.0f},   {{3840, 1080}, 0.5f, std::sqrt(2.0f)},
        {{1080, 1920}, 1.0f, 1920.0f / 1080.0f},
    };
    for (const auto& c : cases) {
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scale_for(c.screen), c.scale, 1e-4)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST(CanvasScale, AStretchedPanelCoversTheWholeScreenAtAnyScreenSize) {
    UiFixture f;
    Object& full = f.box("Full", 0, 0, 0, 0);
    // With a zero size delta, anchors at opposite corners make the rectangle exactly its parent's.
    full.get_component<RectTransform>()->set_anchors({0, 0}, {1, 1});
    full.add_component<Image>();
    for (const Vec2 screen : {Vec2{1920, 1080}, Vec2{800, 600}, Vec2{1080, 2340}}) {
        f.ui().set_screen_size(screen);
        const auto items = f.ui().draw_list();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_NEAR(items[0].rect.width, screen.x, 1e-2);
        EXPECT_NEAR(items[0].rect.height, screen.y, 1e-2);
    }
}

TEST(DrawList, ItemsComeInTreeOrderAndHiddenOnesAreLeftOut) {
    UiFixture f;
    Object& back = f.box("Back", 0, 0, 100, 100);
    back.add_component<Image>().color = {1, 0, 0, 1};
    Object& label = f.box("Label", 0, 0, 100, 20, &back);
    label.add_component<ScreenText>().set_text("Hello");
    Object& front = f.box("Front", 0, 0, 10, 10);
    front.add_component<Image>().sprite = "lock";
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& item : f.ui().draw_list()) out.push_back(item.object->name());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Back", "Label", "Front"}));
    // Disabling a component and hiding a text each drop one item while their objects stay active,
    // so Back alone is left for the next step.
    front.get_component<Image>()->set_enabled(false);
    label.get_component<ScreenText>()->hide();
    EXPECT_EQ(names(), (std::vector<std::string>{"Back"}));
    back.set_active(false);
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace gb::test
