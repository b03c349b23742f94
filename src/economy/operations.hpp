#pragma once
// Screen controls call operations that take a whole number (an item index,
// an armor kind) as messages with an int argument.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/component.hpp"
#include "platform/engine/errors.hpp"

namespace gb {

inline std::int32_t int_argument(const MessageArg& arg, std::string_view operation) {
    if (const auto* value = std::get_if<std::int32_t>(&arg)) return *value;
    throw StepError(std::string(operation) + " needs a whole number argument");
}

}  // namespace gb
