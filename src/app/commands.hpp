#pragma once
// The commands of the gridblade program. Each returns the exit code.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gb::app {

struct WorldOptions {
    std::string content;   // content root; empty: the default
    std::string data_dir;  // saved progress folder; empty: the user's data folder
    std::optional<std::uint64_t> seed;
};

struct PlayOptions {
    WorldOptions world;
    std::string level;       // empty: the saved level name
    float seconds = 10;      // game seconds to run
    std::string script;      // "enter-arenas": a stand-in player fights every arena
    std::string input;       // a file of timed input for the hero
    std::string ads;         // how the ad service behaves: "ready,finish,5s" and the like
    bool autopilot = false;  // play through the virtual input until the goal
    bool from_menu = false;  // start at the main menu (with --autopilot: play through World1)
    bool shop_between_levels = false;  // autopilot: visit the shop after each level, go on
    int levels = 3;                    // with shop_between_levels: levels to play in a row
    float time_limit = 600;  // game seconds the autopilot may take
    std::string trace;       // also write the timeline as JSON lines here
    float hero_health = 0;   // when above 0: every hero starts with this much health
    std::string autopilot_input = "touch";  // "touch": the on-screen controls; "direct": the virtual input
    bool die_once_per_arena = false;  // the autopilot lets the hero die once in each arena
    float frame_time = 1.0f / 60.0f;
};

struct BuildOptions {
    WorldOptions world;
    std::string level;
    bool dump = false;
};

struct PreviewOptions {
    WorldOptions world;  // content and seed
    std::string level;
    std::string out;  // PNG file to write
    int size = 1024;  // picture width in pixels
};

struct WindowCommandOptions {
    WorldOptions world;
    std::string level;          // empty: the main menu
    bool from_menu = false;     // start at the main menu (the default without --level)
    std::string size = "1280x720";
    bool fullscreen = false;
    bool autopilot = false;     // the game plays itself in the window
    std::string autopilot_input = "keyboard";  // "keyboard" (and mouse), "touch" or "direct"
    int levels = 0;             // from the menu: levels of World1 to play; 0: every one
    bool timeline = false;      // print what happens, as play does
    int fps = 0;                // the frame rate cap; 0: the game's own setting
    std::string screenshot;     // write a PNG of the last frame and exit
    int frames = 0;             // ... after this many frames (without a screenshot: close then)
    float at = -1;              // ... or after this many seconds of frames
};

struct ProgressOptions {
    std::string data_dir;
    std::string action;  // show, get, set, reset
    std::string key;
    std::string kind;
    std::string value;
    bool yes = false;
};

struct ValidateOptions {
    std::string content;
    std::string level;  // empty: every stored level description
};

int validate_command(const ValidateOptions& options, std::ostream& out, std::ostream& err);
int play_command(const PlayOptions& options, std::ostream& out, std::ostream& err);
int build_command(const BuildOptions& options, std::ostream& out, std::ostream& err);
int preview_command(const PreviewOptions& options, std::ostream& out, std::ostream& err);
int window_command(const WindowCommandOptions& options, std::ostream& out, std::ostream& err);
int progress_command(const ProgressOptions& options, std::ostream& out, std::ostream& err);

// Parses the command line and runs the command.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gb::app
