/*
 * Plays the world's sounds through OpenAL, with a pool of voices for short sounds and two looping
 * music sources that cross-fade by gain. Each update works out the mix, places the listener, then
 * plays the records added since the last call and the cues passed in. Buffers are synthesized once
 * per clip name and kept until destruction. With no device, context_ stays null and update returns
 * before its first OpenAL call.
 */
#include "platform/audio_out/sound_out.hpp"

#include <algorithm>
#include <cmath>

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/audio_out/synth.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/world.hpp"

namespace gb::audio_out {

namespace {

constexpr int kVoices = 24;
constexpr float kMusicSeconds = 16;

// A mixer parameter in decibels as a gain; missing or silly values are 0 dB.
float gain_of(Audio& audio, const char* name) {
    const auto db = audio.parameter(name);
    if (!db || !std::isfinite(*db)) return 1;
    // Twenty decibels are a factor of ten: -20 gives 0.1, and the clamp keeps the gain between
    // 0.0001 and 10.
    return std::pow(10.0f, std::clamp(*db, -80.0f, 20.0f) / 20.0f);
}

ALCdevice* as_device(void* p) {
    return static_cast<ALCdevice*>(p);
}

}  // namespace

SoundOut::SoundOut(std::ostream& log) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        log << "no audio device: the game runs silent\n";
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // The context may exist and still fail to become current, so it is destroyed before its
        // device is closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        log << "the audio device does not take a context: the game runs silent\n";
        return;
    }
    device_ = device;
    context_ = context;
    voices_.resize(kVoices);
    alGenSources(kVoices, voices_.data());
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    for (ALuint voice : voices_) {
        // Full volume up to distance 6, then falling: at 16 the gain is 6 / (6 + 0.6 * 10) = 0.5.
        alSourcef(voice, AL_REFERENCE_DISTANCE, 6);
        alSourcef(voice, AL_ROLLOFF_FACTOR, 0.6f);
    }
    auto loop = [this](const char* clip) {
        ALuint source = 0;
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer(clip, kMusicSeconds)));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);  // music follows the listener
        // Both tracks start silent and keep running; update changes only their gains.
        alSourcef(source, AL_GAIN, 0);
        alSourcePlay(source);
        return source;
    };
    calm_ = loop("music_calm");
    battle_ = loop("music_battle");
}

SoundOut::~SoundOut() {
    if (!context_) return;
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // uses.
    alDeleteSources(static_cast<ALsizei>(voices_.size()), voices_.data());
    alDeleteSources(1, &calm_);
    alDeleteSources(1, &battle_);
    for (auto& [name, id] : buffers_) alDeleteBuffers(1, &id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(as_device(device_));
}

// The length counts only on the first request for a clip; later ones get the stored buffer
// whatever they ask for.
unsigned SoundOut::buffer(const std::string& clip, float seconds) {
    auto it = buffers_.find(clip);
    if (it != buffers_.end()) return it->second;
    const std::vector<std::int16_t> pcm = synthesize(clip, seconds);
    ALuint id = 0;
    alGenBuffers(1, &id);
    // Mono matters: OpenAL does not position sounds with more channels.
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 kSampleRate);
    buffers_.emplace(clip, id);
    return id;
}

void SoundOut::play(World& world, const std::string& clip, const Vec3& position, float gain) {
    float seconds = 0.3f;
    Audio& audio = world.service<Audio>();
    if (audio.has_clip(clip)) seconds = audio.clip(clip).seconds;
    // The next voice that is free, else the oldest one is cut off.
    ALuint voice = voices_[next_voice_];
    // With 24 voices and next_voice_ at 22, the search tries 22, 23, 0 and so on. If 0 is the
    // first free one, it is used and the next search starts at 1; if all are playing, 22 is cut
    // off.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        ALint state = 0;
        alGetSourcei(voices_[(next_voice_ + i) % voices_.size()], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            voice = voices_[(next_voice_ + i) % voices_.size()];
            next_voice_ = (next_voice_ + i) % voices_.size();
            break;
        }
    }
    next_voice_ = (next_voice_ + 1) % voices_.size();
    // OpenAL rejects a new buffer on a playing source, so the voice is stopped first.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer(clip, seconds)));
    // Stings and menu sounds are the music's and the screen's: they sound at the listener.
    const bool relative = clip.find("sting") != std::string::npos || clip.rfind("menu_", 0) == 0;
    // Set on every play, since a reused voice keeps the mode of its previous sound.
    alSourcei(voice, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    if (relative) {
        alSource3f(voice, AL_POSITION, 0, 0, 0);
    } else {
        alSource3f(voice, AL_POSITION, position.x, position.y, position.z);
    }
    alSourcef(voice, AL_GAIN, gain);
    alSourcePlay(voice);
    ++started_;
}

void SoundOut::update(World& world, const Vec3& listener, const Vec3& forward,
                      const std::vector<SoundCue>& cues) {
    Audio& audio = world.service<Audio>();
    const auto& played = audio.played();
    if (world_ != &world || played.size() < seen_) seen_ = 0;  // another world, or its record was cleared
    world_ = &world;

    // The music mix follows the snapshot blend: 0 calm, 1 battle.
    if (audio.target_snapshot() != target_) {
        target_ = audio.target_snapshot();
        // Fading from the current mix avoids a jump when the target changes midway: from 0.4
        // towards calm, half the blend gives 0.2.
        mix_from_ = mix_;
    }
    const float goal = target_ == "inCombat" ? 1.0f : 0.0f;
    mix_ = mix_from_ + (goal - mix_from_) * std::clamp(audio.blend_progress(), 0.0f, 1.0f);
    if (!context_) {
        // Sounds count as seen even in silence, so the mark keeps up with the record.
        seen_ = played.size();
        return;
    }
    const float music = gain_of(audio, "MusicVol");
    alSourcef(calm_, AL_GAIN, music * (1 - mix_) * 0.7f);
    alSourcef(battle_, AL_GAIN, music * mix_ * 0.8f);

    // The listener stands where the camera is. OpenAL is right-handed; the
    // world is left-handed, so z is mirrored.
    alListener3f(AL_POSITION, listener.x, listener.y, -listener.z);
    const float orientation[] = {forward.x, forward.y, -forward.z, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);

    const float action = gain_of(audio, "sfxVol1");
    const float steps = gain_of(audio, "sfxVol2");
    for (; seen_ < played.size(); ++seen_) {
        const SoundPlayed& sound = played[seen_];
        // Mirrored like the listener, because play passes the position on unchanged.
        const Vec3 p{sound.position.x, sound.position.y, -sound.position.z};
        play(world, sound.clip, p, action);
    }
    // Cues have no seen mark, so each one passed in sounds on every call that contains it.
    for (const SoundCue& cue : cues)
        play(world, cue.clip, {cue.position.x, cue.position.y, -cue.position.z}, cue.step ? steps * 0.5f : action);
}

}  // namespace gb::audio_out
