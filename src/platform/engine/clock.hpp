#pragma once
// The game clock. Game time is real time times the time scale; at time
// scale 0 game time stands still, and so does every timed wait.

#include <cstdint>

namespace gb {

class Clock {
public:
    static constexpr float kFixedStep = 0.02f;  // seconds of game time per fixed-rate step

    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }

    // The setting a running controller (the hero) writes into the clock every
    // frame. A new scene starts with the last one written (1 before any), so a
    // stop made in one scene does not carry into a scene without a controller.
    void set_controller_time_scale(float scale) {
        set_time_scale(scale);
        controller_time_scale_ = time_scale_;
    }
    float controller_time_scale() const { return controller_time_scale_; }
    void begin_scene() { time_scale_ = controller_time_scale_; }

    double time() const { return time_; }                    // game seconds since the run began
    double unscaled_time() const { return unscaled_time_; }  // real seconds since the run began
    float delta_time() const { return delta_time_; }         // game seconds of this frame
    float unscaled_delta_time() const { return unscaled_delta_; }
    std::int64_t frame() const { return frame_; }

    // Starts a frame of `real_seconds`; returns the game seconds it covers.
    float begin_frame(float real_seconds) {
        if (real_seconds < 0) real_seconds = 0;
        ++frame_;
        unscaled_delta_ = real_seconds;
        unscaled_time_ += real_seconds;
        delta_time_ = real_seconds * time_scale_;
        time_ += delta_time_;
        return delta_time_;
    }

private:
    float time_scale_ = 1.0f;
    float controller_time_scale_ = 1.0f;
    double time_ = 0;
    double unscaled_time_ = 0;
    float delta_time_ = 0;
    float unscaled_delta_ = 0;
    std::int64_t frame_ = 0;
};

}  // namespace gb
