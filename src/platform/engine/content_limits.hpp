#pragma once
// Upper bounds on what content files (and other files the program reads) may
// ask for. Content comes from data the player can change, so every size and
// count it controls has a ceiling well above what the game uses.

#include <cstddef>
#include <cstdint>

namespace gb::limits {

// Bytes of one content, input or trace-like file that is read whole.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
// Nesting of objects in one built tree, placed templates included.
constexpr std::size_t kMaxObjectDepth = 256;
// Nesting of arrays and objects in one JSON text: an object level takes two
// (the entry and its "children" array), with room for component settings.
constexpr std::size_t kMaxJsonDepth = 2 * kMaxObjectDepth + 64;
// Templates placing templates while one file is read.
constexpr std::size_t kMaxTemplateChain = 64;
// Children of one entry, components of one entry, elements of an array field.
constexpr std::size_t kMaxChildren = 10000;
constexpr std::size_t kMaxComponents = 64;
constexpr std::size_t kMaxArrayLength = 10000;
// Placements made by an instance's hooks inside an instance's hooks...
constexpr std::size_t kMaxPlacementDepth = 32;

}  // namespace gb::limits
