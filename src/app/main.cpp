/*
 * Passes the command line, without the program name, to run() inside report_escaped_errors(),
 * whose result becomes the exit code.
 */
#include <iostream>

#include "app/commands.hpp"
#include "app/escaped_errors.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return gb::app::report_escaped_errors(
        std::cerr, [&] { return gb::app::run(args, std::cout, std::cerr); });
}
