// The hero: movement from the virtual axes, attack, block and roll, its
// death step; the game controller placing it and bringing it back.

#include <gtest/gtest.h>

#include "platform/character/character.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "platform/input/input.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Hears the hero's messages and stands in for an arena.
class Listener : public Component {
    GB_COMPONENT(Listener)
public:
    // Static, since both the hero and the arena carry a Listener: all instances append to one
    // list, in the order things happen, and the entries outlive the hero that caused them. SetUp
    // empties it between tests.
    static inline std::vector<std::string> heard;
    Listener() {
        register_message("DropRightWeapon",
                         [](const MessageArg&) { heard.push_back("DropRightWeapon"); });
        register_message("DropLeftWeapon",
                         [](const MessageArg&) { heard.push_back("DropLeftWeapon"); });
        // The text itself is recorded rather than the message name, so a test can compare the
        // wording that was shown.
        register_message("ShowText",
                         [](const MessageArg& a) { heard.push_back(std::get<std::string>(a)); });
        // The arena's side of a respawn: tests hand this component to the controller as
        // ActiveSpawner and look for "Restart" in the list.
        register_operation("Restart", [] { heard.push_back("Restart"); });
    }
};

// Templates and scenes below name their components by string, so each type they mention has to be
// registered here before anything is loaded, the test's own Listener included.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_mesh_components(r);
    register_character_components(r);
    r.add<Listener>();
    return r;
}

// SetUp only writes content. Each test then calls open() with the controller settings it wants, or
// loads a scene of its own, so nothing is running when a test body begins.
class HeroTest : public ::testing::Test {
protected:
    // Also called by hand in the middle of a test, so it has to stay repeatable: it overwrites the
    // same files and clears what the previous round left.
    void SetUp() override {
        // State of the character code outlives a single world. The last test, for one, expects
        // that no hero has written a time scale yet.
        reset_character_state();
        Listener::heard.clear();
        test::write_file(fixture.root() / "audio.json",
                         R"({"clips": {"spawn": {"seconds": 1}}, "snapshots": []})");
        fixture.write_template(
            "Heroes/Hero", {{"tag", "Player"},
                            {"components",
                             {{{"type", "Body"}},
                              {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 0.5, 0}}},
                              {{"type", "MeshView"}},
                              {{"type", "HeroCharacter"}},
                              {{"type", "Listener"}}}}});
        fixture.write_template("Sounds/Emitter", {{"components", {{{"type", "AudioSource"}}}}});
        // With a sight range of 0 and no Body the dummy is there to be struck, not to come closer,
        // so the distances chosen in the tests hold.
        fixture.write_template("AI/Dummy",
                               {{"tag", "Enemy"},
                                {"components",
                                 {{{"type", "EnemyCharacter"}, {"health", 50}, {"sightRange", 0}},
                                  {{"type", "SphereVolume"}, {"radius", 0.4}}}}});
    }

    // Loads "Level" with the default controller settings, replaced key by key by those given; an
    // empty object keeps all the defaults. Errors reported during loading or the first frames fail
    // the test, so later checks of error_reports() see only what the test itself caused.
    void open(const json& controller_settings) {
        json settings = {{"type", "GameController"},
                         {"spawnPoint", "Start"},
                         {"heroPlaceholder", "Placeholder"},
                         {"respawnDelay", 1},
                         {"soundEmitter", "Sounds/Emitter"},
                         {"spawnSounds", {"spawn"}},
                         {"fader", "Fader"}};
        for (const auto& [k, v] : controller_settings.items()) settings[k] = v;
        // The component list is built with json::array because braces around a single json value
        // may be read as a copy of that value instead of a list of one.
        fixture.write_scene(
            "Level", {{"objects",
                       {{{"name", "Start"}, {"position", {2, 0, 3}}},
                        {{"name", "Placeholder"}, {"tag", "Player"}},
                        {{"name", "Fader"}, {"components", {{{"type", "Animator"}}}}},
                        {{"name", "Checkpoint"}, {"position", {10, 0, 10}}},
                        {{"name", "Arena"}, {"components", {{{"type", "Listener"}}}}},
                        {{"name", "Controller"}, {"components", json::array({settings})}}}}});
        ASSERT_TRUE(world.load_scene_now("Level"));
        // A few frames for the controller to start and swap the placeholder for the hero before a
        // test looks for either.
        step(3);
        for (const auto& r : world.error_reports()) ADD_FAILURE() << r.text();
    }
    // Frames last 0.02 s, so 50 of them make one second at time scale 1.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    // Looked up anew on each call, because a respawn puts another object in the hero's place. Null
    // when nothing has the tag, or when the tagged object has no HeroCharacter, as with the
    // placeholder.
    HeroCharacter* hero() {
        Object* o = world.find_with_tag("Player");
        return o ? o->get_component<HeroCharacter>() : nullptr;
    }
    GameController& controller() { return *GameController::instance(world); }
    Input& input() { return world.service<Input>(); }
    Animator& fader() { return *world.find("Fader")->get_component<Animator>(); }

    // Declared before world, which is a reference into it: members are initialized in this order.
    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
};

TEST_F(HeroTest, TheControllerReplacesThePlaceholderByTheHero) {
    open(json::object());
    ASSERT_NE(hero(), nullptr);
    EXPECT_EQ(hero()->object().name(), "Hero(Clone)");
    EXPECT_EQ(hero()->object().position(), (Vec3{2, 0, 3}));
    EXPECT_EQ(world.find("Placeholder"), nullptr);
    EXPECT_EQ(controller().currentHero.get(), &hero()->object());
    EXPECT_EQ(fader().trigger_count("FadeOut"), 1);
}

// Both settings end alike: the placeholder goes although no hero replaces it, and this counts as a
// valid outcome, not as an error.
TEST_F(HeroTest, AHeroNameNamingNoTemplateLeavesNoHero) {
    for (const json& settings : {json{{"heroName", "Nobody"}}, json{{"heroChoice", true}}}) {
        SetUp();
        open(settings);
        EXPECT_EQ(hero(), nullptr) << settings.dump();
        EXPECT_EQ(world.find("Placeholder"), nullptr);
        EXPECT_TRUE(world.error_reports().empty());
    }
}

TEST_F(HeroTest, TheAxesMoveTheHeroRelativeToTheView) {
    open(json::object());
    HeroCharacter& h = *hero();
    h.view_yaw = 90;  // looking along +x
    input().set_axis("Vertical", 1);
    step(50);  // one second
    input().set_axis("Vertical", 0);
    // One frame with the axis at rest, so that the second leg is measured from a hero no longer
    // driven by the first.
    step(1);
    EXPECT_NEAR(h.object().position().x, 2 + h.moveSpeed, 0.3f);
    EXPECT_NEAR(h.object().position().z, 3, 0.05f);
    EXPECT_GT(h.object().forward().x, 0.99f);

    // The view turns on: the same axis now leads along -z.
    h.view_yaw = 180;
    const Vec3 start = h.object().position();
    input().set_axis("Vertical", 1);
    step(50);
    input().set_axis("Vertical", 0);
    step(1);
    EXPECT_NEAR(h.object().position().x, start.x, 0.05f);
    EXPECT_NEAR(h.object().position().z, start.z - h.moveSpeed, 0.3f);
    EXPECT_LT(h.object().forward().z, -0.99f);
}

TEST_F(HeroTest, AttackHitsEnemiesInFrontAndSpendsStamina) {
    open(json::object());
    HeroCharacter& h = *hero();
    h.object().set_rotation({});  // facing +z
    // The hero stands at z = 3, so this dummy is 1.5 away and the one behind is 2. A strike turns
    // to the nearest, which keeps the hero facing +z and leaves the farther one unhurt.
    Object& ahead = world.place("AI/Dummy", Pose{{2, 0, 4.5f}, {}});
    Object& behind = world.place("AI/Dummy", Pose{{2, 0, 1.0f}, {}});  // in reach, but farther
    const float before = h.stamina;
    input().press("RB");
    step(2);
    // Let go before the second attempt, so that the next press counts as a new one.
    input().release("RB");
    step(1);
    EXPECT_FLOAT_EQ(ahead.get_component<EnemyCharacter>()->health, 50 - h.attackDamage);
    EXPECT_FLOAT_EQ(behind.get_component<EnemyCharacter>()->health, 50);
    EXPECT_LT(h.stamina, before);
    h.stamina = 5;  // too tired to strike
    input().press("RB");
    step(2);
    EXPECT_FLOAT_EQ(ahead.get_component<EnemyCharacter>()->health, 50 - h.attackDamage);
}

TEST_F(HeroTest, AStrikeTurnsTowardTheNearestEnemyInReach) {
    open(json::object());
    HeroCharacter& h = *hero();
    h.object().set_rotation({});  // facing +z; the enemy stands behind
    Object& behind = world.place("AI/Dummy", Pose{{2, 0, 1.5f}, {}});
    input().press("RB");
    step(2);
    EXPECT_FLOAT_EQ(behind.get_component<EnemyCharacter>()->health, 50 - h.attackDamage);
    EXPECT_LT(h.object().forward().z, -0.99f);
}

TEST_F(HeroTest, BlockingAndRollingSpareHealth) {
    open(json::object());
    HeroCharacter& h = *hero();
    input().press("LB");
    step(2);
    EXPECT_TRUE(h.blocking);
    h.take_damage(20, nullptr);
    EXPECT_FLOAT_EQ(h.health, 100 - 20 * h.blockedShare);
    input().release("LB");
    input().press("B");
    step(2);
    ASSERT_TRUE(h.rolling());
    // Already lowered by the blocked hit, so the roll is compared with this value and not with
    // 100.
    const float health = h.health;
    h.take_damage(50, nullptr);
    EXPECT_FLOAT_EQ(h.health, health);
}

TEST_F(HeroTest, DeathOutsideAnArenaBringsANewHeroToTheCheckpoint) {
    open(json::object());
    int ads = 0;
    // Counts the requests for an ad; the respawn is expected to make exactly one for each death.
    GameController::request_interstitial = [&](World&) { ++ads; };
    controller().ActiveCheckpoint = world.find("Checkpoint")->ref();
    Object& first = hero()->object();
    first.get_component<HeroCharacter>()->take_damage(500, nullptr);
    EXPECT_TRUE(first.get_component<HeroCharacter>()->dead());
    // Checked before any step: the messages go out inside take_damage itself, in this order.
    EXPECT_EQ(Listener::heard,
              (std::vector<std::string>{"DropRightWeapon", "DropLeftWeapon", "You are Dead!"}));
    first.get_component<HeroCharacter>()->take_damage(500, nullptr);  // dies once
    // 40 frames are 0.8 s, short of the delay of 1 s; the 15 that follow bring it to 1.1 s, just
    // past it.
    step(40);
    EXPECT_EQ(ads, 0);  // not before the respawn delay
    step(15);
    EXPECT_EQ(ads, 1);
    EXPECT_EQ(fader().trigger_count("FadeIn"), 0);
    EXPECT_TRUE(world.service<Audio>().played().empty());  // no arena: no spawn sound
    EXPECT_EQ(world.find("Emitter(Clone)"), nullptr);
    HeroCharacter* second = hero();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(&second->object(), &first);
    EXPECT_EQ(second->object().position(), (Vec3{10, 0, 10}));
    // The spawn point itself is moved to the checkpoint, not only the hero.
    EXPECT_EQ(world.find("Start")->position(), (Vec3{10, 0, 10}));
    // The body stays, with nothing left that acts.
    EXPECT_EQ(first.get_component<HeroCharacter>(), nullptr);
    // Without its sphere the body no longer has a volume to collide with, while the mesh stays to
    // be seen.
    EXPECT_EQ(first.get_component<SphereVolume>(), nullptr);
    EXPECT_NE(first.get_component<MeshView>(), nullptr);
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(HeroTest, DeathInAnArenaResetsItAndPlaysASpawnSound) {
    open(json{{"removeBody", true}});
    int ads = 0;
    GameController::request_interstitial = [&](World&) { ++ads; };
    Object& checkpoint = *world.find("Checkpoint");
    // A turn away from the default, so the comparison of forward directions below can tell a
    // copied rotation from one left unset.
    checkpoint.set_rotation(Quat::from_euler({0, 120, 0}));
    controller().ActiveCheckpoint = checkpoint.ref();
    controller().ActiveSpawner = world.find("Arena")->get_component<Listener>()->ref();
    // A Ref and not a plain reference, since the object is removed during the test: the Ref then
    // tests false, where a reference would dangle.
    Ref<Object> first = hero()->object().ref();
    hero()->take_damage(500, nullptr);
    step(60);
    EXPECT_EQ(ads, 1);
    EXPECT_EQ(fader().trigger_count("FadeIn"), 1);
    // The spawn sound comes from an emitter standing where the hero comes back.
    const Object* emitter = world.find("Emitter(Clone)");
    ASSERT_NE(emitter, nullptr);
    EXPECT_LT(length(emitter->position() - checkpoint.position()), 1e-5f);
    EXPECT_LT(length(emitter->forward() - checkpoint.forward()), 1e-5f);
    // Searched for, not compared as a whole, because the hero's death messages are in the same
    // list.
    EXPECT_NE(std::find(Listener::heard.begin(), Listener::heard.end(), "Restart"),
              Listener::heard.end());
    ASSERT_FALSE(world.service<Audio>().played().empty());
    EXPECT_EQ(world.service<Audio>().played().back().clip, "spawn");
    EXPECT_FALSE(first);  // removed, not left lying
    EXPECT_NE(hero(), nullptr);
}

TEST_F(HeroTest, NoCheckpointStopsTheRespawnAfterTheAdAndTheArena) {
    open(json::object());
    int ads = 0;
    GameController::request_interstitial = [&](World&) { ++ads; };
    controller().ActiveSpawner = world.find("Arena")->get_component<Listener>()->ref();
    // No emitter to place, which leaves the missing checkpoint as the one error expected below.
    controller().soundEmitter = TemplateRef{};
    hero()->take_damage(500, nullptr);
    step(60);
    // The ad and the arena's restart come before the checkpoint is needed, so both have happened
    // although the respawn then stops.
    EXPECT_EQ(ads, 1);
    EXPECT_NE(std::find(Listener::heard.begin(), Listener::heard.end(), "Restart"),
              Listener::heard.end());
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].reason, "no active checkpoint to bring the hero back to");
}

TEST_F(HeroTest, WithoutAHeroTemplateDeathResetsTheScene) {
    open(json::object());
    // Cleared only after the first hero is placed, so it matters at the death alone. Opening the
    // scene again reads the settings from its file, which brings the template back.
    controller().heroTemplate = TemplateRef{};
    hero()->take_damage(500, nullptr);
    step(60);
    // The scene was opened again: a new controller placed a new hero.
    EXPECT_NE(hero(), nullptr);
    EXPECT_FALSE(hero()->dead());
}

TEST_F(HeroTest, TheWeaponIsRaisedWhenTheHeroStartsAndOnRequest) {
    open(json::object());
    HeroCharacter& h = *hero();
    EXPECT_FALSE(h.pickUpEquipment);
    // The flag is a pulse: up within about 0.3 s of the start, down again some 0.3 s later.
    // WeaponUp clears dropWeapon at once but raises the flag only after a similar wait.
    fixture.run_for(0.3f, 0.02f);
    EXPECT_TRUE(h.pickUpEquipment);
    fixture.run_for(0.32f, 0.02f);
    EXPECT_FALSE(h.pickUpEquipment);
    h.dropWeapon = true;
    h.call("WeaponUp");
    EXPECT_FALSE(h.dropWeapon);
    fixture.run_for(0.32f, 0.02f);
    EXPECT_TRUE(h.pickUpEquipment);
}

TEST_F(HeroTest, TheRunningHeroWritesItsTimeScaleEveryFrame) {
    open(json::object());
    // A stop made during the frame (the goal) lasts until the hero's late step.
    world.clock().set_time_scale(0);
    step(1);
    EXPECT_EQ(world.clock().time_scale(), 1.0f);

    // Without a running hero the stop holds.
    hero()->set_enabled(false);
    // Set again, because the running hero has just written 1 over the earlier stop.
    world.clock().set_time_scale(0);
    step(5);
    EXPECT_EQ(world.clock().time_scale(), 0.0f);
}

TEST_F(HeroTest, ASceneWithoutAHeroStartsWithTheLastTimeScaleAHeroWrote) {
    // This test never calls open(), so no hero runs until it places one itself.
    fixture.write_scene("Menu", {{"objects", {{{"name", "Panel"}}}}});
    // Before any hero ran, a scene starts at 1, whatever the clock was left at.
    world.clock().set_time_scale(0);
    ASSERT_TRUE(world.load_scene_now("Menu"));
    EXPECT_EQ(world.clock().time_scale(), 1.0f);

    fixture.write_template("Heroes/Slow", {{"tag", "Player"},
                                           {"components",
                                            {{{"type", "Body"}},
                                             {{"type", "SphereVolume"}, {"radius", 0.5}},
                                             {{"type", "HeroCharacter"}, {"timeScale", 0.5}}}}});
    world.place("Heroes/Slow", Pose{});
    step(2);
    EXPECT_EQ(world.clock().time_scale(), 0.5f);
    // The clock now says 0 and the hero last wrote 0.5; the load must restore the hero's value, or
    // the next scene would start frozen.
    world.clock().set_time_scale(0);  // the goal, just before the scene changes
    ASSERT_TRUE(world.load_scene_now("Menu"));
    EXPECT_EQ(world.clock().time_scale(), 0.5f);
    // At a time scale of 0 the world's time would stand still, so its advance shows that the
    // restored scale is really in use.
    const double before = world.time();
    step(5);
    EXPECT_GT(world.time(), before);
}

}  // namespace
}  // namespace gb
