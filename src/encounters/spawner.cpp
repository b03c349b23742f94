/*
 * Runs one arena's battle from the player's entry to a win or a restart. SetUp reads the arena's
 * record and prepares an unstarted routine, PlayerEntry starts it together with two repeating
 * checks, and those checks steer it through EnemyOnLife, EnemyCount and maxArray. LockOutTrue
 * closes a won battle, while Restart rewinds the counters and lets Example call SetUp again a
 * second later. EnemyOnLife and W2DoorOpener::SpawnerCount are shared between arenas, so a change
 * to either reaches beyond this object.
 */
#include "encounters/spawner.hpp"

#include "encounters/doors.hpp"
#include "encounters/music.hpp"
#include "encounters/spawn_point_enemy.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

// The repeating checks are later started and cancelled by these names, so the strings here and in
// invoke_repeating and cancel_invoke must match.
Spawner::Spawner() {
    register_operation("CheckEnemyOnLife", [this] { CheckEnemyOnLife(); });
    register_operation("LockOutTrue", [this] { LockOutTrue(); });
    register_operation("Restart", [this] { Restart(); });
    register_operation("DestroyAllObjects", [this] { DestroyAllObjects(); });
}

void Spawner::fields(FieldVisitor& v) {
    field(v, "SpawnerNumber", SpawnerNumber);
    field(v, "SpawnPoints", SpawnPoints);
    field(v, "startWait", startWait);
    field(v, "spawnWait", spawnWait);
    field(v, "waveWait", waveWait);
    field(v, "invokeWait", invokeWait);
    field(v, "SpawnParticle", SpawnParticle);
    field(v, "myColliders", myColliders);
    field(v, "BattleImage", BattleImage);
}

void Spawner::start() {
    SetUp();
}

// Runs at start and again after each restart, so everything it fills must be replaced, not added
// to. The part under set_up_before_ is the exception and happens once.
void Spawner::SetUp() {
    World& w = world();
    LevelManager& description = find_level_manager(w);
    manager = description.ref_as<LevelManager>();
    const SerializableNode& record =
        checked_at(description.serializedNodes, SpawnerNumber, "serializedNodes");

    maxEnemiesArray = record.maxEnemiesArray;
    maxWaves = record.WavesLengthIndex;
    if (record.BossUse) {
        BossUse = true;
        BossWaveNumber = record.BossWaveNumber;
    } else {
        BossUse = false;
    }
    // The boss template is looked up whether or not a boss is asked for.
    BossName = to_text(record.bossEnemyName);
    Boss = w.load_template("AI/" + BossName);

    // Tested before the cast below, which would turn a negative count into an enormous size.
    if (maxEnemiesArray < 0) throw StepError("maxEnemiesArray is negative");
    Enemies.assign(static_cast<std::size_t>(maxEnemiesArray), TemplateRef{});
    EnemieNames.assign(static_cast<std::size_t>(maxEnemiesArray), std::string{});
    for (std::int32_t i = 0; i < maxEnemiesArray; ++i) {
        // The record needs at least maxEnemiesArray entries in serializedSpawner; extra ones are
        // ignored.
        EnemieNames[i] =
            to_text(checked_at(record.serializedSpawner, i, "serializedSpawner").enemyName);
    }
    for (std::int32_t i = 0; i < maxEnemiesArray; ++i)
        Enemies[i] = w.load_template("AI/" + EnemieNames[i]);

    if (maxWaves < 0) throw StepError("WavesLengthIndex is negative");
    Waves.assign(static_cast<std::size_t>(maxWaves), 0);
    const std::string& level = description.object().name();
    for (std::int32_t i = 0; i < maxWaves; ++i) {
        // Wave 1 is set to one enemy at every turn, so with two or more waves
        // it stays at one; with a single wave its size is drawn like the others.
        Waves[0] = 1;
        // The upper bound is excluded, so this gives 1 to 3 enemies. The level tests below
        // overwrite the result: always 1 in the first named level, 1 or 2 in the second, where
        // each wave uses up two draws.
        Waves[i] = w.random().range(1, 4);
        if (level == "Level1.1(Clone)") Waves[i] = 1;
        if (level == "Level1.2(Clone)") Waves[i] = w.random().range(1, 3);
    }

    // Only created here; PlayerEntry starts it. A restart therefore gets a routine that begins at
    // the top again.
    spawnRoutine = SpawnWaves();
    restart = false;
    if (gb::GameController* controller = GameController::instance(w)) {
        GameController = controller->ref_as<gb::GameController>();
    } else {
        GameController.reset();
    }

    Object* text_holder = w.find("WavesText");
    // The text object is required, but an object without a ScreenText is accepted and the battle
    // then runs without the display.
    if (!text_holder) throw StepError("no object named \"WavesText\"");
    if (auto* text = text_holder->get_component<ScreenText>()) {
        WavesText = text->ref_as<ScreenText>();
        text->hide();
    } else {
        WavesText.reset();
    }

    // Zeroes the count shared by the arenas, not just this one's part of it.
    EnemyOnLife = 0;

    // A restarted arena must not be counted twice, or SpawnerCount would never come down to zero
    // and the exit markers would stay hidden.
    if (!set_up_before_) {
        set_up_before_ = true;
        W2DoorOpener::SpawnerCount += 1;
        DoorExitImage.clear();
        for (Object* marker : w.find_all_with_tag("DoorExitImage"))
            DoorExitImage.push_back(marker->ref());
    }
}

void Spawner::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    PlayerEntry();
}

// Filled by PlayerEntry, so a call before the first entry throws.
Music& Spawner::music() const {
    Music* music = musicSound.get();
    if (!music) throw StepError("the player object has no Music");
    return *music;
}

void Spawner::PlayerEntry() {
    World& w = world();
    // Must precede DeaktivAllSpawner, which switches off whatever is tagged "Spawner" and would
    // otherwise include this arena. Restart puts the tag back.
    object().set_tag(kUntagged);
    DeaktivAllSpawner();
    Object* player = w.find_with_tag("Player");
    musicSound = player && player->get_component<Music>()
                     ? player->get_component<Music>()->ref_as<Music>()
                     : Ref<Music>();
    spawnRoutine.start();
    music().PlayBattleMusic();
    // The extra half second lets the routine announce a wave first. With the default waits the
    // announcement comes at 2 seconds and this check at 2.5, when EnemyCount is no longer zero;
    // otherwise 0 >= 0 would stop the routine.
    invoke_repeating("CheckEnemyOnLife", startWait + 0.5f, invokeWait);
    invoke_repeating("LockOutTrue", startWait + spawnWait + 0.5f,
                     startWait + spawnWait + invokeWait + 0.5f);
    // Active stays true through a restart, so a second entry keeps the first list of doors, which
    // are still switched off and are needed for the win.
    if (!Active) {
        DoorOpeners.clear();
        for (Object* door : w.find_all_with_tag("CloseDoor")) {
            DoorOpeners.push_back(door->ref());
            door->set_active(false);
        }
        for (const auto& marker : DoorExitImage) {
            if (Object* m = marker.get()) m->set_active(false);
        }
    }
    // With its volumes off, the arena cannot be entered a second time during the battle; Example
    // switches them on again.
    for (const auto& volume : myColliders) {
        if (BoxVolume* v = volume.get()) v->set_enabled(false);
    }
    Object* image = BattleImage.get();
    if (!image) throw StepError("BattleImage is not set");
    image->set_active(false);
    if (gb::GameController* controller = GameController.get()) controller->ActiveSpawner = ref();
    if (ScreenText* text = WavesText.get()) text->show();
    Active = true;
    w.emit_event("arena", object().name() + " entered");
}

// The point's component disables itself at start, but its object still supplies the position and
// the rotation it was turned to.
Pose Spawner::spawn_pose(std::int32_t index) const {
    const SpawnPointEnemy* point = checked_at(SpawnPoints, index, "SpawnPoints").get();
    if (!point) throw StepError("SpawnPoints[" + std::to_string(index) + "] is not set");
    return point->object().pose();
}

void Spawner::show_waves(std::int32_t announced) {
    if (ScreenText* text = WavesText.get()) {
        text->set_text("Waves: " + std::to_string(announced) + "/" + std::to_string(maxWaves));
    }
}

// Each turn places the wave announced in the turn before. In a fresh battle EnemyCount is 0, so
// the first turn places nothing and announces wave 1. After a restart EnemyCount and maxArray
// already describe wave 1, so its enemies are placed without a new announcement.
Routine Spawner::SpawnWaves() {
    co_await seconds(startWait);
    for (;;) {
        for (std::int32_t placed = 0; placed < EnemyCount;) {
            World& w = world();
            const auto k = w.random().range(0, static_cast<std::int32_t>(Enemies.size()));
            currentEnemy = checked_at(Enemies, k, "Enemies");
            const auto p = w.random().range(0, static_cast<std::int32_t>(SpawnPoints.size()));
            const Pose at = spawn_pose(p);
            w.instantiate(currentEnemy, at);
            if (SpawnParticle) w.instantiate(SpawnParticle, at);
            music().PlayEnemySpawnSounds();
            // Counted before the wait, so CheckEnemyOnLife can hold the routine at that wait. With
            // EnemyCount 2 and both enemies alive it stays there; when one dies, the count of 1
            // lets it go on to the next wave.
            EnemyOnLife += 1;
            co_await seconds(spawnWait);
            ++placed;
        }
        // The announced wave has been placed.
        if (maxArray == BossWaveNumber && Boss && BossUse) {
            // maxArray is still the number of the wave just placed, so BossWaveNumber 2 brings the
            // boss after wave 2's enemies and before wave 3 is announced.
            World& w = world();
            const auto p = w.random().range(0, static_cast<std::int32_t>(SpawnPoints.size()));
            w.instantiate(Boss, spawn_pose(p));
            EnemyOnLife += 1;
            w.emit_event("boss", object().name() + " sends " + BossName);
        }
        if (maxArray == static_cast<std::int32_t>(Waves.size())) co_return;
        // maxArray is both the number of waves announced so far and the index of the next one, so
        // it is read before it is raised.
        EnemyCount = Waves[static_cast<std::size_t>(maxArray)];
        maxArray += 1;
        show_waves(maxArray);
        world().emit_event("wave", object().name() + " wave " + std::to_string(maxArray) + "/" +
                                       std::to_string(maxWaves) + " of " +
                                       std::to_string(EnemyCount));
        co_await seconds(waveWait);
    }
}

// Compares the living with the size of the current wave, so a new wave can begin while some
// enemies of the last one are still alive.
void Spawner::CheckEnemyOnLife() {
    if (EnemyOnLife >= EnemyCount) {
        spawnRoutine.stop();
    } else if (maxArray <= static_cast<std::int32_t>(Waves.size())) {
        spawnRoutine.start();
    }
}

void Spawner::LockOutTrue() {
    // The restart flag keeps a battle from counting as won in the second between a death and the
    // new SetUp, while enemies are being cleared away.
    if (maxArray != static_cast<std::int32_t>(Waves.size()) || EnemyOnLife != 0 || restart) return;
    // The battle is won once: the routine and both checks end here rather
    // than running on until the spawner is removed.
    spawnRoutine.stop();
    cancel_invoke("CheckEnemyOnLife");
    cancel_invoke("LockOutTrue");

    music().StopBattleMusic();
    bool any_door = false;
    for (const auto& door : DoorOpeners) {
        if (Object* d = door.get()) {
            d->set_active(true);
            any_door = true;
        }
    }
    if (any_door) DestroyAllObjects();
    // Balances the single increment in SetUp. With three arenas the count goes 3, 2, 1, 0, and the
    // last one won shows the exit markers from its own list.
    W2DoorOpener::SpawnerCount -= 1;
    if (W2DoorOpener::SpawnerCount == 0) {
        for (const auto& marker : DoorExitImage) {
            if (Object* m = marker.get()) m->set_active(true);
        }
        world().emit_event("exit", "every arena is won: exit markers shown");
    }
    AktivedAllSpawner();
    world().remove(object(), 2);
    if (ScreenText* text = WavesText.get()) {
        show_waves(0);
        text->hide();
    }
    world().emit_event("arena", object().name() + " won");
}

// Removes every object tagged "Enemy", whichever arena sent it. EnemyOnLife is left as it is;
// after a restart SetUp resets it.
void Spawner::DestroyAllObjects() {
    EnemiesOnLife.clear();
    for (Object* enemy : world().find_all_with_tag("Enemy")) {
        EnemiesOnLife.push_back(enemy->ref());
        world().remove(*enemy);
    }
}

void Spawner::DeaktivAllSpawner() {
    SpawnerOnLife.clear();
    for (Object* other : world().find_all_with_tag("Spawner")) {
        // Remembered because the switched-off arenas must be found again later, by reference
        // instead of by tag.
        SpawnerOnLife.push_back(other->ref());
        other->set_active(false);
    }
}

void Spawner::AktivedAllSpawner() {
    for (const auto& other : SpawnerOnLife) {
        // References to arenas removed in the meantime come back empty and are skipped.
        if (Object* o = other.get()) o->set_active(true);
    }
}

void Spawner::Restart() {
    restart = true;
    spawnRoutine.stop();
    cancel_invoke("CheckEnemyOnLife");
    cancel_invoke("LockOutTrue");
    if (Waves.empty()) {
        // Nothing to send: the next battle ends at its first check, as the first one would.
        maxArray = 0;
        EnemyCount = 0;
    } else {
        // Wave 1 counts as already announced, matching the display set below.
        maxArray = 1;
        EnemyCount = Waves[0];
    }
    DestroyAllObjects();
    // Every restart starts a routine of its own; one still waiting from an
    // earlier restart runs on to its end.
    std::erase_if(restartRoutines_, [](const Routine& r) { return r.finished(); });
    // Stored before it is started, and erased only once finished, so a running routine keeps its
    // owner.
    restartRoutines_.push_back(Example());
    restartRoutines_.back().start();
    if (ScreenText* text = WavesText.get()) {
        show_waves(1);
        text->hide();
    }
    object().set_tag("Spawner");
    AktivedAllSpawner();
    world().emit_event("arena", object().name() + " restarts");
}

Routine Spawner::Example() {
    co_await seconds(1);
    restart = false;
    // Comes before the volumes are switched on, so a player who walks in at once meets a fresh,
    // unstarted routine and a zeroed count.
    SetUp();
    for (const auto& volume : myColliders) {
        if (BoxVolume* v = volume.get()) v->set_enabled(true);
    }
    Object* image = BattleImage.get();
    if (!image) throw StepError("BattleImage is not set");
    image->set_active(true);
}

}  // namespace gb
