#pragma once
// The platform's frame pacing: a target frame rate and the vertical sync
// setting (vertical blanks to wait per frame, 0 = off). They are app-wide and
// outlive scene changes; a front end honours them (with vertical sync on, the
// display's rate wins; off, the target frame rate is the cap).

#include <cstdint>

namespace gb {

class World;

class Display {
public:
    static constexpr std::int32_t kPlatformDefault = -1;  // the platform chooses

    explicit Display(World& world) : world_(world) {}

    std::int32_t target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(std::int32_t frames_per_second);
    std::int32_t vsync_count() const { return vsync_count_; }
    void set_vsync_count(std::int32_t blanks);

private:
    World& world_;
    std::int32_t target_frame_rate_ = kPlatformDefault;
    std::int32_t vsync_count_ = 1;
};

}  // namespace gb
