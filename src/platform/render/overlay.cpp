/*
 * Draws boxes, pictures and text as blended, textured triangles. draw walks the items in order and
 * turns them into quads that collect in one vertex batch; flush sends that batch to GL when the
 * next quads need another texture or mode. Text passes through wrap_text and the metrics that
 * GlyphAtlas::bake took from the font, while sprite names pass through texture_for, which
 * remembers the result for each name. Constructing, drawing with and destroying the renderer all
 * need the GL context to be current.
 */
#include "platform/render/overlay.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace gb::render {

namespace {

// mode 0: the texture's colour times the vertex colour (boxes use a white
// texel); mode 1: the texture's red channel is coverage (glyphs).
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_uv;
    v_colour = a_colour;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// u_mode is a float that flush sets to 0 or 1, so comparing with 0.5 tells the two apart without
// testing floats for equality.
const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float u_mode;
out vec4 o_colour;
void main() {
    vec4 texel = texture(u_texture, v_uv);
    o_colour = u_mode > 0.5 ? vec4(v_colour.rgb, v_colour.a * texel.r) : texel * v_colour;
}
)";

GLuint compile_program() {
    auto shader = [](GLenum kind, const char* source) {
        const GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    };
    const GLuint vs = shader(GL_VERTEX_SHADER, kVertex), fs = shader(GL_FRAGMENT_SHADER, kFragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion here; GL frees it when the
    // program itself is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

GLuint make_texture(int width, int height, GLenum format, const std::uint8_t* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows arrive tightly packed. With GL's default alignment of 4, one-byte red rows whose width
    // is not a multiple of 4 would be read with padding that is not there.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without this
    // line the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

std::optional<GlyphAtlas> GlyphAtlas::bake(const std::string& ttf_path, float pixel_height) {
    std::ifstream in(ttf_path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // info points into ttf rather than copying it, so it is used only within this function; the
    // atlas keeps just the pixels and numbers drawn from it.
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        return std::nullopt;
    GlyphAtlas atlas;
    atlas.size_ = pixel_height;
    atlas.width_ = 512;
    atlas.height_ = 512;
    atlas.alpha_.assign(static_cast<std::size_t>(atlas.width_) * atlas.height_, 0);
    // The 95 characters starting at code 32 are the range glyph() indexes, so the two must change
    // together.
    stbtt_bakedchar baked[95];
    if (stbtt_BakeFontBitmap(ttf.data(), 0, pixel_height, atlas.alpha_.data(), atlas.width_, atlas.height_, 32, 95,
                             baked) == 0)
        return std::nullopt;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The scale turns font units into pixels so that ascent minus descent comes to pixel_height.
    // Descent is negative in font units and stays so.
    const float scale = stbtt_ScaleForPixelHeight(&info, pixel_height);
    atlas.ascent_ = static_cast<float>(ascent) * scale;
    atlas.descent_ = static_cast<float>(descent) * scale;
    for (int i = 0; i < 95; ++i) {
        // Atlas pixels become 0..1 coordinates by dividing by 512, which must match width_ and
        // height_. The quad's far corner is its offset plus the glyph's pixel size: with xoff 2
        // and a width of 24, it spans 2 to 26 from the pen.
        const stbtt_bakedchar& b = baked[i];
        atlas.glyphs_.push_back({b.x0 / 512.0f, b.y0 / 512.0f, b.x1 / 512.0f, b.y1 / 512.0f, b.xoff, b.yoff,
                                 b.xoff + static_cast<float>(b.x1 - b.x0), b.yoff + static_cast<float>(b.y1 - b.y0),
                                 b.xadvance});
    }
    return atlas;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char c) const {
    // 'A' (65) gives index 33. Codes outside 32..126 show as '?', including each byte of a
    // multi-byte UTF-8 character, whether char is signed or not.
    const int index = c >= 32 && c <= 126 ? c - 32 : '?' - 32;
    return glyphs_[static_cast<std::size_t>(index)];
}

float GlyphAtlas::line_width(const std::string& line, float size) const {
    float width = 0;
    for (char c : line) width += glyph(c).advance;
    // Advances are stored at the baked size, so the sum is scaled: 96 units baked at 48 become 32
    // at size 16.
    return width * size / size_;
}

// Fills each line greedily, word by word. Empty text gives one empty line, and a trailing '\n'
// adds an empty line at the end.
std::vector<std::string> wrap_text(const GlyphAtlas& atlas, const std::string& text, float size, float width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no '\n' is left, find returns npos and min turns it into the text's end; start then
        // passes size() and the loop stops. The search for spaces below ends the same way.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string word = paragraph.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            // A line's first word is accepted whatever its width, so a word wider than the limit
            // stands alone and overflows instead of being split. The space at a break is dropped.
            if (!line.empty() && atlas.line_width(longer, size) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

OverlayRenderer::OverlayRenderer(std::optional<GlyphAtlas> font, SpriteLoader sprites)
    : font_(std::move(font)), sprites_(std::move(sprites)) {
    program_ = compile_program();
    screen_uniform_ = glGetUniformLocation(program_, "u_screen");
    mode_uniform_ = glGetUniformLocation(program_, "u_mode");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // A vertex is eight floats, 32 bytes: position at 0, uv at byte 8, colour at byte 16. The
    // vertex array records these offsets and the buffer bound now, so the buffer must be bound
    // before the pointers are set.
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // A single white texel lets plain boxes use the same shader path as sprites, since multiplying
    // by white leaves the vertex colour unchanged.
    white_ = make_texture(1, 1, GL_RGBA, white);
    if (font_) font_texture_ = make_texture(font_->width(), font_->height(), GL_RED, font_->alpha().data());
}

OverlayRenderer::~OverlayRenderer() {
    for (auto& [name, texture] : textures_) {
        if (texture) glDeleteTextures(1, &texture);
    }
    glDeleteTextures(1, &white_);
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

GLuint OverlayRenderer::texture_for(const std::string& sprite) {
    auto it = textures_.find(sprite);
    if (it != textures_.end()) return it->second;
    GLuint texture = 0;
    if (sprites_) {
        // The pixels must be exactly four bytes each, 24 for a 2 by 3 picture, because GL reads
        // that many from the pointer without knowing the vector's size.
        if (const auto picture = sprites_(sprite);
            picture && picture->width > 0 && picture->rgba.size() == static_cast<std::size_t>(picture->width) * picture->height * 4)
            texture = make_texture(picture->width, picture->height, GL_RGBA, picture->rgba.data());
    }
    // A failed lookup is stored as 0 too, so the loader is asked once per name and not again on
    // every frame.
    textures_.emplace(sprite, texture);
    return texture;
}

// Call this before adding quads, with the texture and mode they need. Quads already waiting are
// drawn with the old pair if it differs; otherwise the new quads join them. Box, box, text, box
// therefore takes three draw calls.
void OverlayRenderer::flush(GLuint texture, float mode) {
    if (!batch_.empty() && (texture != batch_texture_ || mode != batch_mode_)) {
        // The bind is repeated for each batch because texture_for may have created a texture
        // since, leaving that one bound.
        glBindTexture(GL_TEXTURE_2D, batch_texture_);
        glUniform1f(mode_uniform_, batch_mode_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
        ++draw_calls_;
        batch_.clear();
    }
    batch_texture_ = texture;
    batch_mode_ = mode;
}

void OverlayRenderer::add_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                               const glm::vec4& c) {
    const Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a},
        d{x1, y1, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a};
    // Two triangles share the diagonal from top left (a) to bottom right (d). Their winding does
    // not matter, as draw turns culling off.
    batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

void OverlayRenderer::draw(const std::vector<OverlayItem>& items, int width, int height) {
    draw_calls_ = 0;
    glViewport(0, 0, width, height);
    // Without a depth test, later items cover earlier ones, so the order of the list is the
    // stacking order.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screen_uniform_, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    batch_.clear();
    batch_texture_ = white_;
    batch_mode_ = 0;
    for (const OverlayItem& item : items) {
        if (item.kind == OverlayItem::Kind::Text) {
            if (!font_ || item.text.empty()) continue;
            flush(font_texture_, 1);
            // The floor of 1 keeps a zero or negative font size from collapsing or mirroring the
            // glyphs.
            const float size = std::max(1.0f, item.font_size);
            const float k = size / font_->baked_size();
            // This comes to size itself, since the baked ascent minus descent spans the baked
            // size.
            const float line_height = (font_->ascent() - font_->descent()) * k;
            const auto lines = wrap_text(*font_, item.text, size, item.width);
            const float block = line_height * static_cast<float>(lines.size());
            float top = item.y;
            // With height 100 and a block of 40, middle adds 30 and bottom 60. A block taller than
            // the item gives a negative offset and spills out above; other values of align_y keep
            // the top.
            if (item.align_y == 1) top += (item.height - block) / 2;
            if (item.align_y == 2) top += item.height - block;
            for (const std::string& line : lines) {
                const float line_width = font_->line_width(line, size);
                float pen = item.x;
                if (item.align_x == 1) pen += (item.width - line_width) / 2;
                if (item.align_x == 2) pen += item.width - line_width;
                // Glyph quads are measured from the baseline with y down, so the pen line sits one
                // ascent below the line's top.
                const float baseline = top + font_->ascent() * k;
                for (char c : line) {
                    const GlyphAtlas::Glyph& g = font_->glyph(c);
                    // A space has nothing to draw and only moves the pen.
                    if (c != ' ')
                        add_quad(pen + g.x0 * k, baseline + g.y0 * k, pen + g.x1 * k, baseline + g.y1 * k, g.u0, g.v0,
                                 g.u1, g.v1, item.colour);
                    pen += g.advance * k;
                }
                top += line_height;
            }
            continue;
        }
        GLuint texture = white_;
        if (item.kind == OverlayItem::Kind::Sprite && !item.sprite.empty()) {
            texture = texture_for(item.sprite);
            if (!texture) texture = white_;  // a sprite without a picture shows as its colour
        }
        flush(texture, 0);
        add_quad(item.x, item.y, item.x + item.width, item.y + item.height, 0, 0, 1, 1, item.colour);
    }
    // Mode -1 matches neither 0 nor 1, so the comparison in flush cannot hold back the last batch.
    flush(0, -1);  // draws what is left
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace gb::render
