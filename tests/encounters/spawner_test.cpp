// The road of an arena: entry, waves, spawns, kills, the win and what comes
// back; restarts after a death; several arenas; wave sizes; the boss; the
// live-count check driving the routine.

#include "arena_fixture.hpp"

namespace gb {
namespace {

class SpawnerTest : public test::ArenaFixture {};

TEST_F(SpawnerTest, OneArenaFromEntryToWin) {
    open("Level2.5", {test::arena(3, 2, {"E0", "E1"})});
    Spawner& arena = spawner();
    Object& spawner_object = arena.object();
    Ref<Object> spawner_ref = spawner_object.ref();
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 1);
    EXPECT_FALSE(text().shown());

    walk_into(0);
    EXPECT_EQ(spawner_object.tag(), "Untagged");
    EXPECT_FALSE(any("Door")->active_self());        // doors cannot be opened in a battle
    EXPECT_FALSE(any("ExitMarker")->active_self());  // nor the way out shown
    EXPECT_FALSE(spawner_object.find_child("Marker")->active_self());
    EXPECT_FALSE(spawner_object.get_component<BoxVolume>()->enabled());
    EXPECT_EQ(world.service<Audio>().target_snapshot(), "inCombat");
    EXPECT_EQ(GameController::instance(world)->ActiveSpawner.get(), &arena);
    EXPECT_TRUE(text().shown());

    run(1.02f);  // startWait: wave 1 is announced
    EXPECT_EQ(wave_text(), "Waves: 1/2");
    run(1.0f);  // the live-count check cuts the wave wait short: the first enemy is out
    ASSERT_EQ(enemies().size(), 1u);
    EXPECT_EQ(Spawner::EnemyOnLife, 1);
    const Vec3 at = enemies()[0]->position();
    const bool at_a_point =
        length(at - spawner_object.find_child("Points/P0")->position()) < 1e-4f ||
        length(at - spawner_object.find_child("Points/P1")->position()) < 1e-4f;
    EXPECT_TRUE(at_a_point);

    // Kill whatever comes until the battle is won (the doors come back).
    for (int i = 0; i < 400 && !any("Door")->active_self(); ++i) {
        kill_all();
        step(5);
    }
    EXPECT_TRUE(any("Door")->active_self());
    EXPECT_TRUE(any("ExitMarker")->active_self());  // the last arena of the level is won
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    EXPECT_EQ(Spawner::EnemyOnLife, 0);
    EXPECT_EQ(world.service<Audio>().target_snapshot(), "outOfCombat");
    EXPECT_EQ(wave_text(), "Waves: 0/2");
    EXPECT_FALSE(text().shown());
    EXPECT_TRUE(spawner_ref);  // removed 2 s after the win
    run(2.1f);
    EXPECT_FALSE(spawner_ref);
    EXPECT_TRUE(world.error_reports().empty()) << world.error_reports().front().text();
}

TEST_F(SpawnerTest, WinningOnceLowersTheCountOnce) {
    // With the end-of-battle check repeating faster than the 2 s before removal.
    start_wait = 0.1f;
    spawn_wait = 0.1f;
    open("Level2.5", {test::arena(3, 0, {"E0"})});
    Ref<Object> arena = spawners[0]->ref();
    walk_into(0);
    run(3);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    EXPECT_FALSE(arena);
}

TEST_F(SpawnerTest, ZeroWavesAreWonAtTheFirstCheckAndSurviveARestart) {
    open("Level2.5", {test::arena(3, 0, {"E0"})});
    walk_into(0);
    spawner().Restart();  // before the first end-of-battle check
    walk_out();           // the player comes back at a checkpoint, outside
    run(1.1f);
    EXPECT_FALSE(spawner().restart);
    EXPECT_TRUE(
        spawner().object().get_component<BoxVolume>()->enabled());  // waiting again, not stuck
    EXPECT_EQ(spawner().object().tag(), "Spawner");
    walk_out();
    walk_into(0);
    run(2.5f);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    EXPECT_TRUE(any("ExitMarker")->active_self());
    EXPECT_TRUE(world.error_reports().empty()) << world.error_reports().front().text();
}

TEST_F(SpawnerTest, RestartAfterADeathAndReEntry) {
    open("Level2.5", {test::arena(3, 3, {"E0"}), test::arena(7, 1, {"E1"})});
    Spawner& arena = spawner(0);
    walk_into(0);
    EXPECT_FALSE(spawners[1]->active_self());  // the other arena is switched off
    run(3);
    ASSERT_FALSE(enemies().empty());
    const int wave_one = arena.Waves[0];

    arena.Restart();  // the game controller does this when the player died here
    walk_out();
    EXPECT_TRUE(enemies().empty());
    EXPECT_GT(Spawner::EnemyOnLife, 0);  // removed enemies do not die; the set-up resets the count
    EXPECT_EQ(wave_text(), "Waves: 1/3");
    EXPECT_FALSE(text().shown());
    EXPECT_EQ(arena.object().tag(), "Spawner");
    EXPECT_TRUE(spawners[1]->active_self());  // the other arena waits again
    EXPECT_FALSE(arena.object().get_component<BoxVolume>()->enabled());
    run(1.1f);
    EXPECT_TRUE(arena.object().get_component<BoxVolume>()->enabled());
    EXPECT_TRUE(arena.object().find_child("Marker")->active_self());
    EXPECT_TRUE(arena.Active);
    EXPECT_EQ(Spawner::EnemyOnLife, 0);
    EXPECT_EQ(arena.maxArray, 1);
    EXPECT_EQ(arena.EnemyCount, wave_one);
    EXPECT_FALSE(any("Door")->active_self());  // stays off until the battle is won

    walk_into(0);
    run(start_wait + 0.05f);  // wave 1 again, right after startWait, not announced again
    EXPECT_EQ(enemies().size(), 1u);
    EXPECT_EQ(arena.maxArray, 1);
}

TEST_F(SpawnerTest, TwoArenasShowTheExitWhenTheSecondIsWon) {
    open("Level2.5", {test::arena(3, 1, {"E0"}), test::arena(7, 1, {"E0"})});
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 2);
    auto fight = [&](std::size_t i) {
        walk_into(i);
        for (int k = 0; k < 200 && W2DoorOpener::SpawnerCount > static_cast<int>(1 - i); ++k) {
            kill_all();
            step(5);
        }
        walk_out();
    };
    // A death in the first arena, then both won.
    walk_into(0);
    run(2.5f);
    spawner(0).Restart();
    walk_out();
    run(1.2f);
    fight(0);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 1);
    EXPECT_FALSE(any("ExitMarker")->active_self());
    run(2.5f);
    fight(1);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    EXPECT_TRUE(any("ExitMarker")->active_self());
}

struct WaveCase {
    const char* level;
    int waves;
    int lowest, highest;
    bool first_is_one;
};

class WaveSizes : public test::ArenaFixture, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveSizes, FollowTheLevelName) {
    const WaveCase& c = GetParam();
    std::set<int> seen_first;
    std::set<int> seen;
    for (int seed = 0; seed < 40; ++seed) {
        if (seed == 0) {
            open(c.level, {test::arena(3, c.waves, {"E0"})});
        } else {
            world.random().seed(static_cast<std::uint64_t>(seed));
            spawner().SetUp();
        }
        ASSERT_EQ(spawner().Waves.size(), static_cast<std::size_t>(c.waves));
        seen_first.insert(spawner().Waves[0]);
        for (int size : spawner().Waves) seen.insert(size);
    }
    EXPECT_EQ(*seen.begin(), c.lowest);
    EXPECT_EQ(*seen.rbegin(), c.highest);
    if (c.first_is_one) {
        EXPECT_EQ(seen_first, (std::set<int>{1}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WaveSizes,
                         ::testing::Values(WaveCase{"Level1.1", 4, 1, 1, true},
                                           WaveCase{"Level1.2", 4, 1, 2, true},
                                           WaveCase{"Level2.7", 4, 1, 3, true},
                                           WaveCase{"Level2.7", 1, 1, 3, false}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.level) + "_" +
                                                std::to_string(info.param.waves) + "_waves";
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(SpawnerTest, BossComesAfterItsWaveAndHoldsTheBattle) {
    class Placements : public WorldListener {
    public:
        std::vector<std::string> names;
        void on_placed(Object& root) override {
            if (root.compare_tag("Enemy")) names.push_back(root.name());
        }
    } placements;
    open("Level1.1", {test::arena(3, 3, {"E0"}, "E3", 2)});  // waves of one enemy each
    world.add_listener(&placements);
    walk_into(0);
    // Kill every regular enemy at once; let the boss live.
    auto kill_regulars = [&] {
        for (Object* e : enemies()) {
            if (e->name() != "E3(Clone)")
                e->get_component<EnemyCharacter>()->take_damage(1000, nullptr);
        }
    };
    for (int i = 0; i < 500; ++i) {
        kill_regulars();
        step(1);
    }
    // The boss follows wave 2's last enemy, before wave 3's; while it lives
    // the live-count check holds the routine, so wave 3 waits.
    EXPECT_EQ(placements.names, (std::vector<std::string>{"E0(Clone)", "E0(Clone)", "E3(Clone)"}));
    EXPECT_EQ(spawner().maxArray, 3);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 1);
    for (int i = 0; i < 500 && W2DoorOpener::SpawnerCount > 0; ++i) {
        kill_all();
        step(1);
    }
    EXPECT_EQ(placements.names.size(), 4u);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    world.remove_listener(&placements);
}

TEST_F(SpawnerTest, LiveCountCheckDrivesSpawnsWithinItsInterval) {
    spawn_wait = 10;  // far longer than the check's interval of 1 s
    open("Level2.5", {test::arena(3, 1, {"E0"})});
    walk_into(0);
    // Force a wave of three.
    spawner().Waves = {3};
    std::vector<double> spawned_at;
    std::size_t count = 0;
    for (int i = 0; i < 400 && spawned_at.size() < 3; ++i) {
        step(1);
        if (enemies().size() > count) spawned_at.push_back(world.time());
        count = enemies().size();
    }
    ASSERT_EQ(spawned_at.size(), 3u);
    EXPECT_LE(spawned_at[1] - spawned_at[0], 1.0 + 1e-6);
    EXPECT_LE(spawned_at[2] - spawned_at[1], 1.0 + 1e-6);
}

TEST_F(SpawnerTest, NoLivingEnemyAtTheLastAnnouncementWinsEarly) {
    // Checks: live count at 1.5, 2.5, 3.5, 4.5 s after entry; end of battle at 1.7, 4.4 s.
    // Wave 1's enemy comes at 1.5 s, wave 2 is announced at 1.7 s; the enemy still
    // lives at 2.5 and 3.5 s, so the routine is held; it dies at 4 s, and the
    // end-of-battle check at 4.4 s wins before wave 2 is placed.
    start_wait = 1;
    spawn_wait = 0.2f;
    wave_wait = 10;
    open("Level1.1", {test::arena(3, 2, {"E0"})});
    walk_into(0);
    run(2.0f);
    ASSERT_EQ(enemies().size(), 1u);
    EXPECT_EQ(spawner().maxArray, 2);  // the last wave is announced
    run(2.0f);
    EXPECT_EQ(enemies().size(), 1u);  // held by the live-count check
    kill_all();
    run(0.5f);
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);
    run(1.5f);
    EXPECT_TRUE(enemies().empty());  // wave 2 never came
}

TEST_F(SpawnerTest, EntriesOfOtherObjectsAreIgnored) {
    open("Level2.5", {test::arena(3, 2, {"E0"})});
    Object& stranger = world.create_object("Stranger");
    stranger.add_component<Body>();
    stranger.add_component<SphereVolume>();
    stranger.set_position(spawners[0]->position());
    step(3);
    EXPECT_EQ(spawners[0]->tag(), "Spawner");
    EXPECT_FALSE(spawner().Active);
}

TEST_F(SpawnerTest, MissingWavesTextStopsTheSetUp) {
    write_level("Level2.5", {test::arena(3, 2, {"E0"})});
    fixture.write_scene("Bare", {{"objects", nlohmann::json::array()}});
    ASSERT_TRUE(world.load_scene_now("Bare"));
    world.place("ArealAndLevelmanager/Level2.5");
    world.place("Spawner/Spawner3");
    step(1);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].reason, "no object named \"WavesText\"");
    EXPECT_EQ(W2DoorOpener::SpawnerCount, 0);  // step 10 was not reached
}

}  // namespace
}  // namespace gb
