// Controls: wired calls, scrollbars, panels, keys, quitting and addresses,
// and controls read from content files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/open_address.hpp"
#include "ui_fixture.hpp"

namespace gb::test {
namespace {

using Calls = std::vector<std::string>;

// Builds a call that names no component and carries no payload. The argument kind says which field
// is passed on, so callers fill text, intValue or floatValue themselves. Argument::Value needs no
// field, because the control supplies its own value.
UiCall call_to(Object& target, std::string operation,
               UiCall::Argument argument = UiCall::Argument::None) {
    UiCall call;
    call.target = target.ref();
    call.operation = std::move(operation);
    call.argument = argument;
    return call;
}

// One button holds all four calls, so a single click must run them in the order they were pushed.
// 0.5 has an exact binary form, so its six-decimal text is stable.
TEST(ButtonCalls, EachArgumentKindReachesItsOperation) {
    UiFixture f;
    Button& b = f.box("B", 0, 0, 10, 10).add_component<Button>();
    b.onClick.push_back(call_to(*f.target, "Hit"));
    UiCall say = call_to(*f.target, "Say", UiCall::Argument::Text);
    // The payload goes in before push_back, which stores a copy. Setting it on the local
    // afterwards would not reach the button.
    say.text = "World1";
    b.onClick.push_back(say);
    UiCall count = call_to(*f.target, "Count", UiCall::Argument::Int);
    count.intValue = -3;
    b.onClick.push_back(count);
    UiCall level = call_to(*f.target, "Level", UiCall::Argument::Float);
    level.floatValue = 0.5f;
    b.onClick.push_back(level);
    f.click(5, 5);
    EXPECT_EQ(f.recorder->calls, (Calls{"Hit", "Say World1", "Count -3", "Level 0.500000"}));
    EXPECT_EQ(f.events.lines.back(), "button: B pressed");
}

// The three failing calls stand before the good one, so "Hit" in the recorder proves that the run
// went on past each of them. The reports follow the order of onClick: unknown operation, wrong
// argument, no target.
TEST(ButtonCalls, AFailingCallIsReportedAndTheNextStillRuns) {
    UiFixture f;
    Button& b = f.box("B", 0, 0, 10, 10).add_component<Button>();
    b.onClick.push_back(call_to(*f.target, "Missing"));
    b.onClick.push_back(call_to(*f.target, "Say"));  // takes a text, given none
    UiCall gone;
    gone.operation = "Hit";  // no target
    b.onClick.push_back(gone);
    b.onClick.push_back(call_to(*f.target, "Hit"));
    f.click(5, 5);
    EXPECT_EQ(f.recorder->calls, (Calls{"Hit"}));
    const auto& reports = f.world().error_reports();
    // An ASSERT, because the indexing below would read past the end if there were fewer than three
    // reports.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].component, "Button");
    EXPECT_EQ(reports[0].step, "click Missing");
    EXPECT_NE(reports[0].reason.find("no component on 'Target' has an operation named 'Missing'"),
              std::string::npos)
        << reports[0].reason;
    EXPECT_NE(reports[1].reason.find("Recorder.Say takes a text, was given no argument"),
              std::string::npos)
        << reports[1].reason;
    EXPECT_NE(reports[2].reason.find("no target"), std::string::npos) << reports[2].reason;
}

// Asks for the problem directly, without clicking anything. An empty component leaves the search
// open to the whole target, while "Button" narrows it to a component the target lacks. Level
// accepts both Float and Value, since a control's value is a float too. Show passes without an
// argument although no component offers it; given a text, it is looked up like other operations
// and not found.
TEST(ButtonCalls, ACallIsCheckedAgainstTheOperationsOfItsTarget) {
    UiFixture f;
    struct Case {
        const char* operation;
        UiCall::Argument argument;
        const char* component;
        const char* problem;  // "" when the call can be made
    };
    using A = UiCall::Argument;
    const Case cases[] = {
        {"Hit", A::None, "", ""},
        {"Say", A::Text, "", ""},
        {"Count", A::Int, "", ""},
        {"Level", A::Float, "", ""},
        {"Level", A::Value, "", ""},
        {"Show", A::None, "", ""},
        {"Say", A::Int, "", "Recorder.Say takes another kind of argument"},
        {"Hit", A::Value, "", "Recorder.Hit takes another kind of argument"},
        {"Hit", A::None, "Button", "no component Button"},
        {"Jump", A::None, "", "has an operation named 'Jump'"},
        {"Show", A::Text, "", "has an operation named 'Show'"},
    };
    for (const auto& c : cases) {
        UiCall call = call_to(*f.target, c.operation, c.argument);
        call.component = c.component;
        const std::string problem = ui_call_problem(call);
        // Tests for the empty string. It needs its own branch, because find("") succeeds at
        // position 0 in any text and would let a real problem pass.
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "") << c.operation;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.operation << ": " << problem;
        }
    }
    // A default call lacks an operation as well, yet the missing target is what must be reported.
    EXPECT_NE(ui_call_problem(UiCall{}).find("no target"), std::string::npos);
}

// The button sits inside the panel that its first call hides, so this also checks that the second
// call still runs once the button's own parent is inactive.
TEST(ButtonCalls, ShowAndHideSwitchPanelsAndTheTimelineTellsIt) {
    UiFixture f;
    Object& menu = f.box("MainPanel", 0, 0, 1920, 1080);
    menu.add_component<Panel>();
    Object& levels = f.box("LevelPanel", 0, 0, 1920, 1080);
    levels.add_component<Panel>();
    levels.set_active(false);
    Button& play = f.box("Play", 0, 0, 100, 100, &menu).add_component<Button>();
    play.onClick.push_back(call_to(menu, "Hide"));
    play.onClick.push_back(call_to(levels, "Show"));
    f.frame();
    // The frame before this lets the starting state settle. Clearing afterwards leaves just the
    // click's lines for the exact comparison, with the press told before its effects.
    f.events.lines.clear();
    f.click(50, 50);
    EXPECT_FALSE(menu.active_self());
    EXPECT_TRUE(levels.active_self());
    EXPECT_EQ(f.events.lines, (Calls{"button: Play pressed", "panel: MainPanel hidden",
                                     "panel: LevelPanel shown"}));
    // Leaving the scene is not hiding.
    f.events.lines.clear();
    f.world().remove(levels);
    // Removal takes effect at the end of a frame, so without this step the empty timeline would
    // prove nothing. LevelPanel is still shown at this point, which is the case where a "hidden"
    // line could slip out.
    f.frame();
    EXPECT_TRUE(f.events.lines.empty());
}

// Both listeners hear the same change, but Argument::Value passes on the bar's new value while
// Argument::Int keeps sending its own 7.
TEST(Scrollbars, EveryChangeOfValueCallsTheListenersWithTheNewValue) {
    UiFixture f;
    Scrollbar& bar = f.box("Volume", 0, 0, 100, 10).add_component<Scrollbar>();
    bar.onValueChanged.push_back(call_to(*f.target, "Level", UiCall::Argument::Value));
    UiCall fixed = call_to(*f.target, "Count", UiCall::Argument::Int);
    fixed.intValue = 7;
    bar.onValueChanged.push_back(fixed);
    struct Step {
        float set;
        float value;
        Calls calls;
    };
    // The steps share one bar, so each starts from the value the previous one left, and reordering
    // them changes the expected calls. For example, 1.5 becomes 1 and calls, then 2.0 also becomes
    // 1 and stays silent. NaN arrives while the bar stands at 0 and must leave 0 without a call.
    const std::vector<Step> steps{
        {0.25f, 0.25f, {"Level 0.250000", "Count 7"}},
        {0.25f, 0.25f, {}},  // no change: no call
        {1.5f, 1.0f, {"Level 1.000000", "Count 7"}},
        {2.0f, 1.0f, {}},  // clamped to the same 1
        {-1.0f, 0.0f, {"Level 0.000000", "Count 7"}},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, {}},
        {std::numeric_limits<float>::infinity(), 1.0f, {"Level 1.000000", "Count 7"}},
    };
    for (const auto& s : steps) {
        // Cleared for every step, so an empty list means that this step made no call.
        f.recorder->calls.clear();
        bar.set_value(s.set);
        EXPECT_FLOAT_EQ(bar.value(), s.value) << s.set;
        EXPECT_EQ(f.recorder->calls, s.calls) << s.set;
    }
    EXPECT_EQ(f.events.lines.back(), "scrollbar: Volume = 1.000");
}

// Across the 200-wide track the handle is 100 wide, so its middle runs from 50 to 150 and the
// value is (x - 50) / 100. At x = 75 that is 0.25, which RightToLeft turns into 0.75. Down the
// 400-high track the middle runs from 100 to 300, so y = 250 gives 0.75, or 0.25 for BottomToTop.
// Points beyond the ends, such as x = 199 or y = 0, clamp.
TEST(Scrollbars, APointerPutsTheHandleWhereItIsAlongTheDirection) {
    UiFixture f;
    Scrollbar& bar = f.box("Bar", 0, 0, 200, 400).add_component<Scrollbar>();
    bar.size = 0.5f;  // the handle is half the track: its middle runs from 1/4 to 3/4
    struct Case {
        Scrollbar::Direction direction;
        Vec2 point;
        float value;
    };
    using D = Scrollbar::Direction;
    const std::vector<Case> cases{
        {D::LeftToRight, {50, 10}, 0.0f},    {D::LeftToRight, {100, 10}, 0.5f},
        {D::LeftToRight, {150, 10}, 1.0f},   {D::LeftToRight, {199, 10}, 1.0f},
        {D::RightToLeft, {75, 10}, 0.75f},   {D::TopToBottom, {10, 100}, 0.0f},
        {D::TopToBottom, {10, 250}, 0.75f},  {D::BottomToTop, {10, 250}, 0.25f},
        {D::BottomToTop, {10, 0}, 1.0f},
    };
    for (const auto& c : cases) {
        bar.direction = c.direction;
        // A start value that no case expects, so a click that does nothing cannot pass on what the
        // previous case left behind.
        bar.set_value(0.123f);
        f.click(c.point.x, c.point.y);
        EXPECT_NEAR(bar.value(), c.value, 1e-5) << static_cast<int>(c.direction) << " at "
                                                << c.point.x << "," << c.point.y;
    }
    bar.interactable = false;
    // Code may still set the value while pointers are ignored. The direction is still BottomToTop
    // from the last case, so a click at y = 10 would otherwise give 1.
    bar.set_value(0.5f);
    f.click(150, 10);
    EXPECT_FLOAT_EQ(bar.value(), 0.5f) << "a non-interactable scrollbar ignores pointers";
}

// Each question comes after a frame(), because key_down and key_up describe a single frame while
// key describes the held state. On the second frame key_down has dropped, but key stays true until
// the release.
TEST(Keys, AKeyIsDownForExactlyOneFrameAndHeldUntilReleased) {
    UiFixture f;
    Ui& ui = f.ui();
    ui.press_key(kKeyEscape);
    f.frame();
    EXPECT_TRUE(ui.key_down(kKeyEscape));
    EXPECT_TRUE(ui.key(kKeyEscape));
    f.frame();
    EXPECT_FALSE(ui.key_down(kKeyEscape));
    EXPECT_TRUE(ui.key(kKeyEscape));
    ui.release_key(kKeyEscape);
    f.frame();
    EXPECT_TRUE(ui.key_up(kKeyEscape));
    EXPECT_FALSE(ui.key(kKeyEscape));
    // A press and release between two frames still counts once.
    ui.press_key('a');
    ui.release_key('a');
    f.frame();
    EXPECT_TRUE(ui.key_down('a'));
    f.frame();
    EXPECT_FALSE(ui.key('a'));
    EXPECT_FALSE(ui.key_down(kKeyReturn));
}

TEST(PlatformRequests, CursorQuitAndAddressesAreToldAndOpenedOnlyThroughTheOpener) {
    UiFixture f;
    Ui& ui = f.ui();
    ui.set_cursor_visible(false);
    // This raises a flag and writes a timeline line, so the test carries on after it.
    ui.request_quit();
    ui.open_address("https://example.invalid/a b");  // headless: recorded only
    std::vector<std::string> opened;
    // An opener serves later calls and is not handed earlier addresses: two are recorded, but one
    // reaches it. It writes to `opened` by reference, so `opened` must outlive any call made
    // through it.
    ui.set_address_opener([&](const std::string& a) { opened.push_back(a); });
    ui.open_address("https://example.invalid/x");
    EXPECT_FALSE(ui.cursor_visible());
    EXPECT_TRUE(ui.quit_requested());
    EXPECT_EQ(ui.opened_addresses().size(), 2u);
    EXPECT_EQ(opened, (Calls{"https://example.invalid/x"}));
    EXPECT_EQ(f.events.lines, (Calls{"cursor: hidden", "quit: requested",
                                     "link: opened https://example.invalid/a b",
                                     "link: opened https://example.invalid/x"}));
}

// address_problem returns an empty text for an address that may be opened. A space alone is enough
// for refusal, whereas `;` and `$(` without one are accepted.
TEST(PlatformRequests, OnlyPlainWebAddressesAreHandedToTheSystem) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://example.invalid/page?id=1", true},
        {"http://example.invalid", true},
        {"-x https://example.invalid", false},  // would be read as an option
        {"file:///etc/passwd", false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/\n", false},
        {"https://example.invalid/;rm -rf ~", false},
        {"https://example.invalid/;$(id)", true},  // no shell reads it
        {"", false},
    };
    for (const auto& [address, ok] : cases) {
        EXPECT_EQ(address_problem(address).empty(), ok) << address;
        if (!ok) {
            std::string problem;
            // Called for refused addresses alone, so the test never starts a browser. It must
            // return false and also fill in the reason.
            EXPECT_FALSE(open_address_with_system(address, problem)) << address;
            EXPECT_FALSE(problem.empty());
        }
    }
}

TEST(UiContent, ControlsAndTheirCallsAreReadFromAScene) {
    ContentFixture fixture(ui_registry());
    // The content is plain text, so loading this scene must not depend on decoding the picture.
    // The scene refers to it by bare name, without folder or extension.
    write_file(fixture.root() / "sprites" / "button.png", "a picture");
    // nlohmann turns a brace list of string-first pairs into an object and other lists into
    // arrays. Spelling out json::array leaves no doubt for the lists of objects.
    fixture.write_scene("Menu", {{"objects", nlohmann::json::array({
        {{"name", "Target"}, {"components", {{{"type", "Recorder"}}}}},
        {{"name", "Canvas"},
         {"components", {{{"type", "Canvas"}, {"referenceResolution", {800, 600}}, {"matchWidthOrHeight", 1}}}},
         {"children", nlohmann::json::array({
             {{"name", "Play"},
              {"components",
               {{{"type", "RectTransform"}, {"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}},
                 {"sizeDelta", {200, 100}}},
                {{"type", "Image"}, {"color", "#336699"}, {"sprite", "button"}},
                {{"type", "ScreenText"}, {"text", "Play"}, {"fontSize", 40}, {"alignment", "Left"}},
                {{"type", "Button"},
                 {"onClick",
                  {{{"target", "Target"}, {"operation", "Say"}, {"argument", "text"}, {"text", "go"}},
                   {{"target", "Target"}, {"operation", "Count"}, {"argument", "int"}, {"int", 3}}}}}}}},
             {{"name", "Volume"},
              {"components",
               {{{"type", "RectTransform"}, {"anchoredPosition", {0, 200}}},
                {{"type", "Scrollbar"}, {"value", 7}, {"direction", "BottomToTop"},
                 {"onValueChanged", {{{"target", "Target"}, {"operation", "Level"}, {"argument", "value"}}}}}}}},
         })}},
    })}});
    World& world = fixture.world();
    ASSERT_TRUE(world.load_scene_now("Menu"));
    Ui& ui = world.service<Ui>();
    ui.set_screen_size({1600, 1200});  // twice the reference: scale 2
    auto items = ui.draw_list();
    // Both items come from Play, its image and then its text. The Button and the Scrollbar add
    // none of their own.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Image);
    EXPECT_EQ(items[0].sprite, "button");
    // In reference units the 200 by 100 button is centred on (400, 300), so its corner is (300,
    // 250). Scale 2 doubles everything, including the font size from 40 to 80.
    EXPECT_EQ(items[0].rect, (Rect{600, 500, 400, 200}));
    EXPECT_EQ(items[1].text, "Play");
    EXPECT_FLOAT_EQ(items[1].font_size, 80);
    EXPECT_EQ(items[1].alignment, TextAlignment::Left);
    auto* volume = world.find("Volume")->get_component<Scrollbar>();
    EXPECT_FLOAT_EQ(volume->value(), 1.0f) << "a value outside 0..1 in content is clamped";
    EXPECT_EQ(volume->direction, Scrollbar::Direction::BottomToTop);
    // Pointer positions are in screen pixels, and (800, 600) is the middle of the scaled button.
    // The step afterwards lets the press and release take effect.
    ui.pointer_down(0, {800, 600});
    ui.pointer_up(0, {800, 600});
    world.step(0.02f);
    // The exact list also shows that reading and clamping the scrollbar's value during loading did
    // not call its Level listener.
    EXPECT_EQ(world.find("Target")->get_component<Recorder>()->calls, (Calls{"Say go", "Count 3"}));
    EXPECT_TRUE(world.error_reports().empty());
}

// The unknown target must stop the load itself rather than wait to fail at the first click. The
// reason is searched for separate parts, so its wording may change as long as file, object path,
// field and bad name remain.
TEST(UiContent, ABadFieldIsALoadErrorNamingTheFileObjectAndField) {
    ContentFixture fixture(ui_registry());
    fixture.write_scene("Menu", {{"objects", nlohmann::json::array({
        {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}},
         {"children", nlohmann::json::array({
             {{"name", "Play"},
              {"components", {{{"type", "Button"}, {"onClick", {{{"target", "Nowhere"}, {"operation", "X"}}}}}}}},
         })}},
    })}});
    World& world = fixture.world();
    EXPECT_FALSE(world.load_scene_now("Menu"));
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(world.error_reports().empty());
    const std::string reason = world.error_reports().back().reason;
    EXPECT_NE(reason.find("Menu.json"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Canvas/Play"), std::string::npos) << reason;
    EXPECT_NE(reason.find("onClick"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Nowhere"), std::string::npos) << reason;
}

}  // namespace
}  // namespace gb::test
