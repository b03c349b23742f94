/*
 * Picks the loop's rate cap and swap interval from the first positive source, in the order
 * override, vertical sync, target rate, default, and words the result for a person.
 */
#include "platform/window/frame_pacing.hpp"

#include <algorithm>
#include <cstdio>

namespace gb::window {

FramePacing choose_frame_pacing(int target_frame_rate, int vsync_count, int refresh_rate,
                                std::optional<int> fps_override) {
    FramePacing pacing;
    // A zero or negative override counts as none. A positive one leaves swap_interval at 0, so
    // vertical sync is off.
    if (fps_override && *fps_override > 0) {
        pacing.frames_per_second = *fps_override;
        pacing.reason = "--fps";
        return pacing;
    }
    if (vsync_count > 0) {
        const int refresh = refresh_rate > 0 ? refresh_rate : kAssumedRefreshRate;
        pacing.swap_interval = vsync_count;
        // Two blanks on a 60 Hz display give 30; the cast keeps fractions, so 75 Hz gives 37.5.
        pacing.frames_per_second = static_cast<double>(refresh) / vsync_count;
        pacing.reason = "the game's vertical sync on a " + std::to_string(refresh) + " Hz display";
        return pacing;
    }
    if (target_frame_rate > 0) {
        pacing.frames_per_second = target_frame_rate;
        pacing.reason = "the game's target frame rate";
    } else {
        pacing.frames_per_second = kDefaultFrameRate;
        pacing.reason = "the default rate";
    }
    return pacing;
}

std::string describe(const FramePacing& pacing) {
    char rate[32];
    // %g drops trailing zeros, so 30.0 prints as 30.
    std::snprintf(rate, sizeof rate, "%g", pacing.frames_per_second);
    std::string text = std::string(rate) + " frames per second, vertical sync ";
    text += pacing.swap_interval > 0 ? "every " + std::to_string(pacing.swap_interval) + " blank(s)" : "off";
    return text + " (" + pacing.reason + ")";
}

}  // namespace gb::window
