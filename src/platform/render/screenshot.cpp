/*
 * Reads the framebuffer back into memory and writes such pixels as a PNG through stb_image_write,
 * which is compiled into this source with static linkage.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/gl.hpp"
#include "platform/render/renderer.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace gb::render {

// GL returns the bottom row first, so the rows are copied in reverse: with a height of 3, output
// row 0 comes from input row 2.
std::vector<std::uint8_t> read_pixels(int width, int height) {
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<std::uint8_t> top_down(bottom_up.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(bottom_up.data() + (height - 1 - y) * row, row, top_down.data() + y * row);
    return top_down;
}

// The size check keeps the encoder from reading past a buffer that does not match the dimensions.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace gb::render
