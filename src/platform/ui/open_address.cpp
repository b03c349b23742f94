/*
 * Checks that an address is a plain web address and then hands it to xdg-open in a detached
 * process. Where fork is not available, a valid address still gets a refusal with a reason.
 */
#include "platform/ui/open_address.hpp"

#include <cerrno>
#include <cstring>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#define GRIDBLADE_HAS_FORK 1
#endif

namespace gb {

std::string address_problem(const std::string& address) {
    // rfind with position 0 can match only at the start, so this is a prefix test; it is
    // case-sensitive.
    const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!web) return "'" + address + "' is not an http:// or https:// address";
    for (const char c : address) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; as unsigned they pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "the address holds a space or a control character";
    }
    return "";
}

bool open_address_with_system(const std::string& address, std::string& problem) {
    problem = address_problem(address);
    if (!problem.empty()) return false;
#ifdef GRIDBLADE_HAS_FORK
    const pid_t child = fork();
    if (child < 0) {
        problem = std::string("cannot start a process: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // The child starts the opener in a grandchild and leaves at once, so
        // nobody waits on the browser and no zombie is left behind.
        if (fork() == 0) {
            char program[] = "xdg-open";
            std::string copy = address;
            char* argv[] = {program, copy.data(), nullptr};
            // execvp returns only on failure. _exit then ends the copy without running the
            // parent's exit handlers or flushing its buffered output a second time.
            execvp(program, argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child is reaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
#else
    problem = "opening addresses is not supported on this platform";
    return false;
#endif
}

}  // namespace gb
