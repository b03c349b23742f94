// The frame: hook order, starts, removal at the end of the frame, handles,
// tags, calls by name, messages, step errors and scene changes.

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/fields.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Notes from every probe in the order they happened. It is shared by the whole process, so
// WorldTest::SetUp empties it, or one test's notes would show up in the next.
std::vector<std::string> g_log;

// Writes each hook it receives to g_log as "label:hook", so a test can compare a whole frame with
// one list of strings. The flags are read when a hook runs, not when the component is added, so a
// test can set them after add_component.
class Probe : public Component {
    GB_COMPONENT(Probe)
public:
    std::string label = "p";
    bool spawn_in_start = false;
    bool throw_in_update = false;
    bool log_fixed = false;
    int calls = 0;

    // Operations are what invoke and invoke_repeating call by name, and messages are what
    // send_message delivers. The lambdas hold this, so they may run only while the component
    // exists.
    Probe() {
        register_operation("Tick", [this] {
            ++calls;
            note("Tick");
        });
        register_operation("Fail", [] { throw StepError("failed on purpose"); });
        // std::get throws if the argument holds another type, so a sender has to pass a real
        // std::string.
        register_message("ShowText", [this](const MessageArg& arg) {
            note("ShowText " + std::get<std::string>(arg));
        });
    }
    void fields(FieldVisitor& v) override { field(v, "label", label); }
    void note(const std::string& what) { g_log.push_back(label + ":" + what); }

    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override {
        note("start");
        if (spawn_in_start) {
            // The child keeps spawn_in_start at false, so the chain ends after one extra object.
            Probe& child = world().create_object("late").add_component<Probe>();
            child.label = label + "+";
        }
    }
    void update() override {
        // Noted before the throw, so a failing update still leaves its mark in the log.
        note("update");
        if (throw_in_update) throw StepError("update failed");
    }
    void late_update() override { note("late"); }
    void fixed_update() override {
        // Off unless asked for, which keeps fixed steps out of the logs that the other tests
        // compare in full.
        if (log_fixed) note("fixed");
    }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

ComponentRegistry probe_registry() {
    ComponentRegistry registry;
    registry.add<Probe>();
    return registry;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Must stay above world: members are initialized in the order they are declared, and world
    // refers into the fixture.
    test::ContentFixture fixture{probe_registry()};
    World& world = fixture.world();

    // Makes an object with one labelled probe. Clearing the log also drops the notes of probes
    // made earlier, so make all the probes a test needs before the step whose log it checks.
    Probe& probe(const std::string& name, const std::string& label) {
        Probe& p = world.create_object(name).add_component<Probe>();
        p.label = label;
        g_log.clear();  // the label was set after awake
        return p;
    }
};

TEST_F(WorldTest, HooksRunInFrameOrder) {
    Object& object = world.create_object("o");
    // Awake and enable run inside add_component, before log_fixed is set and before any step, so
    // both are already in the log on the next line.
    object.add_component<Probe>().log_fixed = true;
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:awake", "p:enable"}));
    g_log.clear();
    world.step(0.02f);  // exactly one fixed step; start comes after it, so no fixed hook yet
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:start", "p:update", "p:late"}));
    g_log.clear();
    world.step(0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:fixed", "p:update", "p:late"}));
}

TEST_F(WorldTest, ObjectsCreatedDuringStartStartInTheSamePass) {
    Probe& first = probe("a", "a");
    // The start of "a" creates the second object while starts are being run. The new probe is
    // still started in that pass, and then gets its update and late hooks in the same frame, after
    // those of "a".
    first.spawn_in_start = true;
    world.step(0.01f);
    // The new object wakes with the default label; it is renamed right after.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:start", "p:awake", "p:enable", "a+:start",
                                               "a:update", "a+:update", "a:late", "a+:late"}));
}

TEST_F(WorldTest, RemovalTakesEffectAtTheEndOfTheFrame) {
    Probe& p = probe("gone", "g");
    Object& object = p.object();
    // Handles turn false once their target is gone. After the step that carries out the removal, p
    // and object refer to nothing and must not be used; only the handles and the world can still
    // be asked.
    Ref<Object> handle = object.ref();
    Ref<Probe> component = p.ref_as<Probe>();
    // Gets the start out of the way, so the log below holds just the last frame. That frame still
    // runs update and late in full before disable and destroy.
    world.step(0.01f);
    g_log.clear();
    world.remove(object);
    EXPECT_TRUE(handle);  // still there for the rest of this frame
    EXPECT_TRUE(object.removal_pending());
    world.step(0.01f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"g:update", "g:late", "g:disable", "g:destroy"}));
    EXPECT_FALSE(handle);
    EXPECT_FALSE(component);
    EXPECT_EQ(world.find("gone"), nullptr);
}

TEST_F(WorldTest, DelayedRemovalWaitsForGameTime) {
    Object& object = probe("later", "l").object();
    Ref<Object> handle = object.ref();
    world.remove(object, 1.0f);
    // Leaves 0.125 of the 1.0 second delay. The 20 steps at time scale 0 would add 2.5 seconds if
    // the delay followed step lengths, but they add none; the single step after them reaches 1.0.
    // These fractions are exact in binary, so no rounding blurs the limit.
    fixture.run_for(0.875f);
    EXPECT_TRUE(handle);
    world.clock().set_time_scale(0);
    for (int i = 0; i < 20; ++i) world.step(0.125f);
    EXPECT_TRUE(handle);  // the clock stood still
    world.clock().set_time_scale(1);
    world.step(0.125f);
    EXPECT_FALSE(handle);
}

TEST_F(WorldTest, RemovingAParentRemovesItsChildren) {
    Object& parent = world.create_object("parent");
    Object& child = world.create_object("child", &parent);
    Ref<Object> child_ref = child.ref();
    world.remove(parent);
    world.step(0.01f);
    EXPECT_FALSE(child_ref);
}

TEST_F(WorldTest, FindByTagReturnsTheFirstActiveInCreationOrder) {
    Object& a = world.create_object("a");
    Object& b = world.create_object("b");
    Object& c = world.create_object("c");
    for (Object* o : {&a, &b, &c}) o->set_tag("Spawner");
    EXPECT_EQ(world.find_with_tag("Spawner"), &a);
    a.set_active(false);
    EXPECT_EQ(world.find_with_tag("Spawner"), &b);
    a.set_active(true);
    // a is active again here, so its absence from the list below comes from the tag and not from
    // its state.
    a.set_tag("Untagged");
    b.set_tag("Untagged");
    b.set_tag("Spawner");  // retagged objects keep their creation order
    EXPECT_EQ(world.find_all_with_tag("Spawner"), (std::vector<Object*>{&b, &c}));
    EXPECT_EQ(world.find_with_tag("Nothing"), nullptr);
}

TEST_F(WorldTest, InactiveParentHidesChildrenFromLookups) {
    Object& parent = world.create_object("parent");
    Object& child = world.create_object("child", &parent);
    child.set_tag("Enemy");
    // The child's own flag is untouched. Lookups by tag and by name both go by the state of the
    // whole chain of parents, so switching the parent back on is enough to bring the child back.
    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_EQ(world.find_with_tag("Enemy"), nullptr);
    EXPECT_EQ(world.find("child"), nullptr);
    parent.set_active(true);
    EXPECT_EQ(world.find_with_tag("Enemy"), &child);
}

TEST_F(WorldTest, InactiveObjectsWakeOnFirstActivation) {
    Object& object = world.create_object("o");
    object.set_active(false);
    // Adding a component to an inactive object holds back even awake. Awake and enable come with
    // the activation, and start waits for the next frame as usual.
    object.add_component<Probe>();
    EXPECT_TRUE(g_log.empty());
    world.step(0.01f);
    EXPECT_TRUE(g_log.empty());
    object.set_active(true);
    world.step(0.01f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update", "p:late"}));
}

TEST_F(WorldTest, FailingHookWritesOneReportAndTheFrameGoesOn) {
    Probe& bad = probe("bad", "bad");
    probe("good", "good");
    bad.throw_in_update = true;
    world.step(0.01f);
    // The second failing step shows that a throwing hook does not switch the component off: it
    // runs again and adds a second report.
    world.step(0.01f);
    ASSERT_EQ(world.error_reports().size(), 2u);  // one per failed step
    const ErrorReport& r = world.error_reports()[0];
    EXPECT_EQ(r.component, "Probe");
    EXPECT_EQ(r.object, "bad");
    EXPECT_EQ(r.step, "update");
    EXPECT_EQ(r.reason, "update failed");
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "good:late"), g_log.end());
    // The failed update costs the component just that hook; its late hook still runs in the same
    // frame.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "bad:late"), g_log.end());
}

TEST_F(WorldTest, RepeatedCallsFireAfterTheDelayThenAtTheInterval) {
    Probe& p = probe("o", "o");
    p.invoke_repeating("Tick", 0.5f, 0.25f);
    std::vector<double> fired;
    for (int i = 0; i < 12; ++i) {
        // Comparing the counter around each step gives the world time of the frame in which a call
        // fired. With steps of 0.125, the 0.5 delay ends at step 4 and the 0.25 interval at every
        // second step after it: 0.5, 0.75, 1.0, 1.25 and 1.5, where step 12 ends.
        const int before = p.calls;
        world.step(0.125f);
        if (p.calls != before) fired.push_back(world.time());
    }
    EXPECT_EQ(fired, (std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5}));
    p.cancel_invoke("Tick");
    EXPECT_FALSE(p.is_invoking("Tick"));
    // Without the cancel, this second would have added the calls due at 1.75, 2.0, 2.25 and 2.5.
    fixture.run_for(1);
    EXPECT_EQ(p.calls, 5);
}

TEST_F(WorldTest, DelayedCallFiresOnceAndEndsWithItsObject) {
    Probe& p = probe("o", "o");
    p.invoke("Tick", 0.25f);
    fixture.run_for(1);
    EXPECT_EQ(p.calls, 1);
    // The object is removed at the end of the next frame, before the first of these calls is due
    // at 0.5 seconds. The log therefore keeps the single Tick from the first invoke, and the
    // dropped calls write no report.
    p.invoke_repeating("Tick", 0.5f, 0.125f);
    world.remove(p.object());
    fixture.run_for(1);  // the component is gone: count its calls in the log
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "o:Tick"), 1);
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(WorldTest, FailingCallIsReportedAndTheRepetitionGoesOn) {
    Probe& p = probe("o", "o");
    p.invoke_repeating("Fail", 0, 0.5f);
    p.invoke("NoSuchOperation", 0);
    fixture.run_for(1.25f);
    // "Fail" is due at 0, 0.5 and 1.0 within the 1.25 seconds, which makes three reports, and the
    // unknown operation adds one. The first two calls are due at the same time and are reported in
    // the order they were set up.
    ASSERT_EQ(world.error_reports().size(), 4u);
    EXPECT_EQ(world.error_reports()[0].step, "call Fail");
    EXPECT_EQ(world.error_reports()[1].reason, "Probe has no operation named 'NoSuchOperation'");
}

TEST_F(WorldTest, MessagesReachHandlersAndUnknownOnesAreIgnored) {
    Probe& p = probe("o", "o");
    world.send_message(p.object(), "ShowText", std::string("Health is Full"));
    // A message without a handler leaves no trace, unlike an unknown operation name, which is
    // reported.
    world.send_message(p.object(), "Unheard");
    EXPECT_EQ(g_log, (std::vector<std::string>{"o:ShowText Health is Full"}));
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(WorldTest, ComponentRemovalRunsItsHooksAtTheEndOfTheFrame) {
    Probe& p = probe("o", "o");
    Ref<Probe> ref = p.ref_as<Probe>();
    world.step(0.01f);
    g_log.clear();
    // Given a component instead of an object, removal takes that component alone: the object can
    // still be found afterwards, and disable and destroy come at the same point of the frame.
    world.remove(p);
    world.step(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_log, (std::vector<std::string>{"o:update", "o:late", "o:disable", "o:destroy"}));
    EXPECT_EQ(world.find("o")->get_component<Probe>(), nullptr);
}

TEST_F(WorldTest, DisablingAComponentStopsItsHooks) {
    Probe& p = probe("o", "o");
    world.step(0.01f);
    p.set_enabled(false);
    // Drops the note that disabling itself may have written; what counts is that the next frame
    // adds nothing.
    g_log.clear();
    world.step(0.01f);
    EXPECT_EQ(g_log, (std::vector<std::string>{}));
}

TEST_F(WorldTest, WorldPoseFollowsTheParent) {
    Object& parent = world.create_object("parent");
    parent.set_position({10, 0, 0});
    parent.set_rotation(Quat::from_euler({0, 90, 0}));
    Object& child = world.create_object("child", &parent);
    child.set_local_position({0, 0, 2});
    const Vec3 p = child.position();
    // The quarter turn about y carries local +z onto world +x, so (0, 0, 2) becomes (2, 0, 0), and
    // the parent's 10 makes 12.
    EXPECT_NEAR(p.x, 12, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    child.set_position({10, 5, 0});
    EXPECT_NEAR(child.local_position().y, 5, 1e-5);
    EXPECT_NEAR(child.local_position().z, 0, 1e-5);
}

// An object's world position worked out from the local values alone.
Vec3 expected_position(const Object& o) {
    // Built from the object upwards but inserted at the front, so the topmost parent comes first.
    std::vector<const Object*> chain;
    for (const Object* at = &o; at; at = at->parent()) chain.insert(chain.begin(), at);
    Vec3 position, scale_so_far{1, 1, 1};
    Quat rotation;
    for (const Object* at : chain) {
        // An object's own rotation and scale do not move its own origin, so its offset is placed
        // with what its parents have gathered, and its own values are folded in afterwards for the
        // objects below. Swapping these lines would turn each object about the wrong frame.
        position = position + rotation * scale(scale_so_far, at->local_position());
        rotation = rotation * at->local_rotation();
        scale_so_far = scale(scale_so_far, at->local_scale());
    }
    return position;
}

// The world pose is kept between questions; every change above an object
// must reach it.
TEST_F(WorldTest, KeptWorldPoseFollowsEveryChangeAbove) {
    Object& top = world.create_object("top");
    Object& middle = world.create_object("middle", &top);
    Object& leaf = world.create_object("leaf", &middle);
    Object& elsewhere = world.create_object("elsewhere");
    elsewhere.set_local_position({0, 7, 0});
    middle.set_local_position({1, 0, 0});
    leaf.set_local_position({0, 0, 2});
    const auto expected = expected_position;
    // Applied in order to one tree, each change starting from what the earlier ones left. "The new
    // parent moves" reaches leaf only because the entry before it put leaf under elsewhere.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"top moves", [&] { top.set_local_position({5, 0, 0}); }},
        {"top turns", [&] { top.set_local_rotation(Quat::from_euler({0, 90, 0})); }},
        {"top grows", [&] { top.set_local_scale({2, 2, 2}); }},
        {"middle moves in world space", [&] { middle.set_position({0, 3, 0}); }},
        {"middle turns in world space", [&] { middle.set_rotation(Quat::from_euler({0, 45, 0})); }},
        {"leaf moves to another parent", [&] { leaf.set_parent(&elsewhere, false); }},
        {"the new parent moves", [&] { elsewhere.set_local_position({0, 9, 1}); }},
        {"leaf comes back keeping its pose", [&] { leaf.set_parent(&middle); }},
        {"top moves again", [&] { top.set_local_position({-4, 0, 0}); }},
    };
    for (const auto& [what, change] : changes) {
        (void)leaf.position();  // ask first, so a kept answer exists
        (void)middle.position();
        change();
        const Vec3 got = leaf.position();
        const Vec3 want = expected(leaf);
        EXPECT_NEAR(got.x, want.x, 1e-4) << what;
        EXPECT_NEAR(got.y, want.y, 1e-4) << what;
        EXPECT_NEAR(got.z, want.z, 1e-4) << what;
    }
}

// Which kept poses exist when something above changes depends on which
// objects were asked before: some, none, a parent but not its children.
// A long run of asks, moves and changes of parent in a tree with siblings
// must answer every ask as if nothing were kept.
TEST_F(WorldTest, KeptWorldPoseHoldsWhicheverObjectsWereAskedBefore) {
    // Parent by index, (i - 1) / 2: objects 1 and 2 hang under the root, 3 and 4 under 1, and 9
    // under 4. This gives both siblings and depth.
    std::vector<Object*> tree = {&world.create_object("root")};
    for (int i = 1; i < 10; ++i) {
        Object& o = world.create_object("o" + std::to_string(i), tree[static_cast<std::size_t>((i - 1) / 2)]);
        o.set_local_position({static_cast<float>(i), 0, 1});
        tree.push_back(&o);
    }
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t n) {
        // A plain congruential generator whose unsigned arithmetic wraps by definition, so a
        // failing step number can be reproduced on any platform. The low 8 bits are dropped
        // because they repeat with short periods. n must not be 0.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (int step = 0; step < 4000; ++step) {
        Object& o = *tree[next(static_cast<std::uint32_t>(tree.size()))];
        // From 0 to 9.9, which case 3 stretches to angles from 0 to 356.4 degrees.
        const float v = static_cast<float>(next(100)) * 0.1f;
        switch (next(5)) {
            case 0:
            case 1: {
                const Vec3 got = o.position();
                const Vec3 want = expected_position(o);
                ASSERT_NEAR(got.x, want.x, 1e-3) << "step " << step << ", " << o.name();
                ASSERT_NEAR(got.y, want.y, 1e-3) << "step " << step << ", " << o.name();
                ASSERT_NEAR(got.z, want.z, 1e-3) << "step " << step << ", " << o.name();
                break;
            }
            case 2: o.set_local_position({v, -v, 1}); break;
            case 3: o.set_local_rotation(Quat::from_euler({0, v * 36, 0})); break;
            case 4: {
                // Under another object that is not below it (the root stays on top).
                Object& parent = *tree[next(static_cast<std::uint32_t>(tree.size()))];
                bool below = false;
                // The walk begins at the chosen parent itself, so picking the object as its own
                // parent is refused as well as picking one below it. Either would close a loop,
                // and walks up the parents would not end.
                for (const Object* at = &parent; at; at = at->parent()) below |= at == &o;
                if (!below && &o != tree[0]) o.set_parent(&parent, next(2) == 0);
                break;
            }
        }
    }
}

TEST_F(WorldTest, FindAllWithTagIntoABufferReplacesItsContents) {
    Object& a = world.create_object("a");
    a.set_tag("Enemy");
    Object& b = world.create_object("b");
    b.set_tag("Enemy");
    b.set_active(false);
    // The buffer starts with three entries that must not be in the result, since b is inactive. A
    // search that appended, or overwrote just the front, would leave some of them behind.
    std::vector<Object*> found{&b, &b, &b};
    world.find_all_with_tag("Enemy", found);
    EXPECT_EQ(found, (std::vector<Object*>{&a}));
    world.find_all_with_tag("NoSuchTag", found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace gb
