#include "app/input_script.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/engine/content_limits.hpp"
#include "platform/engine/file_text.hpp"
#include "platform/input/input.hpp"

namespace gb::app {

namespace {

// Taps repeated "every ... until ..." could ask for any number of commands.
constexpr std::size_t kMaxCommands = 1000000;

double number(const std::string& word, const std::string& where) {
    try {
        std::size_t used = 0;
        const double value = std::stod(word, &used);
        if (used == word.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(where + ": '" + word + "' is not a number");
}

}  // namespace

std::vector<InputCommand> parse_input_script(const std::string& text,
                                             const std::string& file_name) {
    std::vector<InputCommand> commands;
    std::istringstream lines(text);
    std::string line;
    for (int number_of_line = 1; std::getline(lines, line); ++number_of_line) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.empty()) continue;
        const std::string where = file_name + ":" + std::to_string(number_of_line);
        if (w.size() < 3)
            throw std::runtime_error(where +
                                     ": expected '<seconds> <axis|press|release|tap> <name> ...'");
        InputCommand c;
        c.at = number(w[0], where);
        if (c.at < 0) throw std::runtime_error(where + ": a time cannot be negative");
        c.name = w[2];
        if (w[1] == "axis") {
            if (w.size() != 4)
                throw std::runtime_error(where + ": expected '<seconds> axis <name> <value>'");
            c.kind = InputCommand::Kind::Axis;
            c.value = static_cast<float>(number(w[3], where));
            commands.push_back(c);
        } else if (w[1] == "press" || w[1] == "release") {
            if (w.size() != 3)
                throw std::runtime_error(where + ": expected '<seconds> " + w[1] + " <name>'");
            c.kind = w[1] == "press" ? InputCommand::Kind::Press : InputCommand::Kind::Release;
            commands.push_back(c);
        } else if (w[1] == "tap") {
            c.kind = InputCommand::Kind::Tap;
            if (w.size() == 3) {
                commands.push_back(c);
            } else if (w.size() == 7 && w[3] == "every" && w[5] == "until") {
                const double every = number(w[4], where);
                const double until = number(w[6], where);
                if (every < 0.02)
                    throw std::runtime_error(where + ": taps must be at least 0.02 s apart");
                for (double t = c.at; t <= until + 1e-9; t += every) {
                    if (commands.size() >= kMaxCommands) {
                        throw std::runtime_error(where + ": more than " +
                                                 std::to_string(kMaxCommands) +
                                                 " input commands in one file");
                    }
                    InputCommand tap = c;
                    tap.at = t;
                    commands.push_back(tap);
                }
            } else {
                throw std::runtime_error(
                    where + ": expected '<seconds> tap <name> [every <seconds> until <seconds>]'");
            }
        } else {
            throw std::runtime_error(where + ": unknown command '" + w[1] +
                                     "' (axis, press, release or tap)");
        }
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const InputCommand& a, const InputCommand& b) { return a.at < b.at; });
    return commands;
}

std::vector<InputCommand> read_input_script(const std::filesystem::path& file) {
    std::string problem;
    const std::optional<std::string> text = read_file_text(file, limits::kMaxFileBytes, problem);
    if (!text) throw std::runtime_error(file.string() + ": " + problem);
    return parse_input_script(*text, file.string());
}

InputScript::InputScript(World& world, std::vector<InputCommand> commands)
    : world_(world), commands_(std::move(commands)) {}

void InputScript::step() {
    Input& input = world_.service<Input>();
    for (const auto& name : taps_) input.release(name);
    taps_.clear();
    while (next_ < commands_.size() && commands_[next_].at <= world_.time() + 1e-9) {
        const InputCommand& c = commands_[next_++];
        switch (c.kind) {
            case InputCommand::Kind::Axis:
                input.set_axis(c.name, c.value);
                break;
            case InputCommand::Kind::Press:
                input.press(c.name);
                break;
            case InputCommand::Kind::Release:
                input.release(c.name);
                break;
            case InputCommand::Kind::Tap:
                input.press(c.name);
                taps_.push_back(c.name);
                break;
        }
    }
}

}  // namespace gb::app
