// Lock flags of the level grid, and the hero reaching the goal: the next
// level of the world is unlocked and the game clock stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "economy/progress_keys.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/content.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "progression/level_progress.hpp"
#include "progression/progression.hpp"

namespace gb {
namespace {

// Runs LockLevel and PlayerMovement against the shipped content and an in-memory store, then reads
// the store and the clock to see what they did. LockLevel fills in missing level flags with 0 when
// it starts. PlayerMovement reads the saved level name when it starts, and on entering a trigger
// named "Goal" it writes 1 to the next level's flag and sets the time scale to 0. Whatever a test
// saves must therefore be in the store before the first step.
ComponentRegistry progression_registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_mesh_components(r);
    register_progression_components(r);
    return r;
}

// Far from every trigger the tests place, so a new or returning hero touches none of them.
constexpr Vec3 kAway{-100, 0, -100};

// A world over the shipped content, with an in-memory store.
class ProgressTest : public ::testing::Test {
protected:
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }

    // A stand-in hero: tagged "Player", a body with a sphere, PlayerMovement.
    Object& make_hero() {
        Object& hero = world.create_object("Hero");
        hero.set_tag("Player");
        hero.set_position(kAway);
        // The body and sphere let the hero meet trigger volumes. With its centre at height 1 the
        // sphere lies well inside the boxes of make_trigger().
        hero.add_component<Body>();
        SphereVolume& sphere = hero.add_component<SphereVolume>();
        sphere.radius = 0.5f;
        sphere.center = {0, 1, 0};
        hero.add_component<PlayerMovement>();
        return hero;
    }
    // An object with a trigger volume at `where`.
    Object& make_trigger(const std::string& name, const Vec3& where) {
        Object& o = world.create_object(name);
        o.set_position(where);
        BoxVolume& box = o.add_component<BoxVolume>();
        box.trigger = true;
        box.size = {2, 4, 2};
        // Raising the centre by half the height puts the base at the object's own position: the
        // box reaches from 0 to 4 upward and 1 to each side.
        box.center = {0, 2, 0};
        return o;
    }
    // Jumps straight to the place without passing anything on the way; the single step then
    // reports volumes entered or left.
    void walk(Object& who, const Vec3& where) {
        who.set_position(where);
        step(1);
    }

    // Callers compare this with a sorted list, so they rely on the store returning its entries in
    // key order.
    std::vector<std::string> keys_stored() const {
        std::vector<std::string> out;
        for (const StoreEntry& e : store.entries()) out.push_back(e.key);
        return out;
    }
    // Used as the failure text of the checks for an empty report list, so a failing test shows
    // what was reported.
    std::string errors() const {
        std::string text;
        for (const auto& e : world.error_reports()) text += e.text() + "\n";
        return text;
    }

    // The order of these members matters: the library uses the registry, and the world uses the
    // library and the store. Members are built from top to bottom and destroyed in reverse, so
    // each one outlives its users.
    ComponentRegistry registry = progression_registry();
    ContentLibrary content{GRIDBLADE_CONTENT_DIR, registry};
    MemoryStore store;
    World world{content, store};
};

// --- LockLevel -------------------------------------------------------------

TEST_F(ProgressTest, LockLevelOnAnEmptyStoreCreatesTheSixtyNineFlagsLocked) {
    Object& holder = world.create_object("LevelLocks");
    LockLevel& lock = holder.add_component<LockLevel>();
    step(1);

    std::set<std::string> expected;
    for (int w = 1; w <= 3; ++w) {
        // Levels start at 2 because the first level of a world has no flag: 3 worlds times 23
        // levels give 69.
        for (int l = 2; l <= 24; ++l) expected.insert(keys::level_key(w, l));
    }
    ASSERT_EQ(expected.size(), 69u);
    const std::vector<StoreEntry> entries = store.entries();
    ASSERT_EQ(entries.size(), 69u);
    for (const StoreEntry& e : entries) {
        // Equal counts and every key being expected together prove that the two sets match, with
        // nothing missing and nothing extra.
        EXPECT_EQ(expected.count(e.key), 1u) << e.key;
        EXPECT_EQ(kind_of(e.value), StoreKind::Int) << e.key;
        EXPECT_EQ(store.get_int(e.key), 0) << e.key;
    }
    // The first level of each world has no flag; nothing beyond the grid either.
    for (int w = 1; w <= 3; ++w) {
        EXPECT_FALSE(store.has_key(keys::level_key(w, 1))) << w;
        EXPECT_FALSE(store.has_key(keys::level_key(w, 25))) << w;
    }
    EXPECT_FALSE(store.has_key(keys::level_key(4, 2)));
    // The last flag examined.
    EXPECT_EQ(lock.worldIndex, 3);
    EXPECT_EQ(lock.levelIndex, 24);
    EXPECT_EQ(LockLevel::worlds, 3);
    EXPECT_EQ(LockLevel::levels, 24);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(ProgressTest, LockLevelNeverChangesAStoredFlag) {
    store.set_int(keys::level_key(2, 5), 1);
    store.set_int(keys::level_key(1, 24), 1);
    store.set_int(keys::level_key(3, 2), 0);
    // What counts is whether the key exists, not what it holds. Testing the value instead would
    // overwrite the 5 here and the text below.
    store.set_int(keys::level_key(1, 7), 5);              // not a valid flag, but stored
    store.set_string(keys::level_key(3, 9), "unlocked");  // another kind, still a key
    store.set_int(keys::Score, 420);

    Object& holder = world.create_object("LevelLocks");
    LockLevel& lock = holder.add_component<LockLevel>();
    step(1);
    // Five flags were stored beforehand, so 64 were added to reach 69.
    EXPECT_EQ(store.entries().size(), 70u);  // the 69 flags and the score
    EXPECT_EQ(store.get_int(keys::level_key(2, 5)), 1);
    EXPECT_EQ(store.get_int(keys::level_key(1, 24)), 1);
    EXPECT_EQ(store.get_int(keys::level_key(3, 2)), 0);
    EXPECT_EQ(store.get_int(keys::level_key(1, 7)), 5);
    EXPECT_EQ(store.get_string(keys::level_key(3, 9)), "unlocked");
    EXPECT_EQ(store.get_int(keys::Score), 420);
    EXPECT_EQ(store.get_int(keys::level_key(2, 6)), 0);
    EXPECT_TRUE(store.has_key(keys::level_key(2, 6)));

    // Running it again, as on every later start of the game, finds them all.
    const std::vector<StoreEntry> before = store.entries();
    // Called by name on the running component, which repeats the pass without a new world or a
    // second start.
    lock.call("LockLevels");
    const std::vector<StoreEntry> after = store.entries();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].value, before[i].value) << after[i].key;
    }
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// --- PlayerMovement: the saved level name ----------------------------------

struct UnlockCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::optional<std::string> saved;  // "LevelName", nothing when not stored
    int world;                         // the level unlocked; 0: none
    int level;
};

// GoogleTest finds this by its signature and prints the case by name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << c.name;
}

class UnlockOnGoal : public ProgressTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockOnGoal, UnlocksTheNextLevelOfTheWorldAndStopsTheClock) {
    const UnlockCase& c = GetParam();
    // Leaving the key out is a case of its own: the hero must start with an empty name and report
    // no error.
    if (c.saved) store.set_string(keys::LevelName, *c.saved);
    Object& hero = make_hero();
    Object& goal = make_trigger("Goal", {20, 0, 0});
    step(1);
    PlayerMovement& pm = *hero.get_component<PlayerMovement>();
    EXPECT_EQ(pm.current_level(), c.saved.value_or(""));
    EXPECT_EQ(pm.Name, c.saved.value_or(""));
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 1);

    walk(hero, goal.position());
    // The clock stops in every case, including those where no level is unlocked.
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 0);
    const double stopped = world.time();
    // Stepping goes on, but each step adds 0.02 * 0 seconds, so the time must be exactly equal and
    // no tolerance is needed.
    step(5);
    EXPECT_EQ(world.time(), stopped);

    // Only the one flag is written, and only when a level follows.
    std::vector<std::string> expected;
    if (c.saved) expected.push_back(std::string(keys::LevelName));
    // The flag is created here if it is missing, since no LockLevel runs in this test. When
    // nothing follows, the store must stay as it was, without even a flag set to 0.
    if (c.world != 0) expected.push_back(keys::level_key(c.world, c.level));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys_stored(), expected);
    if (c.world != 0) {
        EXPECT_EQ(store.get_int(keys::level_key(c.world, c.level)), 1);
    }
    // Both indices stay at 0 unless a level was unlocked, so they tell the two outcomes apart.
    EXPECT_EQ(pm.world_index(), c.world);
    EXPECT_EQ(pm.level_index(), c.level);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

// The name must match exactly, and its level number is read whole: "Level3.10" leads to level 11,
// not 2. Level 24 ends its world and does not lead into the next one. Other spellings, such as a
// leading zero, lower case or a space in front, unlock nothing.
INSTANTIATE_TEST_SUITE_P(Table, UnlockOnGoal,
                         ::testing::Values(UnlockCase{"FirstLevel", "Level1.1", 1, 2},
                                           UnlockCase{"TwoDigitLevel", "Level3.10", 3, 11},
                                           UnlockCase{"NextToLast", "Level2.23", 2, 24},
                                           UnlockCase{"LastLevelOfAWorld", "Level2.24", 0, 0},
                                           UnlockCase{"LastLevelOfTheLastWorld", "Level3.24", 0, 0},
                                           UnlockCase{"NoSavedName", std::nullopt, 0, 0},
                                           UnlockCase{"OutsideTheGrid", "Level4.1", 0, 0},
                                           UnlockCase{"LeadingZero", "Level1.01", 0, 0},
                                           UnlockCase{"LowerCase", "level1.1", 0, 0},
                                           UnlockCase{"Padded", " Level1.1", 0, 0},
                                           UnlockCase{"Menu", "Menu", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTest, EveryGoalEntryUnlocksAgainAndStopsTheClockAgain) {
    store.set_string(keys::LevelName, keys::level_name(1, 1));
    Object& locks = world.create_object("LevelLocks");
    // With the locks present the flag already exists as 0, so reaching the goal has to overwrite
    // it, not just create it.
    locks.add_component<LockLevel>();
    Object& hero = make_hero();
    Object& goal = make_trigger("Goal", {20, 0, 0});
    step(1);
    ASSERT_EQ(store.get_int(keys::level_key(1, 2)), 0);

    walk(hero, goal.position());
    EXPECT_EQ(store.get_int(keys::level_key(1, 2)), 1);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 0);
    // The other flags are left locked.
    EXPECT_EQ(store.get_int(keys::level_key(1, 3)), 0);
    EXPECT_EQ(store.get_int(keys::level_key(2, 2)), 0);
    // The 69 flags and the saved level name; reaching the goal added no key.
    EXPECT_EQ(store.entries().size(), 70u);

    // Something else starts the clock again; the flag is cleared to see the
    // second write.
    world.clock().set_time_scale(1);
    store.set_int(keys::level_key(1, 2), 0);
    // The hero has to leave before it can enter again. Leaving must neither write the flag nor
    // stop the clock, which the two checks below confirm.
    walk(hero, kAway);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 1);
    EXPECT_EQ(store.get_int(keys::level_key(1, 2)), 0);
    walk(hero, goal.position());
    EXPECT_EQ(store.get_int(keys::level_key(1, 2)), 1);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 0);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(ProgressTest, NameIsReadOnceWhenTheHeroStarts) {
    store.set_string(keys::LevelName, keys::level_name(1, 1));
    Object& hero = make_hero();
    Object& goal = make_trigger("Goal", {20, 0, 0});
    step(1);
    // A later choice of level does not reach the running hero.
    store.set_string(keys::LevelName, keys::level_name(2, 3));
    walk(hero, goal.position());
    EXPECT_EQ(store.get_int(keys::level_key(1, 2)), 1);
    EXPECT_FALSE(store.has_key(keys::level_key(2, 4)));
    EXPECT_EQ(hero.get_component<PlayerMovement>()->Name, keys::level_name(1, 1));
}

// --- PlayerMovement: what counts as the goal -------------------------------

class NotTheGoal : public ProgressTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotTheGoal, IsIgnored) {
    store.set_string(keys::LevelName, keys::level_name(1, 1));
    Object& hero = make_hero();
    Object& other = make_trigger(GetParam(), {20, 0, 0});
    step(1);
    // The hero does enter this trigger, so only its name can be the reason that nothing happens.
    walk(hero, other.position());
    const double t = world.time();
    step(3);
    // Time still moves on, which shows that the clock itself runs and not only that its scale
    // reads 1.
    EXPECT_GT(world.time(), t);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 1);
    EXPECT_EQ(keys_stored(), std::vector<std::string>{std::string(keys::LevelName)});
    EXPECT_EQ(hero.get_component<PlayerMovement>()->world_index(), 0);
    EXPECT_EQ(hero.get_component<PlayerMovement>()->level_index(), 0);

    // A real goal next to it still works.
    Object& goal = make_trigger("Goal", {40, 0, 0});
    step(1);
    walk(hero, goal.position());
    EXPECT_EQ(store.get_int(keys::level_key(1, 2)), 1);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, NotTheGoal,
                         ::testing::Values("Goal(Clone)", "goal", "GOAL", "Goal ", "Goals",
                                           "Wall/Goal", ""),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // anything else is replaced. "Goal " and "Goal(Clone)" become "Goal_"
                             // and "Goal_Clone_"; the index in front keeps names distinct and
                             // gives the empty one something to show.
                             for (char ch : std::string(info.param)) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return "Case" + std::to_string(info.index) + "_" + name;
                         });

// --- The shipped exit piece ------------------------------------------------

TEST_F(ProgressTest, HeroWalkingIntoThePlacedExitPieceFinishesTheLevel) {
    store.set_string(keys::LevelName, keys::level_name(3, 10));
    Object& hero = make_hero();
    const Pose at{{30, 0, 10}, Quat::from_euler({0, 90, 0})};
    // Turned by a quarter, so positions on the piece have to go through its transform and cannot
    // be worked out by adding offsets.
    Object& piece = world.place("Wall/Goal", at);
    step(1);

    // The placed instance is renamed; the part named "Goal" carries the trigger.
    EXPECT_EQ(piece.name(), "Goal(Clone)");
    // The renamed root would be ignored like any "Goal(Clone)", so the exit works only as long as
    // the shipped piece keeps a child with exactly this name and a trigger on it.
    Object* goal = piece.find_child("Goal");
    ASSERT_NE(goal, nullptr);
    const BoxVolume* volume = goal->get_component<BoxVolume>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->trigger);

    // Beside the piece, out of the trigger volume: nothing yet.
    walk(hero, piece.transform_point({0, 0, 4}));
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 1);
    EXPECT_FALSE(store.has_key(keys::level_key(3, 11)));

    // The child's position is used, not the root's, since the trigger belongs to the child.
    walk(hero, goal->position());
    // Level 10 of world 3 is followed by level 11, so the real piece gives the same result as the
    // hand-made trigger does for "Level3.10".
    EXPECT_EQ(store.get_int(keys::level_key(3, 11)), 1);
    EXPECT_FLOAT_EQ(world.clock().time_scale(), 0);
    EXPECT_EQ(hero.get_component<PlayerMovement>()->world_index(), 3);
    EXPECT_EQ(hero.get_component<PlayerMovement>()->level_index(), 11);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

}  // namespace
}  // namespace gb
