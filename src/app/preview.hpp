#pragma once
// A top-down picture of a built level, for level authors: what a level
// description turned into, seen from above with north (+z) up.
//
// Three parts: a small RGBA raster with the few primitives the picture needs
// (filled convex shapes, lines, circles, bitmap text, alpha blending, PNG
// output); the picture's contents gathered from a built world (box
// footprints by category, arenas, exits, the start point, the ground); and
// the layout and drawing of those contents with a title and a legend.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/look.hpp"
#include "platform/engine/math.hpp"

namespace gb {
class World;
}

namespace gb::app {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// 0..1 channels to 0..255, rounded and clamped.
Rgba to_rgba(const Color& colour);
// Each colour channel times `factor` (clamped); alpha kept.
Rgba scaled(Rgba colour, float factor);
Rgba with_alpha(Rgba colour, std::uint8_t alpha);

// An axis-aligned pixel rectangle.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// An RGBA picture, rows from the top, x to the right. Shapes are given in
// pixel coordinates (the pixel (x, y) covers [x, x + 1) x [y, y + 1)); filled
// shapes weigh each pixel by how many of four sample points inside it they
// cover, so edges blend instead of stepping. Drawing stays inside the clip
// rectangle (the whole picture unless set).
class Raster {
public:
    Raster(int width, int height, Rgba background);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const;
    // width * height * 4 bytes.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    void set_clip(const PixelRect& clip);
    void reset_clip();

    // Lays `colour` over pixel (x, y), its alpha weighted by `coverage`
    // (0..1): source over destination, straight alpha.
    void blend(int x, int y, Rgba colour, float coverage = 1);

    // A convex polygon, corners in either winding order.
    void fill_convex(std::span<const Vec2> corners, Rgba colour);
    // Diagonal stripes (running from top right to bottom left) across a
    // convex polygon, `stripe` pixels of every `spacing` along x + y.
    void hatch_convex(std::span<const Vec2> corners, Rgba colour, float spacing, float stripe);
    // The rectangle with corners center +- half_u +- half_v (half_u and
    // half_v at right angles).
    void fill_oriented_rect(Vec2 center, Vec2 half_u, Vec2 half_v, Rgba colour);
    void fill_rect(const PixelRect& rect, Rgba colour);
    // A straight stroke `width` pixels wide, its ends squared off half the
    // width beyond a and b.
    void line(Vec2 a, Vec2 b, float width, Rgba colour);
    // The closed outline of a polygon, the stroke centred on the edges.
    void outline(std::span<const Vec2> corners, float width, Rgba colour);
    void fill_circle(Vec2 center, float radius, Rgba colour);
    // The band between two circles of one centre.
    void ring(Vec2 center, float outer_radius, float inner_radius, Rgba colour);
    // A triangle with the corner colours interpolated across it, written
    // opaque to the pixels whose centres it holds: neighbouring triangles of a
    // mesh then cover each pixel once.
    void shade_triangle(const std::array<Vec2, 3>& corners, const std::array<Rgba, 3>& colours);

    // Text in the built-in bitmap font (printable ASCII; anything else shows
    // as '?'), its top-left corner at (x, y), each font unit `scale` pixels.
    void text(float x, float y, std::string_view text, float scale, Rgba colour);
    static float text_width(std::string_view text, float scale);
    // The height of one line of text, descenders included.
    static float text_height(float scale);

    // The picture encoded as PNG; empty when encoding failed.
    std::vector<std::uint8_t> png() const;

private:
    template <class Inside>
    void fill_samples(float x0, float y0, float x1, float y1, Rgba colour, Inside&& inside);

    int width_, height_;
    PixelRect clip_;
    std::vector<std::uint8_t> pixels_;
};

// Writes `bytes` to `path`; on failure `problem` says why.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& problem);

// --- What the picture shows --------------------------------------------------

// The preview draws objects by the categories of their look.
using PreviewKind = LookKind;
using PreviewCategory = LookCategory;

// A footprint in the x-z plane: the convex outline (world x, world z) of a
// volume seen from above.
using Footprint = std::vector<Vec2>;

struct PreviewBox {
    Footprint footprint;
    float top = 0;  // world height of the box's highest corner
    Rgba colour;
    PreviewCategory category;
};

struct PreviewArena {
    std::vector<Footprint> volumes;  // the spawner's trigger volumes
    std::vector<Vec2> spawn_points;
    std::string label;  // the spawner's number: "3" for Spawner/Spawner3
};

// The ground's mesh in world space, triangles as vertex index triples.
struct PreviewGround {
    std::vector<Vec3> vertices;
    std::vector<Rgba> colours;  // one per vertex, height shading applied
    std::vector<std::uint32_t> triangles;
};

struct PreviewScene {
    std::string level;
    std::uint64_t seed = 0;
    std::size_t error_reports = 0;
    bool field_placed = false;      // the playing field template was placed
    std::vector<PreviewBox> boxes;  // lowest top first; the order they are drawn in
    std::vector<PreviewArena> arenas;
    std::vector<Footprint> exits;  // the exits' trigger volumes
    std::optional<Vec2> start;     // the hero's start point
    Vec2 start_forward{0, 1};
    std::optional<PreviewGround> ground;  // nothing when the ground has no mesh
    Vec2 min{-32, -24}, max{32, 24};      // world x-z extent of everything above
};

// The ground colour where the ground has no mesh or no vertex colours.
inline constexpr Rgba kGroundColour{112, 138, 84, 255};

// Gathers the picture's contents from a built world.
PreviewScene collect_scene(World& world);

// Builds `level` the way `gridblade build` does (a throwaway in-memory store,
// two frames) and gathers its picture. Error reports are written to `errors`
// as they happen; nothing when no scene opened.
std::optional<PreviewScene> build_preview_scene(const std::string& content,
                                                const std::string& level,
                                                std::optional<std::uint64_t> seed,
                                                std::ostream& errors);

// --- Layout and drawing ------------------------------------------------------

struct LegendEntry {
    PreviewCategory category;
    std::string label;
    std::vector<Rgba> colours;  // the box colours seen, up to three (a swatch colour else)
};

// The legend's entries, in a fixed order, for the categories present.
std::vector<LegendEntry> legend_entries(const PreviewScene& scene);

struct PreviewLayout {
    int width = 0, height = 0;
    PixelRect title, map, legend;
    float pixels_per_unit = 1;
    Vec2 origin;  // world x-z at the map's top-left pixel corner
    float text_scale = 1;
    int legend_columns = 1;
    float legend_row_height = 0, legend_column_width = 0;

    // The pixel position of world point (x, z); north (+z) is up.
    Vec2 to_pixel(Vec2 world_xz) const {
        return {static_cast<float>(map.x) + (world_xz.x - origin.x) * pixels_per_unit,
                static_cast<float>(map.y) + (origin.y - world_xz.y) * pixels_per_unit};
    }
};

inline constexpr int kMinPreviewWidth = 256;
inline constexpr int kMaxPreviewWidth = 4096;

// Fits the scene's extent plus a margin into `width` pixels, with a title
// line above and the legend below.
PreviewLayout layout_preview(const PreviewScene& scene, int width);
Raster render_preview(const PreviewScene& scene, const PreviewLayout& layout);

}  // namespace gb::app
