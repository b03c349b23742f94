#pragma once
// Reads a whole file into memory, refusing files beyond a size limit (a
// device like /dev/zero never ends, a huge file would exhaust memory).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace gb {

// The file's bytes, or nullopt with `problem` set ("cannot be read (...)",
// "is larger than 64 MB").
std::optional<std::string> read_file_text(const std::filesystem::path& file,
                                          std::uintmax_t max_bytes, std::string& problem);

}  // namespace gb
