/*
 * Level sound components that turn game events into clips played on an audio source or blends
 * between two named mixes. References and blend times are filled in by start, so the play methods
 * count on it having run, except where the source is a field set in the scene. A missing source or
 * a badly typed message ends in a StepError rather than silence. Clips are picked by index, either
 * drawn at random or given by the caller.
 */
#include "encounters/music.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Turns a reference that may be empty into a usable source; what names the field in the error
// text.
AudioSource& source_of(const Ref<AudioSource>& source, const char* what) {
    AudioSource* s = source.get();
    if (!s) throw StepError(std::string(what) + " is not set");
    return *s;
}

}  // namespace

Music::Music() {
    register_operation("StopBattleMusic", [this] { StopBattleMusic(); });
    register_operation("PlayBattleMusic", [this] { PlayBattleMusic(); });
    register_operation("PlaySting2", [this] { PlaySting2(); });
    register_operation("PlayEnemySpawnSounds", [this] { PlayEnemySpawnSounds(); });
}

void Music::fields(FieldVisitor& v) {
    field(v, "outOfCombat", outOfCombat);
    field(v, "inCombat", inCombat);
    field(v, "stings", stings);
    field(v, "EnemySpawnSounds", EnemySpawnSounds);
    field(v, "bpm", bpm);
}

void Music::start() {
    Object* player = world().find("BattlePlayer");
    AudioSource* source = player ? player->get_component<AudioSource>() : nullptr;
    if (!source) throw StepError("no object named \"BattlePlayer\" with an audio source");
    stingSource = source->ref_as<AudioSource>();
    // One beat in seconds: at 128 bpm this is 0.46875, so battle music blends in over that time
    // and out over 16 beats, 7.5 seconds. A bpm set in the scene must not be zero.
    m_QuarterNote = 60 / bpm;
    m_TransitionIn = m_QuarterNote;
    m_TransitionOut = m_QuarterNote * 16;
    // Must come after the blend times are worked out, because it already uses m_TransitionOut.
    StopBattleMusic();
}

void Music::StopBattleMusic() {
    world().service<Audio>().transition_to(outOfCombat, m_TransitionOut);
}

void Music::PlayBattleMusic() {
    world().service<Audio>().transition_to(inCombat, m_TransitionIn);
    PlaySting2();
}

void Music::play_random(const std::vector<std::string>& clips, const char* what) {
    AudioSource& source = source_of(stingSource, "stingSource");
    // The size serves as an upper bound that is itself excluded; checked_at still guards the
    // index, which matters for an empty list.
    const auto k = world().random().range(0, static_cast<std::int32_t>(clips.size()));
    source.play_clip(checked_at(clips, k, what));
}

void Music::PlaySting2() {
    play_random(stings, "stings");
}

void Music::PlayEnemySpawnSounds() {
    play_random(EnemySpawnSounds, "EnemySpawnSounds");
}

void LevelSounds::fields(FieldVisitor& v) {
    field(v, "PlaySounds", PlaySounds);
    field(v, "startWait", startWait);
    field(v, "spawnWait", spawnWait);
    field(v, "stingSource", stingSource);
    field(v, "stings", stings);
}

void LevelSounds::start() {
    stingRoutine = SpawnWaves();
    stingRoutine.start();
}

// PlaySounds is read only between waits, so switching it off takes effect at the next turn, and
// switching it on again later does not revive the ended routine.
Routine LevelSounds::SpawnWaves() {
    co_await seconds(startWait);
    // Switched off stings end the routine rather than holding anything up.
    while (PlaySounds) {
        AudioSource& source = source_of(stingSource, "stingSource");
        const auto k = world().random().range(0, static_cast<std::int32_t>(stings.size()));
        source.play_clip(checked_at(stings, k, "stings"));
        co_await seconds(spawnWait);
    }
}

void PlaySound::fields(FieldVisitor& v) {
    field(v, "SourceName", SourceName);
    field(v, "Sounds", Sounds);
    field(v, "ClipNumber", ClipNumber);
    field(v, "Randomsound", Randomsound);
    field(v, "_start", _start);
    field(v, "_trigger", _trigger);
}

void PlaySound::draw_clip() {
    if (Randomsound)
        ClipNumber = world().random().range(0, static_cast<std::int32_t>(Sounds.size()));
}

void PlaySound::play() {
    source_of(MenuSource, "MenuSource").play_clip(checked_at(Sounds, ClipNumber, "Sounds"));
}

void PlaySound::start() {
    Object* holder = world().find(SourceName);
    AudioSource* source = holder ? holder->get_component<AudioSource>() : nullptr;
    if (!source) throw StepError("no object named \"" + SourceName + "\" with an audio source");
    MenuSource = source->ref_as<AudioSource>();
    // Drawn even when _start is off, so a random ClipNumber is replaced here and again at each
    // player entry.
    draw_clip();
    if (_start) play();
}

void PlaySound::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    draw_clip();
    if (_trigger) play();
}

MenuSounds::MenuSounds() {
    register_message("PlaySound", [this](const MessageArg& arg) {
        const auto* index = std::get_if<std::int32_t>(&arg);
        if (!index) throw StepError("PlaySound needs the index of a clip");
        // Inside this class the name means the method, not the PlaySound component.
        PlaySound(*index);
    });
}

void MenuSounds::fields(FieldVisitor& v) {
    field(v, "MenuSource", MenuSource);
    field(v, "UISounds", UISounds);
}

void MenuSounds::PlaySound(std::int32_t index) {
    source_of(MenuSource, "MenuSource").play_clip(checked_at(UISounds, index, "UISounds"));
}

}  // namespace gb
