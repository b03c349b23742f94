// The shipped Shop scene, pressed with pointer events as a finger would:
// what a new player can buy, a sword bought and put into the hero's hand,
// armor bought and worn, and a purchase that survives a restart of the
// program (SQLite saved progress).

#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.hpp"
#include "app/session.hpp"
#include "economy/character_armor.hpp"
#include "economy/score_manager.hpp"
#include "economy/shop/weapon_button.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/screen_text.hpp"
#include "platform/sqlite/sqlite_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui.hpp"
#include "player/health_items.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Each test drives one app::Session, and the helpers below reach the world, the store and the Ui
// through it, so a session must exist before they are called. Most tests get theirs from open();
// the main menu test builds its own because open() goes straight to the Shop.
class ShopScene : public ::testing::Test {
protected:
    // The store decides who is playing: the default empty one stands for a new player, and a test
    // that needs money or a saved file fills a store and hands it over. The new session is built
    // before the assignment destroys the old one, so a test that must finish the old session first
    // has to reset it itself.
    void open(std::unique_ptr<Store> store = std::make_unique<MemoryStore>()) {
        session = std::make_unique<app::Session>(GRIDBLADE_CONTENT_DIR, std::move(store), 3);
        const bool opened = world().load_scene_now("Shop");
        // Reports become failures before the assertion below leaves the function, so a scene that
        // fails to load still prints its reasons.
        for (const auto& report : world().error_reports()) ADD_FAILURE() << report.text();
        ASSERT_TRUE(opened);
        frames(3);
    }
    World& world() { return session->world(); }
    Store& store() { return session->store(); }
    // The step is fixed at 1/30 of a second, so frames(30) is one second of game time however fast
    // the test runs.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().step(1.0f / 30);
    }
    // A tap in the middle of the named control; two frames let a panel shown by it start.
    void tap(const std::string& name) {
        Ui& ui = world().service<Ui>();
        Object* control = ui.control_named(name);
        ASSERT_NE(control, nullptr) << name;
        // The rectangle read next must be the current one, as the tap point is worked out from it:
        // a control at x 100 with width 40 is pressed at x 120.
        ui.layout();
        const Rect r = control->get_component<RectTransform>()->screen_rect();
        const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        // The pointer goes to whatever lies at that point, not to the named control. Without this
        // check a covered button would send the press elsewhere and the test would fail later with
        // a misleading value.
        ASSERT_EQ(ui.receiver_at(at), control->get_component<Button>()) << name << " is covered";
        ui.pointer_down(1, at);
        ui.pointer_up(1, at);
        frames(2);
    }
    // A missing control gives a marker with its name instead of a null access, so the comparison
    // in the test fails and says what was not found. A control that exists must carry a
    // ScreenText.
    std::string text(const std::string& name) {
        Object* o = world().service<Ui>().control_named(name);
        return o ? o->get_component<ScreenText>()->text() : "<no " + name + ">";
    }
    // A text of a panel (the panels' children share their names).
    std::string view(const std::string& panel, const std::string& child) {
        Object* o = world().service<Ui>().control_named(panel);
        Object* c = o ? o->find_child(child) : nullptr;
        return c ? c->get_component<ScreenText>()->text() : "<no " + panel + "/" + child + ">";
    }
    // A control under a switched-off panel counts as not shown even if it is active itself, and so
    // does a name that finds nothing.
    bool shown(const std::string& name) {
        Object* o = world().service<Ui>().control_named(name);
        return o && o->active_in_hierarchy();
    }
    // Stricter than shown(): a buy button the player can't afford stays visible but is not
    // interactable, and the tests tell the two states apart.
    bool pressable(const std::string& name) {
        Object* o = world().service<Ui>().control_named(name);
        return o && o->active_in_hierarchy() && o->get_component<Button>()->interactable;
    }
    Object& hero() { return *world().find("ShopHero"); }
    // Gives the name of the single object in the hand. A missing hand, an empty one and one with
    // two objects all give "?", so an old weapon left behind after a swap fails the test too.
    std::string held(const std::string& hand) {
        Object* h = hero().find_child(hand);
        return h && h->children().size() == 1 ? h->children()[0]->name() : "?";
    }

    // Resetting this ends the program as far as a test is concerned; the restart test relies on
    // that to have progress written.
    std::unique_ptr<app::Session> session;
};

TEST_F(ShopScene, TheShopIsReachedFromTheMainMenuAndBack) {
    session = std::make_unique<app::Session>(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 3);
    ASSERT_TRUE(world().load_scene_now("MainMenu"));
    frames(3);
    // Tapping steps two frames and two more follow, so the scene change has four frames to
    // complete before the name is checked.
    tap("ShopButton");
    frames(2);
    ASSERT_EQ(world().scene_name(), "Shop");
    EXPECT_TRUE(shown("SwordPanel"));
    tap("BackButton");
    frames(2);
    EXPECT_EQ(world().scene_name(), "MainMenu");
    EXPECT_TRUE(shown("ShopButton"));
    EXPECT_TRUE(world().error_reports().empty());
}

// Starts from an empty store, so the values checked first are the defaults of a new game: 150
// score and item 0 in both hands. The sword at 200 is out of reach, while the potion at 50 leaves
// 150 - 50 = 100.
TEST_F(ShopScene, ANewPlayerCanBuyAPotionButNoSword) {
    open();
    EXPECT_EQ(ScoreManager::score, 150);
    EXPECT_EQ(text("ScoreText"), "150");
    EXPECT_EQ(held("SwordHand"), "0(Clone)");
    EXPECT_EQ(held("ShieldHand"), "0(Clone)");
    // Sword 0 is owned, sword 1 costs 200.
    EXPECT_TRUE(shown("SwordSelect"));
    EXPECT_EQ(view("SwordPanel", "Price"), "Price: 0");
    EXPECT_EQ(view("SwordPanel", "Name"), "Training Blade");
    tap("SwordItem1");
    EXPECT_EQ(view("SwordPanel", "Price"), "Price: 200");
    EXPECT_TRUE(shown("SwordBuy"));
    EXPECT_FALSE(pressable("SwordBuy"));
    // A potion for 50.
    tap("ItemTab");
    // Changing the tab must hide the sword panel together with its button, not merely draw another
    // panel over it.
    EXPECT_FALSE(shown("SwordBuy"));
    EXPECT_TRUE(pressable("MixedBuy"));
    tap("MixedBuy");
    EXPECT_EQ(ScoreManager::score, 100);
    EXPECT_EQ(HealthUse::healthScore, 3);
    EXPECT_EQ(text("Potions"), "3");
    EXPECT_TRUE(world().error_reports().empty());
}

// Covers the exact limit: 150 plus the 50 from the video equals the price of 200, so the purchase
// must be allowed and must leave 0.
TEST_F(ShopScene, AfterARewardedVideoANewPlayerBuysSwordOneAndTakesItAlong) {
    open();
    tap("SwordItem1");
    EXPECT_FALSE(pressable("SwordBuy"));  // 150 < 200
    tap("VideoButton");
    frames(30 * 8);  // the ad plays, then pays 50
    ASSERT_EQ(ScoreManager::score, 200);
    ASSERT_TRUE(pressable("SwordBuy"));  // 200 >= 200
    tap("SwordBuy");
    tap("SwordSelect");
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_EQ(held("SwordHand"), "1(Clone)");
    // Back to the main menu: the score holder saves what is left.
    tap("BackButton");
    frames(2);
    EXPECT_EQ(world().scene_name(), "MainMenu");
    EXPECT_EQ(store().get_int("Score"), 0);
    EXPECT_EQ(store().get_int("SelectedWeapon"), 1);
    // A stored price of 0 is how ownership is recorded; there is no separate owned flag for the
    // sword in these checks.
    EXPECT_EQ(store().get_int("SwordCost1"), 0);
}

TEST_F(ShopScene, ASwordBoughtAndSelectedIsInTheHerosHand) {
    auto memory = std::make_unique<MemoryStore>();
    // Seeded before open(), because the store is moved into the session there and the score is
    // expected to come from it.
    memory->set_int("Score", 1000);
    open(std::move(memory));
    tap("SwordItem3");
    ASSERT_TRUE(pressable("SwordBuy"));
    tap("SwordBuy");
    // Sword 3 takes 600 of the 1000.
    EXPECT_EQ(ScoreManager::score, 400);
    EXPECT_EQ(store().get_int("SwordCost3"), 0);
    EXPECT_EQ(store().get_int("WeaponAktivInt"), 1);
    ASSERT_TRUE(shown("SwordSelect"));
    tap("SwordSelect");
    EXPECT_EQ(store().get_int("SelectedWeapon"), 3);
    EXPECT_EQ(held("SwordHand"), "3(Clone)");
    // The list row shows the selection too: after selecting, the image of that row is opaque blue.
    auto* row = world().service<Ui>().control_named("SwordItem3")->get_component<Image>();
    EXPECT_EQ(row->color, (Color{0, 0, 1, 1}));
    EXPECT_TRUE(world().error_reports().empty());
}

TEST_F(ShopScene, AHelmBoughtAndWornRaisesTheMaxima) {
    auto memory = std::make_unique<MemoryStore>();
    memory->set_int("Score", 1000);
    open(std::move(memory));
    auto* character = hero().get_component<HeroCharacter>();
    // Read before anything is bought, so the check below measures what the helm adds and does not
    // depend on the hero's base value.
    const float max_health = character->maxHealth;
    tap("HelmTab");
    tap("HelmItem1");
    ASSERT_TRUE(pressable("HelmBuy"));
    tap("HelmBuy");
    // The helm costs 300, taken from 1000. Buying alone is followed by an inventory entry; the
    // selection is stored and checked only after the second press.
    EXPECT_EQ(ScoreManager::score, 700);
    EXPECT_EQ(store().get_int("InventoryHelm1"), 1);
    tap("HelmSelect");
    EXPECT_EQ(store().get_int("SelectedHelm"), 1);
    EXPECT_EQ(hero().get_component<CharacterArmor>()->worn(0), 1);
    EXPECT_FLOAT_EQ(character->maxHealth, max_health + 10);
    // Armor pieces are children that are switched on and off, so wearing helm 1 must also switch
    // off helm 0 or both would be drawn.
    EXPECT_TRUE(hero().find_child("Armor/Helm1")->active_self());
    EXPECT_FALSE(hero().find_child("Armor/Helm0")->active_self());
    EXPECT_TRUE(world().error_reports().empty());
}

// Plays two sessions on one SQLite file. Nothing but that file is handed from the first to the
// second, though the static score and health values live in the same process, so the first session
// has to be gone before the second opens.
TEST_F(ShopScene, APurchaseSurvivesARestartOfTheProgram) {
    test::TempDir dir;
    const auto file = dir.path() / "progress.sqlite";
    auto report = [](const std::string& problem) { ADD_FAILURE() << problem; };
    {
        auto sqlite = SqliteStore::open(file, report);
        sqlite->set_int("Score", 1000);
        open(std::move(sqlite));
        tap("SwordItem2");
        tap("SwordBuy");
        tap("SwordSelect");
        tap("ItemTab");
        tap("MixedItem1");
        tap("MixedBuy");  // the health bonus, +5
        // The sword and the health bonus together cost 700.
        EXPECT_EQ(ScoreManager::score, 300);
        // Must come before the file is opened again. Left to the assignment inside open(), the old
        // session would still be alive, with its progress unsaved, while the new one was reading.
        session.reset();  // the program ends: the scene's holders save and flush
    }
    open(SqliteStore::open(file, report));
    EXPECT_EQ(ScoreManager::score, 300);
    EXPECT_EQ(held("SwordHand"), "2(Clone)");
    // The bonus of 5 is on top of 100, and it comes back from the saved progress.
    EXPECT_FLOAT_EQ(HealthAndStaminaPlus::heroHealth, 105);
    tap("SwordItem2");
    EXPECT_TRUE(shown("SwordSelect"));  // owned
    EXPECT_EQ(view("SwordPanel", "Price"), "Price: 0");
    tap("SwordItem4");
    EXPECT_EQ(view("SwordPanel", "Price"), "Price: 800");
    // The session is a member of the fixture and would outlive the local folder, so the database
    // has to be closed by hand while its folder still exists.
    session.reset();  // before its folder goes
}

// The two panels share the index of the shield on view but not their prices. Shield 4 costs 1100
// in the shield panel, yet the offers panel treats the same shield as owned.
TEST_F(ShopScene, TheOffersPanelOpensOnTheShieldTheShieldPanelShowedLast) {
    open();
    tap("ShieldTab");
    tap("ShieldItem4");
    EXPECT_EQ(view("ShieldPanel", "Price"), "Price: 1100");
    // Leaving and coming back: the shield panel wrote its view position.
    ASSERT_TRUE(world().load_scene_now("Shop"));
    frames(2);
    tap("OfferTab");
    EXPECT_EQ(view("OfferPanel", "Name"), "Ember Ward");
    // No shield price was ever stored: the offers show every shield as owned.
    EXPECT_TRUE(shown("OfferSelect"));
    EXPECT_EQ(view("OfferPanel", "Quality"), "Rare");
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// The result of one command line run: exit code and both output streams, kept apart so that a
// failed check can print them.
struct CommandRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the program inside the test process with its streams captured. Separate calls share saved
// progress only when they are given the same --data-dir.
CommandRun gridblade(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = app::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Goes through three kinds of run on one data folder: set the score, play two levels with the shop
// in between, then read the saved keys back.
TEST(ShopBetweenLevels, TheAutopilotBuysTheDearestItemItCanAndTakesItIntoTheNextLevel) {
    test::TempDir data;
    const std::string dir = data.path().string();
    ASSERT_EQ(gridblade({"progress", "--data-dir", dir, "set", "Score", "int", "1300"}).code, 0);
    const CommandRun run = gridblade({"play", "--level", "Level1.1", "--autopilot", "--shop-between-levels",
                               "--levels", "2", "--seed", "2", "--data-dir", dir});
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    // Sword 6 (1200) is the dearest thing 1300 pays for.
    const auto bought = run.out.find("shop: bought and selected sword 6 \"Ember Saber\" for 1200");
    // The position is used as the start of the next search, so a missing line has to stop the test
    // here.
    ASSERT_NE(bought, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("shop: bought sword 6 \"Ember Saber\" for 1200: score"), std::string::npos);
    // Searching from the purchase onward proves the order: the level must open after the shop
    // visit, and the equipment and goal lines must follow the opening.
    const auto next = run.out.find("scene Level1.2 opened", bought);
    ASSERT_NE(next, std::string::npos);
    EXPECT_NE(run.out.find("equipment: sword 6 \"Ember Saber\", damage 80", next), std::string::npos);
    EXPECT_NE(run.out.find("reached the goal of Level1.2", next), std::string::npos);
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "SelectedWeapon"}).out, "6\n");
    EXPECT_EQ(gridblade({"progress", "--data-dir", dir, "get", "SwordCost6"}).out, "0\n");
}

// Exit code 2 is expected for each bad combination: shopping without the autopilot, a level count
// without shopping, and a level count of 0.
TEST(ShopBetweenLevels, TheFlagsNeedTheAutopilot) {
    EXPECT_EQ(gridblade({"play", "--shop-between-levels"}).code, 2);
    EXPECT_EQ(gridblade({"play", "--autopilot", "--levels", "2"}).code, 2);
    EXPECT_EQ(gridblade({"play", "--autopilot", "--shop-between-levels", "--levels", "0"}).code, 2);
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// The presses come from a text file and the whole visit has to fit into the 2 seconds of the run.
// The order is checked by searching for the purchase and the return to the menu from the point
// where the Shop opened.
TEST(ShopFromTheMenu, AnInputFileBuysAPotionThroughTheButtonsOnly) {
    test::TempDir data;
    const std::string dir = data.path().string();
    const std::string input = std::string(GRIDBLADE_SOURCE_TESTS) + "/inputs/shop-from-menu.txt";
    std::ostringstream out, err;
    const int code = app::run({"play", "--from-menu", "--input", input, "--seconds", "2",
                               "--data-dir", dir},
                              out, err);
    ASSERT_EQ(code, 0) << err.str() << out.str();
    const std::string timeline = out.str();
    const auto shop = timeline.find("scene Shop opened");
    ASSERT_NE(shop, std::string::npos) << timeline;
    EXPECT_NE(timeline.find("shop: bought item 0 \"Health Potion\" for 50: score 150 -> 100", shop),
              std::string::npos);
    EXPECT_NE(timeline.find("scene MainMenu opened", shop), std::string::npos);
    std::ostringstream potions, ignored;
    // A second run reads the count from the data folder, which shows that the first one saved it
    // before it ended.
    app::run({"progress", "--data-dir", dir, "get", "healthScore"}, potions, ignored);
    EXPECT_EQ(potions.str(), "3\n");
}

}  // namespace
}  // namespace gb
