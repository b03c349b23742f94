#pragma once
// The screen layer drawn over the world: plain boxes, sprite pictures and
// texts in screen pixels (origin top-left, y down), in the order given.
// Texts use one TrueType font baked into a glyph atlas; sprites become
// textures the first time they are drawn.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl.hpp"

namespace gb::render {

struct OverlayItem {
    enum class Kind { Box, Sprite, Text } kind = Kind::Box;
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec4 colour{1};
    std::string sprite;  // sprites
    std::string text;    // texts
    float font_size = 16;
    int align_x = 1;  // 0 left, 1 centre, 2 right
    int align_y = 1;  // 0 top, 1 middle, 2 bottom
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
};
// Finds a sprite's pixels by name; nothing when it has none.
using SpriteLoader = std::function<std::optional<Picture>(const std::string& name)>;

// A font's glyphs for printable ASCII, baked at one size into an alpha atlas.
class GlyphAtlas {
public:
    // Nothing when the file is missing or not a font.
    static std::optional<GlyphAtlas> bake(const std::string& ttf_path, float pixel_height = 48);

    struct Glyph {
        float u0, v0, u1, v1;        // atlas coordinates, 0..1
        float x0, y0, x1, y1;        // quad relative to the pen, at the baked size
        float advance;
    };
    const Glyph& glyph(char c) const;
    float baked_size() const { return size_; }
    float ascent() const { return ascent_; }   // above the baseline, at the baked size
    float descent() const { return descent_; } // below (negative)
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& alpha() const { return alpha_; }
    // The width of a line of text at `size` pixels.
    float line_width(const std::string& line, float size) const;

private:
    float size_ = 0, ascent_ = 0, descent_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> alpha_;
    std::vector<Glyph> glyphs_;  // 32..126
};

// Lines of `text` broken at spaces (and at '\n') to fit `width` at `size`.
std::vector<std::string> wrap_text(const GlyphAtlas& atlas, const std::string& text, float size, float width);

class OverlayRenderer {
public:
    // `font` may be nothing: texts are then not drawn.
    OverlayRenderer(std::optional<GlyphAtlas> font, SpriteLoader sprites);
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    void draw(const std::vector<OverlayItem>& items, int width, int height);
    int draw_calls() const { return draw_calls_; }

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    GLuint texture_for(const std::string& sprite);
    void flush(GLuint texture, float mode);
    void add_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const glm::vec4& colour);

    std::optional<GlyphAtlas> font_;
    SpriteLoader sprites_;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0, font_texture_ = 0, white_ = 0;
    GLint screen_uniform_ = -1, mode_uniform_ = -1;
    std::unordered_map<std::string, GLuint> textures_;  // 0: the sprite has no picture
    std::vector<Vertex> batch_;
    GLuint batch_texture_ = 0;
    float batch_mode_ = 0;
    int draw_calls_ = 0;
};

}  // namespace gb::render
