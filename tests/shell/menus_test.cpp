// The menu components: the escape menu, scene buttons, volumes, saved
// scrollbar positions, the frame rate cap and the links.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "encounters/exit_checkpoint.hpp"
#include "platform/engine/audio.hpp"
#include "platform/ui/display.hpp"
#include "platform/ui/open_address.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_components.hpp"
#include "shell/menus.hpp"
#include "shell_fixture.hpp"

namespace gb::test {
namespace {

// These tests mix both sets of components, such as a Scrollbar that feeds a SoundVolume, so the
// user interface ones are added to the shell's.
ComponentRegistry menu_registry() {
    ComponentRegistry registry = shell_registry();
    register_ui_components(registry);
    return registry;
}

class Lines : public WorldListener {
public:
    std::vector<std::string> lines;
    void on_event(std::string_view kind, std::string_view text) override {
        lines.push_back(std::string(kind) + ": " + std::string(text));
    }
};

class MenusTest : public ::testing::Test {
protected:
    // LevelMenuEnable is static and outlives a test, so it is cleared here and again in the
    // destructor. Otherwise the flag raised by VictoryButton() would leak into tests that expect
    // it to be false.
    MenusTest() {
        Exit::LevelMenuEnable = false;
        // Written before the first call of world(), which builds the content library and the world
        // on demand. The volume tests rely on this layout: both sfxVol parameters belong to
        // Effects, and only Music has MusicVol.
        write_file(fixture.root() / "audio.json",
                   R"({"mixers": {"Effects": {"parameters": {"sfxVol1": 1, "sfxVol2": 1}},
                                  "Music": {"parameters": {"MusicVol": 1}}}})");
        world().add_listener(&lines);
    }
    ~MenusTest() override {
        // The lines member is declared after the fixture and so is destroyed before the world.
        // Unregistering here keeps the world from holding a pointer to a dead listener.
        world().remove_listener(&lines);
        Exit::LevelMenuEnable = false;
    }
    World& world() { return fixture.world(); }
    Ui& ui() { return world().service<Ui>(); }
    void frame() { world().step(1.0f / 60); }
    // One complete press: the key goes down, one frame reads it, and it is released without a
    // further frame. Two calls in a row are therefore two presses on adjacent frames.
    void escape() {
        ui().press_key(kKeyEscape);
        frame();
        ui().release_key(kKeyEscape);
    }

    // A menu panel (shown in the scene) and the escape handler.
    GUI_Settings& escape_menu() {
        // The panel reference has to be in place before frame(), in which the menu starts and
        // hides the panel. Tests thus begin with a closed menu.
        panel = &world().create_object("MenuPanel");
        auto& settings = world().create_object("Menu").add_component<GUI_Settings>();
        settings.MenuPanel = panel->ref();
        frame();
        return settings;
    }

    CountingStore store;
    ContentFixture fixture{menu_registry()};
    Lines lines;
    // Owned by the world and null until escape_menu() has run, so a test calls that before it
    // looks at the panel.
    Object* panel = nullptr;
};

TEST_F(MenusTest, TheEscapeKeyShowsAndHidesThePanelWithoutPausingTheGame) {
    GUI_Settings& settings = escape_menu();
    EXPECT_FALSE(panel->active_self()) << "hidden when the menu starts";
    EXPECT_FALSE(settings.activated);
    escape();
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(settings.activated);
    EXPECT_FLOAT_EQ(world().clock().time_scale(), 1.0f);
    escape();  // the very next frame
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(settings.activated);
    frame();  // no key: nothing changes
    EXPECT_FALSE(panel->active_self());
    // Held down over several frames: one press.
    ui().press_key(kKeyEscape);
    frame();
    frame();
    frame();
    ui().release_key(kKeyEscape);
    frame();
    EXPECT_TRUE(panel->active_self());
}

TEST_F(MenusTest, APanelHiddenBySomethingElseTakesTwoPressesToComeBack) {
    GUI_Settings& settings = escape_menu();
    escape();
    ASSERT_TRUE(panel->active_self());
    // This bypasses the handler, whose activated flag stays true. The next press turns the flag
    // false and hides a panel that is already hidden; the press after that turns it true and shows
    // the panel.
    panel->set_active(false);  // a button closed it
    EXPECT_TRUE(settings.activated);
    escape();
    EXPECT_FALSE(settings.activated);
    EXPECT_FALSE(panel->active_self()) << "stays hidden";
    escape();
    EXPECT_TRUE(panel->active_self());
}

TEST_F(MenusTest, AnEscapePressShowsAHiddenCursor) {
    escape_menu();
    ui().set_cursor_visible(false);
    // A frame without a key must leave the cursor hidden, which ties the later change to the
    // escape press.
    frame();
    EXPECT_FALSE(ui().cursor_visible());
    escape();
    EXPECT_TRUE(ui().cursor_visible());
}

TEST_F(MenusTest, TheVictoryButtonRaisesTheFlagBeforeTheNextSceneStarts) {
    fixture.write_scene("World1", {{"objects", json::array({{{"name", "Probe"}}})}});
    GUI_Settings& settings = escape_menu();
    bool flag_at_load = false;
    struct Watch : WorldListener {
        bool* flag;
        // Copies the flag at the moment the scene is loaded. A check after the step alone could
        // not tell whether the flag was raised before or after the load.
        void on_scene_loaded(std::string_view) override { *flag = Exit::LevelMenuEnable; }
    } watch;
    watch.flag = &flag_at_load;
    world().add_listener(&watch);
    settings.VictoryButton("World1");
    // The flag is up as soon as the call returns; the scene name is checked only after the next
    // step, which carries out the change.
    EXPECT_TRUE(Exit::LevelMenuEnable);
    frame();
    // The watch is a local object, so it must be unregistered before the test returns.
    world().remove_listener(&watch);
    EXPECT_EQ(world().scene_name(), "World1");
    EXPECT_TRUE(flag_at_load);
}

TEST_F(MenusTest, SceneButtonsAndQuitting) {
    fixture.write_scene("MainMenu", {{"objects", json::array({{{"name", "Probe"}}})}});
    GUI_Settings& settings = escape_menu();
    // Quitting is only a request that can be read back. The world keeps running, so a scene button
    // can still be tried afterwards.
    settings.CloseApp();
    EXPECT_TRUE(ui().quit_requested());
    settings.LevelName("MainMenu");
    frame();
    EXPECT_EQ(world().scene_name(), "MainMenu");
    // Unlike VictoryButton(), LevelName() changes the scene without raising the flag.
    EXPECT_FALSE(Exit::LevelMenuEnable);
}

TEST_F(MenusTest, EachVolumeOperationWritesItsOwnMixerParameterUnchanged) {
    auto& volume = world().create_object("Menu").add_component<SoundVolume>();
    // The action and foot volumes share one mixer on purpose, to show that they write separate
    // parameters of it, sfxVol1 and sfxVol2.
    volume.ActionMixer = "Effects";
    volume.FootMixer = "Effects";
    volume.SoundMixer = "Music";
    volume.ActionLvl(0.25f);
    volume.FootLvl(0.5f);
    volume.SoundLvl(-80.0f);  // whatever the control's range is
    Audio& audio = world().service<Audio>();
    // Exact comparison works because 0.25, 0.5 and -80 have exact float forms and must arrive with
    // no scaling or clamping.
    EXPECT_EQ(audio.parameter("Effects", "sfxVol1"), 0.25f);
    EXPECT_EQ(audio.parameter("Effects", "sfxVol2"), 0.5f);
    EXPECT_EQ(audio.parameter("Music", "MusicVol"), -80.0f);
    // Effects has no MusicVol, so the call must throw instead of creating the parameter.
    volume.SoundMixer = "Effects";  // a mixer without that parameter
    EXPECT_THROW(volume.SoundLvl(1), StepError);
    volume.FootMixer = "";
    EXPECT_THROW(volume.FootLvl(1), StepError);
}

// A scrollbar under a canvas whose changes feed a SoundVolume and its own
// ScrollbarSavePosition, as the settings panel wires them.
class SavedScrollbarTest : public MenusTest {
protected:
    // Builds the objects without stepping, so the saver starts in the caller's first frame(). A
    // test that wants a saved position puts it in the store before that frame.
    Scrollbar& make(const std::string& key) {
        Object& canvas = world().create_object("Canvas");
        canvas.add_component<Canvas>();
        Object& menu = world().create_object("Menu");
        auto& volume = menu.add_component<SoundVolume>();
        volume.SoundMixer = "Music";
        Object& object = world().create_object("MusicVolume", &canvas);
        // With a width of 1000 and a handle of size 0, a position along the bar maps straight to a
        // value: 250 units from the left end is 0.25.
        object.add_component<RectTransform>().set_size_delta({1000, 50});
        auto& bar = object.add_component<Scrollbar>();
        bar.size = 0;
        UiCall to_mixer;
        to_mixer.target = menu.ref();
        to_mixer.operation = "SoundLvl";
        to_mixer.argument = UiCall::Argument::Value;
        // Copied after the argument kind is set, so both calls pass on the scrollbar's value; only
        // the target and the operation differ.
        UiCall to_save = to_mixer;
        to_save.target = object.ref();
        to_save.operation = "VolumeControl";
        bar.onValueChanged = {to_mixer, to_save};
        auto& saver = object.add_component<ScrollbarSavePosition>();
        saver.scrollbar = bar.ref_as<Scrollbar>();
        saver.SaveName = key;
        return bar;
    }
    // The parameter is dereferenced unchecked, which relies on the audio.json written by the
    // MenusTest constructor.
    float music() { return *world().service<Audio>().parameter("Music", "MusicVol"); }
};

TEST_F(SavedScrollbarTest, WithNothingSavedTheScrollbarStartsFull) {
    // The file already gives MusicVol as 1, the value expected below. Starting from 0.3 makes the
    // check prove that the change reached the mixer.
    world().service<Audio>().set_parameter("Music", "MusicVol", 0.3f);
    Scrollbar& bar = make("MusicVolume");
    frame();
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);
    // It was 0 before, so the listeners heard the change: the mixer and the save.
    EXPECT_FLOAT_EQ(music(), 1.0f);
    EXPECT_FLOAT_EQ(fixture.store().get_float("MusicVolume"), 1.0f);
}

TEST_F(SavedScrollbarTest, ASavedPositionIsRestoredAndReachesTheMixer) {
    fixture.store().set_float("MusicVolume", 0.4f);
    Scrollbar& bar = make("MusicVolume");
    frame();
    EXPECT_FLOAT_EQ(bar.value(), 0.4f);
    EXPECT_FLOAT_EQ(music(), 0.4f);
}

TEST_F(SavedScrollbarTest, AStoredValueOutsideTheRangeIsHeldToItAndOneThatIsNoNumberCountsAsNone) {
    struct Case {
        float stored;
        float value;
    };
    // 1.7 and -3 are held to the ends of 0..1. NaN gives 1, the same as when nothing is saved, and
    // infinity ends at 1 as well.
    const Case cases[] = {{1.7f, 1.0f},
                          {-3.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        fixture.store().set_float("Saved", c.stored);
        Scrollbar& bar = make("Saved");
        frame();
        EXPECT_FLOAT_EQ(bar.value(), c.value) << c.stored;
        // For NaN and infinity the bar moves from 0 to 1, and that change calls VolumeControl(),
        // which overwrites the stored value with 1.
        EXPECT_TRUE(std::isfinite(fixture.store().get_float("Saved")));
        // Each round creates objects with the same names, so the old ones go first; otherwise
        // find() could return one from an earlier round.
        world().remove(bar.object());
        world().remove(*world().find("Canvas"));
        world().remove(*world().find("Menu"));
        frame();
    }
}

TEST_F(SavedScrollbarTest, VolumeControlSavesThePositionWhateverItIsGivenAndFlushes) {
    Scrollbar& bar = make("MusicVolume");
    frame();
    auto* saver = bar.object().get_component<ScrollbarSavePosition>();
    // The bar is centred at 960 and spans 460 to 1460, so x = 710 lies 250 of its 1000 units
    // along. Press and release share one point, so no drag is involved.
    ui().pointer_down(0, ui().canvas_to_screen({960 - 500 + 250, 540}));  // a quarter along
    ui().pointer_up(0, ui().canvas_to_screen({960 - 500 + 250, 540}));
    frame();
    EXPECT_NEAR(bar.value(), 0.25f, 1e-4);
    EXPECT_NEAR(fixture.store().get_float("MusicVolume"), 0.25f, 1e-4);
    EXPECT_NEAR(music(), 0.25f, 1e-4);
    // The bar still stands at 0.25, so 0.9 in Valeu or in the store would show that the argument
    // had been used.
    saver->VolumeControl(0.9f);  // the argument is not used
    EXPECT_NEAR(saver->Valeu, 0.25f, 1e-4);
    EXPECT_NEAR(fixture.store().get_float("MusicVolume"), 0.25f, 1e-4);
}

TEST_F(MenusTest, TheFrameRateCapTurnsVerticalSyncOffAndUndoesOtherChanges) {
    Display& display = world().service<Display>();
    auto& cap = world().create_object("Cap").add_component<TargetFrameRate>();
    frame();
    EXPECT_EQ(display.vsync_count(), 0);
    EXPECT_EQ(display.target_frame_rate(), 30);
    // The cap writes its target again as frames pass, so this 120 lasts only until the next step.
    display.set_target_frame_rate(120);
    frame();
    EXPECT_EQ(display.target_frame_rate(), 30);
    cap.target = 60;
    frame();
    EXPECT_EQ(display.target_frame_rate(), 60);
    world().remove(cap.object());
    // Lets the removal take effect before 120 is set, so that the cap cannot write its 60 over it.
    frame();
    display.set_target_frame_rate(120);
    frame();
    EXPECT_EQ(display.target_frame_rate(), 120) << "app-wide; nobody holds it any more";
    // Removing the cap does not turn vertical sync back on.
    EXPECT_EQ(display.vsync_count(), 0);
}

TEST_F(MenusTest, EachLinkOpensItsAddressFromTheSettingsFile) {
    auto& links = world().create_object("Menu").add_component<Links>();
    // One component meets a missing file, a broken one and then a good one, so a failed read must
    // not be remembered.
    EXPECT_THROW(links.LinkToVelmora(), StepError) << "no file yet";
    write_file(fixture.root() / "links.json", "{ broken");
    EXPECT_THROW(links.LinkToVelmora(), StepError);
    write_file(fixture.root() / "links.json", R"({"LinkToVelmora": "https://a.example/",
        "LinkToMusicQuillfen": "https://b.example/", "LinkToMusicDunraith": "https://c.example/",
        "LinkToGooglePlay": "https://s.example/details?id=d", "LinkToTolvane": "https://s.example/details?id=e",
        "LinkToAshcrest": "https://s.example/details?id=f"})");
    for (const char* op : {"LinkToVelmora", "LinkToMusicQuillfen", "LinkToMusicDunraith", "LinkToGooglePlay",
                           "LinkToTolvane", "LinkToAshcrest"})
        links.call(op);
    EXPECT_THROW(links.LinkToMorvale2(), StepError) << "no address for it";
    // Exactly six addresses in call order: the three calls that threw left nothing behind.
    EXPECT_EQ(ui().opened_addresses(),
              (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/",
                                        "https://s.example/details?id=d", "https://s.example/details?id=e",
                                        "https://s.example/details?id=f"}));
}

TEST(ShippedLinks, SevenPlainWebAddressesStorePagesByTheirId) {
    std::ifstream in(std::filesystem::path(GRIDBLADE_CONTENT_DIR) / "links.json");
    // Reads the real content folder, not a fixture's. If the file is missing, parse() throws on
    // the empty input and the test fails.
    const auto doc = nlohmann::json::parse(in);
    // A link added to the file or dropped from it needs this count changed too.
    ASSERT_EQ(doc.size(), 7u);
    for (const char* op : {"LinkToGooglePlay", "LinkToTolvane", "LinkToAshcrest", "LinkToMorvale2"})
        EXPECT_NE(doc.at(op).get<std::string>().find("?id="), std::string::npos) << op;
    for (const auto& [op, address] : doc.items())
        EXPECT_EQ(address_problem(address.get<std::string>()), "") << op;
}

}  // namespace
}  // namespace gb::test
