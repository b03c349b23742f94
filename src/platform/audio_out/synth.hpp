#pragma once
// The game's sounds, made from a few oscillators, noise and envelopes at
// load time instead of shipped as recordings: each clip name of the content
// (door_open, battle_sting_2, enemy_death_1, ...) and the front end's own
// cues (sword swing, hit, block, step) and music loops (calm, battle) has a
// recipe, chosen by the name's stem. Mono, 16-bit.

#include <cstdint>
#include <string_view>
#include <vector>

namespace gb::audio_out {

inline constexpr int kSampleRate = 22050;

// `seconds` of the clip (its length in the content); a name without a
// recipe gets a short neutral blip, so no sound is ever missing.
std::vector<std::int16_t> synthesize(std::string_view clip, float seconds);

// The peak absolute sample, 0 to 32767 (for tests and the synth tool).
int peak(const std::vector<std::int16_t>& samples);

}  // namespace gb::audio_out
