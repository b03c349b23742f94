/*
 * Plays the menus and levels of one world by pressing named controls, until its playable levels
 * are finished or it gets stuck. Scene loads and world events arrive through the listener calls
 * and set the state that step() reads. In a level scene step() hands over to a level pilot until
 * the goal event, then presses the victory button; elsewhere it goes from the main menu to the
 * world screen to the next level. run_menu_autopilot() steps the world and turns the outcome into
 * an exit code.
 */
#include "app/menu_autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "economy/progress_keys.hpp"
#include "economy/score_manager.hpp"
#include "level/load_level_manager.hpp"
#include "platform/ui/ui.hpp"

namespace gb::app {

namespace {
// Frames to wait after a press, as a player's hand would, before the next one.
constexpr int kPauseFrames = 12;
}  // namespace

// Counts playable levels from 1 up and stops at the first one without a description, so
// descriptions for 1, 2 and 4 give two levels. The object registers itself as a listener here and
// leaves in the destructor, so the world has to outlive it.
MenuAutopilot::MenuAutopilot(World& world, std::int32_t world_number)
    : world_(world), world_number_(world_number),
      world_scene_("World" + std::to_string(world_number)) {
    world_.add_listener(this);
    // The levels of the world that can be played: a description is stored for each.
    while (levels_ < keys::kLevelsPerWorld &&
           world_.content().load_template(std::string(kLevelDescriptionFolder) +
                                          keys::level_name(world_number_, levels_ + 1)))
        ++levels_;
}

MenuAutopilot::~MenuAutopilot() {
    world_.remove_listener(this);
}

// State of the previous scene is reset, and the first press in the new one waits too. A level
// pilot exists only in level scenes, which is how step() tells them from menus.
void MenuAutopilot::on_scene_loaded(std::string_view name) {
    frames_in_scene_ = 0;
    pause_frames_ = kPauseFrames;
    screen_since_ = world_.clock().unscaled_time();
    locks_checked_ = false;
    goal_reached_ = false;
    level_pilot_.reset();
    if (keys::is_level_name(name)) {
        level_pilot_ = std::make_unique<Autopilot>(world_);
        level_pilot_->die_once_per_arena = die_once_per_arena;
        if (level_controls) level_pilot_->use_controls(level_controls());
    }
}

void MenuAutopilot::on_event(std::string_view kind, std::string_view text) {
    if (kind == "goal") goal_reached_ = true;
    if (kind == "ads" && text.rfind("is ready rewardedVideo", 0) == 0) ++rewarded_requests_;
    if (kind == "ads" && text.rfind("show ", 0) == 0) ++ads_shown_;
}

void MenuAutopilot::give_up(std::string reason) {
    if (!stuck_) stuck_ = std::move(reason);
}

// Returns false when no such control is on the screen, so callers can try one name and then
// another. A press restarts both the pause and the time after which a menu screen counts as stuck.
bool MenuAutopilot::click(const std::string& name) {
    Ui& ui = world_.service<Ui>();
    Object* control = ui.control_named(name);
    if (!control) return false;
    const Rect& r = control->get_component<RectTransform>()->screen_rect();
    const Vec2 middle{r.x + r.width / 2, r.y + r.height / 2};
    if (tap) {
        tap(middle);
    } else {
        ui.pointer_down(0, middle);
        ui.pointer_up(0, middle);
    }
    pause_frames_ = kPauseFrames;
    screen_since_ = world_.clock().unscaled_time();
    return true;
}

void MenuAutopilot::step() {
    if (done_ || stuck_) return;
    ++frames_in_scene_;
    const std::string& scene = world_.scene_name();
    // Checked before the pause, because the level pilot has to act from the first frame of a
    // level.
    if (level_pilot_) {
        on_level_screen();
        return;
    }
    if (pause_frames_ > 0) {
        --pause_frames_;
        return;
    }
    if (world_.clock().unscaled_time() - screen_since_ > stuck_seconds) {
        give_up("no way on from the screen of " + scene);
        return;
    }
    if (scene == "MainMenu") {
        // The level panel may be open already (after a victory); else open it.
        if (!click(world_scene_ + "Button") && !click("PlayButton"))
            give_up("the main menu shows neither the worlds nor the play button");
    } else if (scene == world_scene_) {
        on_world_screen();
    }
}

void MenuAutopilot::on_world_screen() {
    if (!locks_checked_) {
        // The lock pictures shown must be the saved flags.
        for (std::int32_t l = 2; l <= keys::kLevelsPerWorld; ++l) {
            Object* lock = world_.find("LockedLevel" + std::to_string(l));
            const auto* picture = lock ? lock->get_component<Image>() : nullptr;
            if (!picture) {
                give_up("no lock picture for level " + std::to_string(l));
                return;
            }
            const bool unlocked = world_.store().get_int(keys::level_key(world_number_, l)) == 1;
            // The picture stands for locked, so it must be the opposite of the flag; equal values
            // are the mismatch. A flag of 1 with the picture still enabled ends the run as stuck.
            if (picture->enabled() == unlocked) {
                give_up("the lock picture of level " + std::to_string(l) + " shows " +
                        (picture->enabled() ? "locked" : "unlocked") + " but the flag says " +
                        (unlocked ? "unlocked" : "locked"));
                return;
            }
        }
        locks_checked_ = true;
        ++lock_checks_;
        world_.emit_event("autopilot", "lock pictures match the saved flags");
    }
    // Tested on the world screen, so the run ends only after the way back from the last level has
    // worked too. With no playable levels it ends on the first visit.
    if (finished_ >= levels_) {
        done_ = true;
        return;
    }
    // The world's own panel first shows over the level panel; a victory skips it.
    if (click("ChooseLevelButton")) return;
    if (!click("Level" + std::to_string(finished_ + 1) + "Button"))
        give_up("no entry for level " + std::to_string(finished_ + 1));
}

void MenuAutopilot::on_level_screen() {
    if (!goal_reached_) {
        level_pilot_->step();
        if (level_pilot_->stuck()) give_up(*level_pilot_->stuck());
        return;
    }
    // Playing the level does not use up the pause set when the scene loaded, so it runs here,
    // after the goal.
    if (pause_frames_ > 0) {
        --pause_frames_;
        return;
    }
    if (click("VictoryButton")) {
        ++finished_;
        goal_reached_ = false;
        return;
    }
    if (world_.clock().unscaled_time() - screen_since_ > stuck_seconds)
        give_up("the exit menu did not show after the goal");
}

int run_menu_autopilot(World& world, MenuAutopilot& pilot, const PlayOptions& options,
                       const std::function<void(const std::string&)>& say, std::ostream& err) {
    say("autopilot: from the main menu through " + std::to_string(pilot.levels_to_play()) +
        " level(s) of World1");
    const double per_level = std::ceil(options.time_limit / options.frame_time);
    // With a limit of 100 s and frames of 0.03 s a level gets 3334 frames, and three levels share
    // 10002. With nothing to play, one level's time is still given for the menus.
    const auto limit = static_cast<long>(per_level * std::max(1, pilot.levels_to_play()));
    long frame = 0;
    // Only the world is stepped here, so the pilot's step() must already be part of the world's
    // frame.
    for (; frame < limit && !pilot.done() && !pilot.stuck(); ++frame) world.step(options.frame_time);
    const std::size_t errors = world.error_reports().size();
    say("autopilot: " + std::to_string(pilot.levels_finished()) + " of " +
        std::to_string(pilot.levels_to_play()) + " level(s) finished, score " +
        std::to_string(ScoreManager::score) + ", " + std::to_string(pilot.rewarded_requests()) +
        " rewarded video(s) requested, " + std::to_string(pilot.ads_shown()) + " ad(s) shown, " +
        std::to_string(pilot.lock_checks()) + " lock check(s), " + std::to_string(errors) +
        " error report(s)");
    if (pilot.stuck()) {
        say("autopilot: stuck: " + *pilot.stuck());
        err << "gridblade play: the autopilot is stuck: " << *pilot.stuck() << "\n";
        return 1;
    }
    if (!pilot.done()) {
        say("autopilot: time limit reached");
        err << "gridblade play: the autopilot did not finish within the time limit\n";
        return 1;
    }
    // A run that finished every level still fails when the world collected error reports.
    if (errors > 0) {
        err << "gridblade play: " << errors << " error report(s) on the way\n";
        return 1;
    }
    say("autopilot: back at " + world.scene_name() + ", every level finished");
    return 0;
}

}  // namespace gb::app
