#pragma once
// Opening an address (a web page, a store page) in the system's browser,
// without a shell: the address is handed to `xdg-open` as one argument of
// its own, so no character of it is ever interpreted.

#include <string>

namespace gb {

// "" when the address may be opened, else why not: only http:// and
// https:// addresses of printable characters without spaces are opened.
std::string address_problem(const std::string& address);

// Starts `xdg-open <address>` in the background (fork and exec, the child
// reaped at once). False, with the reason in `problem`, when the address is
// refused or the program could not be started.
bool open_address_with_system(const std::string& address, std::string& problem);

}  // namespace gb
