/*
 * Loads a named sprite from the content library into plain RGBA bytes. The checks run from cheap
 * to costly: the name, the file, its size, the picture's header and only then the decoding. Each
 * failure fills in the problem text and returns nullopt.
 */
#include "platform/ui/sprites.hpp"

#include <fstream>
#include <iterator>

#include "platform/engine/content.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gb {

namespace {
constexpr std::size_t kMaxSpriteBytes = 16u << 20;
// Together with four bytes per pixel this bounds a decoded picture at 4096 * 4096 * 4 bytes, which
// is 64 MiB.
constexpr int kMaxSpriteSide = 4096;
}  // namespace

std::optional<SpritePixels> load_sprite(const ContentLibrary& content, std::string_view name,
                                        std::string& problem) {
    problem = content.sprite_problem(name);
    if (!problem.empty()) return std::nullopt;
    const auto file = content.sprite_file(name);
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The iterators read the stream's buffer directly and leave its state flags alone, so this
    // mainly catches a file that did not open.
    if (!in.good() && !in.eof()) {
        problem = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The upper limit also keeps the size within int for the casts below.
    if (bytes.empty() || bytes.size() > kMaxSpriteBytes) {
        problem = file.string() + ": empty or too large for a sprite";
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so a small file that claims huge dimensions is refused before memory
    // for its pixels is allocated.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) ||
        w <= 0 || h <= 0 || w > kMaxSpriteSide || h > kMaxSpriteSide) {
        problem = file.string() + ": not a PNG picture of a usable size";
        return std::nullopt;
    }
    // The final 4 makes stb convert to RGBA whatever the file holds; channels still reports the
    // file's own count, so the copy below must use 4.
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        problem = file.string() + ": " + stbi_failure_reason();
        return std::nullopt;
    }
    SpritePixels out;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // stb owns its buffer, so it is freed once the pixels have been copied.
    stbi_image_free(pixels);
    return out;
}

}  // namespace gb
