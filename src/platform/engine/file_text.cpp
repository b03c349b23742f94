#include "platform/engine/file_text.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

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
    // The piece is left uninitialised: zeroing 64 KB for every file cost more
    // than reading the small ones.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string text;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    while (in) {
        in.read(piece.get(), static_cast<std::streamsize>(kPiece));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > max_bytes) {
            problem = "is larger than " + size_text(max_bytes);
            return std::nullopt;
        }
        text.append(piece.get(), got);
    }
    if (in.bad()) {
        problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
        return std::nullopt;
    }
    return text;
}

}  // namespace gb
