// When an arena's two repeated checks run, when the boss comes against its
// wave, what overlapping restarts do, and how spawn points turn.

#include <cmath>

#include "arena_fixture.hpp"
#include "encounters/spawn_point_enemy.hpp"

namespace gb {
namespace {

constexpr double kFrame = 0.02;

class SpawnerSchedule : public test::ArenaFixture {
protected:
    // Steps until `done` holds; the game time since `since`, or -1.
    template <typename Done>
    double time_until(double since, Done done, int max_frames = 3000) {
        for (int i = 0; i < max_frames; ++i) {
            step(1);
            if (done()) return world.time() - since;
        }
        return -1;
    }
};

TEST_F(SpawnerSchedule, TheChecksRunAtTheirFirstDelaysThenAtTheirIntervals) {
    // Waits far longer than the checks' interval, so only the live-count check
    // moves the routine: it runs at startWait + 0.5 s, then every invokeWait.
    start_wait = 1;
    spawn_wait = 10;
    wave_wait = 10;
    invoke_wait = 0.75f;
    open("Level1.1", {test::arena(3, 3, {"E0"})});  // waves of one enemy
    walk_into(0);
    const double entered = world.time();

    // Each enemy dies as it comes; the routine then needs one more check to
    // announce the next wave, and one to place its enemy.
    std::vector<double> spawned;
    double last_alive = 0;
    while (spawned.size() < 3) {
        const double t = time_until(entered, [&] { return !enemies().empty(); });
        ASSERT_GE(t, 0);
        spawned.push_back(t);
        if (spawned.size() < 3) kill_all();
        last_alive = t;
    }
    EXPECT_NEAR(spawned[0], 1.5, kFrame);
    EXPECT_NEAR(spawned[1], 3.0, kFrame);
    EXPECT_NEAR(spawned[2], 4.5, kFrame);

    // The end-of-battle check: first at startWait + spawnWait + 0.5 = 11.5 s,
    // then every startWait + spawnWait + invokeWait + 0.5 = 12.25 s. The last
    // enemy lives past the first, so the win comes at the second.
    ASSERT_LT(last_alive, 11.5);
    const double until_first = 12 - (world.time() - entered);
    run(static_cast<float>(until_first));
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 1);
    kill_all();
    const double won = time_until(entered, [] { return W2DoorOpener::SpawnerCount == 0; });
    EXPECT_NEAR(won, 11.5 + 12.25, kFrame);
}

TEST_F(SpawnerSchedule, ZeroWavesAreWonAtTheFirstEndOfBattleCheck) {
    start_wait = 1.5f;
    spawn_wait = 2;
    open("Level2.5", {test::arena(3, 0, {"E0"})});
    walk_into(0);
    const double entered = world.time();
    const double won = time_until(entered, [] { return W2DoorOpener::SpawnerCount == 0; });
    EXPECT_NEAR(won, 1.5 + 2 + 0.5, kFrame);
}

TEST_F(SpawnerSchedule, TheBossComesOneSpawnWaitAfterItsWavesLastEnemyBeforeTheNextWave) {
    start_wait = 1;
    spawn_wait = 0.3f;
    wave_wait = 10;
    invoke_wait = 1;
    open("Level1.1", {test::arena(3, 3, {"E0"}, "E3", 2)});
    class Placements : public WorldListener {
    public:
        Placements(World& w, Spawner& s) : world(w), spawner(s) {}
        World& world;
        Spawner& spawner;
        struct Placed {
            std::string name;
            double time;
            int announced;  // the spawner's maxArray at that moment
        };
        std::vector<Placed> placed;
        void on_placed(Object& root) override {
            if (root.compare_tag("Enemy")) {
                placed.push_back({root.name(), world.time(), spawner.maxArray});
            }
        }
    } placements(world, spawner());
    world.add_listener(&placements);
    walk_into(0);
    const double entered = world.time();
    for (int i = 0; i < 200; ++i) {
        for (Object* e : enemies()) {
            if (e->name() != "E3(Clone)") e->get_component<EnemyCharacter>()->take_damage(1000, nullptr);
        }
        step(1);
    }
    world.remove_listener(&placements);
    ASSERT_GE(placements.placed.size(), 3u);
    // Wave 1's enemy at the first live-count check (1.5 s), wave 2's at the
    // next (2.5 s), the boss spawnWait later, while wave 2 is still the one
    // announced; wave 3 waits while the boss lives.
    EXPECT_EQ(placements.placed.size(), 3u);
    EXPECT_NEAR(placements.placed[0].time - entered, 1.5, kFrame);
    EXPECT_NEAR(placements.placed[1].time - entered, 2.5, kFrame);
    EXPECT_EQ(placements.placed[2].name, "E3(Clone)");
    EXPECT_NEAR(placements.placed[2].time - placements.placed[1].time, 0.3, kFrame);
    EXPECT_EQ(placements.placed[2].announced, 2);
    EXPECT_EQ(spawner().maxArray, 3);
}

TEST_F(SpawnerSchedule, EveryRestartRunsItsOwnRoutineToTheEnd) {
    open("Level2.5", {test::arena(3, 2, {"E0"})});
    Spawner& arena = spawner();
    BoxVolume& entry = *arena.object().get_component<BoxVolume>();
    walk_into(0);
    run(2.5f);
    arena.Restart();
    walk_out();
    run(0.5f);
    arena.Restart();  // a second one before the first has ended
    // The first restart's routine still ends 1 s after it: the arena waits again.
    run(0.52f);
    EXPECT_FALSE(arena.restart);
    EXPECT_TRUE(entry.enabled());
    EXPECT_EQ(arena.object().tag(), "Spawner");
    // The second ends 1 s after its own start, and the arena still waits.
    run(0.5f);
    EXPECT_TRUE(entry.enabled());
    EXPECT_FALSE(arena.restart);
    walk_into(0);
    EXPECT_EQ(arena.object().tag(), "Untagged");
    EXPECT_TRUE(world.error_reports().empty()) << world.error_reports().front().text();
}

// --- Spawn points -----------------------------------------------------------

struct TurnCase {
    const char* name;
    bool has_target;
    bool manual;
    float expected_yaw;  // degrees about the vertical axis
};

class SpawnPointTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(SpawnPointTurn, TurnsAboutTheVerticalAxisTowardItsTargetUnlessManual) {
    const TurnCase& c = GetParam();
    test::ContentFixture fixture{test::arena_registry()};
    World& world = fixture.world();
    Object& point = world.create_object("Point");
    point.set_position({1, 2, 1});
    point.set_rotation(Quat::from_euler({0, 30, 0}));
    Object& target = world.create_object("Target");
    target.set_position({4, 9, 4});  // up and to the north-east: yaw 45, no tilt
    SpawnPointEnemy& spawn_point = point.add_component<SpawnPointEnemy>();
    if (c.has_target) spawn_point.target = target.ref();
    spawn_point.RotateManuell = c.manual;
    world.step(0.02f);

    const Vec3 forward = point.forward();
    EXPECT_NEAR(forward.y, 0, 1e-5f);
    const float yaw = std::atan2(forward.x, forward.z) * 180 / 3.14159265f;
    EXPECT_NEAR(yaw, c.expected_yaw, 1e-3f);
    EXPECT_FALSE(spawn_point.enabled());  // it switches itself off after starting
}

INSTANTIATE_TEST_SUITE_P(Table, SpawnPointTurn,
                         ::testing::Values(TurnCase{"AimsAtTarget", true, false, 45},
                                           TurnCase{"ManualKeepsItsTurn", true, true, 30},
                                           TurnCase{"NoTargetKeepsItsTurn", false, false, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb
