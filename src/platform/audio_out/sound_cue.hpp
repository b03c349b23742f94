#pragma once
// A sound the front end adds on its own, where the game plays no clip: a
// sword swing, a hit, a block, a footstep. Plain data, so whoever watches the
// world can make cues without linking the sound output.

#include <string>

#include "platform/engine/math.hpp"

namespace gb::audio_out {

struct SoundCue {
    std::string clip;  // "sword_swing", "sword_hit", "block", "step"
    Vec3 position;
    bool step = false;  // footsteps follow the steps' volume
};

}  // namespace gb::audio_out
