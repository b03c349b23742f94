#pragma once
// Makes the world's sound heard through OpenAL: every clip the game played
// (audio sources and one-shots at a point) sounds once at its place, the
// calm and battle music loops follow the mixer's snapshot blend, the
// exposed parameters set the volumes ("sfxVol1" actions, "sfxVol2" steps,
// "MusicVol" music, in decibels), and the front end's own cues (swings,
// hits, blocks, steps) join in. With no audio device it stays silent and
// says so once.

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio_out/sound_cue.hpp"
#include "platform/engine/math.hpp"

namespace gb {
class World;
}

namespace gb::audio_out {

class SoundOut {
public:
    explicit SoundOut(std::ostream& log);
    ~SoundOut();
    SoundOut(const SoundOut&) = delete;
    SoundOut& operator=(const SoundOut&) = delete;

    bool available() const { return context_ != nullptr; }

    // Once per frame, after the world's step.
    void update(World& world, const Vec3& listener, const Vec3& forward,
                const std::vector<SoundCue>& cues);

    // Clips started so far (one-shots and cues), for tests.
    std::size_t started() const { return started_; }
    float music_mix() const { return mix_; }  // 0 calm .. 1 battle

private:
    unsigned buffer(const std::string& clip, float seconds);
    void play(World& world, const std::string& clip, const Vec3& position, float gain);

    void* device_ = nullptr;
    void* context_ = nullptr;
    std::map<std::string, unsigned> buffers_;
    std::vector<unsigned> voices_;
    std::size_t next_voice_ = 0;
    unsigned calm_ = 0, battle_ = 0;
    const World* world_ = nullptr;
    std::size_t seen_ = 0;
    std::string target_;
    float mix_ = 0, mix_from_ = 0;
    std::size_t started_ = 0;
};

}  // namespace gb::audio_out
