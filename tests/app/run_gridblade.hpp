#pragma once
// The gridblade program run in-process, as the command line would run it,
// with what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "app/commands.hpp"

namespace gb::app {

struct CommandResult {
    int code;
    std::string out;
    std::string err;
};

inline CommandResult gridblade(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace gb::app
