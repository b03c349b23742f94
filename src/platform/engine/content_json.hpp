#pragma once
// A quick reader for the JSON of content files. Opening a level reads a few
// hundred kilobytes of it, and the library's own parser spends most of its
// time going character by character. This one has RapidJSON's reader do the
// parsing and builds the library's value from it; it gives up (nullopt) on
// an error of any kind, integers of more than 18 digits, numbers a double
// cannot hold, arrays and objects nested deeper than `max_depth`, and texts
// holding a zero byte.
// The caller then parses with the library, which gives the same value or
// its own error report. Where it answers, the value equals the library's,
// with the same types (non-negative integers unsigned, negative ones
// signed), the last of repeated keys kept.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace gb {

std::optional<nlohmann::json> read_plain_json(const std::string& text, std::size_t max_depth);

}  // namespace gb
