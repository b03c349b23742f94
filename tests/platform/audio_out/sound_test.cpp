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

namespace gb::audio_out {
namespace {

TEST(Synth, EveryClipOfTheContentAndEveryCueSoundsForItsLength) {
    std::ifstream file(std::string(GRIDBLADE_CONTENT_DIR) + "/audio.json");
    ASSERT_TRUE(file);
    const auto audio = nlohmann::json::parse(file);
    std::vector<std::pair<std::string, float>> clips;
    for (const auto& [name, clip] : audio.at("clips").items()) clips.emplace_back(name, clip.at("seconds").get<float>());
    for (const char* cue : {"sword_swing", "sword_hit", "block", "step_0", "music_calm", "music_battle", "unknown"})
        clips.emplace_back(cue, 0.4f);
    for (const auto& [name, seconds] : clips) {
        const auto pcm = synthesize(name, seconds);
        EXPECT_EQ(pcm.size(), static_cast<std::size_t>(seconds * kSampleRate)) << name;
        EXPECT_GT(peak(pcm), 10000) << name;
    }
    // Different things sound different.
    EXPECT_NE(synthesize("door_open", 1), synthesize("enemy_death_1", 1));
    EXPECT_NE(synthesize("battle_sting_1", 2), synthesize("battle_sting_2", 2));
}

// The samples of a WAV file as floats, mixed down to mono.
struct Wave {
    int rate = 0;
    std::vector<float> samples;

    float rms(double from, double to) const {
        const auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
        const auto b = std::min(samples.size(), static_cast<std::size_t>(to * rate));
        if (b <= a) return 0;
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += samples[i] * samples[i];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)));
    }
};

Wave read_wave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave wave;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return wave;
    int format = 0, channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const char* body = bytes.data() + at + 8;
        if (id == "fmt ") {
            std::uint16_t f = 0, c = 0, b = 0;
            std::uint32_t r = 0;
            std::memcpy(&f, body, 2);
            std::memcpy(&c, body + 2, 2);
            std::memcpy(&r, body + 4, 4);
            std::memcpy(&b, body + 14, 2);
            format = f == 0xFFFE ? (b == 32 ? 3 : 1) : f;  // extensible: float when 32 bits here
            channels = c;
            wave.rate = static_cast<int>(r);
            bits = b;
        } else if (id == "data") {
            // The writer may not have patched the size when killed: take what is there.
            const std::size_t length = std::min<std::size_t>(size ? size : bytes.size(), bytes.size() - at - 8);
            const int frame = channels * bits / 8;
            for (std::size_t i = 0; frame > 0 && i + frame <= length; i += frame) {
                float mixed = 0;
                for (int c = 0; c < channels; ++c) {
                    const char* s = body + i + c * bits / 8;
                    if (format == 3 && bits == 32) {
                        float v;
                        std::memcpy(&v, s, 4);
                        mixed += v;
                    } else if (bits == 16) {
                        std::int16_t v;
                        std::memcpy(&v, s, 2);
                        mixed += v / 32768.0f;
                    } else if (bits == 8) {
                        mixed += (static_cast<unsigned char>(*s) - 128) / 128.0f;
                    }
                }
                wave.samples.push_back(mixed / static_cast<float>(channels));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return wave;
}

TEST(SoundOut, ABattleIsHeardAtItsStingAndSilenceBefore) {
    test::TempDir dir;
    const std::string out = (dir.path() / "out.wav").string();
    const std::string conf = (dir.path() / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << out << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);

    app::Session session(app::content_root(""), std::make_unique<MemoryStore>(), 4);
    World& world = session.world();
    ASSERT_TRUE(app::open_level(session, "Level1.1"));
    app::ArenaScript script(world);
    world.add_input_system([&script](World&) { script.step(); });
    Audio& audio = world.service<Audio>();

    std::ostringstream log;
    const auto opened = std::chrono::steady_clock::now();
    double sting_at = -1;
    {
        SoundOut sound(log);
        ASSERT_TRUE(sound.available()) << log.str();
        // Everything before the battle sounds at -80 dB, the music throughout.
        audio.set_parameter("MusicVol", -80);
        audio.set_parameter("sfxVol1", -80);
        audio.set_parameter("sfxVol2", -80);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (int frame = 0; frame < 30 * 120 && sting_at < 0; ++frame) {
            const std::size_t before = audio.played().size();
            world.step(1.0f / 30);
            for (std::size_t i = before; i < audio.played().size(); ++i) {
                if (audio.played()[i].clip.rfind("battle_sting", 0) == 0) {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        EXPECT_GT(sound.music_mix(), 0.0f);  // the mix heads for the battle music
    }
    const Wave wave = read_wave(out);
    ASSERT_GT(wave.rate, 0) << "no wave file written";
    const float quiet = wave.rms(0.05, 0.35);
    const float loud = wave.rms(sting_at + 0.05, sting_at + 0.8);
    EXPECT_LT(quiet, 0.002f);
    EXPECT_GT(loud, 0.02f) << "sting at " << sting_at << " s, " << wave.samples.size() << " samples";
}

}  // namespace
}  // namespace gb::audio_out
