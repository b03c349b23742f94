#pragma once
// The last line of defence of the gridblade program: an exception that no
// command caught becomes one line on stderr and exit code 1, never an abort.

#include <functional>
#include <ostream>

namespace gb::app {

int report_escaped_errors(std::ostream& err, const std::function<int()>& command);

}  // namespace gb::app
