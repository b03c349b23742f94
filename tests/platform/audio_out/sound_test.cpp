// Sound as a person hears it: every clip has a real, non-silent sound, and a
// battle heard through OpenAL Soft's wave-file backend is loud at the moment
// of its battle sting and quiet before.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/arena_script.hpp"
#include "app/level_run.hpp"
#include "app/session.hpp"
#include "platform/audio_out/sound_out.hpp"
#include "platform/audio_out/synth.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/store.hpp"
#include "test_support.hpp"
#include "wave_file.hpp"

namespace gb::audio_out {
namespace {

using test::read_wave;
using test::Wave;

// The clip names and lengths come from audio.json, so a clip added there is checked here without a
// change to this test.
TEST(Synth, EveryClipOfTheContentAndEveryCueSoundsForItsLength) {
    std::ifstream file(std::string(GRIDBLADE_CONTENT_DIR) + "/audio.json");
    ASSERT_TRUE(file);
    const auto audio = nlohmann::json::parse(file);
    std::vector<std::pair<std::string, float>> clips;
    for (const auto& [name, clip] : audio.at("clips").items()) clips.emplace_back(name, clip.at("seconds").get<float>());
    // These names are added whether or not audio.json has them, at 0.4 s each; even "unknown" must
    // give an audible sound.
    for (const char* cue : {"sword_swing", "sword_hit", "block", "step_0", "music_calm", "music_battle", "unknown"})
        clips.emplace_back(cue, 0.4f);
    for (const auto& [name, seconds] : clips) {
        const auto pcm = synthesize(name, seconds);
        // The product is cut down to whole samples, so a synthesize() that rounded a fractional
        // length up would fail here.
        EXPECT_EQ(pcm.size(), static_cast<std::size_t>(seconds * kSampleRate)) << name;
        EXPECT_GT(peak(pcm), 10000) << name;
    }
    // Different things sound different.
    EXPECT_NE(synthesize("door_open", 1), synthesize("enemy_death_1", 1));
    EXPECT_NE(synthesize("battle_sting_1", 2), synthesize("battle_sting_2", 2));
}

TEST(SoundOut, ABattleIsHeardAtItsStingAndSilenceBefore) {
    test::TempDir dir;
    const std::string out = (dir.path() / "out.wav").string();
    const std::string conf = (dir.path() / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << out << "\n";
    // OpenAL Soft takes its settings from the file this variable names, so it must be set before
    // SoundOut opens the device below; otherwise nothing would be written to out.wav.
    setenv("ALSOFT_CONF", conf.c_str(), 1);

    app::Session session(app::content_root(""), std::make_unique<MemoryStore>(), 4);
    World& world = session.world();
    ASSERT_TRUE(app::open_level(session, "Level1.1"));
    app::ArenaScript script(world);
    // The script acts from inside world.step(), so the loops below play the level just by stepping
    // the world.
    world.add_input_system([&script](World&) { script.step(); });
    Audio& audio = world.service<Audio>();

    std::ostringstream log;
    // Taken just before the device opens, so that seconds counted from here serve as positions in
    // the wave file.
    const auto opened = std::chrono::steady_clock::now();
    double sting_at = -1;
    {
        // The enclosing block ends this object's life before read_wave(), so the device is closed
        // and the file finished when it is read.
        SoundOut sound(log);
        ASSERT_TRUE(sound.available()) << log.str();
        // Everything before the battle sounds at -80 dB, the music throughout.
        audio.set_parameter("MusicVol", -80);
        audio.set_parameter("sfxVol1", -80);
        audio.set_parameter("sfxVol2", -80);
        // Real time passes with the volumes down, which records the stretch that the quiet window
        // of 0.05 to 0.35 s measures.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // At most 3600 steps of 1/30 s, two minutes of game time, run without sleeping; the first
        // sting ends the loop.
        for (int frame = 0; frame < 30 * 120 && sting_at < 0; ++frame) {
            const std::size_t before = audio.played().size();
            world.step(1.0f / 30);
            for (std::size_t i = before; i < audio.played().size(); ++i) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test: "battle_sting_1" passes.
                if (audio.played()[i].clip.rfind("battle_sting", 0) == 0) {
                    // Raised before the update below, so the sting does not start at -80 dB.
                    audio.set_parameter("sfxVol1", 0);
                    sting_at = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
                }
            }
            sound.update(world, {0, 0, 0}, {0, 0, 1}, {});
        }
        ASSERT_GE(sting_at, 0) << "no battle sting within two minutes of play";
        // The battle goes on in real time for a while.
        for (int frame = 0; frame < 36; ++frame) {
            world.step(1.0f / 30);
            sound.update(world, {0, 0, 0}, {0, 0, 1}, {});
            // 36 frames of 33 ms record about 1.2 s after the sting, enough to cover the loud
            // window, which ends at 0.8 s.
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        EXPECT_GT(sound.music_mix(), 0.0f);  // the mix heads for the battle music
    }
    const Wave wave = read_wave(out);
    ASSERT_GT(wave.rate, 0) << "no wave file written";
    const float quiet = wave.rms(0.05, 0.35);
    // A sting at 3.0 s is measured from 3.05 to 3.8 s; the late start leaves room for the delay
    // before it is heard.
    const float loud = wave.rms(sting_at + 0.05, sting_at + 0.8);
    EXPECT_LT(quiet, 0.002f);
    EXPECT_GT(loud, 0.02f) << "sting at " << sting_at << " s, " << wave.samples.size() << " samples";
}

}  // namespace
}  // namespace gb::audio_out
