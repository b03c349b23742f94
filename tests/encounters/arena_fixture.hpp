/*
 * Lets tests play arena fights in a world whose content is written as JSON for each test. SetUp()
 * clears the shared character and encounter state and writes the sounds, enemies and scene; open()
 * then writes the level and spawner templates, loads the scene and places them. After that a test
 * moves the player in and out of the spawner boxes, advances time in steps of 0.02 s and reads the
 * outcome from tagged enemies and the wave text. The wait times are copied into the spawner
 * templates, so they must be changed before open().
 */
#pragma once
// A small level for arena tests: a level description, spawners placed from
// templates, the scene objects the arenas talk to (wave text, battle sound
// source, exit door, doors, exit markers) and a stand-in player that walks
// by being moved and is tagged "Player".

#include <gtest/gtest.h>

#include "encounters/doors.hpp"
#include "encounters/encounters.hpp"
#include "encounters/music.hpp"
#include "encounters/spawner.hpp"
#include "level/level.hpp"
#include "platform/character/character.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb::test {

using nlohmann::json;

// The JSON names component types as strings, so each group used by the scene and the templates has
// to be registered before the content is loaded.
inline ComponentRegistry arena_registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_level_components(r);
    register_character_components(r);
    register_encounter_components(r);
    return r;
}

// Describes one arena. The cell is both the index of its node in the level description, 0 to 11,
// and the number of its spawner, so two arenas of a level need different cells.
struct ArenaSpec {
    int cell = 3;
    int waves = 2;
    std::vector<std::string> kinds{"E0"};
    std::string boss;  // empty: none
    int boss_wave = 0;
};

// Without a boss name the arena has no boss, and the boss wave then stays at 0.
inline ArenaSpec arena(int cell, int waves, std::vector<std::string> kinds, std::string boss = "",
                       int boss_wave = 0) {
    ArenaSpec spec;
    spec.cell = cell;
    spec.waves = waves;
    spec.kinds = std::move(kinds);
    spec.boss = std::move(boss);
    spec.boss_wave = boss_wave;
    return spec;
}

class ArenaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // This state is not held by the world, so a new world alone would not clear what an
        // earlier test left.
        reset_character_state();
        reset_encounter_state();
        write_file(
            fixture.root() / "audio.json",
            R"({"clips": {"sting": {"seconds": 2}, "spawn": {"seconds": 0.5}, "open": {"seconds": 1}},
                       "snapshots": ["outOfCombat", "inCombat"]})");
        // Only these three kinds have a template, so an arena that names another enemy or boss
        // needs its own template first. Their health of 10 is far below the damage kill_all()
        // deals.
        for (const char* kind : {"E0", "E1", "E3"}) {
            fixture.write_template(
                std::string("AI/") + kind,
                {{"tag", "Enemy"},
                 {"components",
                  {{{"type", "EnemyCharacter"}, {"health", 10}, {"sightRange", 0}},
                   {{"type", "SphereVolume"}, {"radius", 0.4}}}}});
        }
        // The player starts at -100, -100, well outside the boxes, so no fight begins until a test
        // walks in.
        fixture.write_scene(
            "Arena",
            {{"objects",
              {{{"name", "WavesText"}, {"components", {{{"type", "ScreenText"}}}}},
               {{"name", "BattlePlayer"}, {"components", {{{"type", "AudioSource"}}}}},
               {{"name", "Controller"}, {"components", {{{"type", "GameController"}}}}},
               {{"name", "ExitDoor"},
                {"components",
                 {{{"type", "W2DoorOpener"}, {"anim", "ExitDoor"}}, {{"type", "Animator"}}}}},
               {{"name", "Door"}, {"tag", "CloseDoor"}},
               {{"name", "ExitMarker"}, {"tag", "DoorExitImage"}},
               {{"name", "Player"},
                {"tag", "Player"},
                {"position", {-100, 0, -100}},
                {"components",
                 {{{"type", "Body"}},
                  {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 1, 0}}},
                  {{"type", "Music"},
                   {"stings", {"sting"}},
                   {"EnemySpawnSounds", {"spawn"}}}}}}}}});
    }

    void write_level(const std::string& name, const std::vector<ArenaSpec>& arenas) {
        json nodes = json::array();
        // Starts with twelve empty nodes and then fills those of the arenas, so the remaining
        // cells are present but have no spawner settings.
        for (int i = 0; i < 12; ++i) nodes.push_back(json::object());
        for (const auto& a : arenas) {
            json kinds = json::array();
            for (const auto& k : a.kinds) kinds.push_back({{"enemyName", k}});
            nodes[a.cell] = {{"UseEnemySpawner", true},
                             {"WavesLengthIndex", a.waves},
                             {"serializedSpawner", kinds},
                             {"BossUse", !a.boss.empty()},
                             {"bossEnemyName", a.boss.empty() ? "E0" : a.boss},
                             {"BossWaveNumber", a.boss_wave}};
        }
        fixture.write_template(
            "ArealAndLevelmanager/" + name,
            {{"name", name},
             {"tag", "LevelManager"},
             {"components", {{{"type", "LevelManager"}, {"serializedNodes", nodes}}}}});
        for (const auto& a : arenas) write_spawner(a.cell);
    }

    void write_spawner(int n) {
        // The trigger box reaches 7 units from the centre in x and z and from 0 to 4 in height.
        // Both spawn points, at -4 and 4, lie inside it.
        fixture.write_template("Spawner/Spawner" + std::to_string(n),
                               {{"tag", "Spawner"},
                                {"components",
                                 {{{"type", "BoxVolume"},
                                   {"trigger", true},
                                   {"size", {14, 4, 14}},
                                   {"center", {0, 2, 0}}},
                                  {{"type", "Spawner"},
                                   {"SpawnerNumber", n},
                                   {"SpawnPoints", {"Points/P0", "Points/P1"}},
                                   {"startWait", start_wait},
                                   {"spawnWait", spawn_wait},
                                   {"waveWait", wave_wait},
                                   {"invokeWait", invoke_wait},
                                   {"myColliders", {"."}},
                                   {"BattleImage", "Marker"}}}},
                                {"children",
                                 {{{"name", "Points"},
                                   {"children",
                                    {{{"name", "P0"},
                                      {"position", {-4, 0, -4}},
                                      {"components", {{{"type", "SpawnPointEnemy"}}}}},
                                     {{"name", "P1"},
                                      {"position", {4, 0, 4}},
                                      {"components", {{{"type", "SpawnPointEnemy"}}}}}}}},
                                  {{"name", "Marker"}, {"position", {0, 3, 0}}}}}});
    }

    // Opens the scene and places the description and one spawner per arena,
    // arena i at x = 50 * i.
    void open(const std::string& level, const std::vector<ArenaSpec>& arenas) {
        // The templates must exist before place() asks for them below.
        write_level(level, arenas);
        ASSERT_TRUE(world.load_scene_now("Arena"));
        world.place("ArealAndLevelmanager/" + level);
        for (std::size_t i = 0; i < arenas.size(); ++i) {
            // With 50 units between centres and boxes 14 wide, 36 units stay free between
            // neighbours, so the player is never in two arenas at once.
            spawners.push_back(&world.place("Spawner/Spawner" + std::to_string(arenas[i].cell),
                                            Pose{{50.0f * static_cast<float>(i), 0, 0}, {}}));
        }
        // One frame lets the newly placed components start before the test acts.
        step(1);
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    // The added half rounds to the nearest frame. A quotient that comes out as 49.999 for one
    // second would otherwise be cut to 49 frames instead of 50.
    void run(float seconds) { step(static_cast<int>(seconds / 0.02f + 0.5f)); }

    Object& player() { return *world.find("Player"); }
    // The index is the arena's place in the list given to open(), not its cell: with cells 3 and
    // 5, spawner(1) is the one numbered 5. An index past the end throws.
    Spawner& spawner(std::size_t i = 0) { return *spawners.at(i)->get_component<Spawner>(); }
    // Moves the player in one jump to a point 1 unit from the centre, inside the box, and steps a
    // frame so that the trigger can notice it.
    void walk_into(std::size_t i) {
        player().set_position(spawners.at(i)->position() + Vec3{0, 0, 1});
        step(1);
    }
    void walk_out() {
        player().set_position({-100, 0, -100});
        step(1);
    }
    std::vector<Object*> enemies() { return world.find_all_with_tag("Enemy"); }
    // Works on the list as it was when the call began and returns how many enemies were hit. No
    // frame passes in here, so a test has to step before it looks at what happens over time.
    int kill_all() {
        int killed = 0;
        for (Object* e : enemies()) {
            e->get_component<EnemyCharacter>()->take_damage(1000, nullptr);
            ++killed;
        }
        return killed;
    }
    // Gives an empty string when the lookup by name finds no text object, which lets a test
    // compare a switched-off wave text without an error.
    std::string wave_text() { return world.find("WavesText") ? text().text() : ""; }
    ScreenText& text() {
        // The text object may be switched off; find it among all objects.
        for (Object* o : world.objects()) {
            if (o->name() == "WavesText") return *o->get_component<ScreenText>();
        }
        throw std::runtime_error("no WavesText");
    }
    // Goes through all objects, switched-off ones included, and returns the first with that name,
    // or null if there is none.
    Object* any(const std::string& name) {
        for (Object* o : world.objects()) {
            if (o->name() == name) return o;
        }
        return nullptr;
    }

    float start_wait = 1;
    float spawn_wait = 0.5f;
    float wave_wait = 1;
    float invoke_wait = 1;
    // Must stay above world, which is a reference into it: members are initialized in the order
    // they are declared.
    ContentFixture fixture{arena_registry()};
    World& world = fixture.world();
    // Plain pointers to objects the world owns, in the order of the arenas passed to open().
    std::vector<Object*> spawners;
};

}  // namespace gb::test
