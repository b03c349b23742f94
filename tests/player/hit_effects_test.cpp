// Destructibles struck by weapons, the one-shot item dropper, timed removal,
// and thrown items.

#include <gtest/gtest.h>

#include "platform/character/character.hpp"
#include "platform/character/rigid_body.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "player/hit_effects.hpp"
#include "player/player.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Drives InstantiatePrefab and EnableDestroy through a real World and judges them by what they
// leave behind: objects counted by name, sounds played, hit points and error reports. A test
// writes templates through the fixture, places them and then steps the world, because contacts,
// starts and timed removals take effect during steps. A component reference is useless once its
// object is gone, so tests that expect a removal take a Ref<Object> beforehand and ask the Ref.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_player_components(r);
    return r;
}

class Events : public WorldListener {
public:
    std::vector<std::string> seen;
    void on_event(std::string_view kind, std::string_view text) override {
        seen.push_back(std::string(kind) + ": " + std::string(text));
    }
};

class HitEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_player_state();
        test::write_file(fixture.root() / "audio.json",
                         R"({"clips": {"hit1": {"seconds": 0.2}, "hit2": {"seconds": 0.2},
                              "break": {"seconds": 0.5}}, "snapshots": []})");
        fixture.write_template("Broken", {{"name", "Broken"}});
        fixture.write_template("Sparks", {{"name", "Sparks"}});
        fixture.write_template("Coin", {{"name", "Coin"}, {"components", {{{"type", "RigidBody"}}}}});
        fixture.write_template("Plain", {{"name", "Plain"}});
        fixture.world().add_listener(&events);
    }

    World& world() { return fixture.world(); }

    // A destructible at the origin with a trigger volume and the given settings.
    InstantiatePrefab& destructible(const json& settings) {
        json entry = {{"type", "InstantiatePrefab"},
                      {"SpawnAfterTrigger", true},
                      {"ObjectReplace", "Broken"},
                      {"ParticleObject", "Sparks"},
                      {"SoundHit", {"hit1", "hit2"}},
                      {"SoundDestruct", "break"}};
        // Settings are applied last, so a test can replace any default above, even with null, as
        // the ObjectReplace test does.
        for (const auto& [k, v] : settings.items()) entry[k] = v;
        // Templates are kept once read: each crate gets a file of its own.
        const std::string path = "Crate" + std::to_string(++crates_);
        fixture.write_template(path, {{"name", "Crate"},
                                         {"components",
                                          {{{"type", "BoxVolume"}, {"trigger", true}, {"size", {2, 2, 2}}},
                                           entry}}});
        Object& crate = world().place(path);
        return *crate.get_component<InstantiatePrefab>();
    }

    // A moving volume beside the crate, tagged as asked; strike() brings it in.
    Object& striker(std::string_view tag) {
        Object& o = world().create_object("Striker");
        o.set_tag(tag);
        o.add_component<Body>();
        auto& volume = o.add_component<SphereVolume>();
        volume.trigger = true;
        volume.radius = 0.5f;
        // The volume starts switched off, so creating a striker causes no contact; enabling it is
        // what brings the weapon in, not moving the object.
        volume.set_enabled(false);
        return o;
    }
    // One call is one complete contact: the first step lets the volumes meet, the second lets them
    // part. Without the second step a repeated strike would continue the old contact instead of
    // starting a new one. Each call costs 0.04 s of world time, which the lifetime checks have to
    // allow for.
    void strike(Object& weapon) {
        auto* volume = weapon.get_component<SphereVolume>();
        volume->set_enabled(true);
        world().step(0.02f);
        volume->set_enabled(false);
        world().step(0.02f);
    }
    int count(std::string_view name) {
        int n = 0;
        // An object already marked as removed may still be listed by the world, so it is left out
        // of the count. Spawned copies must be asked for with their "(Clone)" suffix.
        for (Object* o : world().objects()) n += (o->name() == name && !o->removed()) ? 1 : 0;
        return n;
    }
    // The list of played sounds is not cleared between strikes, so the result is a running total
    // for the test.
    int sounds(std::string_view clip) {
        int n = 0;
        for (const auto& p : world().service<Audio>().played()) n += p.clip == clip ? 1 : 0;
        return n;
    }

    test::ContentFixture fixture{registry()};
    Events events;
    int crates_ = 0;
};

TEST_F(HitEffectsTest, FourthWeaponContactBreaksTheDefaultCrate) {
    InstantiatePrefab& crate = destructible({{"ItemDropAfterDead", {"Coin"}}});
    // Taken while the crate is alive: after the fourth strike neither `crate` nor its object may
    // be touched, only this Ref.
    Ref<Object> crate_object = crate.object().ref();
    Object& sword = striker("Weapon");
    for (int i = 1; i <= 3; ++i) {
        strike(sword);
        // The default hit points and damage give 75, 50 and 25 after the three strikes, so the
        // fourth brings them to 0.
        EXPECT_EQ(crate.HP, 100 - 25 * i);
        // Either hit clip may be chosen for a strike, so only the sum of the two is predictable.
        EXPECT_EQ(sounds("hit1") + sounds("hit2"), i);
        EXPECT_EQ(count("Sparks(Clone)"), 1) << "each burst lives 1 s, so one is left from the last strike";
        EXPECT_EQ(count("Broken(Clone)"), 0);
        ASSERT_TRUE(crate_object);
        // Waiting longer than the 1 s life of a burst keeps bursts from adding up, so the count is
        // 1 again after the next strike.
        fixture.run_for(1.1f, 0.02f);
        EXPECT_EQ(count("Sparks(Clone)"), 0);
    }
    strike(sword);
    EXPECT_FALSE(crate_object) << "the fourth contact breaks it";
    EXPECT_EQ(sounds("break"), 1);
    EXPECT_EQ(count("Broken(Clone)"), 1);
    ASSERT_EQ(count("Coin(Clone)"), 1);
    // The second step inside strike() has already aged both objects by 0.02 s, so five more
    // seconds take them past their 5 s lifetime.
    fixture.run_for(5.0f, 0.02f);
    EXPECT_EQ(count("Broken(Clone)"), 0) << "the broken version lives 5 s";
    EXPECT_EQ(count("Coin(Clone)"), 0) << "the item lives ItemLifeTime, 5 s by default";
}

TEST_F(HitEffectsTest, ContactsThatDoNotCount) {
    InstantiatePrefab& crate = destructible(json::object());
    Object& stick = striker("Untagged");
    // Six contacts are more than the four that break a default crate, so a contact counted by
    // mistake would show up in HP.
    for (int i = 0; i < 6; ++i) strike(stick);
    EXPECT_EQ(crate.HP, 100);
    EXPECT_EQ(sounds("hit1") + sounds("hit2"), 0);

    // With the flag off, even the right tag does nothing: no damage and no sparks.
    crate.SpawnAfterTrigger = false;
    Object& sword = striker("Weapon");
    for (int i = 0; i < 6; ++i) strike(sword);
    EXPECT_EQ(crate.HP, 100);
    EXPECT_EQ(count("Sparks(Clone)"), 0);
}

TEST_F(HitEffectsTest, DamageDecidesWhenItBreaks) {
    struct Case {
        int hp, damage, contacts;
        bool broken;
    };
    // The crate breaks once HP is zero or less, not only at exactly zero: 100 - 100 = 0 breaks it
    // and so does 30 - 50 = -20, while 100 - 3 * 25 = 25 leaves it standing. Damage 0 never gets
    // there, however many contacts follow.
    for (const Case c : {Case{100, 0, 10, false}, Case{100, 100, 1, true}, Case{30, 50, 1, true},
                         Case{100, 25, 3, false}}) {
        InstantiatePrefab& crate = destructible({{"HP", c.hp}, {"damage", c.damage}});
        Ref<Object> crate_object = crate.object().ref();
        Object& sword = striker("Weapon");
        for (int i = 0; i < c.contacts; ++i) strike(sword);
        EXPECT_EQ(!crate_object, c.broken) << "HP " << c.hp << ", damage " << c.damage;
        // A crate that survived has to go before the next case, or the next sword would strike it
        // as well as the new crate. The step afterwards lets the removals finish.
        if (Object* o = crate_object.get()) world().remove(*o);
        world().remove(sword);
        world().step(0.02f);
    }
}

TEST_F(HitEffectsTest, DropsWithEmptyListsOrEntries) {
    // No list, or only empty entries: nothing drops and the crate still breaks.
    for (const json& items : {json::array(), json::array({nullptr, ""})}) {
        // Damage 100 against the default 100 hit points breaks the crate on the first strike, so
        // one contact per list is enough.
        InstantiatePrefab& crate = destructible({{"damage", 100}, {"ItemDropAfterDead", items}});
        Ref<Object> crate_object = crate.object().ref();
        Object& sword = striker("Weapon");
        strike(sword);
        EXPECT_FALSE(crate_object);
        EXPECT_EQ(count("Coin(Clone)") + count("Plain(Clone)"), 0);
        world().remove(sword);
    }
}

TEST_F(HitEffectsTest, ThrownItemFliesBackAndUpOnlyWithARigidBody) {
    // An item without a rigid body stays two units above the crate.
    destructible({{"damage", 100}, {"ItemDropAfterDead", {"Plain"}}, {"ItemLifeTime", 20}});
    // The item's lifetime of 20 s is longer than the 4 s or so this test runs, which keeps the raw
    // pointers `plain` and `coin` valid to the end.
    strike(striker("Weapon"));
    Object* plain = world().find("Plain(Clone)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->position(), (Vec3{0, 2, 0}));
    fixture.run_for(1, 0.02f);
    EXPECT_EQ(plain->position(), (Vec3{0, 2, 0}));

    // With one, it is pushed back (the crate faces +z) and up, then lands.
    destructible({{"damage", 100}, {"ItemDropAfterDead", {"Coin"}}, {"ItemLifeTime", 20}});
    // A fresh weapon is used; the first one is still in the world, but strike() left its volume
    // switched off, so it cannot touch the second crate.
    strike(striker("Weapon"));
    Object* coin = world().find("Coin(Clone)");
    ASSERT_NE(coin, nullptr);
    auto* body = coin->get_component<RigidBody>();
    // Only the directions of the throw are checked, not its strength, so the push can be tuned
    // without breaking the test.
    EXPECT_GT(body->velocity.y, 0);
    EXPECT_LT(body->velocity.z, 0);
    EXPECT_GT(length(body->angularVelocity), 0);
    fixture.run_for(3, 0.02f);
    EXPECT_LT(coin->position().z, -0.5f);
    EXPECT_FLOAT_EQ(coin->position().y, 0.0f) << "it rests on the ground";
}

TEST_F(HitEffectsTest, TwoWeaponsInOneStepBreakItOnce) {
    InstantiatePrefab& crate = destructible({{"damage", 100}, {"ItemDropAfterDead", {"Plain"}}});
    Ref<Object> crate_object = crate.object().ref();
    Object& a = striker("Weapon");
    Object& b = striker("Weapon");
    // strike() would put the two weapons into separate steps. Enabling both volumes before a
    // single step delivers two contacts to one crate, and the second must not spawn the broken
    // version or the item again.
    a.get_component<SphereVolume>()->set_enabled(true);
    b.get_component<SphereVolume>()->set_enabled(true);
    world().step(0.02f);
    EXPECT_FALSE(crate_object);
    EXPECT_EQ(count("Broken(Clone)"), 1);
    EXPECT_EQ(count("Plain(Clone)"), 1);
}

TEST_F(HitEffectsTest, MissingBrokenVersionIsReportedAndTheCrateStillBreaks) {
    InstantiatePrefab& crate = destructible({{"damage", 100}, {"ObjectReplace", nullptr}});
    Ref<Object> crate_object = crate.object().ref();
    // The report comes from the first step, before any weapon has touched the crate, so bad
    // content shows up without having to break it.
    world().step(0.02f);
    ASSERT_EQ(world().error_reports().size(), 1u);
    EXPECT_NE(world().error_reports()[0].reason.find("ObjectReplace"), std::string::npos);
    strike(striker("Weapon"));
    EXPECT_FALSE(crate_object);
}

TEST_F(HitEffectsTest, ItemDropperDropsOneAndRemovesItself) {
    fixture.write_template("Dropper", {{"name", "Dropper"},
                                       {"position", {3, 0, 4}},
                                       {"components",
                                        {{{"type", "InstantiatePrefab"},
                                          {"SpawnByStart", true},
                                          {"ItemDropAfterDead", {"Plain"}}}}}});
    Ref<Object> dropper = world().place("Dropper").ref();
    // Starting is enough to trigger the drop; no contact or damage is involved.
    world().step(0.02f);
    EXPECT_FALSE(dropper);
    Object* plain = world().find("Plain(Clone)");
    ASSERT_NE(plain, nullptr);
    // The item appears exactly where the dropper stood, without the two units of height that a
    // broken crate adds.
    EXPECT_EQ(plain->position(), (Vec3{3, 0, 4}));
    // Thirty seconds is well beyond the default ItemLifeTime of 5 s, so an item that had been
    // given that lifetime would be gone.
    fixture.run_for(30, 0.5f);
    EXPECT_EQ(count("Plain(Clone)"), 1) << "an item dropped this way has no lifetime";

    // With no items it only removes itself.
    fixture.write_template("EmptyDropper",
                           {{"name", "EmptyDropper"},
                            {"components", {{{"type", "InstantiatePrefab"}, {"SpawnByStart", true}}}}});
    Ref<Object> empty = world().place("EmptyDropper").ref();
    // The total is compared rather than a name: one object fewer means the dropper went and
    // nothing at all took its place.
    const std::size_t before = world().object_count();
    world().step(0.02f);
    EXPECT_FALSE(empty);
    EXPECT_EQ(world().object_count(), before - 1);
}

TEST_F(HitEffectsTest, EnableDestroyRemovesOrSwitchesOff) {
    fixture.write_template("Timed", {{"name", "Timed"},
                                     {"components",
                                      {{{"type", "EnableDestroy"}, {"destroy", true}, {"Timer", 2}}}}});
    fixture.write_template("Off", {{"name", "Off"},
                                   {"components", {{{"type", "EnableDestroy"}, {"deactive", true}}}}});
    fixture.write_template("Both", {{"name", "Both"},
                                    {"components",
                                     {{{"type", "EnableDestroy"},
                                       {"destroy", true},
                                       {"Timer", 1},
                                       {"deactive", true}}}}});
    Ref<Object> timed = world().place("Timed").ref();
    Ref<Object> off = world().place("Off").ref();
    Ref<Object> both = world().place("Both").ref();
    // Switching off happens at the start, without waiting for Timer, while removal waits: after
    // this step all three objects still exist, but only `timed` is active.
    world().step(0.02f);
    EXPECT_TRUE(timed && timed->active_self());
    EXPECT_TRUE(off && !off->active_self());
    EXPECT_TRUE(both && !both->active_self());
    // Now 1.02 s have been stepped, past the 1 s of `both` but short of the 2 s of `timed`. An
    // inactive object therefore must not stop its own removal.
    fixture.run_for(1.0f, 0.02f);
    EXPECT_FALSE(both) << "switched off, it is still removed on time";
    EXPECT_TRUE(timed);
    // At 2.02 s `timed` is due as well. `off` never asked for removal, so it stays in the world,
    // inactive.
    fixture.run_for(1.0f, 0.02f);
    EXPECT_FALSE(timed);
    EXPECT_TRUE(off);
}

}  // namespace
}  // namespace gb
