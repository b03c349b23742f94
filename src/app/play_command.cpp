/*
 * Runs one play session from its options to an exit code: it locks and opens the saved progress,
 * loads a first scene, installs whatever drives the game as input systems, and steps the world.
 * The drivers act inside world.step(), while listeners on the same world record events and raise
 * the flag that ends a level. Control then goes to the menu pilot's own loop, to the loop over
 * levels here, or to a plain count of frames. The world holds listeners by address, so they are
 * taken off before they go out of scope. The three ways of running end in finish(), which closes
 * the progress and can turn success into failure.
 */
#include <cmath>
#include <optional>

#include "app/arena_script.hpp"
#include "app/autopilot.hpp"
#include "app/autopilot_touch.hpp"
#include "app/commands.hpp"
#include "app/player_store.hpp"
#include "app/input_script.hpp"
#include "app/level_run.hpp"
#include "app/menu_autopilot.hpp"
#include "app/shop_visit.hpp"
#include "app/timeline.hpp"
#include "app/trace.hpp"
#include "economy/progress_keys.hpp"
#include "economy/score_manager.hpp"
#include "level/level_scenes.hpp"
#include "platform/ads/ad_service.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/input/input.hpp"

namespace gb::app {

namespace {

// Notices the goal being reached.
class GoalWatch : public WorldListener {
public:
    // Stays true once set, so the level loop has to clear it before the next level is stepped.
    bool reached = false;
    void on_event(std::string_view kind, std::string_view) override {
        if (kind == "goal") reached = true;
    }
};

// The level after `level` in its world; empty after the last one.
std::string next_level_name(const std::string& level) {
    // Level 3 of a world gives level 4 of the same world while that is within kLevelsPerWorld. The
    // last level, or a name that does not parse, gives the empty string that ends the run over
    // levels.
    const auto number = keys::parse_level_name(level);
    if (!number || number->level >= keys::kLevelsPerWorld) return "";
    return keys::level_name(number->world, number->level + 1);
}

}  // namespace

// Returns 2 for options that cannot be used and 1 for a run that failed. A bad --level, --ads or
// --input is found before the progress folder is locked or the store opened.
int play_command(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.level.empty() && !keys::is_level_name(options.level)) {
        err << "gridblade play: --level '" << options.level
            << "' is not a level name (Level<world>.<level>, worlds 1 to " << keys::kWorldCount
            << ", levels 1 to " << keys::kLevelsPerWorld << ")\n";
        return 2;
    }
    // Parsed here so that a bad value stops the run early, but applied after the scene is open.
    // Without the option the ad service keeps the behaviour it has.
    std::optional<AdBehaviour> ads;
    if (!options.ads.empty()) {
        try {
            ads = parse_ad_behaviour(options.ads);
        } catch (const std::exception& e) {
            err << "gridblade play: --ads " << e.what() << "\n";
            return 2;
        }
    }
    std::vector<InputCommand> input_commands;
    if (!options.input.empty()) {
        try {
            input_commands = read_input_script(options.input);
        } catch (const std::exception& e) {
            err << "gridblade play: --input " << e.what() << "\n";
            return 2;
        }
    }
    // One running game per saved progress folder: a second copy would write
    // back values read before the first one saved.
    std::string lock_problem;
    // Declared before the session and therefore destroyed after it, so the folder stays held for
    // the whole life of the store.
    const auto lock = lock_player_folder(options.world.data_dir, lock_problem);
    if (!lock) {
        err << "gridblade play: " << lock_problem << "\n";
        return 1;
    }
    Session session(content_root(options.world.content),
                    open_player_store(options.world.data_dir, err), options.world.seed);
    // A run whose progress could not be saved does not end in success.
    const auto finish = [&](int code) {
        // A failed close turns 0 into 1 but leaves another code alone, so the first cause of a
        // failure is what the caller sees.
        if (!session.close()) {
            err << "gridblade play: the progress of this run was not saved to "
                << player_store_file(options.world.data_dir).string() << " (see above)\n";
            if (code == 0) code = 1;
        }
        return code;
    };
    World& world = session.world();
    Timeline timeline(world, out);
    // Added before the first scene is loaded, so that the loading itself can reach the timeline.
    world.add_listener(&timeline);
    std::unique_ptr<TraceFile> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceFile>(world, options.trace);
        if (!trace->ok()) {
            err << "gridblade play: --trace: cannot write '" << options.trace << "'\n";
            world.remove_listener(&timeline);
            return finish(2);
        }
        world.add_listener(trace.get());
    }
    // Run notes go to the timeline and the trace alike.
    const auto say = [&](const std::string& text) {
        timeline.note(text);
        if (trace) trace->note("run", text);
    };
    say("seed " + std::to_string(session.seed()));

    bool opened = false;
    if (options.from_menu) {
        if (!options.level.empty()) {
            err << "gridblade play: --from-menu and --level exclude each other\n";
            world.remove_listener(&timeline);
            if (trace) world.remove_listener(trace.get());
            return 2;
        }
        opened = world.load_scene_now(kMainMenuScene);
    } else if (options.level.empty()) {
        // Continue with the saved choice, whatever it holds; the loader reports a bad one.
        const std::string saved = session.store().get_string(keys::LevelName);
        say("saved level name '" + saved + "'");
        // A saved value that is not a level name, such as the empty string of a fresh store, leads
        // to the shared level scene instead.
        const std::string scene =
            keys::is_level_name(saved) ? saved : std::string(kSharedLevelScene);
        opened = world.load_scene_now(scene);
    } else {
        opened = open_level(session, options.level);
    }
    if (!opened) {
        if (trace) world.remove_listener(trace.get());
        world.remove_listener(&timeline);
        return finish(1);
    }
    std::unique_ptr<ArenaScript> script;
    if (options.script == "enter-arenas") {
        script = std::make_unique<ArenaScript>(world);
        // The system holds the unique_ptr by reference, so the script has to stay in this scope
        // for as long as the world is stepped.
        world.add_input_system([&script](World&) { script->step(); });
    }
    std::unique_ptr<InputScript> input_script;
    if (!options.input.empty()) {
        input_script = std::make_unique<InputScript>(world, std::move(input_commands));
        world.add_input_system([&input_script](World&) { input_script->step(); });
    }
    std::unique_ptr<MenuAutopilot> menu_pilot;
    if (options.autopilot && options.from_menu) {
        menu_pilot = std::make_unique<MenuAutopilot>(world);
        menu_pilot->die_once_per_arena = options.die_once_per_arena;
        world.add_input_system([&menu_pilot](World&) { menu_pilot->step(); });
    }
    std::unique_ptr<Autopilot> autopilot;
    if (options.autopilot && !options.from_menu) {
        autopilot = std::make_unique<Autopilot>(world);
        autopilot->die_once_per_arena = options.die_once_per_arena;
        if (options.autopilot_input == "touch")
            autopilot->use_controls(std::make_unique<TouchControls>(world));
        // The reference is to the pointer, not the pilot: the loop below replaces the pilot
        // between levels, and this one system then drives the new one. The null test covers the
        // shop visit, when there is no pilot.
        world.add_input_system([&autopilot](World&) {
            if (autopilot) autopilot->step();
        });
    }
    if (options.hero_health > 0) {
        // A hero that has started (and taken on its bought maxima) gets the given health.
        Ref<Object> seen;
        int frames_seen = 0;
        // `seen` and `frames_seen` are copies that live inside the lambda, which is why it is
        // mutable; they carry the count from frame to frame.
        world.add_input_system([&options, seen, frames_seen](World& w) mutable {
            Object* hero = w.find_with_tag("Player");
            auto* character = hero ? hero->get_component<HeroCharacter>() : nullptr;
            if (!character) return;
            // A different hero object, for instance after a scene change, starts the count again
            // and so gets the health too.
            if (seen.get() != hero) {
                seen = hero->ref();
                frames_seen = 0;
            }
            // Acts on the second frame exactly once per hero; later damage is therefore not undone
            // by this system.
            if (++frames_seen == 2) character->health = character->maxHealth = options.hero_health;
        });
    }
    world.service<Input>();  // takes in what the scripts wrote, after them
    if (ads) world.service<AdService>().set_behaviour(*ads);
    GoalWatch goal;
    world.add_listener(&goal);
    int code = 0;
    if (menu_pilot) {
        code = run_menu_autopilot(world, *menu_pilot, options, say, err);
    } else if (autopilot) {
        // Until the goal, a dead end or the time limit; real frames keep counting
        // while the goal has stopped the clock, so the limit is in frames too.
        const auto limit = static_cast<long>(std::ceil(options.time_limit / options.frame_time));
        // `played` is the number of the level being played, so with levels = 3 the loop opens two
        // more after the first.
        for (int played = 1;; ++played) {
            long frame = 0;
            // With a limit of 60 s and frames of 0.5 s this is at most 120 steps for a level; the
            // count starts anew for the next one.
            for (; frame < limit && !goal.reached && !autopilot->stuck(); ++frame)
                world.step(options.frame_time);
            // The goal is tested first, so reaching it on the very last permitted frame still
            // counts as success.
            if (goal.reached) {
                say("autopilot: goal reached");
                // What the goal wrote, and the score the level saves as it closes.
                if (auto number =
                        keys::parse_level_name(session.store().get_string(keys::LevelName));
                    number && number->level < keys::kLevelsPerWorld) {
                    // The flag belongs to the level after the one just finished, hence the check
                    // above that the world has one.
                    const std::string key = keys::level_key(number->world, number->level + 1);
                    say("lock flag " + key + " = " + std::to_string(session.store().get_int(key)));
                }
                say("score " + std::to_string(ScoreManager::score) + ", saved as the level closes");
            } else if (autopilot->stuck()) {
                say("autopilot: stuck: " + *autopilot->stuck());
                err << "gridblade play: the autopilot is stuck: " << *autopilot->stuck() << "\n";
                code = 1;
            } else {
                say("autopilot: time limit reached");
                err << "gridblade play: the autopilot did not reach the goal within "
                    << options.time_limit << " s\n";
                code = 1;
            }
            if (code != 0 || !options.shop_between_levels || played >= options.levels) break;
            // Between two levels: the shop, then the next level of the world.
            const std::string next = next_level_name(session.store().get_string(keys::LevelName));
            if (next.empty()) break;
            // The old pilot must be gone before the shop is visited, or its system would go on
            // steering during that visit.
            autopilot.reset();
            if (!visit_shop(world, say)) {
                err << "gridblade play: the shop visit failed\n";
                code = 1;
                break;
            }
            // Left set, the flag would end the next level before its first frame.
            goal.reached = false;
            if (!open_level(session, next)) {
                code = 1;
                break;
            }
            autopilot = std::make_unique<Autopilot>(world);
            autopilot->die_once_per_arena = options.die_once_per_arena;
        }
    } else {
        // Rounded up, so 1 s in frames of 0.4 s runs 3 frames and not 2.
        const auto frames = static_cast<long>(std::ceil(options.seconds / options.frame_time));
        for (long i = 0; i < frames; ++i) world.step(options.frame_time);
        say("stopped after " + std::to_string(frames) + " frames");
        // A plain run has no goal to reach; it fails when the world has collected an error report.
        code = world.error_reports().empty() ? 0 : 1;
    }
    world.remove_listener(&goal);
    if (trace) world.remove_listener(trace.get());
    world.remove_listener(&timeline);
    return finish(code);
}

}  // namespace gb::app
