#include "platform/engine/file_text.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace gb {

namespace {

std::string size_text(std::uintmax_t bytes) {
    if (bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> read_file_text(const std::filesystem::path& file,
                                          std::uintmax_t max_bytes, std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
        return std::nullopt;
    }
    // Read in pieces rather than trusting the size the file system reports:
    // devices and pipes report none.
    std::string text;
    std::vector<char> piece(64 * 1024);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > max_bytes) {
            problem = "is larger than " + size_text(max_bytes);
            return std::nullopt;
        }
        text.append(piece.data(), got);
    }
    if (in.bad()) {
        problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
        return std::nullopt;
    }
    return text;
}

}  // namespace gb
