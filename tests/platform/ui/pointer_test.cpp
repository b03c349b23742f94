// Pointer routing: who gets a pointer, what counts as a press, several
// pointers at once.
#include <gtest/gtest.h>

#include "ui_fixture.hpp"

namespace gb::test {
namespace {

using Calls = std::vector<std::string>;

TEST(PointerRouting, TheTopMostControlUnderThePointGetsThePress) {
    UiFixture f;
    f.button("Below", 100, 100, 200, 100);
    f.button("Above", 150, 120, 200, 100);  // drawn later: on top where they overlap
    f.click(160, 130);                      // both
    f.click(110, 110);                      // only Below
    f.click(340, 210);                      // only Above
    f.click(10, 10);                        // neither
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Above", "Say Below", "Say Above"}));
}

TEST(PointerRouting, ACanvasWithAHigherSortOrderLiesOnTopWhateverTheCreationOrder) {
    UiFixture f;
    Object& second = f.world().create_object("Overlay");
    second.add_component<Canvas>().sortOrder = -1;  // below the fixture's canvas
    f.button("Front", 0, 0, 100, 100);
    f.button("Back", 0, 0, 100, 100, &second);
    f.click(50, 50);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Front"}));
}

TEST(PointerRouting, APressNeedsDownAndUpOnTheSameControl) {
    UiFixture f;
    f.button("A", 0, 0, 100, 100);
    f.button("B", 200, 0, 100, 100);
    struct Case {
        const char* what;
        Vec2 down, up;
        Calls expected;
    };
    const std::vector<Case> cases{
        {"down on A, up on B", {50, 50}, {250, 50}, {}},
        {"down on B, up on A", {250, 50}, {50, 50}, {}},
        {"down beside, up on A", {150, 50}, {50, 50}, {}},
        {"down on A, up beside", {50, 50}, {150, 50}, {}},
        {"down and up on A", {10, 10}, {90, 90}, {"Say A"}},
    };
    for (const auto& c : cases) {
        f.recorder->calls.clear();
        f.ui().pointer_down(0, c.down);
        f.frame();
        f.ui().pointer_move(0, {150, 150});  // wandering off and back changes nothing
        f.frame();
        f.ui().pointer_up(0, c.up);
        f.frame();
        EXPECT_EQ(f.recorder->calls, c.expected) << c.what;
    }
}

TEST(PointerRouting, ANonInteractableButtonIsIgnoredAndTheControlBelowGetsThePointer) {
    UiFixture f;
    f.button("Below", 0, 0, 100, 100);
    Button& above = f.button("Above", 0, 0, 100, 100);
    above.interactable = false;
    f.click(50, 50);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Below"}));
    // Nothing below: nobody gets it, and nothing is pressed later either.
    f.recorder->calls.clear();
    Button& alone = f.button("Alone", 300, 0, 100, 100);
    alone.interactable = false;
    f.click(350, 50);
    alone.interactable = true;
    f.frame();
    EXPECT_TRUE(f.recorder->calls.empty());
    // Made interactable between down and up: the down went nowhere, so no press.
    alone.interactable = false;
    f.ui().pointer_down(0, {350, 50});
    f.frame();
    alone.interactable = true;
    f.ui().pointer_up(0, {350, 50});
    f.frame();
    EXPECT_TRUE(f.recorder->calls.empty());
}

TEST(PointerRouting, AButtonTurnedNonInteractableWhileHeldIsNotPressed) {
    UiFixture f;
    Button& b = f.button("A", 0, 0, 100, 100);
    f.ui().pointer_down(0, {50, 50});
    f.frame();
    b.interactable = false;
    f.ui().pointer_up(0, {50, 50});
    f.frame();
    EXPECT_TRUE(f.recorder->calls.empty());
}

TEST(PointerRouting, HiddenControlsAndBlockingPicturesStopPointers) {
    UiFixture f;
    f.button("Below", 0, 0, 100, 100);
    Object& panel = f.box("Panel", 0, 0, 400, 400);
    panel.add_component<Image>().blocksPointer = true;
    f.click(50, 50);
    EXPECT_TRUE(f.recorder->calls.empty()) << "the panel lies over the button";
    panel.set_active(false);
    f.click(50, 50);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Below"}));
    // A plain picture (not blocking) lets pointers through.
    f.recorder->calls.clear();
    panel.set_active(true);
    panel.get_component<Image>()->blocksPointer = false;
    f.click(50, 50);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Below"}));
    // A button under a hidden parent cannot be pressed.
    f.recorder->calls.clear();
    Object& group = f.box("Group", 500, 0, 200, 200);
    f.button("Inside", 0, 0, 50, 50, &group);
    group.set_active(false);
    f.click(510, 10);
    EXPECT_TRUE(f.recorder->calls.empty());
}

TEST(PointerRouting, TwoPointersAtOnceEachPressTheirOwnControl) {
    UiFixture f;
    f.button("Left", 0, 0, 100, 100);
    f.button("Right", 500, 0, 100, 100);
    f.ui().pointer_down(1, {50, 50});
    f.ui().pointer_down(2, {550, 50});
    f.frame();
    f.ui().pointer_up(2, {550, 50});
    f.frame();
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Right"}));
    // The first finger is still down; it lifts over its own button.
    EXPECT_TRUE(f.ui().pointer_is_down(1));
    f.ui().pointer_up(1, {60, 60});
    f.frame();
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Right", "Say Left"}));
    // One finger's up over another finger's control presses nothing.
    f.recorder->calls.clear();
    f.ui().pointer_down(1, {50, 50});
    f.ui().pointer_down(2, {550, 50});
    f.ui().pointer_up(1, {550, 50});
    f.ui().pointer_up(2, {50, 50});
    f.frame();
    EXPECT_TRUE(f.recorder->calls.empty());
}

TEST(PointerRouting, AScrollbarFollowsItsPointerWhileAnotherPointerPressesAButton) {
    UiFixture f;
    Scrollbar& bar = f.box("Bar", 0, 0, 1000, 50).add_component<Scrollbar>();
    bar.size = 0;
    f.button("Go", 0, 200, 100, 100);
    f.ui().pointer_down(7, {250, 25});
    f.frame();
    EXPECT_FLOAT_EQ(bar.value(), 0.25f);
    f.ui().pointer_down(8, {50, 250});
    f.ui().pointer_move(7, {750, 400});  // dragging off the track still moves it
    f.ui().pointer_up(8, {50, 250});
    f.frame();
    EXPECT_FLOAT_EQ(bar.value(), 0.75f);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say Go"}));
    f.ui().pointer_up(7, {750, 400});
    f.ui().pointer_move(7, {100, 25});  // no longer held: ignored
    f.frame();
    EXPECT_FLOAT_EQ(bar.value(), 0.75f);
}

TEST(PointerRouting, ARemovedControlHeldByAPointerGetsNothingMore) {
    UiFixture f;
    Button& b = f.button("A", 0, 0, 100, 100);
    f.ui().pointer_down(0, {50, 50});
    f.frame();
    f.world().remove(b.object());
    f.frame();
    f.ui().pointer_up(0, {50, 50});
    f.frame();
    EXPECT_TRUE(f.recorder->calls.empty());
    EXPECT_TRUE(f.world().error_reports().empty());
}

TEST(PointerRouting, PointersAreInScreenPixelsOfTheScaledCanvas) {
    UiFixture f;
    f.ui().set_screen_size({960, 540});  // half the reference resolution: scale 0.5
    f.button("A", 1000, 500, 200, 100);  // canvas units
    f.click(1010, 510);                  // screen pixels: outside
    EXPECT_TRUE(f.recorder->calls.empty());
    const Vec2 p = f.ui().canvas_to_screen({1100, 550});
    f.click(p.x, p.y);
    EXPECT_EQ(f.recorder->calls, (Calls{"Say A"}));
}

}  // namespace
}  // namespace gb::test
