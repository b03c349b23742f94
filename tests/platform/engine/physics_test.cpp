// Trigger contacts: a body's volume beginning to overlap a trigger volume is
// reported once to both objects; switching a volume off forgets the contact.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

class Listener : public Component {
    GB_COMPONENT(Listener)
public:
    std::vector<std::string> heard;
    bool remove_self = false;
    Object* switch_off_on_entry = nullptr;  // another object to switch off when something enters
    void on_trigger_enter(Collider& other) override {
        heard.push_back(other.object().name());
        if (remove_self) world().remove(object());
        if (switch_off_on_entry) std::exchange(switch_off_on_entry, nullptr)->set_active(false);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();

    Object& make_room(const std::string& name, Vec3 at) {
        Object& room = world.create_object(name);
        room.set_position(at);
        auto& volume = room.add_component<BoxVolume>();
        volume.trigger = true;
        volume.size = {10, 4, 10};
        volume.center = {0, 2, 0};
        room.add_component<Listener>();
        return room;
    }
    Object& make_walker(Vec3 at) {
        Object& walker = world.create_object("walker");
        walker.set_position(at);
        walker.add_component<Body>();
        auto& ball = walker.add_component<SphereVolume>();
        ball.radius = 0.5f;
        ball.center = {0, 1, 0};
        walker.add_component<Listener>();
        return walker;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }
};

TEST_F(PhysicsTest, EnteringIsReportedOnceToBothSides) {
    Object& room = make_room("room", {0, 0, 0});
    Object& walker = make_walker({20, 0, 0});
    frames(3);
    EXPECT_TRUE(room.get_component<Listener>()->heard.empty());
    walker.set_position({4, 0, 0});
    frames(3);
    EXPECT_EQ(room.get_component<Listener>()->heard, (std::vector<std::string>{"walker"}));
    EXPECT_EQ(walker.get_component<Listener>()->heard, (std::vector<std::string>{"room"}));
    walker.set_position({20, 0, 0});
    frames(1);
    walker.set_position({0, 0, 0});
    frames(1);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 2u);  // a new entry after leaving
}

// A pair that met at the last step and has moved less than it overlapped
// by is kept without a test. Each way of parting counts towards that move:
// moving, turning about its own centre, shrinking. In each case the pair
// parts while their bounds still overlap (so that only the test can tell)
// and then meets again, which must be a new entry; and some steps kept the
// pair without a test, or the case would not show that the move counted.
TEST_F(PhysicsTest, AContactKeptWithoutATestStillPartsByMovingTurningOrShrinking) {
    enum class Way { Moving, Turning, Shrinking };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"moving", Way::Moving}, {"turning", Way::Turning}, {"shrinking", Way::Shrinking}};
    for (const auto& c : cases) {
        test::ContentFixture local{ComponentRegistry{}};
        World& w = local.world();
        Object& zone = w.create_object("zone");
        auto& heard = zone.add_component<Listener>().heard;
        Object& body = w.create_object("body");
        body.add_component<Body>();
        Object& part = w.create_object("part", &body);  // turns about its own centre
        BoxVolume* blade = nullptr;
        if (c.way == Way::Moving) {
            // A ball leaving a round zone along a diagonal.
            auto& round = zone.add_component<SphereVolume>();
            round.trigger = true;
            round.radius = 3;
            part.add_component<SphereVolume>();
        } else if (c.way == Way::Turning) {
            // A long box turning its end out of a small zone.
            auto& small = zone.add_component<BoxVolume>();
            small.trigger = true;
            zone.set_position({2.5f, 0, 0});
            blade = &part.add_component<BoxVolume>();
            blade->size = {6, 0.4f, 0.4f};
        } else {
            // A box turned by 45 degrees shrinking away from a ball on its
            // diagonal.
            auto& round = zone.add_component<SphereVolume>();
            round.trigger = true;
            zone.set_position({1.414f, 0, 1.414f});
            part.set_local_rotation(Quat::from_euler({0, 45, 0}));
            blade = &part.add_component<BoxVolume>();
            blade->size = {4, 1, 4};
        }
        Physics& physics = w.service<Physics>();
        const std::uint64_t passed_over = physics.tests_passed_over();
        // Out in 40 steps and back in 40, from the set-up's place (t = 0).
        for (int i = 0; i <= 80; ++i) {
            const float t = static_cast<float>(i <= 40 ? i : 80 - i) / 40;
            if (c.way == Way::Moving) body.set_position({t * 3, 0, t * 3});
            if (c.way == Way::Turning) part.set_local_rotation(Quat::from_euler({0, t * 45, 0}));
            if (c.way == Way::Shrinking) blade->size = {4 - t * 2, 1, 4 - t * 2};
            w.step(0.02f);
        }
        EXPECT_EQ(heard, (std::vector<std::string>{"part", "part"})) << c.name;
        EXPECT_GT(physics.tests_passed_over(), passed_over) << c.name;
    }
}

TEST_F(PhysicsTest, SwitchingAVolumeOnAgainReportsAnotherEntry) {
    Object& room = make_room("room", {0, 0, 0});
    make_walker({0, 0, 0});
    frames(2);
    auto* volume = room.get_component<BoxVolume>();
    volume->set_enabled(false);
    frames(2);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 1u);
    volume->set_enabled(true);
    frames(2);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 2u);
    room.set_active(false);
    frames(1);
    room.set_active(true);
    frames(1);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 3u);
}

// Components without an entry hook are passed over once they are known to
// have none; one that has it, added later beside them, hears the next entry.
TEST_F(PhysicsTest, AListenerAddedBesideComponentsThatDoNotListenHearsTheNextEntry) {
    Object& room = make_room("room", {0, 0, 0});
    Object& walker = world.create_object("walker");
    walker.add_component<Body>();
    walker.add_component<SphereVolume>().center = {0, 1, 0};
    walker.set_position({4, 0, 0});
    frames(2);  // an entry nothing on the walker hears
    walker.set_position({20, 0, 0});
    frames(1);
    auto& listener = walker.add_component<Listener>();
    walker.set_position({4, 0, 0});
    frames(1);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"room"}));
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 2u);
}

// A solid volume that is not on a body takes no part in contacts, and is
// not read at each step while nothing changes; switched into a trigger with
// nothing else changing, it is met at the next step, and again after it was
// switched back and forth (the last time set from another volume's switch).
TEST_F(PhysicsTest, ASolidVolumeSwitchedIntoATriggerIsMetAtTheNextStep) {
    Object& walker = make_walker({0, 0, 0});
    Object& pad = world.create_object("pad");
    auto& volume = pad.add_component<BoxVolume>();
    volume.size = {4, 4, 4};
    pad.add_component<Listener>();
    Object& far_room = make_room("far", {40, 0, 0});
    frames(3);
    const auto& heard = walker.get_component<Listener>()->heard;
    EXPECT_TRUE(heard.empty());
    volume.trigger = true;
    frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"pad"}));
    volume.trigger = false;
    frames(2);
    volume.trigger = far_room.get_component<BoxVolume>()->trigger;
    frames(1);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PhysicsTest, OnlyBodiesMeetTriggers) {
    Object& room = make_room("room", {0, 0, 0});
    Object& crate = world.create_object("crate");
    crate.add_component<BoxVolume>();                    // solid, not a body
    Object& other_room = make_room("other", {2, 0, 0});  // triggers do not meet triggers
    frames(3);
    EXPECT_TRUE(room.get_component<Listener>()->heard.empty());
    EXPECT_TRUE(other_room.get_component<Listener>()->heard.empty());
    EXPECT_EQ(world.service<Physics>().overlap_sphere({0, 0.5f, 0}, 0.2f).size(), 1u);
    EXPECT_EQ(world.service<Physics>().overlap_sphere({0, 0.5f, 0}, 0.2f, true).size(), 3u);
}

TEST_F(PhysicsTest, RemovingItselfOnEntryIsSafe) {
    Object& room = make_room("room", {0, 0, 0});
    room.get_component<Listener>()->remove_self = true;
    Object& walker = make_walker({0, 0, 0});
    Ref<Object> room_ref = room.ref();
    frames(3);
    EXPECT_FALSE(room_ref);
    EXPECT_EQ(walker.get_component<Listener>()->heard, (std::vector<std::string>{"room"}));
    EXPECT_TRUE(world.error_reports().empty());
}

// A walker enters two rooms at once; the first room to hear of it switches
// off the second room, or the walker: the entries still to be reported at
// that step that name a volume switched off are not reported.
TEST_F(PhysicsTest, AVolumeSwitchedOffByAnEarlierReportIsNotReportedAfterIt) {
    for (const bool walker_off : {false, true}) {
        Object& first = make_room("first", {0, 0, 0});
        Object& second = make_room("second", {2, 0, 0});
        Object& walker = make_walker({20, 0, 0});
        frames(2);
        first.get_component<Listener>()->switch_off_on_entry = walker_off ? &walker : &second;
        walker.set_position({1, 0, 0});  // inside both
        frames(3);
        EXPECT_EQ(first.get_component<Listener>()->heard, (std::vector<std::string>{"walker"}));
        EXPECT_TRUE(second.get_component<Listener>()->heard.empty()) << "walker off: " << walker_off;
        // Switched off by the first room's hook, the walker is not told either.
        EXPECT_EQ(walker.get_component<Listener>()->heard.size(), walker_off ? 0u : 1u);
        EXPECT_TRUE(world.error_reports().empty());
        for (Object* o : {&first, &second, &walker}) world.remove(*o);
        frames(1);
    }
}

// A trigger that grows towards a walker, its centre still, and a walker
// that grows towards a trigger: each meets the other once it reaches it,
// however little the centres move meanwhile.
TEST_F(PhysicsTest, VolumesThatGrowWithoutMovingAreMetWhenTheyReach) {
    for (const bool room_grows : {true, false}) {
        Object& room = make_room("room", {4, 0, 0});
        auto& box = *room.get_component<BoxVolume>();
        box.size = {1, 4, 1};
        Object& walker = make_walker({0, 0, 0});
        auto& ball = *walker.get_component<SphereVolume>();
        const auto& heard = room.get_component<Listener>()->heard;
        int frame = 0;
        for (; frame < 60 && heard.empty(); ++frame) {
            // The walker keeps moving a little, so that it is looked at anew.
            walker.set_position({(frame % 2) * 0.001f, 0, 0});
            if (room_grows) box.size.x += 0.2f;
            else ball.radius += 0.1f;
            frames(1);
        }
        // The gap of 3 closes by 0.1 a frame: met in the 30th or 31st.
        EXPECT_EQ(heard.size(), 1u) << "room grows: " << room_grows;
        EXPECT_GE(frame, 29) << "room grows: " << room_grows;
        EXPECT_LE(frame, 32) << "room grows: " << room_grows;
        world.remove(room);
        world.remove(walker);
        frames(1);
    }
}

// Whether a volume belongs to a body is kept between steps; a body added or
// removed above it, or a move under another parent, must be seen.
TEST_F(PhysicsTest, BodiesAddedRemovedOrReparentedLaterAreSeen) {
    Object& room = make_room("room", {0, 0, 0});
    auto& heard = room.get_component<Listener>()->heard;
    Object& cart = world.create_object("cart");
    Object& load = world.create_object("load", &cart);
    auto& ball = load.add_component<SphereVolume>();
    ball.radius = 0.5f;
    ball.center = {0, 1, 0};
    frames(3);
    EXPECT_TRUE(heard.empty()) << "no body yet";

    cart.add_component<Body>();
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"load"})) << "a body on the parent";

    world.remove(*cart.get_component<Body>());
    load.set_position({30, 0, 0});
    frames(3);
    load.set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(heard.size(), 1u) << "the body is gone";

    Object& walker = make_walker({40, 0, 0});
    load.set_position({30, 0, 0});
    frames(3);
    load.set_parent(&walker);
    load.set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"load", "load"})) << "under another body";
}

// Records every entry heard, by the hearer's and the other object's names.
class Witness : public Component {
    GB_COMPONENT(Witness)
public:
    std::vector<std::pair<std::string, std::string>>* log = nullptr;
    void on_trigger_enter(Collider& other) override {
        log->emplace_back(object().name(), other.object().name());
    }
};

// Whether a volume meets another by the plain tests, with the same axis
// aligned bounds check in front that the physics makes.
bool meets_plainly(const Collider& trigger, const Collider& mover) {
    const OrientedBox a = trigger.bounds(), b = mover.bounds();
    if (!(std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
          std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y &&
          std::abs(a.center.z - b.center.z) <= a.half.z + b.half.z))
        return false;
    const auto* box_t = trigger.as_box();
    const auto* box_m = mover.as_box();
    if (box_t && box_m) return overlaps(box_t->box(), box_m->box());
    if (box_t) return overlaps(box_t->box(), mover.as_sphere()->sphere());
    if (box_m) return overlaps(box_m->box(), trigger.as_sphere()->sphere());
    return overlaps(trigger.as_sphere()->sphere(), mover.as_sphere()->sphere());
}

// Many volumes moving, turning, switching on and off and turning into
// triggers and back at random, some still while others move: the entries
// reported at each step are those a plain reckoning of every pair finds,
// taking away what was in contact at the step before.
TEST_F(PhysicsTest, EntriesMatchAPlainReckoningOfEveryPair) {
    struct Case {
        const char* name;
        int walkers, fighters, rooms;
        std::size_t least_entries;  // so that the case does test something
        bool grids = false;         // the grids even for these few pairs
    };
    const Case cases[] = {{"few", 2, 2, 3, 10},
                          {"many, scanning the bounds", 14, 14, 10, 300},
                          {"many, through the grids", 14, 14, 10, 300, true}};
    for (const Case& c : cases) {
        test::ContentFixture local{ComponentRegistry{}};
        World& w = local.world();
        if (c.grids) w.service<Physics>().set_scan_pairs(0);
        std::mt19937 random(31);
        const auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        std::vector<std::pair<std::string, std::string>> log;
        std::vector<Collider*> volumes;
        std::vector<Object*> bodies, blades;
        auto watch = [&](Object& o, Collider& v) {
            o.add_component<Witness>().log = &log;
            volumes.push_back(&v);
        };
        const auto spot = [&] { return Vec3{uniform(-6, 6), 0, uniform(-6, 6)}; };
        for (int i = 0; i < c.walkers + c.fighters; ++i) {
            Object& body = w.create_object("body" + std::to_string(i));
            body.set_position(spot());
            body.add_component<Body>();
            auto& ball = body.add_component<SphereVolume>();
            ball.center = {0, 0.5f, 0};
            watch(body, ball);
            bodies.push_back(&body);
            if (i < c.walkers) continue;
            Object& blade = w.create_object("blade" + std::to_string(i), &body);
            blade.set_local_position({0.5f, 1, 0.4f});
            auto& edge = blade.add_component<BoxVolume>();
            edge.trigger = true;
            edge.size = {0.9f, 1.6f, 1.8f};
            edge.center = {-0.35f, -0.2f, 0.3f};
            watch(blade, edge);
            blades.push_back(&blade);
        }
        for (int i = 0; i < c.rooms; ++i) {
            Object& room = w.create_object("room" + std::to_string(i));
            room.set_position(spot());
            room.set_rotation(Quat::from_euler({i % 3 == 0 ? 15.0f : 0.0f, uniform(-180, 180), 0}));
            if (i % 4 == 3) {
                auto& pad = room.add_component<SphereVolume>();
                pad.trigger = true;
                pad.radius = uniform(0.5f, 2);
                watch(room, pad);
            } else {
                auto& zone = room.add_component<BoxVolume>();
                zone.trigger = true;
                zone.size = {uniform(1, 5), uniform(1, 3), uniform(1, 5)};
                watch(room, zone);
            }
        }
        Object& crate = w.create_object("crate");  // solid and still: meets nothing
        watch(crate, crate.add_component<BoxVolume>());
        w.step(0.02f);
        log.clear();

        Physics& physics = w.service<Physics>();
        std::set<std::pair<Collider*, Collider*>> before;
        const auto taking_part = [](const Collider* v) {
            return v->enabled() && v->object().active_in_hierarchy();
        };
        const auto on_body = [](const Collider* v) {
            for (const Object* o = &v->object(); o; o = o->parent())
                if (o->get_component<Body>()) return true;
            return false;
        };
        // What met at the set-up's step, which nothing has moved since.
        for (Collider* t : volumes) {
            if (!t->trigger) continue;
            for (Collider* m : volumes) {
                if (m != t && &m->object() != &t->object() && on_body(m) && meets_plainly(*t, *m))
                    before.insert({t, m});
            }
        }
        std::size_t entries = 0;
        for (int step = 0; step < 400; ++step) {
            // Every fifth step nothing moves, and every third few do: the
            // last step's results are kept for the pairs that stay still.
            if (step % 5 != 4) {
                const float moving = step % 3 == 1 ? 0.15f : 0.7f;
                for (Object* body : bodies) {
                    if (uniform(0, 1) < moving)
                        body->set_position(body->position() + Vec3{uniform(-0.4f, 0.4f), 0, uniform(-0.4f, 0.4f)});
                    if (uniform(0, 1) < moving * 0.7f) body->set_rotation(Quat::from_euler({0, uniform(-180, 180), 0}));
                }
                for (Object* blade : blades) {
                    if (uniform(0, 1) > moving) continue;
                    const float tilt = uniform(0, 1) < 0.2f ? uniform(-40, 40) : 0.0f;
                    blade->set_local_rotation(Quat::from_euler({tilt, uniform(-90, 90), 0}));
                }
            }
            if (step % 11 == 5) {  // a volume turns into a trigger, or back
                Collider* v = volumes[static_cast<std::size_t>(uniform(0, 1) * volumes.size()) % volumes.size()];
                v->trigger = !v->trigger;
            }
            if (step % 7 == 3) {  // switch a volume off, or back on
                Collider* v = volumes[static_cast<std::size_t>(uniform(0, 1) * volumes.size()) % volumes.size()];
                v->set_enabled(!v->enabled());
                if (!v->enabled())
                    std::erase_if(before, [&](const auto& p) { return p.first == v || p.second == v; });
            }
            std::set<std::pair<Collider*, Collider*>> now;
            std::vector<std::pair<std::string, std::string>> expected;
            for (Collider* t : volumes) {
                if (!t->trigger || !taking_part(t)) continue;
                for (Collider* m : volumes) {
                    if (m == t || &m->object() == &t->object() || !taking_part(m) || !on_body(m)) continue;
                    if (!meets_plainly(*t, *m)) continue;
                    now.insert({t, m});
                    if (before.count({t, m})) continue;
                    expected.emplace_back(t->object().name(), m->object().name());
                    expected.emplace_back(m->object().name(), t->object().name());
                }
            }
            log.clear();
            physics.step();
            std::sort(log.begin(), log.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(log, expected) << c.name << ", step " << step;
            entries += expected.size() / 2;
            before = std::move(now);
        }
        EXPECT_GE(entries, c.least_entries) << c.name;
    }
}

}  // namespace
}  // namespace gb
