#pragma once
// Plays the game from the main menu the way a player would, only through
// pointer events on the screen's controls: main menu -> level panel -> World1
// -> a level entry -> the level (played by the level autopilot through the
// virtual input) -> the exit menu's victory button -> World1 again, with the
// level panel open -> the next level, until every shipped level of the
// world is finished. At each visit of the world's select scene it checks that
// the lock pictures shown match the saved lock flags.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>

#include "app/autopilot.hpp"
#include "app/commands.hpp"
#include "platform/engine/world.hpp"

namespace gb::app {

inline constexpr std::string_view kMainMenuScene = "MainMenu";

class MenuAutopilot : public WorldListener {
public:
    // `world_number` is the world to play through; its levels with a stored
    // description (from level 1 on, without gaps) are the ones played.
    MenuAutopilot(World& world, std::int32_t world_number = 1);
    ~MenuAutopilot() override;

    // One frame of decisions; installed as an input system.
    void step();

    bool done() const { return done_; }
    const std::optional<std::string>& stuck() const { return stuck_; }

    std::int32_t levels_to_play() const { return levels_; }
    std::int32_t levels_finished() const { return finished_; }
    int rewarded_requests() const { return rewarded_requests_; }
    int ads_shown() const { return ads_shown_; }
    int lock_checks() const { return lock_checks_; }

    // Plays only the first `levels` of the world.
    void play_at_most(std::int32_t levels) { levels_ = std::max<std::int32_t>(0, std::min(levels_, levels)); }

    // How a tap reaches the screen, in screen pixels; unset: pointer events
    // straight into the screen layer. A front end routes it through its own
    // mouse or touch path.
    std::function<void(const Vec2& screen)> tap;
    // The level autopilot's controls; unset: the virtual input directly.
    std::function<std::unique_ptr<AutopilotControls>()> level_controls;

    bool die_once_per_arena = false;  // passed on to the level autopilot
    float stuck_seconds = 20;         // real seconds on one screen without a way on

    void on_scene_loaded(std::string_view name) override;
    void on_event(std::string_view kind, std::string_view text) override;

private:
    bool click(const std::string& control);
    void on_world_screen();
    void on_level_screen();
    void give_up(std::string reason);

    World& world_;
    std::int32_t world_number_;
    std::string world_scene_;
    std::int32_t levels_ = 0;
    std::int32_t finished_ = 0;
    std::unique_ptr<Autopilot> level_pilot_;
    bool goal_reached_ = false;
    bool locks_checked_ = false;
    bool done_ = false;
    std::optional<std::string> stuck_;
    int frames_in_scene_ = 0;
    int pause_frames_ = 0;
    double screen_since_ = 0;
    int rewarded_requests_ = 0;
    int ads_shown_ = 0;
    int lock_checks_ = 0;
};

// Steps the world until the menu autopilot is done, stuck or out of time
// (options.time_limit per level), says the summary and returns the exit code:
// 0 when every level was finished without an error report, 1 otherwise.
int run_menu_autopilot(World& world, MenuAutopilot& pilot, const PlayOptions& options,
                       const std::function<void(const std::string&)>& say, std::ostream& err);

}  // namespace gb::app
