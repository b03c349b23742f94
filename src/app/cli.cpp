/*
 * Declares every command and option with CLI11, parses the arguments and passes the filled options
 * to the function of the chosen command. That function's result becomes the exit code. Arguments
 * that do not parse end with 2 before any command runs, while a request for help ends with 0.
 */
#include <CLI/CLI.hpp>

#include <cmath>

#include "app/commands.hpp"

namespace gb::app {

namespace {

// CLI::Range lets NaN through (every comparison with it is false).
CLI::Validator finite_range(double min, double max) {
    // Built once, because both the error message and the help text show it.
    const std::string range = "[" + CLI::detail::to_string(min) + " - " + CLI::detail::to_string(max) + "]";
    // Everything is captured by value, since the validator is stored with its option and outlives
    // this call.
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string {
            double value = 0;
            // Text that is no number fails first, then NaN and infinity, then the bounds, which
            // are themselves allowed. For 0.001 to 1, "1" passes while "0", "nan" and "abc" are
            // refused.
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < min ||
                value > max) {
                return "Value " + text + " not a finite number in range " + range;
            }
            // An empty string tells CLI11 that the value is accepted.
            return {};
        },
        "FLOAT in " + range);
}

// For the commands that take all three world options. The options struct is bound by reference, so
// it must outlive the parsing.
void add_world_options(CLI::App& command, WorldOptions& options) {
    command.add_option("--content", options.content, "Content folder (default: the game's own)");
    command.add_option("--data-dir", options.data_dir,
                       "Folder of the saved progress (default: the user's data folder)");
    command
        .add_option("--seed", options.seed, "Seed of the random generator, for a repeatable run")
        ->check(CLI::NonNegativeNumber);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"gridblade: a sword-and-shield action game, headless runner and tools",
                 "gridblade"};
    // Exactly one command must be named. The dispatch at the end relies on it: whatever is none of
    // the others must be progress.
    app.require_subcommand(1);

    // CLI11 writes into this struct through references, so it is declared ahead of its options and
    // lives until the command has returned. An option not given leaves its field at the initial
    // value. The other option structs below work the same way.
    PlayOptions play;
    CLI::App* play_cmd = app.add_subcommand("play", "Open a level and run it, printing a timeline");
    play_cmd->add_option("--level", play.level,
                         "Level to play, for example Level1.2 (stored as the chosen level); "
                         "without it the saved choice is played");
    play_cmd->add_option("--seconds", play.seconds, "Game seconds to run")
        ->check(finite_range(0, 86400));
    play_cmd->add_option("--frame-time", play.frame_time, "Seconds per frame")
        ->check(finite_range(0.001, 1));
    play_cmd
        ->add_option(
            "--script", play.script,
            "enter-arenas: a stand-in player walks into each arena and defeats what it sends")
        ->check(CLI::IsMember({"enter-arenas"}));
    play_cmd->add_option(
        "--input", play.input,
        "A file of timed input for the hero: '<seconds> axis|press|release|tap <name> ...'");
    play_cmd->add_flag("--autopilot", play.autopilot,
                       "Play the level to its goal through the on-screen controls; exits 0 at the goal, "
                       "1 when the time limit passes or no way on is found");
    play_cmd->add_flag("--from-menu", play.from_menu,
                       "Start at the main menu instead of a level; with --autopilot, play every "
                       "shipped level of World1 through the menus with pointer events only "
                       "(--time-limit then counts per level)");
    play_cmd
        ->add_option("--autopilot-input", play.autopilot_input,
                     "With --autopilot: touch (the on-screen stick and buttons, by pointer events; "
                     "the default) or direct (the virtual axes and buttons)")
        ->check(CLI::IsMember({"touch", "direct"}));
    play_cmd->add_flag("--die-once-per-arena", play.die_once_per_arena,
                       "With --autopilot: let the hero be killed once in every arena before "
                       "fighting it, to try every way back in after a death");
    play_cmd->add_option("--time-limit", play.time_limit, "Game seconds the autopilot may take")
        ->check(finite_range(1, 86400));
    // needs() makes the parser refuse this flag without --autopilot. Options whose help merely
    // says "With --autopilot", such as --die-once-per-arena, are accepted on their own.
    play_cmd
        ->add_flag("--shop-between-levels", play.shop_between_levels,
                   "With --autopilot: after each level visit the shop, buy the dearest sword, "
                   "shield or armor piece the score pays for, select it, play the next level")
        ->needs("--autopilot");
    // The requirements chain: --levels needs --shop-between-levels, which needs --autopilot. So
    // "play --levels 2" is a usage error, while "play --autopilot --shop-between-levels --levels
    // 2" parses.
    play_cmd
        ->add_option("--levels", play.levels,
                     "With --shop-between-levels: how many levels to play in a row (default 3)")
        ->check(CLI::Range(1, 24))
        ->needs("--shop-between-levels");
    play_cmd->add_option("--trace", play.trace,
                         "Also write the timeline as JSON lines to this file");
    play_cmd
        ->add_option("--hero-health", play.hero_health,
                     "Give every hero this much health (to see deaths and respawns)")
        ->check(finite_range(1, 1e6));
    // Stored as plain text with no check attached, so the parser itself does not refuse an unknown
    // word.
    play_cmd->add_option(
        "--ads", play.ads,
        "How the ad service behaves: ready|not-ready|rewarded-not-ready, finish|skip|fail, "
        "and an ad's length, e.g. 'ready,skip,2s'");
    add_world_options(*play_cmd, play.world);

    BuildOptions build;
    CLI::App* build_cmd = app.add_subcommand("build", "Build a level and report what was placed");
    // Required here, unlike in play, which can fall back on the saved choice.
    build_cmd->add_option("--level", build.level, "Level to build, for example Level1.2")
        ->required();
    build_cmd->add_flag("--dump", build.dump, "Print one JSON line per top-level object placed");
    // Content and seed are added singly instead of through add_world_options, because a build
    // keeps its progress in memory and has no use for --data-dir.
    build_cmd->add_option("--content", build.world.content,
                          "Content folder (default: the game's own)");
    build_cmd->add_option("--seed", build.world.seed, "Seed of the random generator")
        ->check(CLI::NonNegativeNumber);

    PreviewOptions preview;
    CLI::App* preview_cmd =
        app.add_subcommand("preview",
                           "Build a level and draw it from above as a PNG picture (written even "
                           "when the build reports errors, which then exit 1)");
    preview_cmd->add_option("--level", preview.level, "Level to draw, for example Level1.2")
        ->required();
    preview_cmd->add_option("--out", preview.out, "PNG file to write")->required();
    preview_cmd->add_option("--size", preview.size, "Picture width in pixels")
        ->check(CLI::Range(256, 4096));
    preview_cmd->add_option("--content", preview.world.content,
                            "Content folder (default: the game's own)");
    preview_cmd->add_option("--seed", preview.world.seed, "Seed of the random generator")
        ->check(CLI::NonNegativeNumber);

    ValidateOptions validate;
    CLI::App* validate_cmd =
        app.add_subcommand("validate", "Check level descriptions and the templates they need");
    validate_cmd->add_option("--level", validate.level,
                             "Only this level (default: every stored one)");
    validate_cmd->add_option("--content", validate.content,
                             "Content folder (default: the game's own)");

    WindowCommandOptions window;
    CLI::App* window_cmd =
        app.add_subcommand("window", "Play in a desktop window (keyboard: WASD or arrows, J attack, "
                                     "K defend, L roll, H potion, F11 full screen, Esc menu)");
    window_cmd->add_option("--level", window.level, "Level to open (default: the main menu)");
    window_cmd->add_flag("--from-menu", window.from_menu,
                         "Start at the main menu (the default); with --autopilot, play the levels of "
                         "World1 through the menus and come back to them, then close");
    window_cmd->add_option("--size", window.size, "Window size in pixels, WIDTHxHEIGHT");
    window_cmd->add_flag("--fullscreen", window.fullscreen, "Open full screen");
    window_cmd->add_flag("--autopilot", window.autopilot, "Let the game play itself");
    // The keyboard choice exists for this command only, as it goes through the window's keys;
    // "play --autopilot-input keyboard" is refused.
    window_cmd
        ->add_option("--autopilot-input", window.autopilot_input,
                     "With --autopilot: keyboard (the window's keys, and its mouse on the menus; the "
                     "default), touch (the on-screen controls) or direct (the virtual input)")
        ->check(CLI::IsMember({"keyboard", "touch", "direct"}));
    // Separate from the --levels of play: it fills another struct and has no needs(), so the
    // parser accepts it without --autopilot.
    window_cmd
        ->add_option("--levels", window.levels,
                     "With --autopilot from the menu: play only the first N levels of World1")
        ->check(CLI::Range(1, 24));
    window_cmd->add_flag("--timeline", window.timeline, "Print what happens, one line per event, as play does");
    window_cmd
        ->add_option("--fps", window.fps,
                     "Frame rate cap, over the game's own (its display settings: 30 per second unless "
                     "they say otherwise)")
        ->check(CLI::Range(1, 1000));
    window_cmd->add_option("--screenshot", window.screenshot,
                           "Write the last frame as a PNG and exit (fixed frame time)");
    // The lower bound of 1 means that a frame count of 0 after parsing can only be "not given",
    // which the dispatch below uses.
    window_cmd->add_option("--frames", window.frames,
                           "Frames to run before the screenshot; without --screenshot, frames to run "
                           "before the window closes")
        ->check(CLI::Range(1, 1000000));
    // Negative values are refused, which leaves a negative field free to mean that the option was
    // not given.
    window_cmd->add_option("--at", window.at, "Seconds of frames to run before the screenshot (the game clock may stand still)")
        ->check(CLI::Range(0.0f, 86400.0f));
    add_world_options(*window_cmd, window.world);

    ProgressOptions progress;
    CLI::App* progress_cmd = app.add_subcommand("progress", "Inspect and edit the saved progress");
    progress_cmd->add_option("--data-dir", progress.data_dir, "Folder of the saved progress");
    // One action is required, so "progress" alone is a usage error and the action name is always
    // set before progress_command runs.
    progress_cmd->require_subcommand(1);
    CLI::App* show_cmd =
        progress_cmd->add_subcommand("show", "List every saved key, its kind and value");
    CLI::App* get_cmd = progress_cmd->add_subcommand("get", "Print the value of one key");
    // A name without dashes makes a positional argument. Both get and set write to progress.key,
    // which cannot clash because a run has one action.
    get_cmd->add_option("key", progress.key, "Key")->required();
    CLI::App* set_cmd = progress_cmd->add_subcommand("set", "Write one key and save at once");
    set_cmd->add_option("key", progress.key, "Key")->required();
    // Positionals fill in the order they are declared, so "set Score int 5" gives key Score, kind
    // int and value 5. Swapping the declarations would change the command line.
    set_cmd->add_option("kind", progress.kind, "int, float or string")
        ->required()
        ->check(CLI::IsMember({"int", "float", "string"}));
    set_cmd->add_option("value", progress.value, "Value")->required();
    CLI::App* reset_cmd = progress_cmd->add_subcommand("reset", "Delete all saved progress");
    // Not marked as required, so a reset without it still parses and reaches progress_command with
    // yes unset.
    reset_cmd->add_flag("--yes", progress.yes, "Confirm the deletion");
    // "progress set Score int 5 --data-dir D": an option of "progress" may
    // also come after its action.
    for (CLI::App* action : {show_cmd, get_cmd, set_cmd, reset_cmd}) action->fallthrough();

    // CLI11 takes a vector of arguments from its back, so they go in reversed: "play --seconds 5"
    // is passed as 5, --seconds, play. The program's own name must not be among them.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError, with code 0. exit() prints the help or
        // the error message to the matching stream, and CLI11's various error codes are then
        // folded into 2.
        const int code = app.exit(e, out, err);
        return code == 0 ? 0 : 2;  // help is not an error; every usage error exits 2
    }

    // A subcommand tests true once it was named on the command line, so just one of these branches
    // can be taken.
    if (*play_cmd) return play_command(play, out, err);
    if (*build_cmd) return build_command(build, out, err);
    if (*preview_cmd) return preview_command(preview, out, err);
    if (*window_cmd) {
        // A screenshot with neither --frames nor --at needs at least one frame to show.
        // "--screenshot a.png" alone therefore runs 1 frame, while adding "--at 5" leaves frames
        // at 0 and lets the time decide.
        if (!window.screenshot.empty() && window.frames == 0 && window.at < 0) window.frames = 1;
        return window_command(window, out, err);
    }
    if (*validate_cmd) return validate_command(validate, out, err);
    // get_subcommands() returns the actions that were parsed, here exactly one, so the loop simply
    // copies its name.
    for (CLI::App* action : progress_cmd->get_subcommands()) progress.action = action->get_name();
    return progress_command(progress, out, err);
}

}  // namespace gb::app
