/*
 * Draws a level seen from above as an image with a title, a map and a legend.
 * build_preview_scene() opens the level in a session of its own and collect_scene() reduces the
 * world to flat footprints, arenas, exits, a start and a ground mesh. layout_preview() then sizes
 * the picture and fixes the world-to-pixel mapping, and render_preview() paints it on a Raster,
 * which png() encodes. Flat points hold world x and world z in their x and y. Layout and drawing
 * both derive the legend from the scene, so a layout has to be made from the same scene it is used
 * to draw.
 */
#include "app/preview.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "app/level_run.hpp"
#include "app/look.hpp"
#include "app/session.hpp"
#include "level/load_level_manager.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/shapes.hpp"

// The third-party headers are kept out of the warnings this project builds with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace gb::app {

// --- Colours -------------------------------------------------------------

namespace {

// Clamps before scaling, so values above 1 give 255 instead of wrapping in the byte; 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
// Twice the signed area of the triangle the two vectors span. Its sign tells on which side of `a`
// the vector `b` lies: (1,0) and (0,1) give 1, swapped they give -1.
float cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

Rgba to_rgba(const Color& colour) {
    return {channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
}

// Darkens or lightens the three colour channels and leaves alpha alone. With factor 1.5, 100
// becomes 150 and 200 stops at 255.
Rgba scaled(Rgba colour, float factor) {
    auto one = [factor](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(c * factor, 0.0f, 255.0f)));
    };
    return {one(colour.r), one(colour.g), one(colour.b), colour.a};
}

Rgba with_alpha(Rgba colour, std::uint8_t alpha) {
    colour.a = alpha;
    return colour;
}

// --- Raster --------------------------------------------------------------

Raster::Raster(int width, int height, Rgba background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      clip_{0, 0, width_, height_},
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    // Negative sizes have become 0, which leaves an empty buffer and no pass here. The
    // initialisers above use width_ and height_, so those must stay declared before clip_ and
    // pixels_.
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = background.r;
        pixels_[i + 1] = background.g;
        pixels_[i + 2] = background.b;
        pixels_[i + 3] = background.a;
    }
}

Rgba Raster::at(int x, int y) const {
    // Outside the raster the answer is fully transparent black, so callers need no bounds check.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Rows are stored one after another at four bytes a pixel: in a raster 10 wide, pixel (3, 2)
    // starts at byte 92.
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Cuts the clip to the raster edge by edge. On a raster 100 wide, x = -10 with width 30 becomes 0
// to 20. The pixel writers test against the clip alone, so it must not reach outside the buffer.
void Raster::set_clip(const PixelRect& clip) {
    const int x0 = std::clamp(clip.x, 0, width_), y0 = std::clamp(clip.y, 0, height_);
    const int x1 = std::clamp(clip.x + clip.width, 0, width_);
    const int y1 = std::clamp(clip.y + clip.height, 0, height_);
    clip_ = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Raster::reset_clip() {
    clip_ = {0, 0, width_, height_};
}

// Lays a colour over the pixel with its alpha unmultiplied, as the buffer stores it. `coverage` is
// the part of the pixel a shape fills and scales the source alpha.
void Raster::blend(int x, int y, Rgba colour, float coverage) {
    if (!clip_.contains(x, y)) return;
    const float sa = colour.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    if (sa <= 0) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    // An opaque source replaces the pixel outright, which skips the mixing and its rounding.
    if (sa >= 1) {
        p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = 255;
        return;
    }
    const float da = p[3] / 255.0f;
    const float out_a = sa + da * (1 - sa);
    const float keep = da * (1 - sa);
    // Weighs both colours by what they add to the final alpha. An opaque 200 at coverage 0.5 over
    // an opaque 100 gives 150. out_a is at least sa, which is above zero here, so the division is
    // defined.
    auto mix = [&](std::uint8_t src, std::uint8_t dst) {
        return static_cast<std::uint8_t>(
            std::lround(std::clamp((src * sa + dst * keep) / out_a, 0.0f, 255.0f)));
    };
    p[0] = mix(colour.r, p[0]);
    p[1] = mix(colour.g, p[1]);
    p[2] = mix(colour.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(out_a * 255.0f));
}

// Shared by the flat shapes and the text: the box limits the pixels visited, `inside` decides for
// four points in each, and the share that hits becomes the coverage. The box must enclose the
// shape, as points beyond it are not tested.
template <class Inside>
void Raster::fill_samples(float x0, float y0, float x1, float y1, Rgba colour, Inside&& inside) {
    if (!(x0 < x1) || !(y0 < y1)) return;  // also rejects NaN
    // A left or top edge far outside is pulled to -1 before the cast, and a right or bottom one to
    // just past the raster, because casting a float beyond the range of int is undefined.
    const int px0 = std::max(clip_.x, static_cast<int>(std::floor(std::max(x0, -1.0f))));
    const int py0 = std::max(clip_.y, static_cast<int>(std::floor(std::max(y0, -1.0f))));
    const int px1 =
        std::min(clip_.x + clip_.width, static_cast<int>(std::ceil(std::min(x1, width_ + 1.0f))));
    const int py1 =
        std::min(clip_.y + clip_.height, static_cast<int>(std::ceil(std::min(y1, height_ + 1.0f))));
    // Two offsets on both axes give four samples a pixel, so coverage comes in quarters: three
    // hits paint at 0.75.
    static constexpr float kOffsets[2] = {0.25f, 0.75f};
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            int hits = 0;
            for (float oy : kOffsets) {
                for (float ox : kOffsets) {
                    if (inside(Vec2{x + ox, y + oy})) ++hits;
                }
            }
            if (hits > 0) blend(x, y, colour, hits / 4.0f);
        }
    }
}

namespace {

// Whether points lie inside a convex polygon given in either winding order.
class ConvexTest {
public:
    // Adds up the shoelace sum to learn the winding and takes the bounding box in the same pass.
    // The unit square (0,0), (1,0), (1,1), (0,1) sums to 2, so sign_ is 1; the reverse order gives
    // -1. Fewer than three corners, or next to no area, leaves sign_ at 0. The corners are not
    // copied and must outlive the test.
    explicit ConvexTest(std::span<const Vec2> corners) : corners_(corners) {
        if (corners.size() < 3) return;
        float area = 0;
        lo_ = hi_ = corners[0];
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
            area += cross2(a, b);
            lo_ = {std::min(lo_.x, a.x), std::min(lo_.y, a.y)};
            hi_ = {std::max(hi_.x, a.x), std::max(hi_.y, a.y)};
        }
        if (std::abs(area) >= 1e-6f) sign_ = area > 0 ? 1.0f : -1.0f;
    }
    // Has to be asked first: with sign_ at 0 no edge rejects a point, and the test below would
    // accept the whole plane.
    bool usable() const { return sign_ != 0; }
    Vec2 lo() const { return lo_; }
    Vec2 hi() const { return hi_; }
    bool operator()(Vec2 p) const {
        for (std::size_t i = 0; i < corners_.size(); ++i) {
            const Vec2 a = corners_[i], b = corners_[(i + 1) % corners_.size()];
            // Multiplying by the sign makes inside positive for both windings. A point exactly on
            // an edge gives 0 and counts as inside.
            if (sign_ * cross2(sub(b, a), sub(p, a)) < 0) return false;
        }
        return true;
    }

private:
    std::span<const Vec2> corners_;
    Vec2 lo_, hi_;
    float sign_ = 0;
};

}  // namespace

void Raster::fill_convex(std::span<const Vec2> corners, Rgba colour) {
    const ConvexTest inside(corners);
    if (!inside.usable()) return;
    fill_samples(inside.lo().x, inside.lo().y, inside.hi().x, inside.hi().y, colour, inside);
}

void Raster::hatch_convex(std::span<const Vec2> corners, Rgba colour, float spacing, float stripe) {
    const ConvexTest inside(corners);
    if (!inside.usable() || !(spacing > 0)) return;
    fill_samples(inside.lo().x, inside.lo().y, inside.hi().x, inside.hi().y, colour, [&](Vec2 p) {
        // Points with the same x + y lie on one diagonal, so the remainder selects slanted
        // stripes. With spacing 6 and stripe 2, a sum of 13 leaves 1 and is painted, while 15
        // leaves 3 and is not. The phase depends on the raster and not the shape, so stripes of
        // neighbouring areas line up.
        const float along = std::fmod(p.x + p.y, spacing);
        // fmod keeps the sign of its first argument, so a negative remainder is moved up by one
        // spacing.
        return (along < 0 ? along + spacing : along) < stripe && inside(p);
    });
}

// `half_u` and `half_v` run from the centre to the middle of two adjacent sides. The corners are
// listed going round the rectangle, since ConvexTest reads neighbours in the list as edges.
void Raster::fill_oriented_rect(Vec2 center, Vec2 half_u, Vec2 half_v, Rgba colour) {
    const std::array<Vec2, 4> corners{
        Vec2{center.x - half_u.x - half_v.x, center.y - half_u.y - half_v.y},
        Vec2{center.x + half_u.x - half_v.x, center.y + half_u.y - half_v.y},
        Vec2{center.x + half_u.x + half_v.x, center.y + half_u.y + half_v.y},
        Vec2{center.x - half_u.x + half_v.x, center.y - half_u.y + half_v.y}};
    fill_convex(corners, colour);
}

void Raster::fill_rect(const PixelRect& rect, Rgba colour) {
    const auto x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const auto x1 = x0 + static_cast<float>(rect.width), y1 = y0 + static_cast<float>(rect.height);
    // The right and bottom edges are left out, so rectangles that touch do not both claim a
    // sample. With whole-pixel edges the four samples agree and the border comes out sharp.
    fill_samples(x0, y0, x1, y1, colour,
                 [&](Vec2 p) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; });
}

void Raster::line(Vec2 a, Vec2 b, float width, Rgba colour) {
    const Vec2 d = sub(b, a);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float half = width / 2;
    const Vec2 center{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // A line without length has no direction to divide out; it becomes a square as wide as the
    // line.
    if (length < 1e-6f) {
        fill_oriented_rect(center, {half, 0}, {0, half}, colour);
        return;
    }
    const Vec2 dir{d.x / length, d.y / length};
    // Both ends reach half a width further, which closes the corners where outline() joins two
    // lines. From (0,0) to (10,0) at width 2 the paint covers x from -1 to 11 and y from -1 to 1.
    const float along = length / 2 + half;
    fill_oriented_rect(center, {dir.x * along, dir.y * along}, {-dir.y * half, dir.x * half},
                       colour);
}

// Closes the shape by joining the last corner to the first. The lines overlap at the corners, so a
// translucent colour is laid on twice there.
void Raster::outline(std::span<const Vec2> corners, float width, Rgba colour) {
    for (std::size_t i = 0; i < corners.size(); ++i)
        line(corners[i], corners[(i + 1) % corners.size()], width, colour);
}

void Raster::fill_circle(Vec2 center, float radius, Rgba colour) {
    ring(center, radius, 0, colour);
}

void Raster::ring(Vec2 center, float outer_radius, float inner_radius, Rgba colour) {
    if (!(outer_radius > 0)) return;
    const float outer2 = outer_radius * outer_radius;
    // Without a hole the inner limit is -1, below any squared distance, so the centre is painted
    // too. This is how fill_circle() gets a full disc.
    const float inner2 = inner_radius > 0 ? inner_radius * inner_radius : -1.0f;
    fill_samples(center.x - outer_radius, center.y - outer_radius, center.x + outer_radius,
                 center.y + outer_radius, colour, [&](Vec2 p) {
                     const float dx = p.x - center.x, dy = p.y - center.y;
                     const float d2 = dx * dx + dy * dy;
                     return d2 <= outer2 && d2 >= inner2;
                 });
}

// Blends the three corner colours across the triangle by barycentric weights. It tests one point
// per pixel and overwrites instead of blending, so the seams of a mesh do not show what lies
// below.
void Raster::shade_triangle(const std::array<Vec2, 3>& p, const std::array<Rgba, 3>& c) {
    const float area = cross2(sub(p[1], p[0]), sub(p[2], p[0]));
    // Rejects triangles with no area, which would otherwise be a division by zero in the weights.
    if (std::abs(area) < 1e-9f) return;
    const float x0 = std::min({p[0].x, p[1].x, p[2].x}), x1 = std::max({p[0].x, p[1].x, p[2].x});
    const float y0 = std::min({p[0].y, p[1].y, p[2].y}), y1 = std::max({p[0].y, p[1].y, p[2].y});
    const int px0 = std::max(clip_.x, static_cast<int>(std::floor(x0)));
    const int py0 = std::max(clip_.y, static_cast<int>(std::floor(y0)));
    // This method writes to the buffer directly and not through blend(), so these limits are what
    // keeps it inside the clip.
    const int px1 = std::min(clip_.x + clip_.width, static_cast<int>(std::ceil(x1)) + 1);
    const int py1 = std::min(clip_.y + clip_.height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            const Vec2 q{x + 0.5f, y + 0.5f};
            // The weight of a corner is the area opposite it as a share of the whole: 1 at the
            // corner, 0 on the far side. Dividing by the signed area makes either winding work.
            // Equal weights of a third turn 30, 60 and 90 into 60.
            const float w0 = cross2(sub(p[1], q), sub(p[2], q)) / area;
            const float w1 = cross2(sub(p[2], q), sub(p[0], q)) / area;
            const float w2 = 1 - w0 - w1;
            // A little slack: pixel centres on a shared edge must not fall between the two.
            if (w0 < -1e-4f || w1 < -1e-4f || w2 < -1e-4f) continue;
            auto mix = [&](std::uint8_t a, std::uint8_t b, std::uint8_t d) {
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(a * w0 + b * w1 + d * w2, 0.0f, 255.0f)));
            };
            // Where the slack lets two triangles claim the same pixel, the later one simply
            // replaces the earlier.
            std::uint8_t* out = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            out[0] = mix(c[0].r, c[1].r, c[2].r);
            out[1] = mix(c[0].g, c[1].g, c[2].g);
            out[2] = mix(c[0].b, c[1].b, c[2].b);
            out[3] = 255;
        }
    }
}

namespace {

// The font covers the printable ASCII range only.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes above 126 are caught whether char is signed or not, as they then turn up negative.
        // A two-byte UTF-8 letter becomes two question marks, and a line break becomes one, so the
        // text stays on one line.
        if (c < 32 || c > 126) c = '?';
    }
    return out;
}

}  // namespace

// Lets stb_easy_font lay out the text at the origin as small rectangles, then scales and moves
// those to (x, y) and fills them like other shapes, so text obeys the clip and blends.
void Raster::text(float x, float y, std::string_view text, float scale, Rgba colour) {
    std::string line = printable(text);
    if (line.empty()) return;
    // About 270 bytes per character are needed; leave room.
    std::vector<char> quads(line.size() * 1024 + 64);
    const int count = stb_easy_font_print(0, 0, line.data(), nullptr, quads.data(),
                                          static_cast<int>(quads.size()));
    for (int q = 0; q < count; ++q) {
        // Four vertices of 16 bytes per quad: x, y, z as floats, then a colour.
        float first[2], third[2];
        // The first and third vertices are opposite corners, which is enough for an upright
        // rectangle. They are copied out because a char buffer must not be read through a float
        // pointer.
        std::memcpy(first, quads.data() + q * 64, sizeof first);
        std::memcpy(third, quads.data() + q * 64 + 32, sizeof third);
        const float x0 = x + first[0] * scale, y0 = y + first[1] * scale;
        const float x1 = x + third[0] * scale, y1 = y + third[1] * scale;
        fill_samples(x0, y0, x1, y1, colour,
                     [&](Vec2 p) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; });
    }
}

float Raster::text_width(std::string_view text, float scale) {
    // Measures the same replaced text that text() draws, so the width is right for characters
    // outside the font too.
    std::string line = printable(text);
    return static_cast<float>(stb_easy_font_width(line.data())) * scale;
}

float Raster::text_height(float scale) {
    // One line of this font takes 12 units, so scale 2 gives 24 pixels.
    return 12.0f * scale;
}

// Encodes into memory; an empty result means there was no pixel to encode or the encoder failed.
std::vector<std::uint8_t> Raster::png() const {
    std::vector<std::uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* begin = static_cast<const std::uint8_t*>(data);
        // Appends, so the encoder may hand over its output in several pieces.
        bytes->insert(bytes->end(), begin, begin + size);
    };
    if (!stbi_write_png_to_func(sink, &out, width_, height_, 4, pixels_.data(), width_ * 4))
        out.clear();
    return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& problem) {
    // The C standard does not oblige fopen to set errno, so it is cleared first; a value left by
    // an earlier call would otherwise name the wrong reason.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        problem = errno ? std::strerror(errno) : "cannot open the file";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose(), which may set errno itself.
    const int write_errno = errno;
    // Buffered bytes may not reach the disk until the file is closed, so a full disk can show up
    // here after fwrite has reported success.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    problem = write_errno ? std::strerror(write_errno)
                          : (errno ? std::strerror(errno) : "the file could not be written");
    // Takes away the partial file, and does so after the message is built because remove() can
    // change errno as well.
    std::remove(path.c_str());
    return false;
}

// --- Gathering the scene -------------------------------------------------

namespace {

// Andrew's monotone chain; collinear and repeated points are dropped.
Footprint convex_hull(std::vector<Vec2> points) {
    // Sorted by x and then y, the points can be walked left to right for one side of the hull and
    // back for the other.
    std::sort(points.begin(), points.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    // Both walks together push fewer than twice the number of points, so the array needs no
    // growing.
    Footprint hull(points.size() * 2);
    std::size_t k = 0;
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return cross2(sub(a, o), sub(b, o)); };
    for (const Vec2& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 1e-6f) --k;
        hull[k++] = p;
    }
    // Keeps the way back from removing the end of the first side, from which the second side
    // starts.
    const std::size_t lower = k + 1;
    for (auto it = points.rbegin() + 1; it != points.rend(); ++it) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], *it) <= 1e-6f) --k;
        hull[k++] = *it;
    }
    // The way back ends on the starting point again, so that repeat is dropped. Points all on one
    // line come out as two, which collect_scene() then skips.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

struct Projected {
    Footprint footprint;
    float top;
};

// Flattens a box that may be turned in any direction: the hull of its eight corners seen from
// above, together with its highest point. An upright box gives four corners, as the upper ones
// fall on the lower; a tilted one can give six.
Projected project(const OrientedBox& box) {
    std::vector<Vec2> corners;
    float top = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        // The three bits of `i` choose the sign along the three axes, so i = 5 takes plus on the
        // first, minus on the second and plus on the third.
        const Vec3 p = box.center + box.axes[0] * ((i & 1) ? box.half.x : -box.half.x) +
                       box.axes[1] * ((i & 2) ? box.half.y : -box.half.y) +
                       box.axes[2] * ((i & 4) ? box.half.z : -box.half.z);
        corners.push_back({p.x, p.z});
        top = std::max(top, p.y);
    }
    return {convex_hull(std::move(corners)), top};
}

// Walks down from the given object and adds the footprints of its trigger volumes. An inactive
// object is left out together with its children, and solid volumes are skipped.
void collect_triggers(const Object& object, std::vector<Footprint>& out) {
    if (!object.active_in_hierarchy()) return;
    for (BoxVolume* volume : object.get_components<BoxVolume>()) {
        if (volume->trigger) out.push_back(project(volume->box()).footprint);
    }
    for (const Object* child : object.children()) collect_triggers(*child, out);
}

std::string arena_label(std::string_view template_path) {
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path serves as the name.
    std::string_view name = template_path.substr(template_path.rfind('/') + 1);
    constexpr std::string_view kPrefix = "Spawner";
    // A path ending in /Spawner12 is labelled 12. A name that is just the prefix is kept, since
    // cutting it would leave no label.
    if (name.size() > kPrefix.size() && name.substr(0, kPrefix.size()) == kPrefix)
        name.remove_prefix(kPrefix.size());
    return std::string(name);
}

std::optional<PreviewGround> ground_of(const Object& ground) {
    std::optional<GroundLook> look = ground_look(ground);
    if (!look) return std::nullopt;
    PreviewGround out;
    out.vertices = std::move(look->vertices);
    out.triangles = std::move(look->triangles);
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (const Vec3& v : out.vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
    // Higher ground is lighter; slopes facing the light (from the north west)
    // lighter still, so the relief reads without a colour key.
    const Vec3 light = normalized(Vec3{-0.6f, 1.0f, 0.6f});
    // Slope shading is used when there is one normal per vertex; otherwise height alone sets the
    // brightness.
    const bool with_normals = look->normals.size() == out.vertices.size();
    out.colours.reserve(out.vertices.size());
    for (std::size_t i = 0; i < out.vertices.size(); ++i) {
        // Runs from 0 at the lowest vertex to 1 at the highest. Nearly level ground gets 0.5,
        // which avoids dividing by almost nothing and gives the factor 0.8 + 0.2 = 1, the plain
        // colour.
        const float t = high - low > 1e-3f ? (out.vertices[i].y - low) / (high - low) : 0.5f;
        float factor = 0.8f + 0.4f * t;
        if (with_normals) {
            const Vec3& n = look->normals[i];
            // Dividing by light.y makes an upright normal count as 1, so level ground keeps its
            // height shade. Normals too short to be real are passed over, and the limits stop
            // steep slopes from going black or glaring.
            if (length(n) > 0.5f) factor *= std::clamp(dot(n, light) / light.y, 0.6f, 1.25f);
        }
        out.colours.push_back(with_alpha(scaled(to_rgba(look->colours[i]), factor), 255));
    }
    return out;
}

// Prints error reports as they arrive, so they are seen even when the level then fails to open.
class ReportEcho : public WorldListener {
public:
    explicit ReportEcho(std::ostream& out) : out_(out) {}
    void on_error(const ErrorReport& report) override { out_ << report.text() << "\n"; }

private:
    std::ostream& out_;
};

}  // namespace

// Reads the world as it stands and changes nothing in it. Boxes are taken from each live object,
// but arenas and exits once per placed root, because collect_triggers() already walks the root's
// children.
PreviewScene collect_scene(World& world) {
    PreviewScene scene;
    scene.error_reports = world.error_reports().size();
    for (Object* object : world.objects()) {
        if (object->removed() || !object->active_in_hierarchy()) continue;
        const Object* root = placed_root(*object);
        const PreviewCategory category = category_of(*object);
        if (root == object) {
            if (object->template_path() == kPlayingFieldPath) scene.field_placed = true;
            if (category.kind == PreviewKind::Arena) {
                PreviewArena arena;
                collect_triggers(*object, arena.volumes);
                if (const Object* points = object->find_child("SpawnPoints")) {
                    for (const Object* point : points->children()) {
                        if (!point->active_in_hierarchy()) continue;
                        const Vec3 p = point->position();
                        arena.spawn_points.push_back({p.x, p.z});
                    }
                }
                arena.label = arena_label(object->template_path());
                scene.arenas.push_back(std::move(arena));
            } else if (category.kind == PreviewKind::Exit) {
                collect_triggers(*object, scene.exits);
            }
        }
        for (const LookBox& look : boxes_of(*object)) {
            Projected projected = project(look.box);
            // A box seen edge-on has no area to fill, so its hull has fewer than three corners.
            if (projected.footprint.size() < 3) continue;
            scene.boxes.push_back(
                {std::move(projected.footprint), projected.top, to_rgba(look.colour), category});
        }
    }
    // Gives the painting order, lowest top first. Being stable, the sort keeps boxes of equal
    // height in world order, so they do not change places between runs over the same order.
    std::stable_sort(scene.boxes.begin(), scene.boxes.end(),
                     [](const PreviewBox& a, const PreviewBox& b) { return a.top < b.top; });

    if (const Object* start = world.find("HeroStart")) {
        const Vec3 p = start->position();
        const Vec3 f = start->forward();
        scene.start = Vec2{p.x, p.z};
        const float flat = std::sqrt(f.x * f.x + f.z * f.z);
        // Brings the horizontal part back to length 1: x 0.3 and z 0.4 become 0.6 and 0.8. A start
        // that looks straight up or down has no such direction and keeps the default.
        if (flat > 1e-4f) scene.start_forward = {f.x / flat, f.z / flat};
    }
    if (const Object* ground = world.find("Ground")) scene.ground = ground_of(*ground);

    // The extent: everything drawn on top of the ground; the ground itself
    // only when there is nothing else.
    bool any = false;
    Vec2 lo{}, hi{};
    auto include = [&](Vec2 p) {
        // The first point sets both corners; starting from zero would pull the world's origin into
        // every picture.
        if (!any) lo = hi = p, any = true;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    };
    for (const PreviewBox& box : scene.boxes) {
        for (Vec2 p : box.footprint) include(p);
    }
    for (const PreviewArena& arena : scene.arenas) {
        for (const Footprint& f : arena.volumes) {
            for (Vec2 p : f) include(p);
        }
    }
    for (const Footprint& f : scene.exits) {
        for (Vec2 p : f) include(p);
    }
    if (scene.start) include(*scene.start);
    if (!any && scene.ground) {
        for (const Vec3& v : scene.ground->vertices) include({v.x, v.z});
    }
    // An extent without width or depth is not taken over, and the scene keeps its default bounds.
    if (any && hi.x - lo.x > 1e-3f && hi.y - lo.y > 1e-3f) {
        scene.min = lo;
        scene.max = hi;
    }
    return scene;
}

// Returns nothing when the level cannot be opened; the reasons have by then gone to `errors`.
// Error reports of a level that did open do not fail the call, they are counted in the scene.
std::optional<PreviewScene> build_preview_scene(const std::string& content,
                                                const std::string& level,
                                                std::optional<std::uint64_t> seed,
                                                std::ostream& errors) {
    // A throwaway store: looking at a level never touches saved progress.
    Session session(content_root(content), std::make_unique<MemoryStore>(), seed);
    World& world = session.world();
    ReportEcho echo(errors);
    // Added before the level is opened, as loading can already report errors, and removed on both
    // ways out because the session outlives the echo.
    world.add_listener(&echo);
    const bool opened = open_level(session, level);
    if (opened) {
        // Everything is built during the first frame's start pass; a second
        // frame lets anything placed late settle.
        world.step(Clock::kFixedStep);
        world.step(Clock::kFixedStep);
    }
    world.remove_listener(&echo);
    if (!opened) return std::nullopt;
    PreviewScene scene = collect_scene(world);
    scene.level = level;
    // Taken from the session and not the argument, so a run without a given seed still shows the
    // one it used.
    scene.seed = session.seed();
    return scene;
}

// --- Legend and layout ---------------------------------------------------

namespace {

constexpr Rgba kBackground{28, 31, 35, 255};
constexpr Rgba kTitleBar{18, 20, 23, 255};
constexpr Rgba kText{228, 230, 232, 255};
constexpr Rgba kWarning{255, 120, 100, 255};
constexpr Rgba kArenaFill{235, 40, 40, 80};
constexpr Rgba kArenaHatch{225, 20, 20, 150};
constexpr Rgba kArenaEdge{215, 25, 25, 255};
constexpr Rgba kSpawnPoint{120, 8, 8, 255};
constexpr Rgba kSpawnRing{255, 235, 235, 255};
constexpr Rgba kExitEdge{255, 214, 64, 255};
constexpr Rgba kStartFill{60, 190, 255, 255};
constexpr Rgba kStartEdge{255, 255, 255, 255};
constexpr Rgba kShadow{0, 0, 0, 170};

// Walls and doors of the shipped materials first, in this order.
int material_rank(const std::string& material) {
    static const std::string kOrder[] = {"Board", "Wood", "Stone", "City"};
    for (int i = 0; i < 4; ++i) {
        if (kOrder[i] == material) return i;
    }
    // Unknown and empty materials share the last rank and are told apart by name in the legend's
    // sort.
    return 4;
}

}  // namespace

std::vector<LegendEntry> legend_entries(const PreviewScene& scene) {
    std::vector<LegendEntry> found;
    // Finds the entry of a category or adds it. The reference holds until the next call, since
    // adding an entry can move the vector's contents.
    auto entry_for = [&found](const PreviewCategory& category) -> LegendEntry& {
        for (LegendEntry& e : found) {
            if (e.category == category) return e;
        }
        found.push_back({category, category_label(category), {}});
        return found.back();
    };
    for (const PreviewBox& box : scene.boxes) {
        LegendEntry& e = entry_for(box.category);
        // Alpha is dropped before comparing, so two pieces that differ in transparency alone share
        // one colour. An entry takes at most three colours.
        const Rgba solid = with_alpha(box.colour, 255);
        if (e.colours.size() < 3 &&
            std::find(e.colours.begin(), e.colours.end(), solid) == e.colours.end())
            e.colours.push_back(solid);
    }
    if (!scene.arenas.empty()) {
        entry_for({PreviewKind::Arena, "", ""});
        bool points = false;
        for (const PreviewArena& a : scene.arenas) points = points || !a.spawn_points.empty();
        if (points) entry_for({PreviewKind::SpawnPoint, "", ""}).colours = {kSpawnPoint};
    }
    if (!scene.exits.empty()) entry_for({PreviewKind::Exit, "", ""});
    if (scene.start) entry_for({PreviewKind::Start, "", ""}).colours = {kStartFill};
    std::stable_sort(found.begin(), found.end(), [](const LegendEntry& a, const LegendEntry& b) {
        auto rank = [](const PreviewCategory& c) {
            static const PreviewKind kOrder[] = {
                PreviewKind::Wall,     PreviewKind::Door,  PreviewKind::Exit,
                PreviewKind::Obstacle, PreviewKind::Prop,  PreviewKind::Fence,
                PreviewKind::YardWall, PreviewKind::Arena, PreviewKind::SpawnPoint,
                PreviewKind::Start,    PreviewKind::Enemy, PreviewKind::Other,
                PreviewKind::Unplaced};
            int kind = 0;
            while (kOrder[kind] != c.kind) ++kind;
            // Material ranks stop at 4, so steps of 8 keep the kinds apart: a City wall ranks 3, a
            // Board door 8 and a Wood door 9.
            return kind * 8 + material_rank(c.material);
        };
        const int ra = rank(a.category), rb = rank(b.category);
        if (ra != rb) return ra < rb;
        return a.category.material != b.category.material
                   ? a.category.material < b.category.material
                   : a.category.name < b.category.name;
    });
    return found;
}

// Works from the width down: text scale, title, map scale, then the legend's columns, whose rows
// settle the total height.
PreviewLayout layout_preview(const PreviewScene& scene, int width) {
    PreviewLayout layout;
    width = std::clamp(width, kMinPreviewWidth, kMaxPreviewWidth);
    layout.width = width;
    // Integer division keeps the font at whole scales so its strokes stay even: 800 pixels give 1,
    // 1024 give 2.
    const float s = static_cast<float>(std::max(1, width / 512));
    layout.text_scale = s;

    const int title_height = static_cast<int>(std::ceil(Raster::text_height(s) + 4 * s));
    layout.title = {0, 0, width, title_height};

    const float margin = static_cast<float>(width) / 32.0f;
    // At least one unit in both directions, so an empty scene does not divide by zero.
    const float extent_x = std::max(scene.max.x - scene.min.x, 1.0f);
    const float extent_z = std::max(scene.max.y - scene.min.y, 1.0f);
    // Fit the width; very deep scenes are held to a map 1.25 times as high as wide.
    const float ppu =
        std::min((width - 2 * margin) / extent_x, (1.25f * width - 2 * margin) / extent_z);
    // At width 1024 the margin is 32, so a scene 60 by 40 units allows 960 / 60 = 16 and 1216 / 40
    // = 30.4. The smaller, 16, fits both ways and gives a map 40 * 16 + 64 = 704 pixels high.
    layout.pixels_per_unit = ppu;
    const int map_height = static_cast<int>(std::ceil(extent_z * ppu + 2 * margin));
    layout.map = {0, title_height, width, map_height};
    const float side = (width - extent_x * ppu) / 2;  // pixels left of the scene
    // The world point at the map's top left corner. It uses the largest z, because north is at the
    // top and z falls going down the picture.
    layout.origin = {scene.min.x - side / ppu, scene.max.y + margin / ppu};

    const auto entries = legend_entries(scene);
    float label_width = 0;
    for (const LegendEntry& e : entries)
        label_width = std::max(label_width, Raster::text_width(e.label, s));
    const float pad = 8 * s;
    layout.legend_row_height = 16 * s;
    // Swatch, gap, the widest label and the space before the next column. One width for all
    // columns keeps them aligned.
    layout.legend_column_width = 12 * s + 6 * s + label_width + 14 * s;
    layout.legend_columns = std::max(
        1, static_cast<int>((static_cast<float>(width) - 2 * pad) / layout.legend_column_width));
    // Rounds up in integers: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows =
        static_cast<int>((entries.size() + layout.legend_columns - 1) / layout.legend_columns);
    const int legend_height =
        static_cast<int>(std::ceil(static_cast<float>(rows) * layout.legend_row_height + 2 * pad));
    layout.legend = {0, title_height + map_height, width, legend_height};
    layout.height = title_height + map_height + legend_height;
    return layout;
}

// --- Drawing -------------------------------------------------------------

namespace {

// Flipping z on the way to pixels reverses the winding of the footprint, which ConvexTest accepts.
std::vector<Vec2> to_pixels(const PreviewLayout& layout, const Footprint& footprint) {
    std::vector<Vec2> out;
    out.reserve(footprint.size());
    for (Vec2 p : footprint) out.push_back(layout.to_pixel(p));
    return out;
}

// Painted from the shadow up, so that the order of the calls matters. `forward_px` is a unit
// vector in pixels, where y grows downwards.
void start_marker(Raster& raster, Vec2 at, Vec2 forward_px, float radius) {
    raster.fill_circle(at, radius * 1.15f, kShadow);
    raster.fill_circle(at, radius, kStartFill);
    raster.ring(at, radius, radius * 0.72f, kStartEdge);
    // A tick from the centre to the rim, the way the hero faces.
    raster.line(at, {at.x + forward_px.x * radius, at.y + forward_px.y * radius},
                std::max(1.5f, radius * 0.28f), kStartEdge);
}

void shadowed_text(Raster& raster, float x, float y, std::string_view text, float scale,
                   Rgba colour) {
    // Half a font unit, but at least one pixel, or the shadow would vanish behind small text.
    const float shift = std::max(1.0f, scale * 0.5f);
    raster.text(x + shift, y + shift, text, scale, kShadow);
    raster.text(x, y, text, scale, colour);
}

void draw_swatch(Raster& raster, const LegendEntry& entry, const PixelRect& box, float s) {
    const float x0 = static_cast<float>(box.x), y0 = static_cast<float>(box.y);
    const float w = static_cast<float>(box.width), h = static_cast<float>(box.height);
    const Vec2 center{x0 + w / 2, y0 + h / 2};
    const std::array<Vec2, 4> square{Vec2{x0, y0}, Vec2{x0 + w, y0}, Vec2{x0 + w, y0 + h},
                                     Vec2{x0, y0 + h}};
    switch (entry.category.kind) {
        case PreviewKind::Arena:
            // The arena tint is translucent, so the ground goes under it; the swatch then shows
            // the same mix as the map.
            raster.fill_rect(box, kGroundColour);
            raster.fill_rect(box, kArenaFill);
            raster.hatch_convex(square, kArenaHatch, 4 * s, 1.5f * s);
            raster.outline(square, std::max(1.0f, s), kArenaEdge);
            return;
        case PreviewKind::SpawnPoint:
            raster.fill_rect(box, kGroundColour);
            raster.fill_circle(center, w * 0.32f, kSpawnRing);
            raster.fill_circle(center, w * 0.22f, kSpawnPoint);
            return;
        case PreviewKind::Start:
            raster.fill_rect(box, kGroundColour);
            start_marker(raster, center, {0, -1}, w * 0.4f);
            return;
        default:
            break;
    }
    const std::vector<Rgba>& colours = entry.colours;
    if (colours.empty()) {
        raster.fill_rect(box, kGroundColour);
    } else if (entry.category.kind == PreviewKind::Door && colours.size() == 2) {
        // The frame's colour with the leaf across the middle.
        raster.fill_rect(box, colours[0]);
        // A box 14 wide has a third of 4, so the leaf takes the middle 6 and the frame 4 on both
        // sides.
        raster.fill_rect(
            {box.x + box.width / 3, box.y, box.width - 2 * (box.width / 3), box.height},
            colours[1]);
    } else {
        const int n = static_cast<int>(colours.size());
        for (int i = 0; i < n; ++i) {
            // Taking both ends from the same formula leaves no gap or overlap when the width does
            // not divide evenly: 16 pixels in 3 parts split at 5 and 10.
            const int from = box.width * i / n, to = box.width * (i + 1) / n;
            raster.fill_rect({box.x + from, box.y, to - from, box.height}, colours[i]);
        }
    }
    // Exits keep the yellow edge they have on the map; other swatches get a darker shade of their
    // first colour, as the pieces do.
    const Rgba edge = entry.category.kind == PreviewKind::Exit
                          ? kExitEdge
                          : scaled(colours.empty() ? kGroundColour : colours[0], 0.55f);
    raster.outline(square, std::max(1.0f, s * 0.75f), edge);
}

}  // namespace

// Paints back to front, since later calls cover earlier ones: title, ground, arena tint, pieces,
// arena edges and points, exits, labels, start, and last the legend.
Raster render_preview(const PreviewScene& scene, const PreviewLayout& layout) {
    Raster raster(layout.width, layout.height, kBackground);
    const float s = layout.text_scale;
    const float ppu = layout.pixels_per_unit;

    // Title: the level, the seed that repeats this picture, and any trouble.
    raster.fill_rect(layout.title, kTitleBar);
    const std::string title = scene.level + "   seed " + std::to_string(scene.seed);
    const float title_y = static_cast<float>(layout.title.y) + 3 * s;
    raster.text(8 * s, title_y, title, s, kText);
    if (scene.error_reports > 0) {
        const std::string trouble = std::to_string(scene.error_reports) +
                                    (scene.error_reports == 1 ? " error report" : " error reports");
        raster.text(8 * s + Raster::text_width(title, s) + 16 * s, title_y, trouble, s, kWarning);
    }

    // Keeps shapes that run past the map's edge, such as ground beyond the framed extent, out of
    // the title and legend.
    raster.set_clip(layout.map);
    if (scene.ground && !scene.ground->triangles.empty()) {
        // Off the ground's mesh the map stays dark.
        raster.fill_rect(layout.map, scaled(kGroundColour, 0.45f));
        const PreviewGround& g = *scene.ground;
        // Three indices form a triangle; the bound leaves out an incomplete group at the end. The
        // indices must be valid for the vertices and the colours alike.
        for (std::size_t i = 0; i + 2 < g.triangles.size(); i += 3) {
            std::array<Vec2, 3> corners;
            std::array<Rgba, 3> colours;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = g.triangles[i + k];
                corners[k] = layout.to_pixel({g.vertices[v].x, g.vertices[v].z});
                colours[k] = g.colours[v];
            }
            raster.shade_triangle(corners, colours);
        }
    } else {
        raster.fill_rect(layout.map, kGroundColour);
    }

    // Arenas under the pieces, so the pieces keep their own colours.
    // A tint and stripes, so an arena reads as an area and not as a piece.
    const float hatch = std::max(6.0f, ppu * 0.9f);
    for (const PreviewArena& arena : scene.arenas) {
        for (const Footprint& volume : arena.volumes) {
            const auto corners = to_pixels(layout, volume);
            raster.fill_convex(corners, kArenaFill);
            raster.hatch_convex(corners, kArenaHatch, hatch, hatch * 0.3f);
        }
    }

    // Lowest first: a taller piece covers what it stands over.
    const float edge = std::clamp(ppu * 0.08f, 1.0f, 2.5f * s);
    for (const PreviewBox& box : scene.boxes) {
        const auto corners = to_pixels(layout, box.footprint);
        raster.fill_convex(corners, box.colour);
        raster.outline(corners, edge, scaled(box.colour, 0.55f));
    }

    const float thick = std::clamp(ppu * 0.14f, 1.5f, 3.0f * s);
    // The edges come after the pieces, so an arena's border stays visible where a wall stands over
    // it.
    for (const PreviewArena& arena : scene.arenas) {
        for (const Footprint& volume : arena.volumes)
            raster.outline(to_pixels(layout, volume), thick, kArenaEdge);
        const float dot = std::max(1.5f, ppu * 0.38f);
        for (Vec2 p : arena.spawn_points) {
            const Vec2 at = layout.to_pixel(p);
            // The larger pale disc goes first and shows as a rim around the dark dot, which sets
            // the point off from the red arena.
            raster.fill_circle(at, dot + std::max(0.75f, dot * 0.35f), kSpawnRing);
            raster.fill_circle(at, dot, kSpawnPoint);
        }
    }
    for (const Footprint& exit : scene.exits)
        raster.outline(to_pixels(layout, exit), thick, kExitEdge);

    // Arena numbers at the middle of the north side of their volume, clear of
    // the spawn points and of the marker in the middle.
    // About a unit and a half high, in whole font units.
    const float label_scale = std::max(1.0f, std::round(ppu / 3.6f));
    for (const PreviewArena& arena : scene.arenas) {
        if (arena.volumes.empty() || arena.label.empty()) continue;
        // The label is placed by the pixel bounds of the arena's first volume, so it stays level
        // even when the volume is turned.
        float left = std::numeric_limits<float>::infinity(), right = -left, top = left;
        for (Vec2 p : to_pixels(layout, arena.volumes.front())) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
        }
        // Centres the label: bounds of 100 and 200 with a text 40 wide start it at 130.
        const float x = (left + right - Raster::text_width(arena.label, label_scale)) / 2;
        shadowed_text(raster, x, top + thick + 3 * s, arena.label, label_scale, kText);
    }

    if (scene.start) {
        const Vec2 at = layout.to_pixel(*scene.start);
        // World z points up the picture while pixel y points down, so the second part changes
        // sign.
        const Vec2 forward{scene.start_forward.x, -scene.start_forward.y};
        start_marker(raster, at, forward, std::max(5.0f, ppu * 0.9f));
    }
    // The legend lies below the map and would be cut away by the map's clip.
    raster.reset_clip();

    // Legend: one swatch and name per category present.
    const auto entries = legend_entries(scene);
    const float pad = 8 * s;
    const int swatch = static_cast<int>(12 * s);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Filled row by row: with 3 columns, entry 7 lands in column 1 of row 2, both counted from
        // zero.
        const int column = static_cast<int>(i) % layout.legend_columns;
        const int row = static_cast<int>(i) / layout.legend_columns;
        const float x = pad + static_cast<float>(column) * layout.legend_column_width;
        const float y = static_cast<float>(layout.legend.y) + pad +
                        static_cast<float>(row) * layout.legend_row_height;
        draw_swatch(raster, entries[i], {static_cast<int>(x), static_cast<int>(y), swatch, swatch},
                    s);
        raster.text(x + static_cast<float>(swatch) + 6 * s, y + 2 * s, entries[i].label, s, kText);
    }
    return raster;
}

}  // namespace gb::app
