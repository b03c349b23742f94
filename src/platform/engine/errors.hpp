#pragma once
// Errors that end one step of the game (a hook, a routine step, a call by name)
// and errors in content files.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gb {

// Thrown by checked lookups and accessors; the world catches it around every
// step, writes one error report and goes on with the next step.
class StepError : public std::runtime_error {
public:
    explicit StepError(const std::string& reason) : std::runtime_error(reason) {}
};

// A content file that cannot be used: names the file, the object path and the field.
class LoadError : public std::runtime_error {
public:
    explicit LoadError(const std::string& message) : std::runtime_error(message) {}
};

// Checked element access: an index beyond the array ends the step.
template <class T>
T& checked_at(std::vector<T>& items, std::ptrdiff_t index, std::string_view what) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
        throw StepError("index " + std::to_string(index) + " beyond the end of " +
                        std::string(what) + " (" + std::to_string(items.size()) + " entries)");
    }
    return items[static_cast<std::size_t>(index)];
}

template <class T>
const T& checked_at(const std::vector<T>& items, std::ptrdiff_t index, std::string_view what) {
    return checked_at(const_cast<std::vector<T>&>(items), index, what);
}

}  // namespace gb
