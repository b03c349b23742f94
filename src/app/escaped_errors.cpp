/*
 * Runs a command and passes its exit code through, or reports what it threw and returns 1.
 */
#include "app/escaped_errors.hpp"

#include <exception>
#include <new>
#include <string>

#include "app/printable.hpp"

namespace gb::app {

int report_escaped_errors(std::ostream& err, const std::function<int()>& command) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand first.
        err << "gridblade: out of memory\n";
    } catch (const std::exception& e) {
        err << "gridblade: unexpected error: " << printable(e.what()) << "\n";
    } catch (...) {
        err << "gridblade: unexpected error of unknown kind\n";
    }
    return 1;
}

}  // namespace gb::app
