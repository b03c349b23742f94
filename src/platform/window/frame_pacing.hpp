#pragma once
// How fast the window's loop runs: the game's own settings (a target frame
// rate and the vertical blanks to wait per frame) unless the command line
// fixes a rate. With vertical sync on, the display's rate wins; the loop
// still caps at that rate, so a display whose swap does not wait (a virtual
// one) does not spin.

#include <optional>
#include <string>

namespace gb::window {

// The rate when neither the game nor the command line names one: the
// game's usual 30 frames per second.
inline constexpr int kDefaultFrameRate = 30;
// The refresh rate assumed when the display does not tell its own.
inline constexpr int kAssumedRefreshRate = 60;

struct FramePacing {
    int swap_interval = 0;        // vertical blanks per swap; 0: vertical sync off
    double frames_per_second = 0;  // the loop's cap
    std::string reason;            // where the rate came from, for a person to read

    bool operator==(const FramePacing& other) const {
        return swap_interval == other.swap_interval && frames_per_second == other.frames_per_second;
    }
};

// `target_frame_rate` <= 0 means the platform's choice; `vsync_count` is the
// blanks to wait (0 off); `refresh_rate` <= 0 when the display is silent
// about it; `fps_override` is the command line's rate.
FramePacing choose_frame_pacing(int target_frame_rate, int vsync_count, int refresh_rate,
                                std::optional<int> fps_override);

// "30 frames per second, vertical sync off (the game's target frame rate)".
std::string describe(const FramePacing& pacing);

}  // namespace gb::window
