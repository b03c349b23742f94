#pragma once
// Timed input for headless runs: a text file of lines
//   <seconds> axis <name> <value>        set a virtual axis (-1..1)
//   <seconds> press <name>               hold a virtual button
//   <seconds> release <name>             let it go
//   <seconds> tap <name> [every <s> until <seconds>]
//                                        press and let go (again every s until the end time)
// in game seconds from the start of the run; "#" starts a comment. The lines
// are played through the virtual input registry, as touch controls would.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/world.hpp"

namespace gb::app {

struct InputCommand {
    double at = 0;
    enum class Kind { Axis, Press, Release, Tap } kind = Kind::Axis;
    std::string name;
    float value = 0;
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
    std::vector<std::string> taps_;  // pressed in the last frame, to let go now
};

}  // namespace gb::app
