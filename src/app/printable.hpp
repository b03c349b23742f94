#pragma once
// Texts from content and saved progress may hold any bytes. What the program
// prints stays valid UTF-8 and, on a terminal, harmless.

#include <string>
#include <string_view>

namespace gb::app {

// `text` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD.
std::string valid_utf8(std::string_view text);
// valid_utf8(), and control characters (line breaks, escapes) shown as \xNN,
// so that one event stays one line.
std::string printable(std::string_view text);

}  // namespace gb::app
