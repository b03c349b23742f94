/*
 * Turns a clip name and a length into 16-bit samples. synthesize() takes the first recipe whose
 * stem begins the name; the recipe adds notes, noise and glides into one float buffer, which is
 * then scaled by its own loudest sample and rounded. The helpers add to what is already in the
 * buffer, so layers mix freely and may pass 1.0 until that last scaling. Noise seeds are fixed and
 * nothing is kept between calls, so a name and length give the same sound again.
 */
#include "platform/audio_out/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace gb::audio_out {

namespace {

constexpr float kTau = 6.2831853f;

// A linear congruential generator whose state wraps at 32 bits.
struct Noise {
    std::uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits, the least random ones, leaves 0 to 2^24 - 1, which a float
        // holds exactly; the division and shift map that to -1 up to just under 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

// Attack then exponential decay.
float envelope(float t, float attack, float decay) {
    // With an attack of 0 this test fails for t = 0, so nothing is divided by zero.
    if (t < attack) return t / attack;
    // Falls to about 0.37 of the peak after `decay` seconds and does not reach zero: a note's
    // length is what cuts it off.
    return std::exp(-(t - attack) / decay);
}

float tone(float phase, float brightness) {
    // A sine with a few harmonics: brightness 0 is a pure sine.
    return std::sin(phase) + brightness * (0.5f * std::sin(2 * phase) + 0.25f * std::sin(3 * phase));
}

bool starts(std::string_view name, std::string_view stem) {
    return name.substr(0, stem.size()) == stem;
}

// A variant number from the name's last digit, to vary the pitch of "_1", "_2", ...
int variant(std::string_view name) {
    // Only the last character counts: "battle_sting_2" gives 2, a name ending in "_12" also gives
    // 2, and an empty name gives 0.
    return !name.empty() && name.back() >= '0' && name.back() <= '9' ? name.back() - '0' : 0;
}

using Buffer = std::vector<float>;

// `start` must not be negative, as it becomes an index. Whatever runs past the buffer is cut, and
// a negative length adds nothing, which recipes rely on when they pass "seconds minus an offset"
// for a short clip.
void add_note(Buffer& out, float start, float length, float frequency, float gain, float brightness,
              float attack = 0.01f, float decay = 0.3f) {
    const int first = static_cast<int>(start * kSampleRate);
    const int count = static_cast<int>(length * kSampleRate);
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        out[first + i] += gain * envelope(t, attack, decay) * tone(kTau * frequency * t, brightness);
    }
}

void add_noise(Buffer& out, float start, float length, float gain, float attack, float decay,
               float smoothing, std::uint32_t seed) {
    Noise noise{seed};
    float low = 0;
    const int first = static_cast<int>(start * kSampleRate);
    const int count = static_cast<int>(length * kSampleRate);
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        low += (noise.next() - low) * smoothing;  // smoothing < 1 darkens the noise
        out[first + i] += gain * envelope(t, attack, decay) * low;
    }
}

// A tone gliding from one pitch to another.
void add_glide(Buffer& out, float start, float length, float from, float to, float gain, float brightness) {
    const int first = static_cast<int>(start * kSampleRate);
    const int count = static_cast<int>(length * kSampleRate);
    float phase = 0;
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const float u = static_cast<float>(i) / count;
        // The phase is summed sample by sample because the pitch changes: multiplying the current
        // pitch by the elapsed time would sweep too far.
        phase += kTau * (from + (to - from) * u) / kSampleRate;
        // Rises over the first twentieth of the glide, then follows the straight fall to zero at
        // its end.
        const float fade = std::min(1.0f, u * 20) * (1 - u);
        out[first + i] += gain * fade * tone(phase, brightness);
    }
}

float midi(int note) {
    // Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220 Hz and 81 gives 880 Hz.
    return 440.0f * std::pow(2.0f, (static_cast<float>(note) - 69) / 12.0f);
}

// A loop of `bars` bars of four beats over a chord progression; the battle
// loop is faster, lower and has drums.
void music(Buffer& out, bool battle) {
    const float beat = battle ? 0.3f : 0.5f;
    // Note numbers for midi(). A chord lasts four beats, so the progression comes round after 16:
    // 8 s calm, 4.8 s in battle.
    const int progression[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
    const float seconds = static_cast<float>(out.size()) / kSampleRate;
    int step = 0;
    // `t` gathers rounding error; the small margin keeps that from starting an extra beat at the
    // very end.
    for (float t = 0; t < seconds - 1e-3f; t += beat, ++step) {
        const int* chord = progression[(step / 4) % 4];
        if (step % 4 == 0) {
            for (int k = 0; k < 3; ++k) add_note(out, t, beat * 4, midi(chord[k] - (battle ? 12 : 0)), 0.09f, 0.2f, 0.05f, 1.2f);
            add_note(out, t, beat * 2, midi(chord[0] - 24), 0.18f, 0.4f, 0.01f, 0.5f);
        }
        // A melody note on every beat, from the chord.
        add_note(out, t, beat, midi(chord[(step * 7) % 3] + 12), battle ? 0.08f : 0.06f, 0.6f, 0.01f, beat * 0.6f);
        // Even beats get a loud, dark thump and odd beats a softer, brighter tick; the seed moves
        // with the step so that successive hits differ.
        if (battle) {
            add_noise(out, t, 0.12f, step % 2 ? 0.25f : 0.4f, 0.002f, 0.05f, step % 2 ? 0.9f : 0.15f,
                      static_cast<std::uint32_t>(step + 7));
        }
    }
}

}  // namespace

std::vector<std::int16_t> synthesize(std::string_view name, float seconds) {
    // Even a zero or negative length yields 1102 samples, so the buffer is not empty and is longer
    // than the closing fade.
    seconds = std::clamp(seconds, 0.05f, 60.0f);
    Buffer out(static_cast<std::size_t>(seconds * kSampleRate), 0.0f);
    const float v = static_cast<float>(variant(name));
    if (starts(name, "music_calm")) {
        music(out, false);
    } else if (starts(name, "music_battle")) {
        music(out, true);
    } else if (starts(name, "battle_sting")) {
        // A rising brass-like call of three notes and a held chord.
        const int base = 50 + static_cast<int>(v);
        // The variant shifts the whole call by semitones: "battle_sting_2" plays 52, then 57, then
        // the chord 64, 71, 76.
        add_note(out, 0.0f, 0.5f, midi(base), 0.35f, 0.9f, 0.02f, 0.3f);
        add_note(out, 0.25f, 0.5f, midi(base + 5), 0.35f, 0.9f, 0.02f, 0.3f);
        for (int k : {0, 7, 12})
            add_note(out, 0.5f, seconds - 0.5f, midi(base + 12 + k), 0.25f, 0.9f, 0.03f, seconds * 0.4f);
        add_noise(out, 0.5f, 0.4f, 0.3f, 0.002f, 0.15f, 0.2f, 11);
    } else if (starts(name, "level_sting")) {
        // A bright rising arpeggio.
        for (int k = 0; k < 6; ++k)
            add_note(out, 0.18f * k, seconds - 0.18f * k, midi(60 + v + std::array<int, 6>{0, 4, 7, 12, 16, 19}[k]), 0.2f, 0.5f, 0.01f, 0.8f);
    } else if (starts(name, "enemy_spawn")) {
        add_glide(out, 0, seconds, 90 + 20 * v, 420, 0.35f, 0.8f);
        add_noise(out, 0, seconds, 0.3f, seconds * 0.5f, seconds * 0.3f, 0.3f, 3);
    } else if (starts(name, "enemy_death")) {
        // A higher variant starts lower: "enemy_death_1" glides from 290 Hz down to 60 Hz.
        add_glide(out, 0, seconds * 0.8f, 320 - 30 * v, 60, 0.45f, 1.0f);
        add_noise(out, 0.05f, seconds * 0.8f, 0.25f, 0.01f, 0.25f, 0.1f, 5);
    } else if (starts(name, "door_open") || starts(name, "door_close")) {
        // A heavy rumble with a creaking glide.
        add_noise(out, 0, seconds, 0.6f, 0.1f, seconds * 0.5f, 0.04f, 9);
        const bool open = starts(name, "door_open");
        add_glide(out, 0, seconds, open ? 140.0f : 220.0f, open ? 220.0f : 110.0f, 0.2f, 1.0f);
    } else if (starts(name, "hero_spawn")) {
        // `k` is both the interval and the delay, so the four notes enter at 0, 0.105, 0.18 and
        // 0.24 s.
        for (int k : {0, 7, 12, 16}) add_note(out, 0.06f * static_cast<float>(k) / 4, seconds, midi(72 + k), 0.15f, 0.1f, 0.005f, 0.5f);
    } else if (starts(name, "pickup")) {
        add_note(out, 0, 0.1f, midi(84 + v), 0.3f, 0.3f, 0.002f, 0.08f);
        add_note(out, 0.08f, seconds - 0.08f, midi(91 + v), 0.3f, 0.3f, 0.002f, 0.15f);
    } else if (starts(name, "menu_")) {
        add_note(out, 0, seconds, starts(name, "menu_back") ? 520.0f : 880.0f, 0.3f, 0.2f, 0.001f, 0.04f);
    } else if (starts(name, "sword_swing")) {
        add_noise(out, 0, seconds, 0.35f, seconds * 0.4f, seconds * 0.3f, 0.5f, 13);
    } else if (starts(name, "sword_hit")) {
        add_noise(out, 0, seconds, 0.5f, 0.001f, 0.06f, 0.6f, 17);
        add_note(out, 0, seconds, 180, 0.35f, 1.0f, 0.001f, 0.08f);
    } else if (starts(name, "block")) {
        // Metal on wood: a ringing clank.
        add_note(out, 0, seconds, 1250, 0.25f, 0.8f, 0.001f, 0.12f);
        add_note(out, 0, seconds, 1870, 0.15f, 0.5f, 0.001f, 0.08f);
        add_noise(out, 0, 0.05f, 0.4f, 0.001f, 0.02f, 0.8f, 19);
    } else if (starts(name, "step")) {
        // Here the variant picks another noise seed, not another pitch.
        add_noise(out, 0, seconds, 0.35f, 0.002f, 0.03f, 0.08f, 23 + static_cast<std::uint32_t>(v));
    } else {
        add_note(out, 0, seconds, 660, 0.25f, 0.3f, 0.005f, std::min(0.2f, seconds));
    }
    // Normalise to a common loudness (music sits lower) and end without a click.
    float top = 1e-6f;
    // Starting just above zero keeps the division below defined for a silent buffer.
    for (float s : out) top = std::max(top, std::abs(s));
    // If the loudest sample is 1.6, an effect gets a gain of 0.5 and peaks near 26214 of 32767.
    const float gain = (starts(name, "music_") ? 0.5f : 0.8f) / top;
    std::vector<std::int16_t> pcm(out.size());
    const std::size_t fade = std::min<std::size_t>(out.size(), 200);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float s = out[i] * gain;
        // The last 200 samples, about 9 ms, drop from full level to 1/200. Music is left out,
        // since the dip would be heard each time the loop comes round.
        if (i + fade >= out.size() && !starts(name, "music_")) s *= static_cast<float>(out.size() - i) / fade;
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
    }
    return pcm;
}

// An empty vector gives 0.
int peak(const std::vector<std::int16_t>& samples) {
    int top = 0;
    for (std::int16_t s : samples) top = std::max(top, std::abs(static_cast<int>(s)));
    return top;
}

}  // namespace gb::audio_out
