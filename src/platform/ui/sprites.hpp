#pragma once
// Sprite pictures: PNG files under the content's sprites/ folder, named by
// screen images (Image.sprite). Content loading checks that every named
// sprite exists; a front end reads the pixels to draw them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gb {

class ContentLibrary;

struct SpritePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

// The sprite's pixels; nullopt with the reason in `problem` when it is
// missing or not a readable picture.
std::optional<SpritePixels> load_sprite(const ContentLibrary& content, std::string_view name,
                                        std::string& problem);

}  // namespace gb
