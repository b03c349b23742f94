// Doors between rooms and the exit door: opening once, clearing the level of
// enemies, closing through a closer, the sounds they make, and the exit
// door's arena count.

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

#include "arena_fixture.hpp"

namespace gb {
namespace {

using nlohmann::json;

constexpr const char* kEmitter = "Sounds/DoorEmitter";
// Placed instances carry the template's name with "(Clone)" added. door_sounds() filters on this
// text, so it has to follow the name written for the template in SetUp().
constexpr const char* kEmitterInstance = "DoorEmitter(Clone)";
// Order matters here: the emitter test indexes this list with the number it draws, so it must stay
// the same list, in the same order, that the doors receive.
const std::vector<std::string> kOpenClips{"open1", "open2", "open3"};
const std::vector<std::string> kCloseClips{"close1", "close2"};

json at(const Vec3& p) {
    return json::array({p.x, p.y, p.z});
}

// The box is raised by 2 so that a mover's sphere, centered 1 above its own origin with radius
// 0.5, lies inside as soon as both objects share a position. walk_to() depends on that.
json trigger_box() {
    return {{"type", "BoxVolume"}, {"trigger", true}, {"size", {2, 4, 2}}, {"center", {0, 2, 0}}};
}

// Starts at the spot that walk_away() returns to, far from the triggers. The tag is what tells the
// player from a stranger; body and volume are the same for both.
json mover(const std::string& name, const std::string& tag) {
    return {
        {"name", name},
        {"tag", tag},
        {"position", {-100, 0, -100}},
        {"components",
         {{{"type", "Body"}}, {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 1, 0}}}}}};
}

// Table cases print as their names.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
// GoogleTest finds this by argument-dependent lookup because the case structs live in the same
// namespace. Without it a failing parameterized test would print the raw bytes of its case. The
// constraint keeps it away from types that have no name member.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Tests describe their scene by appending JSON to `objects`, then load it and drive it by moving
// bodies and stepping frames. Additions must come before load_scene(), which writes the list out
// as it stands at that moment.
class DoorTest : public ::testing::Test {
protected:
    // Spawner and exit door keep static counters that outlive a test, while the tests count from
    // zero: after grunts(2) the enemy counter must read exactly 2.
    void SetUp() override {
        reset_character_state();
        reset_encounter_state();
        // Clip length is tied to the 0.02 s frame of step(): one second is 50 frames, so a sound
        // is still playing after step(5) and has ended after step(60).
        test::write_file(fixture.root() / "audio.json",
                         R"({"clips": {"open1": {"seconds": 1}, "open2": {"seconds": 1},
                                       "open3": {"seconds": 1}, "close1": {"seconds": 1},
                                       "close2": {"seconds": 1}},
                             "snapshots": []})");
        fixture.write_template(
            kEmitter, {{"name", "DoorEmitter"}, {"components", {{{"type", "AudioSource"}}}}});
        fixture.write_template(
            "AI/Grunt",
            {{"name", "Grunt"},
             {"tag", "Enemy"},
             {"components", {{{"type", "EnemyCharacter"}, {"health", 10}, {"sightRange", 0}}}}});
    }

    // A door opener with its trigger volume; its animator sits on "<name>Leaf"
    // so that the animation record outlives a closed door. `changes` is merged
    // into the DoorOpener settings (null removes a setting).
    void add_door(const std::string& name, const Vec3& where, const json& changes = json::object(),
                  const Vec3& euler = {}) {
        json opener = {{"type", "DoorOpener"},         {"DoorOpenerCollider", name},
                       {"anim", name + "Leaf"},        {"audioSource", kEmitter},
                       {"OpenDoorSounds", kOpenClips}, {"CloseDoorSounds", kCloseClips}};
        // A JSON merge patch replaces arrays whole instead of joining them, so {"OpenDoorSounds":
        // []} leaves the door with no clip at all rather than with the three defaults.
        opener.merge_patch(changes);
        objects.push_back({{"name", name},
                           {"position", at(where)},
                           {"rotation", at(euler)},
                           {"components", {trigger_box(), opener}}});
        objects.push_back({{"name", name + "Leaf"}, {"components", {{{"type", "Animator"}}}}});
    }
    // The closer is given no door. It looks for an open one by the DoorOpener tag when the player
    // touches it, so the order in which doors were created decides which one it gets.
    void add_closer(const std::string& name, const Vec3& where) {
        objects.push_back({{"name", name},
                           {"position", at(where)},
                           {"components", {trigger_box(), {{"type", "DoorCloser"}}}}});
    }
    // The object names are fixed, so a scene can hold one exit, and x = 40 has to stay free for
    // it. "ExitLeaf" follows the pattern that leaf("Exit") looks up.
    void add_exit(const json& changes = json::object()) {
        json exit = {{"type", "W2DoorOpener"},
                     {"anim", "ExitLeaf"},
                     {"audioSource", kEmitter},
                     {"OpenDoorSounds", {"open1", "open2"}}};
        exit.merge_patch(changes);
        objects.push_back(
            {{"name", "Exit"}, {"position", {40, 0, 0}}, {"components", {trigger_box(), exit}}});
        objects.push_back({{"name", "ExitLeaf"}, {"components", {{{"type", "Animator"}}}}});
        objects.push_back({{"name", "Marker1"}, {"tag", "DoorExitImage"}});
        objects.push_back({{"name", "Marker2"}, {"tag", "DoorExitImage"}});
        objects.push_back({{"name", "Hidden"}, {"tag", "DoorExitImage"}});
    }

    // Builds the scene; nothing has started yet.
    void load_scene() {
        // The player is appended here, after whatever the test has added, so this may run once per
        // test; a second call would put a second Player into the list.
        objects.push_back(mover("Player", "Player"));
        fixture.write_scene("Doors", {{"objects", objects}});
        ASSERT_TRUE(world.load_scene_now("Doors"));
    }
    // The single step runs the start hooks. The exit's hook zeroes its static state, so a test
    // that wants a particular SpawnerCount must set it after this call.
    void open_scene() {
        load_scene();
        step(1);
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    // Moves the body in one jump, with no path in between, and lets one frame deliver the contact.
    // Standing inside gives no further entry, so a repeated contact needs walk_away() first.
    // Throws if the target is already gone.
    void walk_to(const std::string& name, const std::string& who = "Player") {
        get(who).set_position(get(name).position());
        step(1);
    }
    void walk_away(const std::string& who = "Player") {
        get(who).set_position({-100, 0, -100});
        step(1);
    }

    // Any live object of that name, switched off or not.
    Object* any(const std::string& name) {
        // With duplicate names the first in world order wins. Removed objects are skipped, so
        // nullptr means that no live object bears the name.
        for (Object* o : world.objects()) {
            if (o->name() == name && !o->removed()) return o;
        }
        return nullptr;
    }
    Object& get(const std::string& name) {
        Object* o = any(name);
        // Throwing ends the test with the missing name in its message, where a null result would
        // be dereferenced by the callers that chain on it.
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    // Needs a live object that carries a DoorOpener, as the component pointer is dereferenced
    // unchecked. Once a closer has removed the door, this throws from get().
    DoorOpener& opener(const std::string& name) { return *get(name).get_component<DoorOpener>(); }
    Animator& leaf(const std::string& name) {
        return *get(name + "Leaf").get_component<Animator>();
    }
    // The play record keeps finished sounds, so the size is a running total for the whole test and
    // back() is the latest clip. Sounds from other sources are filtered out by name.
    std::vector<std::string> door_sounds() {
        std::vector<std::string> clips;
        for (const SoundPlayed& s : world.service<Audio>().played()) {
            if (s.source == kEmitterInstance) clips.push_back(s.clip);
        }
        return clips;
    }
    // Matches on the template path rather than the name. Instances stay in the world after their
    // clip ends, so the count keeps growing with the sounds played.
    std::vector<Object*> emitters() {
        std::vector<Object*> out;
        for (Object* o : world.objects()) {
            if (o->template_path() == kEmitter && !o->removed()) out.push_back(o);
        }
        return out;
    }
    // Three grunts stand at x 60, 63 and 66 with z 30, away from the doors. Placing them directly
    // goes around the spawner, so its counter is raised by hand; the tests then check that a door
    // leaves that number alone.
    std::vector<Object*> grunts(int n) {
        std::vector<Object*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(&world.place("AI/Grunt", Pose{{60.0f + 3.0f * i, 0, 30}, {}}));
        Spawner::EnemyOnLife += n;  // as the spawner counts what it places
        step(1);
        return out;
    }
    std::string errors() {
        std::string text;
        for (const auto& e : world.error_reports()) text += e.text() + "\n";
        return text;
    }

    json objects = json::array();
    test::ContentFixture fixture{test::arena_registry()};
    // Must stay below `fixture`: members are initialized in order of declaration, and this
    // reference is taken from it.
    World& world = fixture.world();
};

// An opened door is recognized by its tag and has lost its volume, so a second visit has nothing
// left to touch. The component itself stays, which keeps the `door` reference usable throughout.
TEST_F(DoorTest, OpensOnceAndItsTriggerIsGoneAfterwards) {
    add_door("Door", {10, 0, 0});
    open_scene();
    DoorOpener& door = opener("Door");
    EXPECT_FALSE(door.DoorIsOpen);
    EXPECT_EQ(get("Door").tag(), "Untagged");

    walk_to("Door");
    EXPECT_TRUE(door.DoorIsOpen);
    EXPECT_EQ(get("Door").tag(), "DoorOpener");
    EXPECT_EQ(leaf("Door").trigger_count("OpenTheDoor"), 1);
    EXPECT_EQ(get("Door").get_component<BoxVolume>(), nullptr);
    EXPECT_EQ(door_sounds().size(), 1u);

    // Back in again, with an enemy about: nothing happens this time.
    const auto late = grunts(1);
    walk_away();
    walk_to("Door");
    step(5);
    EXPECT_EQ(leaf("Door").trigger_count("OpenTheDoor"), 1);
    EXPECT_EQ(door_sounds().size(), 1u);
    // Opening clears the level of enemies, so a grunt that survives the second visit shows that no
    // second opening ran.
    EXPECT_FALSE(late[0]->removed());
    EXPECT_EQ(get("Door").tag(), "DoorOpener");
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// The counter and the lists are checked side by side. Two grunts give Door1 a list of 2 and a
// counter of 2; three more give Door2 a list of 3 while the counter reaches 2 + 3 = 5, because
// removal never lowers it.
TEST_F(DoorTest, EveryOpeningRemovesTheLivingEnemiesWithoutCountingDeaths) {
    add_door("Door1", {10, 0, 0});
    add_door("Door2", {20, 0, 0});
    open_scene();
    const auto first = grunts(2);
    ASSERT_EQ(world.find_all_with_tag("Enemy").size(), 2u);

    walk_to("Door1");
    EXPECT_TRUE(world.find_all_with_tag("Enemy").empty());
    EXPECT_TRUE(first[0]->removed());
    EXPECT_TRUE(first[1]->removed());
    EXPECT_EQ(opener("Door1").EnemiesOnLife.size(), 2u);
    EXPECT_EQ(Spawner::EnemyOnLife, 2);  // removed, not killed

    const auto second = grunts(3);
    walk_to("Door2");
    EXPECT_TRUE(world.find_all_with_tag("Enemy").empty());
    EXPECT_EQ(opener("Door2").EnemiesOnLife.size(), 3u);
    EXPECT_EQ(Spawner::EnemyOnLife, 5);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(DoorTest, DoorSoundIsOneDrawnClipOnAnEmitterPlacedAtTheDoor) {
    const std::vector<std::uint64_t> seeds{1, 2, 3, 4, 5, 6};
    std::set<std::string> expected_clips;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Six doors at x 10 to 60, turned by 0 to 150 degrees in steps of 30. The differing
        // positions and angles make an emitter placed with a default or a neighbor's pose show up.
        add_door("Door" + std::to_string(i), {10.0f * static_cast<float>(i + 1), 0, 4},
                 json::object(), {0, 30.0f * static_cast<float>(i), 0});
    }
    open_scene();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string name = "Door" + std::to_string(i);
        // A second generator with the same seed predicts the door's choice. The upper bound is
        // exclusive, so range(0, 3) gives 0, 1 or 2, the valid indices of the three clips.
        Random reference(seeds[i]);
        const std::string expected = kOpenClips[reference.range(0, 3)];
        expected_clips.insert(expected);
        // Seeding comes directly before the contact because the door's draw has to be the first
        // one after it. Another draw in between would shift the sequence and break the prediction.
        world.random().seed(seeds[i]);
        walk_to(name);

        ASSERT_EQ(door_sounds().size(), i + 1) << name;
        EXPECT_EQ(door_sounds().back(), expected) << name;
        ASSERT_EQ(emitters().size(), i + 1);
        Object& emitter = *emitters().back();
        const Object& door = get(name);
        EXPECT_LT(length(emitter.position() - door.position()), 1e-4f) << name;
        const Quat r = emitter.rotation(), d = door.rotation();
        // A quaternion and its negation describe the same rotation, so the absolute value of the
        // dot product is compared with 1 instead of comparing the components.
        EXPECT_NEAR(std::abs(r.x * d.x + r.y * d.y + r.z * d.z + r.w * d.w), 1.0f, 1e-5f) << name;
        EXPECT_TRUE(emitter.get_component<AudioSource>()->is_playing());
    }
    // The seeds reach more than one clip, so a fixed pick would show.
    EXPECT_GE(expected_clips.size(), 2u);

    // Played once: the clips end, no sound repeats and the instances stay.
    step(60);
    // 60 frames of 0.02 s make 1.2 s, longer than the 1 s clips, so even the sound of the last
    // door has run out by now.
    EXPECT_EQ(door_sounds().size(), seeds.size());
    ASSERT_EQ(emitters().size(), seeds.size());
    for (Object* emitter : emitters())
        EXPECT_FALSE(emitter->get_component<AudioSource>()->is_playing());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

struct SoundlessCase {
    const char* name;
    const char* changes;  // merged into the DoorOpener settings
    int open_triggers;
};

class SoundlessDoor : public DoorTest, public ::testing::WithParamInterface<SoundlessCase> {};

// Taking away one part of the setup must not stop the rest of the opening: tag, flag, loss of the
// trigger and removal of the enemies are expected in all cases.
TEST_P(SoundlessDoor, StillOpens) {
    add_door("Door", {10, 0, 0}, json::parse(GetParam().changes));
    open_scene();
    grunts(1);
    walk_to("Door");
    step(2);
    // This includes the case without an animator, although that door still has its clips and its
    // emitter: with no animator the sound is left out too.
    EXPECT_TRUE(door_sounds().empty());
    EXPECT_TRUE(emitters().empty());
    // The leaf is an object of its own, so its record can be read even when the door no longer
    // refers to it; the count is then 0.
    EXPECT_EQ(leaf("Door").trigger_count("OpenTheDoor"), GetParam().open_triggers);
    EXPECT_TRUE(opener("Door").DoorIsOpen);
    EXPECT_EQ(get("Door").tag(), "DoorOpener");
    EXPECT_EQ(get("Door").get_component<BoxVolume>(), nullptr);
    EXPECT_TRUE(world.find_all_with_tag("Enemy").empty());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// The lambda turns the case name into the test name, so names must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundlessDoor,
    ::testing::Values(SoundlessCase{"NoOpeningClips", R"({"OpenDoorSounds": []})", 1},
                      SoundlessCase{"NoEmitter", R"({"audioSource": null})", 1},
                      SoundlessCase{"NothingStoredAtTheEmitterPath",
                                    R"({"audioSource": "Sounds/Missing"})", 1},
                      SoundlessCase{"NoAnimator", R"({"anim": null})", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct CloseCase {
    const char* name;
    std::vector<std::string> close_clips;
    std::size_t close_sounds;
};

class ClosingDoor : public DoorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingDoor, ClosesTheOpenDoorAndRemovesOpenerAndCloser) {
    add_door("Door", {10, 0, 0}, {{"CloseDoorSounds", GetParam().close_clips}});
    add_closer("Closer", {20, 0, 0});
    open_scene();
    walk_to("Door");
    ASSERT_EQ(door_sounds().size(), 1u);
    // Kept in memory past their removal, to read them afterwards.
    const std::shared_ptr<Object> door = get("Door").shared_from_this();
    // shared_from_this() gives a pointer to a base type, hence the cast. These pointers have to be
    // taken before the walk to the closer, since get() would throw afterwards.
    const auto door_opener = std::static_pointer_cast<DoorOpener>(
        get("Door").get_component<DoorOpener>()->shared_from_this());
    const auto closer = std::static_pointer_cast<DoorCloser>(
        get("Closer").get_component<DoorCloser>()->shared_from_this());

    walk_to("Closer");
    EXPECT_TRUE(door->removed());
    // Losing the tag matters as much as the removal: the tag is what closers search by, and a door
    // that kept it could be found again.
    EXPECT_EQ(door->tag(), "Untagged");
    EXPECT_EQ(any("Closer"), nullptr);
    // The closer's slot is read through a weak pointer, which can still be locked here because
    // `door_opener` above keeps the component alive.
    EXPECT_EQ(closer->DoorOpenerScript.weak().lock(), door_opener);
    EXPECT_EQ(world.find_with_tag("DoorOpener"), nullptr);
    EXPECT_EQ(leaf("Door").trigger_count("CloseTheDoor"), 1);

    const auto sounds = door_sounds();
    ASSERT_EQ(sounds.size(), 1 + GetParam().close_sounds);
    if (GetParam().close_sounds == 1) {
        // The closing clip is drawn at random without a fixed seed, so membership in the list is
        // checked rather than one particular clip.
        EXPECT_NE(std::find(kCloseClips.begin(), kCloseClips.end(), sounds.back()),
                  kCloseClips.end());
        // The closing sound plays on after its door is gone.
        step(5);
        EXPECT_TRUE(emitters().back()->get_component<AudioSource>()->is_playing());
    }
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

INSTANTIATE_TEST_SUITE_P(Table, ClosingDoor,
                         ::testing::Values(CloseCase{"WithClosingClips", kCloseClips, 1},
                                           CloseCase{"NoClosingClips", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, CloserWithNoOpenDoorRemovesItselfWithoutEffect) {
    add_door("Door", {10, 0, 0});
    add_closer("Closer", {20, 0, 0});
    open_scene();
    walk_to("Closer");
    EXPECT_EQ(any("Closer"), nullptr);
    // Called directly because the closer has already removed itself. A door that is not open has
    // to ignore the call and keep its tag, its trigger and its silence.
    opener("Door").CloseTheDoor();  // not open: nothing either
    step(1);
    ASSERT_NE(any("Door"), nullptr);
    EXPECT_EQ(get("Door").tag(), "Untagged");
    EXPECT_FALSE(opener("Door").DoorIsOpen);
    EXPECT_NE(get("Door").get_component<BoxVolume>(), nullptr);
    EXPECT_EQ(leaf("Door").trigger_count("CloseTheDoor"), 0);
    EXPECT_TRUE(door_sounds().empty());
    EXPECT_TRUE(world.error_reports().empty()) << errors();

    // The door still opens afterwards.
    walk_to("Door");
    EXPECT_TRUE(opener("Door").DoorIsOpen);
}

// The search goes by tag alone, so it can hit an object that has no DoorOpener. The failure ends
// the contact before the closer is removed, which leaves it in place to fail again.
TEST_F(DoorTest, TaggedObjectWithoutOpenerFailsTheCloserWhichStays) {
    objects.push_back({{"name", "Stray"}, {"tag", "DoorOpener"}});
    add_closer("Closer", {20, 0, 0});
    open_scene();
    walk_to("Closer");
    step(3);
    ASSERT_EQ(world.error_reports().size(), 1u);
    const ErrorReport& report = world.error_reports()[0];
    EXPECT_EQ(report.component, "DoorCloser");
    EXPECT_EQ(report.step, "on_trigger_enter");
    EXPECT_NE(report.reason.find("Stray"), std::string::npos) << report.reason;
    ASSERT_NE(any("Closer"), nullptr);
    // Checked besides any(), because an object whose removal is only pending could still be found
    // as live.
    EXPECT_FALSE(get("Closer").removal_pending());
    EXPECT_EQ(get("Stray").tag(), "DoorOpener");

    // Every later entry fails the same way.
    walk_away();
    walk_to("Closer");
    EXPECT_EQ(world.error_reports().size(), 2u);
    EXPECT_NE(any("Closer"), nullptr);
}

TEST_F(DoorTest, WithTwoDoorsOpenACloserClosesTheFirst) {
    add_door("Door1", {10, 0, 0});
    add_door("Door2", {20, 0, 0});
    add_closer("Closer1", {30, 0, 0});
    add_closer("Closer2", {40, 0, 0});
    open_scene();
    // Opened in the other order: the first found is the first created.
    walk_to("Door2");
    walk_to("Door1");
    walk_to("Closer1");
    EXPECT_EQ(any("Door1"), nullptr);
    ASSERT_NE(any("Door2"), nullptr);
    EXPECT_EQ(get("Door2").tag(), "DoorOpener");
    walk_to("Closer2");
    EXPECT_EQ(any("Door2"), nullptr);
    // One close trigger on each leaf shows that the first closer did not touch both doors and that
    // the second did not address the first door again.
    EXPECT_EQ(leaf("Door1").trigger_count("CloseTheDoor"), 1);
    EXPECT_EQ(leaf("Door2").trigger_count("CloseTheDoor"), 1);
}

TEST_F(DoorTest, OnlyThePlayerWorksTheDoors) {
    add_door("Door", {10, 0, 0});
    add_closer("Closer", {20, 0, 0});
    add_exit();
    objects.push_back(mover("Stranger", "Enemy"));
    open_scene();
    for (const char* place : {"Door", "Closer", "Exit"}) {
        walk_to(place, "Stranger");
        step(2);
    }
    EXPECT_FALSE(opener("Door").DoorIsOpen);
    EXPECT_EQ(get("Door").tag(), "Untagged");
    EXPECT_NE(any("Closer"), nullptr);
    EXPECT_FALSE(W2DoorOpener::ExitAktivated);
    EXPECT_EQ(leaf("Exit").trigger_count("OpenTheDoor"), 0);
    EXPECT_TRUE(door_sounds().empty());
    EXPECT_NE(any("Stranger"), nullptr);  // not cleared away as an enemy either
}

TEST_F(DoorTest, ExitStartResetsTheClassWideStateAndTakesTheShownMarkers) {
    W2DoorOpener::SpawnerCount = 3;
    W2DoorOpener::ExitAktivated = true;
    add_exit();
    // Loading without stepping leaves a gap before the start hook, in which the test can switch a
    // marker off.
    load_scene();
    get("Hidden").set_active(false);  // a marker switched off is not taken
    step(1);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    EXPECT_FALSE(W2DoorOpener::ExitAktivated);
    const auto& markers = get("Exit").get_component<W2DoorOpener>()->DoorExitImage;
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].get(), &get("Marker1"));
    EXPECT_EQ(markers[1].get(), &get("Marker2"));
}

TEST_F(DoorTest, ExitOpensOnceWhileArenasRemainAndAgainOnEachContactAfterTheLastWin) {
    add_exit();
    open_scene();
    // Set after open_scene(), as the exit's start hook would put it back to 0.
    W2DoorOpener::SpawnerCount = 2;  // two arenas counted themselves in

    walk_to("Exit");
    EXPECT_TRUE(W2DoorOpener::ExitAktivated);
    EXPECT_EQ(leaf("Exit").trigger_count("OpenTheDoor"), 1);
    EXPECT_FALSE(get("Marker1").active_self());
    EXPECT_FALSE(get("Marker2").active_self());
    EXPECT_EQ(door_sounds().size(), 1u);

    walk_away();
    walk_to("Exit");
    EXPECT_EQ(leaf("Exit").trigger_count("OpenTheDoor"), 1);
    EXPECT_EQ(door_sounds().size(), 1u);

    // The last arena is won: the count drops and the markers come back.
    W2DoorOpener::SpawnerCount = 0;
    get("Marker1").set_active(true);
    get("Marker2").set_active(true);
    // The contact number doubles as the expected total: one opening came before, so contact 2
    // brings the count to 2 and contact 3 to 3.
    for (int contact = 2; contact <= 3; ++contact) {
        walk_away();
        walk_to("Exit");
        EXPECT_EQ(leaf("Exit").trigger_count("OpenTheDoor"), contact);
        EXPECT_EQ(door_sounds().size(), static_cast<std::size_t>(contact));
    }
    EXPECT_TRUE(get("Marker1").active_self());  // hidden only at the first opening
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// Two conditions hold at once here: the exit has not been opened yet, and SpawnerCount is still 0
// from the start hook. Each brings its own opening, so triggers, sounds and emitters all come to
// 2.
TEST_F(DoorTest, ExitReachedWithNoArenaLeftOpensTwiceAtTheFirstContact) {
    add_exit();
    open_scene();
    walk_to("Exit");
    EXPECT_TRUE(W2DoorOpener::ExitAktivated);
    EXPECT_EQ(leaf("Exit").trigger_count("OpenTheDoor"), 2);
    EXPECT_EQ(door_sounds().size(), 2u);
    EXPECT_EQ(emitters().size(), 2u);
    EXPECT_FALSE(get("Marker1").active_self());
}

// Unlike a room door, which opens even without its animator, the exit then skips the whole
// contact: the flag stays false and the markers stay shown, with no error report.
TEST_F(DoorTest, ExitWithoutAnimatorDoesNothing) {
    add_exit({{"anim", nullptr}});
    open_scene();
    walk_to("Exit");
    EXPECT_FALSE(W2DoorOpener::ExitAktivated);
    EXPECT_TRUE(get("Marker1").active_self());
    EXPECT_TRUE(door_sounds().empty());
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

}  // namespace
}  // namespace gb
