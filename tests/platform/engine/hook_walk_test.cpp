// The per-frame hook walks against a reckoning of who should run, on
// generated worlds whose hooks switch components and objects off and on,
// remove them, add new ones and fail. A component's hook runs, in start
// order, exactly when it is live at its turn; the same worlds padded with
// thousands of idle components (a walk long enough to fetch ahead) must run
// the same hooks in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace gb {
namespace {

enum Kind { kFixed = 1, kUpdate = 2, kLate = 3 };  // walks in frame order
constexpr const char* kStepNames[] = {"", "fixed_update", "update", "late_update"};

std::uint64_t mix(std::uint64_t x) {  // splitmix64
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

class Actor;

// What happened, in the order it happened.
struct Event {
    int ordinal;                // frame * 4 + walk kind (0: before the frame)
    int actor;                  // -1 for the snapshot before a frame
    std::vector<char> live;     // every actor's liveness once the event was over
};

struct Record {
    Actor* actor = nullptr;
    int object = 0;             // index into Script::objects
    bool every_hook = true;     // false: the type has only the every-frame hook
    int created_frame = 0;
    bool created_in_fixed_walk = false;
    int start_frame = -1;
    int start_seq = -1;
    int gone_after = -1;        // removed at the end of this frame
};

struct ObjectRecord {
    Object* object = nullptr;
    int parent = -1;
    int removed_in = -1;        // frame in which its removal was asked for
    std::vector<int> actors;
};

struct Script {
    World* world = nullptr;
    std::uint64_t seed = 0;
    std::vector<Record> records;
    std::vector<ObjectRecord> objects;
    std::vector<Event> events;
    std::vector<int> component_removals;  // asked for this frame
    std::vector<std::string> failures;    // "<step> <object>"
    int next_start = 0;

    int frame() const { return static_cast<int>(world->clock().frame()); }
    std::vector<char> snapshot() const;
    void act(int self, Kind kind);
    int add_actor(int object, bool every_hook, bool in_fixed_walk = false);
    int add_object(int parent);
};

// A generated world's component: its hooks act on the world (see act).
class Actor : public Component {
public:
    Script* script = nullptr;
    int index = 0;
    void start() override {
        Record& r = script->records[static_cast<std::size_t>(index)];
        r.start_frame = script->frame();
        r.start_seq = script->next_start++;
    }
};

class EveryHookActor : public Actor {
    GB_COMPONENT(EveryHookActor)
public:
    void fixed_update() override { script->act(index, kFixed); }
    void update() override { script->act(index, kUpdate); }
    void late_update() override { script->act(index, kLate); }
};

// Only the every-frame hook: the walks learn that the other two are absent.
class UpdateOnlyActor : public Actor {
    GB_COMPONENT(UpdateOnlyActor)
public:
    void update() override { script->act(index, kUpdate); }
};

class Idle : public Component {
    GB_COMPONENT(Idle)
public:
    int calls = 0;
    void fixed_update() override { ++calls; }
    void update() override { ++calls; }
    void late_update() override { ++calls; }
};

std::vector<char> Script::snapshot() const {
    std::vector<char> live(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.gone_after < 0) live[i] = r.actor->active_and_enabled() ? 1 : 0;
    }
    return live;
}

int Script::add_object(int parent) {
    const int index = static_cast<int>(objects.size());
    ObjectRecord o;
    o.parent = parent;
    o.object = &world->create_object(
        "o" + std::to_string(index),
        parent >= 0 ? objects[static_cast<std::size_t>(parent)].object : nullptr);
    objects.push_back(o);
    return index;
}

int Script::add_actor(int object, bool every_hook, bool in_fixed_walk) {
    const int index = static_cast<int>(records.size());
    records.push_back({});
    Record& r = records.back();
    r.object = object;
    r.every_hook = every_hook;
    r.created_frame = frame();
    r.created_in_fixed_walk = in_fixed_walk;
    Object& o = *objects[static_cast<std::size_t>(object)].object;
    Actor& a = every_hook ? static_cast<Actor&>(o.add_component<EveryHookActor>())
                          : static_cast<Actor&>(o.add_component<UpdateOnlyActor>());
    r.actor = &a;
    a.script = this;
    a.index = index;
    objects[static_cast<std::size_t>(object)].actors.push_back(index);
    return index;
}

void Script::act(int self, Kind kind) {
    const std::uint64_t h =
        mix(seed * 1000003u + static_cast<std::uint64_t>(self) * 7919u +
            static_cast<std::uint64_t>(frame()) * 31u + static_cast<std::uint64_t>(kind));
    // Targets: actors that have started and are still here.
    std::vector<int> targets;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].start_seq >= 0 && records[i].gone_after < 0)
            targets.push_back(static_cast<int>(i));
    }
    const int target = targets[(h >> 8) % targets.size()];
    Record& t = records[static_cast<std::size_t>(target)];
    ObjectRecord& to = objects[static_cast<std::size_t>(t.object)];
    bool fail = false;
    switch (h % 50) {
        case 0: case 1: case 2: case 3: t.actor->set_enabled(false); break;
        case 4: case 5: case 6: case 7: case 8: t.actor->set_enabled(true); break;
        case 9: case 10: to.object->set_active(false); break;
        case 11: case 12: case 13: case 14: to.object->set_active(true); break;
        case 15: world->remove(*t.actor); component_removals.push_back(target); break;
        case 16:
            world->remove(*to.object);
            if (to.removed_in < 0) to.removed_in = frame();
            break;
        case 17: case 18: add_actor(add_object(-1), (h >> 40) % 3 != 0, kind == kFixed); break;
        case 19: fail = true; break;
        default: break;
    }
    events.push_back({frame() * 4 + kind, self, snapshot()});
    if (fail) {
        const Actor& a = *records[static_cast<std::size_t>(self)].actor;
        failures.push_back(std::string(a.type_name()) + " " + kStepNames[kind] + " " +
                           a.object().path());
        throw StepError("failed on purpose");
    }
}

ComponentRegistry registry() {
    ComponentRegistry r;
    r.add<EveryHookActor>();
    r.add<UpdateOnlyActor>();
    r.add<Idle>();
    return r;
}

// One generated world run for `frames` frames; `idle_per_object` idle
// components are made after each first object, so they sit between the
// actors in every list.
struct WorldRun {
    Script script;
    std::vector<std::pair<int, int>> calls;  // (ordinal, actor) in order
};

void run_world(std::uint64_t seed, int idle_per_object, int frames, WorldRun& run) {
    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
    Script& s = run.script;
    s.world = &world;
    s.seed = seed;
    const int first_objects = 30;
    for (int i = 0; i < first_objects; ++i) {
        const std::uint64_t h = mix(seed ^ (0x51ull + static_cast<std::uint64_t>(i)));
        // Some objects sit under an earlier one, some carry two actors.
        const int parent = i > 0 && h % 3 == 0 ? static_cast<int>((h >> 8) % i) : -1;
        const int o = s.add_object(parent);
        s.add_actor(o, (h >> 16) % 4 != 0);
        if ((h >> 24) % 3 == 0) s.add_actor(o, (h >> 32) % 2 == 0);
        for (int k = 0; k < idle_per_object; ++k) world.create_object("idle").add_component<Idle>();
    }
    for (int f = 1; f <= frames; ++f) {
        s.events.push_back({f * 4, -1, s.snapshot()});
        world.step(Clock::kFixedStep);  // one fixed step a frame
        // Removals asked for in this frame have taken effect.
        for (int a : s.component_removals) {
            if (s.records[static_cast<std::size_t>(a)].gone_after < 0)
                s.records[static_cast<std::size_t>(a)].gone_after = f;
        }
        s.component_removals.clear();
        for (std::size_t o = 0; o < s.objects.size(); ++o) {
            bool removed = false;
            for (int up = static_cast<int>(o); up >= 0 && !removed;
                 up = s.objects[static_cast<std::size_t>(up)].parent) {
                removed = s.objects[static_cast<std::size_t>(up)].removed_in == f;
            }
            if (!removed) continue;
            for (int a : s.objects[o].actors) {
                if (s.records[static_cast<std::size_t>(a)].gone_after < 0)
                    s.records[static_cast<std::size_t>(a)].gone_after = f;
            }
            s.objects[o].removed_in = f;  // children go with their parent
        }
    }
    for (const Event& e : s.events) {
        if (e.actor >= 0) run.calls.emplace_back(e.ordinal, e.actor);
    }
    // Each failure was reported once, in order, naming the step and the object.
    ASSERT_EQ(world.error_reports().size(), s.failures.size());
    for (std::size_t i = 0; i < s.failures.size(); ++i) {
        const ErrorReport& r = world.error_reports()[i];
        EXPECT_EQ(r.component + " " + r.step + " " + r.object, s.failures[i]);
        EXPECT_EQ(r.reason, "failed on purpose");
    }
}

// Walks the start order for each walk and expects exactly the live entries
// with the hook to run, liveness taken after the last hook that ran before.
void check_against_reckoning(const WorldRun& run, int frames) {
    const Script& s = run.script;
    std::vector<int> order;  // actors in start order
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        if (s.records[i].start_seq >= 0) order.push_back(static_cast<int>(i));
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return s.records[static_cast<std::size_t>(a)].start_seq <
               s.records[static_cast<std::size_t>(b)].start_seq;
    });
    for (const Record& r : s.records) {
        // Objects made in a hook start in the next start pass: the same
        // frame's after a fixed hook, the next frame's after the others.
        if (r.start_seq >= 0) {
            EXPECT_EQ(r.start_frame, r.created_frame + (r.created_in_fixed_walk ? 0 : 1));
        }
    }
    std::size_t event = 0;
    std::vector<char> live;
    int checked_calls = 0;
    for (int f = 1; f <= frames; ++f) {
        for (int kind = 0; kind <= kLate; ++kind) {
            const int ordinal = f * 4 + kind;
            if (kind == 0) {
                ASSERT_LT(event, s.events.size());
                ASSERT_EQ(s.events[event].ordinal, ordinal);
                live = s.events[event++].live;
                continue;
            }
            for (int a : order) {
                const Record& r = s.records[static_cast<std::size_t>(a)];
                const bool listed = kind == kFixed ? r.start_frame < f : r.start_frame <= f;
                const bool here = r.gone_after < 0 || f <= r.gone_after;
                const bool has_hook = r.every_hook || kind == kUpdate;
                const bool is_live = static_cast<std::size_t>(a) < live.size() &&
                                     live[static_cast<std::size_t>(a)];
                if (!(listed && here && has_hook && is_live)) continue;
                ASSERT_LT(event, s.events.size()) << "frame " << f << " walk " << kind;
                const Event& e = s.events[event];
                ASSERT_EQ(e.ordinal, ordinal) << "actor " << a << " did not run, frame " << f;
                ASSERT_EQ(e.actor, a) << "frame " << f << " walk " << kind;
                live = e.live;
                ++event;
                ++checked_calls;
            }
            if (event < s.events.size()) {
                ASSERT_NE(s.events[event].ordinal, ordinal)
                    << "actor " << s.events[event].actor << " ran out of turn, frame " << f;
            }
        }
    }
    EXPECT_EQ(event, s.events.size());
    EXPECT_GT(checked_calls, 500);  // the worlds keep running
}

TEST(HookWalk, HooksRunExactlyWhenLiveAtTheirTurnWithOrWithoutALongWalk) {
    constexpr int kFrames = 40;
    int failures = 0, removals = 0, switched_off = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WorldRun plain, padded;
        run_world(seed, 0, kFrames, plain);
        // 30 objects x 140 idle components: lists of over 4,200 entries.
        run_world(seed, 140, kFrames, padded);
        check_against_reckoning(plain, kFrames);
        check_against_reckoning(padded, kFrames);
        EXPECT_EQ(plain.calls, padded.calls);
        EXPECT_EQ(plain.script.failures, padded.script.failures);
        failures += static_cast<int>(plain.script.failures.size());
        for (const Record& r : plain.script.records) removals += r.gone_after >= 0 ? 1 : 0;
        for (const Event& e : plain.script.events)
            for (char l : e.live) switched_off += l ? 0 : 1;
    }
    // The generated worlds do reach every kind of change.
    EXPECT_GT(failures, 20);
    EXPECT_GT(removals, 20);
    EXPECT_GT(switched_off, 1000);
}

}  // namespace
}  // namespace gb
