// Timed routine semantics: start cuts a pending wait short, a routine never
// runs twice at once, stop keeps the position, a finished routine ignores
// start, and time scale 0 freezes waits.

#include <gtest/gtest.h>

#include "platform/engine/routine.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using Log = std::vector<std::pair<double, std::string>>;

// Logs each step it reaches with the world's time, so that a test compares a whole timeline at
// once. Steps waits by game time and Frames by frame; each is a coroutine that the caller must
// keep in a Routine and start.
class Stepper : public Component {
    GB_COMPONENT(Stepper)
public:
    Log own_log;
    Log* log = &own_log;  // a table case keeps the log (and the routine) beyond the object
    Routine routine;
    bool fail_after_b = false;
    // Steps calls start on the routine member, so this flag tests a self-start only if the running
    // routine is the one held there.
    bool start_self_in_b = false;

    // Calling this only makes the routine: nothing is logged before start. Each note marks the
    // point where one wait ended and the next has not begun.
    Routine Steps() {
        note("a");
        co_await seconds(1);
        note("b");
        if (start_self_in_b) routine.start();  // already running: ignored
        // Thrown after "b" is logged, so a failing run leaves two entries and never reaches "c".
        if (fail_after_b) throw StepError("boom");
        co_await seconds(1);
        note("c");
    }
    Routine Frames() {
        note("f1");
        co_await next_frame();
        note("f2");
        // A wait of zero seconds still gives up the frame: "f3" comes one step after "f2", not
        // beside it.
        co_await seconds(0);
        note("f3");
    }
    void note(const std::string& what) { log->emplace_back(world().time(), what); }
};

enum class Act { Start, Stop, Deactivate, Activate, Remove, Freeze, Thaw };

// The time is counted in frames of 0.125 s, not read from the world's clock, so actions still come
// due while the time scale is 0. A case must list its actions in rising time, as only the next one
// is looked at.
struct Action {
    double at;
    Act act;
};

struct RoutineCase {
    const char* name;
    std::vector<Action> actions;
    Log expected;
    bool finished;
};

class RoutineSemantics : public ::testing::TestWithParam<RoutineCase> {};

TEST_P(RoutineSemantics, FollowsTheTimeline) {
    const RoutineCase& c = GetParam();
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Object& object = world.create_object("stepper");
    Stepper& stepper = object.add_component<Stepper>();
    Log log;
    stepper.log = &log;
    Routine routine = stepper.Steps();

    std::size_t next = 0;
    // A step of 0.125 is exact in binary, so the logged times can be compared for equality with
    // values such as 0.5 and 1.5.
    for (int frame = 0; frame < 48; ++frame) {  // 6 s of frames
        // A loop rather than a single check, so that actions due at the same time, such as two
        // starts at 0, all happen before the same step. An action at 0.5 is applied at frame 4.
        while (next < c.actions.size() && frame * 0.125 >= c.actions[next].at - 1e-9) {
            switch (c.actions[next].act) {
                case Act::Start:
                    routine.start();
                    break;
                case Act::Stop:
                    routine.stop();
                    break;
                case Act::Deactivate:
                    object.set_active(false);
                    break;
                case Act::Activate:
                    object.set_active(true);
                    break;
                case Act::Remove:
                    // From here on a case may act only on the local routine, which outlives the
                    // object. Removal leaves it finished, while switching the object off leaves it
                    // unfinished and able to go on.
                    world.remove(object);
                    break;
                case Act::Freeze:
                    world.clock().set_time_scale(0);
                    break;
                case Act::Thaw:
                    world.clock().set_time_scale(1);
                    break;
            }
            ++next;
        }
        world.step(0.125f);
    }
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(routine.finished(), c.finished);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoutineSemantics,
    ::testing::Values(
        RoutineCase{"not_started_does_nothing", {}, {}, false},
        RoutineCase{
            "runs_with_its_own_waits", {{0, Act::Start}}, {{0, "a"}, {1, "b"}, {2, "c"}}, true},
        RoutineCase{"start_cuts_the_pending_wait_short",
                    {{0, Act::Start}, {0.5, Act::Start}},
                    {{0, "a"}, {0.5, "b"}, {1.5, "c"}},
                    true},
        RoutineCase{"two_starts_at_once_take_two_steps_not_two_runs",
                    {{0, Act::Start}, {0, Act::Start}},
                    {{0, "a"}, {0, "b"}, {1, "c"}},
                    true},
        RoutineCase{"stop_keeps_the_position",
                    {{0, Act::Start}, {0.5, Act::Stop}, {3, Act::Start}},
                    {{0, "a"}, {3, "b"}, {4, "c"}},
                    true},
        RoutineCase{
            "stopped_routine_stays_put", {{0, Act::Start}, {0.5, Act::Stop}}, {{0, "a"}}, false},
        RoutineCase{"finished_routine_ignores_start",
                    {{0, Act::Start}, {2.5, Act::Start}, {3, Act::Start}},
                    {{0, "a"}, {1, "b"}, {2, "c"}},
                    true},
        RoutineCase{"time_scale_zero_freezes_waits",
                    {{0, Act::Start}, {0.5, Act::Freeze}},
                    {{0, "a"}},
                    false},
        RoutineCase{"switching_off_stops_and_keeps_position",
                    {{0, Act::Start}, {0.5, Act::Deactivate}, {2, Act::Activate}, {3, Act::Start}},
                    {{0, "a"}, {3, "b"}, {4, "c"}},
                    true},
        RoutineCase{"removal_ends_it",
                    {{0, Act::Start}, {0.5, Act::Remove}, {3, Act::Start}},
                    {{0, "a"}},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routine, FrozenTimeResumesWhereItWas) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Stepper& stepper = world.create_object("s").add_component<Stepper>();
    stepper.routine = stepper.Steps();
    stepper.routine.start();
    fixture.run_for(0.5);
    world.clock().set_time_scale(0);
    // At normal speed these 100 steps would be 12.5 s, far beyond both waits; frozen, they must
    // add no entry.
    for (int i = 0; i < 100; ++i) world.step(0.125f);
    EXPECT_EQ(stepper.own_log.size(), 1u);
    world.clock().set_time_scale(1);
    fixture.run_for(0.5);
    ASSERT_EQ(stepper.own_log.size(), 2u);
    EXPECT_DOUBLE_EQ(stepper.own_log[1].first, 1.0);  // game time, not frames, decides
}

// Had the inner start counted, it would have cut the wait after "b" short; "c" at 2 shows that the
// wait kept its full second.
TEST(Routine, StartFromItsOwnStepIsIgnored) {
    test::ContentFixture fixture{ComponentRegistry{}};
    Stepper& stepper = fixture.world().create_object("s").add_component<Stepper>();
    stepper.start_self_in_b = true;
    stepper.routine = stepper.Steps();
    stepper.routine.start();
    fixture.run_for(3);
    EXPECT_EQ(stepper.own_log, (Log{{0, "a"}, {1, "b"}, {2, "c"}}));
}

TEST(Routine, FailingStepEndsTheRoutineWithOneReport) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Stepper& stepper = world.create_object("s").add_component<Stepper>();
    stepper.fail_after_b = true;
    stepper.routine = stepper.Steps();
    stepper.routine.start();
    fixture.run_for(3);
    EXPECT_TRUE(stepper.routine.finished());
    // Asserted, because the lines below index the first report.
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].component, "Stepper");
    EXPECT_EQ(world.error_reports()[0].step, "routine");
    EXPECT_EQ(world.error_reports()[0].reason, "boom");
    // A routine ended by an exception counts as finished, so this start adds nothing to "a" and
    // "b".
    stepper.routine.start();
    EXPECT_EQ(stepper.own_log.size(), 2u);
}

TEST(Routine, FrameWaitsLastOneFrameEach) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Stepper& stepper = world.create_object("s").add_component<Stepper>();
    stepper.routine = stepper.Frames();
    stepper.routine.start();
    // Two steps give three entries, since "f1" belongs to the start at time 0.
    world.step(0.125f);
    world.step(0.125f);
    EXPECT_EQ(stepper.own_log, (Log{{0, "f1"}, {0.125, "f2"}, {0.25, "f3"}}));
}

TEST(Routine, ReplacingARoutineDropsTheOldOne) {
    test::ContentFixture fixture{ComponentRegistry{}};
    Stepper& stepper = fixture.world().create_object("s").add_component<Stepper>();
    stepper.routine = stepper.Steps();
    stepper.routine.start();
    fixture.run_for(0.5);
    stepper.routine = stepper.Steps();  // the old one's pending step never comes
    // Long enough for the old routine to have logged "b" at 1 and "c" at 2. The new one is never
    // started, so the single "a" is the old one's.
    fixture.run_for(2);
    EXPECT_EQ(stepper.own_log, (Log{{0, "a"}}));
}

}  // namespace
}  // namespace gb
