#pragma once
// A quick reader for the JSON of content files. Opening a level reads a few
// hundred kilobytes of it, and the library's own parser spends most of its
// time going character by character. This one reads the common forms only,
// and gives up (nullopt) on anything else: an error of any kind, "\u"
// escapes, integers of more than 18 digits, numbers a double cannot hold,
// arrays and objects nested deeper than `max_depth`.
// The caller then parses with the library, which gives the same value or
// its own error report. Where it answers, the value equals the library's,
// with the same types (non-negative integers unsigned, negative ones
// signed), the last of repeated keys kept.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gb {

std::optional<nlohmann::json> read_plain_json(std::string_view text, std::size_t max_depth);

}  // namespace gb
