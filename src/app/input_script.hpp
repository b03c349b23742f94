#pragma once
// Timed input for headless runs: a text file of lines
//   <seconds> axis <name> <value>        set a virtual axis (-1..1)
//   <seconds> press <name>               hold a virtual button
//   <seconds> release <name>             let it go
//   <seconds> tap <name> [every <s> until <seconds>]
//                                        press and let go (again every s until the end time)
// and, for the screen's controls (played as pointer events, as a finger would):
//   <seconds> click <ControlName>        a press in the middle of the named control
//   <seconds> scroll <ScrollbarName> <value>
//                                        a press on the scrollbar where its handle shows value
//   <seconds> pointer down|move|up <x> <y> [id]
//                                        one pointer event, in canvas units (y down)
//   <seconds> key <key>                  a key pressed and let go: escape, return, space,
//                                        tab, backspace, left, right, up, down, or one character
// in game seconds from the start of the run; "#" starts a comment. The lines
// for the hero are played through the virtual input registry, as touch
// controls would. A control that is not on the screen when its line is due
// is an error report.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/world.hpp"

namespace gb::app {

struct InputCommand {
    double at = 0;
    enum class Kind {
        Axis,
        Press,
        Release,
        Tap,
        Click,
        Scroll,
        PointerDown,
        PointerMove,
        PointerUp,
        Key
    } kind = Kind::Axis;
    std::string name;
    float value = 0;
    Vec2 point;            // pointer commands, canvas units
    std::int32_t id = 0;   // pointer id
    std::int32_t key = 0;  // key code
};

// The commands of a script, in time order; throws std::runtime_error naming
// the file and line of the first problem.
std::vector<InputCommand> parse_input_script(const std::string& text, const std::string& file_name);
std::vector<InputCommand> read_input_script(const std::filesystem::path& file);

class InputScript {
public:
    InputScript(World& world, std::vector<InputCommand> commands);
    // Plays the commands that are due; installed as an input system before
    // the input registry takes in what was written.
    void step();
    bool done() const { return next_ >= commands_.size() && taps_.empty(); }

private:
    World& world_;
    std::vector<InputCommand> commands_;
    std::size_t next_ = 0;
    void play_screen(const InputCommand& c);

    std::vector<std::string> taps_;  // pressed in the last frame, to let go now
    std::vector<std::int32_t> keys_;  // keys pressed in the last frame, to let go now
};

}  // namespace gb::app
