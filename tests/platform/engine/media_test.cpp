// Animators, audio sources, mixer snapshots and screen texts: the state a
// headless run keeps of what would be seen and heard.

#include <gtest/gtest.h>

#include "platform/engine/animator.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/screen_text.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Keeps each world event as one "kind text" line, in order of arrival. The views are copied into
// owned strings so the lines can be compared after the callback has returned.
class Events : public WorldListener {
public:
    std::vector<std::string> lines;
    void on_event(std::string_view kind, std::string_view text) override {
        lines.push_back(std::string(kind) + " " + std::string(text));
    }
};

ComponentRegistry engine_registry() {
    ComponentRegistry r;
    register_engine_components(r);
    return r;
}

// Gives each test a fresh world with the engine components registered. The order of the members
// matters: world is a reference into fixture, so fixture must be declared, and therefore built,
// first.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before any test body runs, so the clips, snapshots and parameters named below
        // exist when a test asks for them. MusicVol sits at the top level and the two sfxVol
        // parameters belong to Effects.
        test::write_file(fixture.root() / "audio.json",
                         R"({"clips": {"sting": {"seconds": 2}, "spawn": {"seconds": 0.5}},
                             "snapshots": ["outOfCombat", "inCombat"], "parameters": {"MusicVol": -6},
                             "mixers": {"Effects": {"parameters": {"sfxVol1": 0, "sfxVol2": 0}}}})");
        world.add_listener(&events);
    }
    test::ContentFixture fixture{engine_registry()};
    World& world = fixture.world();
    Events events;
};

TEST_F(MediaTest, PlayingAClipCutsOffTheOneBefore) {
    auto& source = world.create_object("BattlePlayer").add_component<AudioSource>();
    source.play_clip("sting");
    fixture.run_for(0.5f);
    EXPECT_TRUE(source.is_playing());
    source.play_clip("spawn");
    EXPECT_EQ(source.clip, "spawn");
    fixture.run_for(0.5f);
    // At the switch the sting still had 1.5 of its 2 seconds left, so a source that had kept it
    // going would still be playing here.
    EXPECT_FALSE(source.is_playing());  // the spawn sound is over; the sting was cut off
    const auto& played = world.service<Audio>().played();
    // The record keeps both clips, including the one that was cut off.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].clip, "spawn");
    EXPECT_EQ(played[1].source, "BattlePlayer");
    EXPECT_THROW(source.play_clip("missing"), StepError);
}

TEST_F(MediaTest, SnapshotsBlendOverGameTime) {
    Audio& audio = world.service<Audio>();
    audio.transition_to("inCombat", 0.5f);
    fixture.run_for(0.25f);
    EXPECT_EQ(audio.target_snapshot(), "inCombat");
    // 0.25 s into a 0.5 s blend is a progress of 0.5.
    EXPECT_NEAR(audio.blend_progress(), 0.5f, 1e-4);
    fixture.run_for(0.5f);
    // 0.75 s have now passed, more than the blend takes, and progress stops at 1 instead of
    // reaching 1.5.
    EXPECT_FLOAT_EQ(audio.blend_progress(), 1.0f);
    EXPECT_THROW(audio.transition_to("underwater", 1), StepError);
    EXPECT_EQ(audio.parameter("MusicVol"), -6.0f);
    audio.set_parameter("MusicVol", -20);
    EXPECT_EQ(audio.parameter("MusicVol"), -20.0f);
    // Reading an unknown parameter gives an empty answer, whereas blending to an unknown snapshot
    // throws.
    EXPECT_FALSE(audio.parameter("Nothing"));
}

TEST_F(MediaTest, NamedMixersExposeOnlyTheirOwnParameters) {
    Audio& audio = world.service<Audio>();
    EXPECT_TRUE(audio.has_mixer("Effects"));
    EXPECT_TRUE(audio.has_mixer(Audio::kMasterMixer));
    audio.set_parameter("Effects", "sfxVol2", 0.25f);
    EXPECT_EQ(audio.parameter("Effects", "sfxVol2"), 0.25f);
    EXPECT_EQ(audio.parameter("Effects", "sfxVol1"), 0.0f);
    EXPECT_EQ(audio.parameter("Master", "MusicVol"), -6.0f) << "the top-level parameters";
    // MusicVol exists only at the top level, so Effects refuses it; a mixer that was not declared
    // refuses every write but merely reads as empty.
    EXPECT_THROW(audio.set_parameter("Effects", "MusicVol", 1), StepError);
    EXPECT_THROW(audio.set_parameter("Voices", "sfxVol1", 1), StepError);
    EXPECT_FALSE(audio.parameter("Voices", "sfxVol1"));
    ASSERT_FALSE(events.lines.empty());
    // Still the last line after the two refused writes, so a write that throws announces nothing.
    EXPECT_EQ(events.lines.back(), "mixer Effects.sfxVol2 = 0.25");
}

TEST_F(MediaTest, AnimatorRecordsTriggersAndSlidesADoorLeaf) {
    // A door whose Animator answers OpenTheDoor by sliding the child Leaf 3 units along x in half
    // a second. With "blocks" false, the leaf's volume is switched off as well.
    fixture.write_template(
        "Door",
        {{"components",
          {{{"type", "Animator"},
            {"responses",
             {{{"trigger", "OpenTheDoor"},
               {"target", "Leaf"},
               {"offset", {3, 0, 0}},
               {"seconds", 0.5},
               {"blocks", false}}}}}}},
         {"children",
          {{{"name", "Leaf"}, {"components", {{{"type", "BoxVolume"}, {"size", {4, 3, 0.3}}}}}}}}});
    Object& door = world.place("Door");
    auto* animator = door.get_component<Animator>();
    auto* leaf_volume = door.find_child("Leaf")->get_component<BoxVolume>();
    world.step(0.02f);
    animator->set_trigger("OpenTheDoor");
    // Checked before any further step: the volume goes off within set_trigger itself, not when the
    // slide ends.
    EXPECT_FALSE(leaf_volume->enabled());  // no longer blocks the way
    fixture.run_for(0.25f);
    // Halfway through the slide: 3 * 0.25 / 0.5 = 1.5.
    EXPECT_NEAR(door.find_child("Leaf")->local_position().x, 1.5f, 0.1f);
    fixture.run_for(0.5f);
    // The run goes past the end of the slide, and the leaf rests at the full offset instead of
    // travelling on to 4.5.
    EXPECT_FLOAT_EQ(door.find_child("Leaf")->local_position().x, 3.0f);
    animator->set_trigger("CloseTheDoor");  // no response: only recorded
    animator->set_float("Direction", 0.25f);
    EXPECT_EQ(animator->trigger_count("OpenTheDoor"), 1);
    EXPECT_EQ(animator->trigger_count("CloseTheDoor"), 1);
    EXPECT_FLOAT_EQ(animator->get_float("Direction"), 0.25f);
    EXPECT_FLOAT_EQ(animator->get_float("Unset"), 0.0f);
}

TEST_F(MediaTest, ScreenTextChangesAreTold) {
    auto& text = world.create_object("WavesText").add_component<ScreenText>();
    text.hide();
    text.set_text("Waves: 1/3");  // hidden: nothing to tell
    text.show();
    text.set_text("Waves: 2/3");
    text.hide();
    // The first line comes before any call to show(): a new text starts out shown and empty. The
    // change made while hidden adds no line of its own, but its words appear in the line of the
    // next show().
    EXPECT_EQ(
        events.lines,
        (std::vector<std::string>{
            "text shown WavesText: ", "text hidden WavesText: ", "text shown WavesText: Waves: 1/3",
            "text WavesText: Waves: 2/3", "text hidden WavesText: Waves: 2/3"}));
    EXPECT_FALSE(text.shown());
}

}  // namespace
}  // namespace gb
