/*
 * Turns a text of timed input lines into commands and plays them as the world's clock passes their
 * times. The parser throws at the first bad line and otherwise returns the commands sorted by
 * time, the order step() relies on when it walks them with next_. Axes and buttons go to the Input
 * service; clicks, scrollbars, pointers and keys go through play_screen() to the Ui service. Taps
 * and keys last from one step() to the next, so step() has to run once per frame, also after the
 * last command.
 */
#include "app/input_script.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/engine/content_limits.hpp"
#include "platform/engine/file_text.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"

namespace gb::app {

namespace {

// Taps repeated "every ... until ..." could ask for any number of commands.
constexpr std::size_t kMaxCommands = 1000000;

// Takes the whole word as a finite number or throws. std::stod alone would read 1.5 from "1.5x"
// and accept "nan" and "inf", so the used length and isfinite are both checked; its own exceptions
// end in the same message.
double number(const std::string& word, const std::string& where) {
    try {
        std::size_t used = 0;
        const double value = std::stod(word, &used);
        if (used == word.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(where + ": '" + word + "' is not a number");
}

// The code of a key named in a script; -1 for an unknown name.
std::int32_t key_code(const std::string& name) {
    static const std::map<std::string, std::int32_t> kNamed{
        {"escape", kKeyEscape}, {"return", kKeyReturn}, {"space", kKeySpace},
        {"tab", kKeyTab},       {"backspace", kKeyBackspace}, {"left", kKeyLeft},
        {"right", kKeyRight},   {"up", kKeyUp},         {"down", kKeyDown}};
    if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;
    // A single visible character stands for itself, in lower case, so "A" and "a" are the same
    // key. A blank is not visible and the parser splits at it, which is why the space bar needs
    // its name.
    if (name.size() == 1 && std::isgraph(static_cast<unsigned char>(name[0])))
        return std::tolower(static_cast<unsigned char>(name[0]));
    return -1;
}

// The point of a scrollbar, in screen pixels, where its handle shows `value`.
Vec2 scrollbar_point(const Scrollbar& bar, float value) {
    const RectTransform* rect = bar.rect();
    const Rect& r = rect->screen_rect();
    const bool across = bar.direction == Scrollbar::Direction::LeftToRight ||
                        bar.direction == Scrollbar::Direction::RightToLeft;
    // These two directions count from the right or bottom end, so the value is mirrored to measure
    // from the left or top: 0.25 becomes 0.75.
    if (bar.direction == Scrollbar::Direction::RightToLeft ||
        bar.direction == Scrollbar::Direction::BottomToTop)
        value = 1 - value;
    const float track = across ? r.width : r.height;
    const float handle = track * std::clamp(bar.size, 0.0f, 1.0f);
    // The middle of the handle travels the track less one handle length. With a track of 200 and a
    // size of 0.25 the handle is 50, so value 0 gives 25, 0.5 gives 100 and 1 gives 175. At size 1
    // any value gives the middle.
    const float along = handle / 2 + value * (track - handle);
    return across ? Vec2{r.x + along, r.y + r.height / 2} : Vec2{r.x + r.width / 2, r.y + along};
}

}  // namespace

std::vector<InputCommand> parse_input_script(const std::string& text,
                                             const std::string& file_name) {
    std::vector<InputCommand> commands;
    std::istringstream lines(text);
    std::string line;
    for (int number_of_line = 1; std::getline(lines, line); ++number_of_line) {
        // The comment is cut off before the words are split, so a line holding just a comment
        // counts as empty. Such lines are skipped but still numbered, which keeps the line in an
        // error message right.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.empty()) continue;
        const std::string where = file_name + ":" + std::to_string(number_of_line);
        if (w.size() < 3)
            throw std::runtime_error(where + ": expected '<seconds> <command> <name> ...' (axis, "
                                             "press, release, tap, click, scroll, pointer, key)");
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
                // The lower bound also keeps the step positive; with zero or a negative step the
                // loop below would never pass the end time and would run into the command limit.
                if (every < 0.02)
                    throw std::runtime_error(where + ": taps must be at least 0.02 s apart");
                // The small allowance keeps the last tap despite rounding: from 0 every 0.1 until
                // 0.3, the fourth time adds up to slightly more than 0.3 and is still taken. An
                // end before the start gives no taps and no error.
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
        } else if (w[1] == "click") {
            if (w.size() != 3) throw std::runtime_error(where + ": expected '<seconds> click <control>'");
            c.kind = InputCommand::Kind::Click;
            commands.push_back(c);
        } else if (w[1] == "scroll") {
            if (w.size() != 4)
                throw std::runtime_error(where + ": expected '<seconds> scroll <scrollbar> <value>'");
            c.kind = InputCommand::Kind::Scroll;
            c.value = static_cast<float>(number(w[3], where));
            if (c.value < 0 || c.value > 1)
                throw std::runtime_error(where + ": a scrollbar value is between 0 and 1");
            commands.push_back(c);
        } else if (w[1] == "pointer") {
            static const std::map<std::string, InputCommand::Kind> kinds{
                {"down", InputCommand::Kind::PointerDown},
                {"move", InputCommand::Kind::PointerMove},
                {"up", InputCommand::Kind::PointerUp}};
            auto kind = kinds.find(w[2]);
            if (kind == kinds.end() || w.size() < 5 || w.size() > 6)
                throw std::runtime_error(where +
                                         ": expected '<seconds> pointer down|move|up <x> <y> [id]'");
            c.kind = kind->second;
            c.point = {static_cast<float>(number(w[3], where)),
                       static_cast<float>(number(w[4], where))};
            if (w.size() == 6) {
                const double id = number(w[5], where);
                // The range is checked before the cast, so the value fits the integer; the floor
                // test refuses an id such as 1.5.
                if (id < 0 || id > 1000 || id != std::floor(id))
                    throw std::runtime_error(where + ": a pointer id is a whole number 0 to 1000");
                c.id = static_cast<std::int32_t>(id);
            }
            commands.push_back(c);
        } else if (w[1] == "key") {
            if (w.size() != 3) throw std::runtime_error(where + ": expected '<seconds> key <key>'");
            c.kind = InputCommand::Kind::Key;
            c.key = key_code(w[2]);
            if (c.key < 0) throw std::runtime_error(where + ": unknown key '" + w[2] + "'");
            commands.push_back(c);
        } else {
            throw std::runtime_error(where + ": unknown command '" + w[1] +
                                     "' (axis, press, release, tap, click, scroll, pointer or key)");
        }
    }
    // Lines may stand in any time order in the file. The stable sort keeps file order for equal
    // times, so a pointer down, move and up at the same second still play in the order written.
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

// The commands must already be sorted by time, as the parser returns them. The world is kept by
// reference and has to outlive this object.
InputScript::InputScript(World& world, std::vector<InputCommand> commands)
    : world_(world), commands_(std::move(commands)) {}

// Lets go of the last call's taps and keys before playing new ones, so a tap is held for one
// frame. The order matters for a name tapped in two frames running: releasing after the press
// would let go of the new tap at once.
void InputScript::step() {
    Input& input = world_.service<Input>();
    for (const auto& name : taps_) input.release(name);
    taps_.clear();
    for (const auto code : keys_) world_.service<Ui>().release_key(code);
    keys_.clear();
    // Plays everything that has come due since the last call, so a long frame skips nothing. next_
    // moves on before the command is played, so one that fails is not tried again.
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
            default:
                // Screen commands throw a StepError when their control is missing, so they run
                // inside guarded(), while axes and buttons are written directly.
                world_.guarded(nullptr, "input", [&] { play_screen(c); });
                break;
        }
    }
}

void InputScript::play_screen(const InputCommand& c) {
    Ui& ui = world_.service<Ui>();
    switch (c.kind) {
        case InputCommand::Kind::Click: {
            Object* control = ui.control_named(c.name);
            if (!control) throw StepError("no control named '" + c.name + "' on the screen");
            const Rect& r = control->get_component<RectTransform>()->screen_rect();
            const Vec2 middle{r.x + r.width / 2, r.y + r.height / 2};
            ui.pointer_down(c.id, middle);
            ui.pointer_up(c.id, middle);
            break;
        }
        case InputCommand::Kind::Scroll: {
            Object* control = ui.control_named(c.name);
            auto* bar = control ? control->get_component<Scrollbar>() : nullptr;
            if (!bar) throw StepError("no scrollbar named '" + c.name + "' on the screen");
            const Vec2 p = scrollbar_point(*bar, c.value);
            ui.pointer_down(c.id, p);
            ui.pointer_up(c.id, p);
            break;
        }
        case InputCommand::Kind::PointerDown:
            // Script points are in canvas units and are converted at play time; click and scroll
            // take theirs from screen_rect() and need no conversion.
            ui.pointer_down(c.id, ui.canvas_to_screen(c.point));
            break;
        case InputCommand::Kind::PointerMove:
            ui.pointer_move(c.id, ui.canvas_to_screen(c.point));
            break;
        case InputCommand::Kind::PointerUp:
            ui.pointer_up(c.id, ui.canvas_to_screen(c.point));
            break;
        case InputCommand::Kind::Key:
            ui.press_key(c.key);
            keys_.push_back(c.key);
            break;
        default:
            break;
    }
}

}  // namespace gb::app
