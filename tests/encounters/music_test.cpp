// Sound of a level: the battle music blends and stings, the ambient sting
// routine, clips played at start or on entry, and menu clips by index.

#include <set>
#include <stdexcept>

#include "arena_fixture.hpp"

namespace gb {
namespace {

using nlohmann::json;

// The tests check which clips play, on which source and when, by running a small world in
// simulated time. Each one collects object descriptions as JSON in `objects`, and open_scene()
// writes them out as a scene, loads it and runs one frame. The components are then driven by
// direct calls, by messages, by passing frames or by moving the player into a trigger. Results are
// read from the audio service's log of played sounds, its blend state and the world's error
// reports. Objects have to be added before open_scene(), and tests that predict random picks seed
// the world's generator before it too.
const std::vector<std::string> kPicks{"pick0", "pick1", "pick2", "pick3"};

// Table cases print as their names.
template <class Case>
requires requires(const Case& c) {
    // Limits the printer to parameter types with a `name` member, so a plain bool parameter, as in
    // PlaySoundRandom, keeps GoogleTest's own printing.
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Holds the scene being built and the world that runs it. The add_ helpers only append to
// `objects`; nothing exists in the world until open_scene(), so a later append has no effect on
// the loaded scene.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_encounter_state();
        // The lengths matter: a 2 s sting outlasts a 0.5 s spawn sound, which lets a test tell a
        // sting that was cut off from one that ran on underneath.
        test::write_file(fixture.root() / "audio.json",
                         R"({"clips": {"sting1": {"seconds": 2}, "sting2": {"seconds": 2},
                                       "spawn1": {"seconds": 0.5}, "spawn2": {"seconds": 0.5},
                                       "amb0": {"seconds": 1}, "amb1": {"seconds": 1},
                                       "amb2": {"seconds": 1},
                                       "pick0": {"seconds": 0.3}, "pick1": {"seconds": 0.3},
                                       "pick2": {"seconds": 0.3}, "pick3": {"seconds": 0.3},
                                       "ui0": {"seconds": 0.2}, "ui1": {"seconds": 0.2},
                                       "ui2": {"seconds": 0.2}},
                             "snapshots": ["outOfCombat", "inCombat"]})");
    }

    // The extra layer of braces makes "components" an array holding one object. With one layer
    // fewer, nlohmann::json would build a bare object instead.
    void add_source(const std::string& name) {
        objects.push_back({{"name", name}, {"components", {{{"type", "AudioSource"}}}}});
    }
    // The player, with any extra components (Music lives here).
    void add_player(std::vector<json> extra = {}) {
        // The sphere spans heights 0 to 1 above the player's position, centred at 1 with radius
        // 0.5 it reaches from 0.5 to 1.5, well inside the pad's 0 to 4.
        json components = {{{"type", "Body"}},
                           {{"type", "SphereVolume"}, {"radius", 0.5}, {"center", {0, 1, 0}}}};
        for (auto& c : extra) components.push_back(std::move(c));
        objects.push_back({{"name", "Player"},
                           {"tag", "Player"},
                           {"position", {-100, 0, -100}},
                           {"components", components}});
    }
    // Loads everything gathered so far, then runs one frame. The tests rely on the start steps
    // being over on return: they read the first blend, the clips played at start and the start
    // errors straight away.
    void open_scene() {
        fixture.write_scene("Sounds", {{"objects", objects}});
        ASSERT_TRUE(world.load_scene_now("Sounds"));
        step(1);
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    // Converts seconds to the nearest whole number of 0.02 s frames; 0.6 s gives 30. Without the
    // added 0.5 the cast would drop a frame whenever the float division lands just under a whole
    // number.
    void run(float seconds) { step(static_cast<int>(seconds / 0.02f + 0.5f)); }

    // Returns the first object of that name that is not marked removed. A missing name throws,
    // which fails the test with a readable message instead of handing back a null.
    Object& get(const std::string& name) {
        for (Object* o : world.objects()) {
            if (o->name() == name && !o->removed()) return *o;
        }
        throw std::runtime_error("no object named " + name);
    }
    // The component pointer is dereferenced unchecked, so the named object must carry a T. Tests
    // that expect a component to be absent or present compare get_component() with nullptr
    // themselves.
    template <class T>
    T& component(const std::string& name) {
        return *get(name).get_component<T>();
    }
    Audio& audio() { return world.service<Audio>(); }
    // Filters the log by source name and keeps its order. The log covers the whole test so far, so
    // expected counts are running totals, not counts since the last check.
    std::vector<std::string> played_on(const std::string& source) {
        std::vector<std::string> clips;
        for (const SoundPlayed& s : audio().played()) {
            if (s.source == source) clips.push_back(s.clip);
        }
        return clips;
    }
    // Walks the log just as played_on() does, so entry i here is the time of entry i there.
    std::vector<double> times_on(const std::string& source) {
        std::vector<double> times;
        for (const SoundPlayed& s : audio().played()) {
            if (s.source == source) times.push_back(s.time);
        }
        return times;
    }
    // Moves the player straight onto the object, then runs a frame so that the overlap is noticed.
    // A walk_out() has to come between two calls for the second to count as a new entry.
    void walk_in(const std::string& name) {
        get("Player").set_position(get(name).position());
        step(1);
    }
    void walk_out() {
        get("Player").set_position({-100, 0, -100});
        step(1);
    }
    // Joins all reports into one text, streamed into assertions so that a failure shows what went
    // wrong.
    std::string errors() {
        std::string text;
        for (const auto& e : world.error_reports()) text += e.text() + "\n";
        return text;
    }

    json objects = json::array();
    // Must stay declared before `world`: members are initialised in declaration order, and the
    // reference below is taken from this fixture.
    test::ContentFixture fixture{test::arena_registry()};
    World& world = fixture.world();
};

// The same draws over `n` clips that a generator seeded with `seed` makes.
std::vector<std::int32_t> draws(std::uint64_t seed, std::int32_t n, int count) {
    // The sequence matches the world's only if the tested code asks for the same range in the same
    // order, with no other draw after the seeding. One extra draw would shift all later picks.
    Random reference(seed);
    std::vector<std::int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(reference.range(0, n));
    return out;
}

// --- Music -------------------------------------------------------------------

json music(json changes = json::object()) {
    json m = {{"type", "Music"},
              {"stings", {"sting1", "sting2"}},
              {"EnemySpawnSounds", {"spawn1", "spawn2"}}};
    // A merge patch replaces arrays whole and adds or overwrites single keys, so {"stings": []}
    // empties the list while the other settings stay.
    m.merge_patch(changes);
    return m;
}

// Expected times for one tempo, in seconds. A beat is 60 / bpm and the blend out lasts 16 beats:
// 60 / 128 = 0.46875 and 16 * 0.46875 = 7.5.
struct TempoCase {
    const char* name;
    // A JSON patch for music(); "{}" sets no bpm, so the component's own default is tested.
    const char* changes;
    float beat;
    float out;
};

class MusicTempo : public SoundTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(MusicTempo, BlendTimesFollowTheBeat) {
    const TempoCase& c = GetParam();
    add_source("BattlePlayer");
    add_player({music(json::parse(c.changes))});
    open_scene();
    Music& m = component<Music>("Player");
    EXPECT_FLOAT_EQ(m.m_QuarterNote, c.beat);
    EXPECT_FLOAT_EQ(m.m_TransitionIn, c.beat);
    EXPECT_FLOAT_EQ(m.m_TransitionOut, c.out);
    // The source is the one on the object named "BattlePlayer", not on the player that carries
    // Music.
    EXPECT_EQ(m.stingSource.get(), get("BattlePlayer").get_component<AudioSource>());
    EXPECT_EQ(audio().target_snapshot(), "outOfCombat");
    EXPECT_FLOAT_EQ(audio().blend_seconds(), c.out);

    m.PlayBattleMusic();
    EXPECT_EQ(audio().target_snapshot(), "inCombat");
    EXPECT_FLOAT_EQ(audio().blend_seconds(), c.beat);
    // Brackets the end of the blend in. At 0.46875 s this runs 21 frames (0.42 s), still short of
    // the end; the 3 frames that follow reach 0.48 s, just past it.
    run(c.beat - 0.04f);
    EXPECT_LT(audio().blend_progress(), 1.0f);
    run(0.06f);
    EXPECT_FLOAT_EQ(audio().blend_progress(), 1.0f);

    m.StopBattleMusic();
    EXPECT_EQ(audio().target_snapshot(), "outOfCombat");
    EXPECT_FLOAT_EQ(audio().blend_seconds(), c.out);
    run(c.out / 2);
    // The tolerance covers the rounding to whole frames: half of 7.5 s is 3.75 s, which is not a
    // multiple of 0.02 s.
    EXPECT_NEAR(audio().blend_progress(), 0.5f, 0.01f);
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

INSTANTIATE_TEST_SUITE_P(Table, MusicTempo,
                         ::testing::Values(TempoCase{"Default128", "{}", 0.46875f, 7.5f},
                                           TempoCase{"Bpm120", R"({"bpm": 120})", 0.5f, 8.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, TwoBattlesInARowEachBlendInWithOneStingAndOut) {
    add_source("BattlePlayer");
    add_player({music()});
    open_scene();
    Music& m = component<Music>("Player");
    // The second round shows that a finished battle leaves nothing behind that would block or
    // double the next sting. As the log is cumulative, its size equals the battle number.
    for (std::size_t battle = 1; battle <= 2; ++battle) {
        m.PlayBattleMusic();
        EXPECT_EQ(audio().target_snapshot(), "inCombat");
        EXPECT_FLOAT_EQ(audio().blend_seconds(), 0.46875f);
        EXPECT_EQ(played_on("BattlePlayer").size(), battle);
        run(3);
        m.StopBattleMusic();
        EXPECT_EQ(audio().target_snapshot(), "outOfCombat");
        EXPECT_FLOAT_EQ(audio().blend_seconds(), 7.5f);
        // Longer than the 7.5 s blend out, so the next battle starts from a completed blend.
        run(8);
        EXPECT_FLOAT_EQ(audio().blend_progress(), 1.0f);
    }
    // The sting is picked at random and no seed is set here, so either clip is right.
    for (const std::string& clip : played_on("BattlePlayer"))
        EXPECT_TRUE(clip == "sting1" || clip == "sting2") << clip;
    EXPECT_EQ(played_on("BattlePlayer").size(), 2u);  // a win plays nothing
}

TEST_F(SoundTest, EnemySpawnSoundCutsOffAStingOnTheSharedSource) {
    add_source("BattlePlayer");
    add_player({music()});
    open_scene();
    Music& m = component<Music>("Player");
    AudioSource& source = component<AudioSource>("BattlePlayer");
    m.PlayBattleMusic();
    // Five frames are 0.1 s, so the 2 s sting is still sounding when the spawn sound comes.
    step(5);
    ASSERT_TRUE(source.is_playing());
    // Copied, because the next call puts another clip into the same source and the log check below
    // needs the old name.
    const std::string sting = source.clip;

    m.PlayEnemySpawnSounds();
    EXPECT_TRUE(source.clip == "spawn1" || source.clip == "spawn2") << source.clip;
    EXPECT_TRUE(source.is_playing());
    EXPECT_EQ(played_on("BattlePlayer"), (std::vector<std::string>{sting, source.clip}));
    // The spawn sound lasts 0.5 s; the 2 s sting would still be going.
    run(0.6f);
    EXPECT_FALSE(source.is_playing());
}

struct MissingSourceCase {
    const char* name;
    bool battle_player;  // an object named "BattlePlayer" without an audio source
};

class MusicWithoutSource : public SoundTest,
                           public ::testing::WithParamInterface<MissingSourceCase> {};

// Music finds its source by name during start. Whether the object is missing or only lacks an
// AudioSource, the start fails with one report and the later plays fail too.
TEST_P(MusicWithoutSource, FailsItsStartAndEveryPlay) {
    if (GetParam().battle_player) objects.push_back({{"name", "BattlePlayer"}});
    // A usable source under another name, to show that Music does not fall back on whichever
    // source it can find.
    add_source("OtherPlayer");
    add_player({music()});
    open_scene();
    ASSERT_EQ(world.error_reports().size(), 1u) << errors();
    EXPECT_EQ(world.error_reports()[0].component, "Music");
    EXPECT_EQ(world.error_reports()[0].step, "start");
    EXPECT_EQ(audio().target_snapshot(), "");  // the start stopped before the blend
    Music& m = component<Music>("Player");
    // Called directly, a failing step throws to the caller; the same failure through invoke() ends
    // up in the world's reports, as the empty-array test below shows.
    EXPECT_THROW(m.PlaySting2(), StepError);
    EXPECT_THROW(m.PlayEnemySpawnSounds(), StepError);
    EXPECT_TRUE(audio().played().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MusicWithoutSource,
                         ::testing::Values(MissingSourceCase{"NoBattlePlayer", false},
                                           MissingSourceCase{"BattlePlayerWithoutSource", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, EmptyClipArraysFailTheCallAndPlayNothing) {
    add_source("BattlePlayer");
    add_player({music({{"stings", json::array()}, {"EnemySpawnSounds", json::array()}})});
    open_scene();
    ASSERT_TRUE(world.error_reports().empty()) << errors();
    Music& m = component<Music>("Player");
    std::size_t reports = 0;
    for (const std::string call : {"PlaySting2", "PlayEnemySpawnSounds", "PlayBattleMusic"}) {
        // Queued with no delay and run by the next frame, so the failure is caught by the world
        // and reported under "call " plus the method name.
        m.invoke(call, 0);
        step(1);
        // Raises the expected total by one per call, so both a missing report and a doubled one
        // fail here.
        ASSERT_EQ(world.error_reports().size(), ++reports) << call;
        EXPECT_EQ(world.error_reports().back().step, "call " + call);
    }
    EXPECT_TRUE(played_on("BattlePlayer").empty());
    // The blend comes before the sting, so the battle mix is still reached.
    EXPECT_EQ(audio().target_snapshot(), "inCombat");
}

// --- LevelSounds -------------------------------------------------------------

json level_sounds(json changes = json::object()) {
    // The defaults give a first sting 1 s after the start and another every 0.5 s. The tests below
    // count stings from these two waits.
    json s = {{"type", "LevelSounds"},    {"PlaySounds", true},
              {"startWait", 1},           {"spawnWait", 0.5},
              {"stingSource", "Ambient"}, {"stings", {"amb0", "amb1", "amb2"}}};
    s.merge_patch(changes);
    return s;
}

TEST_F(SoundTest, LevelStingsComeAfterTheStartWaitThenEverySpawnWait) {
    add_source("Ambient");
    objects.push_back({{"name", "Level"}, {"components", {level_sounds()}}});
    add_player();
    constexpr std::uint64_t seed = 7;
    const auto expected = draws(seed, 3, 4);
    // Guards the test itself: if the seed gave the same clip four times, code that never draws
    // anew could pass.
    ASSERT_GE(std::set<std::int32_t>(expected.begin(), expected.end()).size(), 2u);
    // Seeded before the scene opens, so the routine's first draw is also the first of the expected
    // sequence.
    world.random().seed(seed);
    open_scene();
    const double started = world.time();

    run(0.9f);
    EXPECT_TRUE(played_on("Ambient").empty());
    run(1.85f);  // up to 2.75 s after the start: stings at 1, 1.5, 2 and 2.5 s
    const auto times = times_on("Ambient");
    ASSERT_EQ(times.size(), 4u);
    // A wait can only end on a frame, so a sting may come up to 0.02 s late; the tiny extra
    // absorbs floating-point error.
    constexpr double frame = 0.02 + 1e-6;
    EXPECT_GE(times[0] - started, 1.0 - 1e-6);
    EXPECT_LE(times[0] - started, 1.0 + frame);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.5 - 1e-6) << i;
        EXPECT_LE(times[i] - times[i - 1], 0.5 + frame) << i;
    }
    const std::vector<std::string> clips{"amb0", "amb1", "amb2"};
    std::vector<std::string> drawn;
    for (auto k : expected) drawn.push_back(clips[static_cast<std::size_t>(k)]);
    EXPECT_EQ(played_on("Ambient"), drawn);
    // The routine has no last sting: after the fourth it is already waiting for the next one.
    EXPECT_TRUE(component<LevelSounds>("Level").stingRoutine.waiting());
}

TEST_F(SoundTest, SwitchedOffLevelStingsEndWithoutHoldingAnythingUp) {
    add_source("Quiet");
    add_source("Ambient");
    objects.push_back(
        {{"name", "Off"},
         {"components", {level_sounds({{"PlaySounds", false}, {"stingSource", "Quiet"}})}}});
    objects.push_back({{"name", "On"}, {"components", {level_sounds()}}});
    add_player();
    open_scene();
    LevelSounds& off = component<LevelSounds>("Off");
    // The switch is read only after startWait, so even a switched-off routine waits first and has
    // ended by 1.1 s.
    EXPECT_TRUE(off.stingRoutine.waiting());
    run(1.1f);
    EXPECT_TRUE(off.stingRoutine.finished());
    run(2);
    EXPECT_TRUE(played_on("Quiet").empty());
    // 3.1 s have passed, which covers stings at 1, 1.5, 2, 2.5 and 3 s; the next would be due at
    // 3.5 s.
    EXPECT_EQ(played_on("Ambient").size(), 5u);  // the other one keeps its beat
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

TEST_F(SoundTest, LevelStingsWithNoClipsEndWithOneReport) {
    add_source("Ambient");
    objects.push_back(
        {{"name", "Level"}, {"components", {level_sounds({{"stings", json::array()}})}}});
    add_player();
    open_scene();
    // Long enough for five stings. A single report therefore shows that the first failure ended
    // the routine instead of being repeated at each spawnWait.
    run(3);
    ASSERT_EQ(world.error_reports().size(), 1u) << errors();
    EXPECT_EQ(world.error_reports()[0].component, "LevelSounds");
    EXPECT_EQ(world.error_reports()[0].step, "routine");
    EXPECT_TRUE(component<LevelSounds>("Level").stingRoutine.finished());
    EXPECT_TRUE(played_on("Ambient").empty());
}

// --- PlaySound ---------------------------------------------------------------

// A trigger pad at x = 10 that plays on "MenuPlayer".
void add_pad(json& objects, json changes) {
    // By default the pad plays "pick2". Its box reaches from x = 9 to 11 and from height 0 to 4,
    // so walk_in() puts the player's sphere inside it, while the player's first place at x = -100
    // is far outside.
    json play = {
        {"type", "PlaySound"}, {"SourceName", "MenuPlayer"}, {"Sounds", kPicks}, {"ClipNumber", 2}};
    play.merge_patch(changes);
    objects.push_back(
        {{"name", "Pad"},
         {"position", {10, 0, 0}},
         {"components",
          {{{"type", "BoxVolume"}, {"trigger", true}, {"size", {2, 4, 2}}, {"center", {0, 2, 0}}},
           play}}});
}

struct WhenCase {
    const char* name;
    bool at_start;
    bool on_trigger;
    std::size_t after_start;
    // A running total that includes the start: with both switches on it is 1 + 2 = 3.
    std::size_t after_two_entries;
};

class PlaySoundWhen : public SoundTest, public ::testing::WithParamInterface<WhenCase> {};

TEST_P(PlaySoundWhen, PlaysTheClipAtStartAndOnEachEntryAsSet) {
    const WhenCase& c = GetParam();
    add_source("MenuPlayer");
    add_pad(objects, {{"_start", c.at_start}, {"_trigger", c.on_trigger}});
    add_player();
    open_scene();
    // Builds the expected list as that many copies of "pick2"; a count of 0 gives an empty list.
    EXPECT_EQ(played_on("MenuPlayer"), std::vector<std::string>(c.after_start, "pick2"));
    for (int i = 0; i < 2; ++i) {
        walk_in("Pad");
        walk_out();
    }
    EXPECT_EQ(played_on("MenuPlayer"), std::vector<std::string>(c.after_two_entries, "pick2"));
    EXPECT_NE(get("Pad").get_component<PlaySound>(), nullptr);  // never removes itself
    EXPECT_TRUE(world.error_reports().empty()) << errors();
}

INSTANTIATE_TEST_SUITE_P(Table, PlaySoundWhen,
                         ::testing::Values(WhenCase{"StartOnly", true, false, 1, 1},
                                           WhenCase{"TriggerOnly", false, true, 0, 2},
                                           WhenCase{"Both", true, true, 1, 3},
                                           WhenCase{"Neither", false, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlaySoundRandom : public SoundTest, public ::testing::WithParamInterface<bool> {};

// Each play uses a number drawn just before it: the first draw belongs to the start, the next five
// to the entries.
TEST_P(PlaySoundRandom, DrawsAnewAtStartAndBeforeEachEntry) {
    const bool at_start = GetParam();
    constexpr std::uint64_t seed = 11;
    constexpr int entries = 5;
    const auto expected = draws(seed, 4, 1 + entries);  // the start draws even when silent
    ASSERT_GE(std::set<std::int32_t>(expected.begin(), expected.end()).size(), 2u);
    add_source("MenuPlayer");
    add_pad(objects, {{"Randomsound", true}, {"_start", at_start}, {"_trigger", true}});
    add_player();
    world.random().seed(seed);
    open_scene();
    for (int i = 0; i < entries; ++i) {
        walk_in("Pad");
        walk_out();
    }
    std::vector<std::string> heard;
    // With a silent start the first draw is used up but not heard, so the expected clips begin at
    // the second.
    for (std::size_t i = at_start ? 0 : 1; i < expected.size(); ++i)
        heard.push_back(kPicks[static_cast<std::size_t>(expected[i])]);
    EXPECT_EQ(played_on("MenuPlayer"), heard);
    // The draw overwrites ClipNumber, so the number set in the scene is lost once Randomsound is
    // on.
    EXPECT_EQ(component<PlaySound>("Pad").ClipNumber, expected.back());
}

INSTANTIATE_TEST_SUITE_P(Table, PlaySoundRandom, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "HeardAtStart" : "SilentStart");
                         });

struct PlaySoundFailure {
    const char* name;
    const char* changes;
    bool enter;        // the failure comes on the player's entry
    const char* step;  // the step that reports it
};

class PlaySoundFails : public SoundTest, public ::testing::WithParamInterface<PlaySoundFailure> {};

TEST_P(PlaySoundFails, WithOneReportAndNothingPlayed) {
    const PlaySoundFailure& c = GetParam();
    add_source("MenuPlayer");
    // The target of the SourceWithoutAudio case: the name is found, but there is no AudioSource on
    // it.
    objects.push_back({{"name", "Silent"}});
    add_pad(objects, json::parse(c.changes));
    add_player();
    open_scene();
    // For a failure on entry the start must have passed without a report, or the single report
    // below could have come from there.
    if (c.enter) {
        EXPECT_TRUE(world.error_reports().empty()) << errors();
        walk_in("Pad");
    }
    ASSERT_EQ(world.error_reports().size(), 1u) << errors();
    EXPECT_EQ(world.error_reports()[0].component, "PlaySound");
    EXPECT_EQ(world.error_reports()[0].step, c.step);
    EXPECT_TRUE(audio().played().empty());
}

// With four clips the valid numbers are 0 to 3, so 4 and -1 are the nearest wrong ones.
// SourceWithoutAudio does not ask for a play at start and still fails there, because the source is
// looked up in any case. A wrong clip number is noticed only when a play is tried, hence the later
// failure in the last case.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaySoundFails,
    ::testing::Values(
        PlaySoundFailure{"UnknownSourceName", R"({"SourceName": "Nowhere", "_start": true})", false,
                         "start"},
        PlaySoundFailure{"SourceWithoutAudio", R"({"SourceName": "Silent"})", false, "start"},
        PlaySoundFailure{"ClipPastTheEnd", R"({"ClipNumber": 4, "_start": true})", false, "start"},
        PlaySoundFailure{"NegativeClip", R"({"ClipNumber": -1, "_start": true})", false, "start"},
        PlaySoundFailure{"NoClipsToDraw", R"({"Sounds": [], "Randomsound": true, "_start": true})",
                         false, "start"},
        PlaySoundFailure{"ClipPastTheEndOnEntry", R"({"ClipNumber": 9, "_trigger": true})", true,
                         "on_trigger_enter"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MenuSounds --------------------------------------------------------------

TEST_F(SoundTest, MenuSoundsPlayTheClipAtTheIndex) {
    add_source("MenuPlayer");
    objects.push_back({{"name", "Menu"},
                       {"components",
                        {{{"type", "MenuSounds"},
                          {"MenuSource", "MenuPlayer"},
                          {"UISounds", {"ui0", "ui1", "ui2"}}}}}});
    add_player();
    open_scene();
    MenuSounds& menu = component<MenuSounds>("Menu");
    // Out of order on purpose of the check: a running counter would give ui0, ui1, ui2, so only a
    // lookup by index passes.
    for (std::int32_t i : {2, 0, 1}) menu.PlaySound(i);
    EXPECT_EQ(played_on("MenuPlayer"), (std::vector<std::string>{"ui2", "ui0", "ui1"}));
    EXPECT_EQ(component<AudioSource>("MenuPlayer").clip, "ui1");

    // The nearest wrong indexes on either side of 0 to 2. A refused call leaves both the log and
    // the source's current clip as they were.
    for (std::int32_t bad : {-1, 3}) {
        EXPECT_THROW(menu.PlaySound(bad), StepError) << bad;
    }
    EXPECT_EQ(played_on("MenuPlayer").size(), 3u);
    EXPECT_EQ(component<AudioSource>("MenuPlayer").clip, "ui1");

    menu.MenuSource.reset();
    // Index 0 is valid, so only the cleared source can make this call fail.
    EXPECT_THROW(menu.PlaySound(0), StepError);
    EXPECT_EQ(audio().played().size(), 3u);
}

TEST_F(SoundTest, MenuButtonsReachMenuSoundsByMessage) {
    add_source("MenuPlayer");
    objects.push_back(
        {{"name", "Menu"},
         {"components",
          {{{"type", "MenuSounds"}, {"MenuSource", "MenuPlayer"}, {"UISounds", {"ui0", "ui1"}}}}}});
    add_player();
    open_scene();
    Object& menu = *world.find("Menu");
    // The clip is checked with no frame in between, so the message has been handled by the time
    // this call returns.
    world.send_message(menu, "PlaySound", std::int32_t{1});
    EXPECT_EQ(played_on("MenuPlayer"), (std::vector<std::string>{"ui1"}));
    world.send_message(menu, "PlaySound");  // no index: reported, nothing plays
    // Exactly one report also shows that the first message, with its index, caused none.
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].reason, "PlaySound needs the index of a clip");
    EXPECT_EQ(played_on("MenuPlayer").size(), 1u);
}

}  // namespace
}  // namespace gb
