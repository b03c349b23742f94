/*
 * Normalises the two frame pacing settings, stores them and emits a "display" event only when the
 * stored value really changes.
 */
#include "platform/ui/display.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/world.hpp"

namespace gb {

// 0 and -5 both become kPlatformDefault, so going from one to the other counts as no change.
void Display::set_target_frame_rate(std::int32_t frames_per_second) {
    // Any value of 0 or below asks for the platform's own rate.
    const std::int32_t rate = frames_per_second > 0 ? frames_per_second : kPlatformDefault;
    if (rate == target_frame_rate_) return;
    target_frame_rate_ = rate;
    world_.emit_event("display", rate > 0 ? "target frame rate " + std::to_string(rate)
                                          : std::string("target frame rate: platform default"));
}

// The clamp comes before the comparison: asking for 7 stores 4, and asking for 9 after that emits
// nothing.
void Display::set_vsync_count(std::int32_t blanks) {
    blanks = std::clamp(blanks, 0, 4);
    if (blanks == vsync_count_) return;
    vsync_count_ = blanks;
    world_.emit_event("display", blanks == 0 ? std::string("vertical sync off")
                                             : "vertical sync every " + std::to_string(blanks) +
                                                   " blank(s)");
}

}  // namespace gb
