// The level preview: the raster's primitives, the picture of every shipped
// level read back from its PNG file, and the command's failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "png_reading.hpp"

#include "app/commands.hpp"
#include "app/preview.hpp"
#include "app/session.hpp"
#include "run_gridblade.hpp"
#include "test_support.hpp"

namespace gb::app {

// The channels are widened to int because eight-bit values would be streamed as characters.
// Failure messages below print colours through this operator.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}

namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// A decoded picture with four bytes to a pixel, rows from the top down and no padding between
// them.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgba at(int x, int y) const {
        // The row is widened before the multiplication, so the offset is computed in size_t. In a
        // picture 37 wide, pixel (0, 1) starts at byte 37 * 4 = 148. There is no range check, so
        // callers must pass a pixel inside the picture.
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Decodes with stb_image, independently of the raster's own PNG writer, and gives nothing when the
// bytes are not a picture it can read.
std::optional<Image> decode(const std::vector<std::uint8_t>& bytes) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which is the layout
    // Image::at counts on; the file's own channel count is not used.
    stbi_uc* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) return std::nullopt;
    // The pixels are copied into the vector before stb_image's buffer is released on the next
    // line.
    Image image{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return image;
}

// A file that cannot be opened and one that cannot be decoded both come back as an empty optional.
std::optional<Image> load_png(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return decode(bytes);
}

// Compares channel by channel, alpha included. The subtraction is done in int, so a negative
// difference does not wrap.
bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

using Result = CommandResult;

// --- Raster primitives ---------------------------------------------------

struct RectCase {
    const char* name;
    // The half vectors run from the centre to the middles of two neighbouring sides. They must be
    // perpendicular and of nonzero length for samples_inside to work; the corners are the centre
    // plus or minus both.
    Vec2 center, half_u, half_v;
};

// Samples of pixel (x, y) inside the rectangle, counted by projecting onto
// the rectangle's own axes.
int samples_inside(const RectCase& c, int x, int y) {
    const float lu = std::hypot(c.half_u.x, c.half_u.y), lv = std::hypot(c.half_v.x, c.half_v.y);
    int hits = 0;
    // Four samples to a pixel, at the quarter points, so a pixel's coverage can only be 0, 25, 50,
    // 75 or 100 percent.
    for (float oy : {0.25f, 0.75f}) {
        for (float ox : {0.25f, 0.75f}) {
            const float dx = x + ox - c.center.x, dy = y + oy - c.center.y;
            // Dividing the dot product by the length gives the distance from the centre along that
            // side. With centre 16 and half_u (8, 0), the sample at x 8.25 gives -7.75 and is
            // inside, while 7.75 gives -8.25 and is outside.
            const float u = (dx * c.half_u.x + dy * c.half_u.y) / lu;
            const float v = (dx * c.half_v.x + dy * c.half_v.y) / lv;
            // The small margin counts a sample lying on an edge as inside despite rounding in the
            // projection.
            if (std::abs(u) <= lu + 1e-4f && std::abs(v) <= lv + 1e-4f) ++hits;
        }
    }
    return hits;
}

// Checks the raster against samples_inside, which reaches the same answer by a different route,
// and then checks the summed coverage against the exact area.
TEST(PreviewRaster, OrientedRectangleCoversTheSamplesInsideIt) {
    const RectCase cases[] = {
        {"axis aligned on pixel edges", {16, 16}, {8, 0}, {0, 4}},
        {"quarter turn, off the pixel grid", {20.3f, 18.6f}, {0, 5.5f}, {-3.2f, 0}},
        {"45 degrees", {32.1f, 31.7f}, {6, 6}, {-3, 3}},
        {"30 degrees", {30, 28}, {8.66f, 5.0f}, {-1.5f, 2.598f}},
        {"partly off the picture", {2, 60}, {6, 0}, {0, 6}},
    };
    constexpr Rgba kGreen{0, 200, 0, 255};
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(64, 64, kBlack);
        raster.fill_oriented_rect(c.center, c.half_u, c.half_v, kGreen);
        float covered = 0;
        int full = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int hits = samples_inside(c, x, y);
                const Rgba p = raster.at(x, y);
                if (hits == 0) {
                    ASSERT_EQ(p, kBlack) << x << "," << y;
                } else if (hits == 4) {
                    ASSERT_EQ(p, kGreen) << x << "," << y;
                    ++full;
                } else {
                    // A blend of the two by the share of samples covered.
                    ASSERT_TRUE(near(p, {0, static_cast<std::uint8_t>(200 * hits / 4), 0, 255}, 1))
                        << x << "," << y << ": " << p;
                }
                // Over black, green divided by 200 is the covered share of the pixel, so the sum
                // over the picture is the drawn area in pixels.
                covered += p.g / 200.0f;
            }
        }
        EXPECT_GT(full, 0);
        // That rectangle reaches from x -4 to 8 and y 54 to 66, so part of its area falls outside
        // the 64 by 64 picture and the full area cannot be expected.
        if (std::string(c.name) != "partly off the picture") {
            const float area =
                4 * std::hypot(c.half_u.x, c.half_u.y) * std::hypot(c.half_v.x, c.half_v.y);
            // The first case gives 4 * 8 * 4 = 128 pixels. Three percent is left for edges that
            // the four samples only approximate.
            EXPECT_NEAR(covered, area, area * 0.03f);
        }
    }
}

TEST(PreviewRaster, AxisAlignedRectangleOnPixelEdgesFillsExactlyItsPixels) {
    Raster raster(32, 32, kBlack);
    raster.fill_oriented_rect({16, 16}, {8, 0}, {0, 4}, kRed);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The centre plus and minus the half sizes gives x from 8 up to 24 and y from 12 up to
            // 20, with the upper bounds excluded. Edges on pixel borders must not leave blended
            // pixels on either side.
            const bool inside = x >= 8 && x < 24 && y >= 12 && y < 20;
            ASSERT_EQ(raster.at(x, y), inside ? kRed : kBlack) << x << "," << y;
        }
    }
}

// Four shapes without area: a rectangle with one half size of zero, three points on a line, a
// circle of radius zero and a polygon with no points.
TEST(PreviewRaster, DegenerateShapesDrawNothing) {
    Raster raster(16, 16, kBlack);
    raster.fill_oriented_rect({8, 8}, {4, 0}, {0, 0}, kRed);
    const std::array<Vec2, 3> collinear{Vec2{1, 1}, Vec2{5, 5}, Vec2{9, 9}};
    raster.fill_convex(collinear, kRed);
    raster.fill_circle({8, 8}, 0, kRed);
    raster.fill_convex(std::span<const Vec2>{}, kRed);
    Raster blank(16, 16, kBlack);
    // Comparing whole buffers with an untouched raster catches a stray pixel anywhere, even a
    // faint one.
    EXPECT_EQ(raster.pixels(), blank.pixels());
}

struct BlendCase {
    const char* name;
    Rgba under, over;
    float coverage;
    Rgba expected;
};

TEST(PreviewRaster, AlphaBlendingIsSourceOverWithStraightAlpha) {
    // The source weight is alpha times coverage. Alpha 128 at half coverage weighs about 0.251,
    // giving red 64 and leaving blue 191. When both are translucent the alpha is 0.251 + 0.502 *
    // 0.749 = 0.627, or 160, and the colour is divided by it: 0.251 / 0.627 * 255 = 102.
    const BlendCase cases[] = {
        {"opaque replaces", kBlue, kRed, 1, kRed},
        {"half alpha over opaque", kBlue, {255, 0, 0, 128}, 1, {128, 0, 127, 255}},
        {"half coverage counts like half alpha", kBlue, kRed, 0.5f, {128, 0, 128, 255}},
        {"alpha and coverage multiply", kBlue, {255, 0, 0, 128}, 0.5f, {64, 0, 191, 255}},
        {"no coverage leaves it", kBlue, kRed, 0, kBlue},
        {"transparent source leaves it", kBlue, {255, 0, 0, 0}, 1, kBlue},
        {"over nothing keeps the colour", {0, 0, 0, 0}, {255, 0, 0, 128}, 1, {255, 0, 0, 128}},
        {"both translucent", {0, 0, 0, 128}, {255, 255, 255, 64}, 1, {102, 102, 102, 160}},
    };
    for (const BlendCase& c : cases) {
        Raster raster(2, 2, c.under);
        raster.blend(1, 1, c.over, c.coverage);
        EXPECT_TRUE(near(raster.at(1, 1), c.expected, 1)) << c.name << ": " << raster.at(1, 1);
        // The blend goes to (1, 1), so the opposite corner must keep the starting colour exactly.
        EXPECT_EQ(raster.at(0, 0), c.under) << c.name;
    }
}

TEST(PreviewRaster, BlendingOutsideThePictureOrTheClipIsIgnored) {
    Raster raster(8, 8, kBlack);
    // Columns -1 and 8 lie just outside a picture 8 wide. With rows stored one after another, (8,
    // 3) would land on (0, 4) if x were not checked, and the loop below would find red there.
    raster.blend(-1, 0, kRed);
    raster.blend(8, 3, kRed);
    // The clip is a corner followed by a width and a height, so {2, 2, 3, 3} lets through columns
    // and rows 2 to 4.
    raster.set_clip({2, 2, 3, 3});
    raster.fill_rect({0, 0, 8, 8}, kRed);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 5;
            ASSERT_EQ(raster.at(x, y), inside ? kRed : kBlack) << x << "," << y;
        }
    }
    // After the reset, opposite corners that the clip had shut out must take paint again.
    raster.reset_clip();
    raster.fill_rect({0, 0, 8, 8}, kBlue);
    EXPECT_EQ(raster.at(0, 0), kBlue);
    EXPECT_EQ(raster.at(7, 7), kBlue);
}

TEST(PreviewRaster, LinesHaveSquareEndsAndTheirWidth) {
    Raster raster(32, 32, kBlack);
    raster.line({4, 10}, {20, 10}, 2, kRed);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Half the width beyond each end: x from 3 to 21, y from 9 to 11.
            const bool inside = x >= 3 && x < 21 && y >= 9 && y < 11;
            ASSERT_EQ(raster.at(x, y), inside ? kRed : kBlack) << x << "," << y;
        }
    }
}

TEST(PreviewRaster, CirclesAndRingsCoverTheirArea) {
    Raster disc(40, 40, kBlack);
    disc.fill_circle({20, 20}, 8, kRed);
    Raster band(40, 40, kBlack);
    // The outer radius comes first, then the inner one.
    band.ring({20, 20}, 10, 6, kRed);
    float disc_area = 0, band_area = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            disc_area += disc.at(x, y).r / 255.0f;
            band_area += band.at(x, y).r / 255.0f;
        }
    }
    EXPECT_NEAR(disc_area, kPi * 64, kPi * 64 * 0.03f);
    // 100 - 36 is 64, so the ring has the same area as the disc of radius 8 and shares its
    // tolerance.
    EXPECT_NEAR(band_area, kPi * (100 - 36), kPi * 64 * 0.03f);
    EXPECT_EQ(disc.at(20, 20), kRed);
    EXPECT_EQ(disc.at(20, 29), kBlack);  // 9 from the centre
    EXPECT_EQ(band.at(20, 20), kBlack);  // the hole
    EXPECT_EQ(band.at(28, 20), kRed);    // 8.5 from the centre
    // The centre of this pixel is about 11.5 from the middle, beyond the outer radius of 10.
    EXPECT_EQ(band.at(31, 20), kBlack);
}

TEST(PreviewRaster, ShadedTrianglesOfAQuadCoverItOnceAndBlendTheirCorners) {
    Raster raster(24, 24, kBlack);
    const Vec2 a{2, 2}, b{22, 2}, c{22, 22}, d{2, 22};
    // The two triangles share the diagonal from a to c. If each blended its part of a diagonal
    // pixel separately, some of the black beneath would show through, and the colour check below
    // would fail along the seam.
    raster.shade_triangle({a, b, c}, {kRed, kRed, kBlue});
    raster.shade_triangle({a, c, d}, {kRed, kBlue, kBlue});
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 2 && x < 22 && y >= 2 && y < 22;
            const Rgba p = raster.at(x, y);
            if (!inside) {
                ASSERT_EQ(p, kBlack) << x << "," << y;
                continue;
            }
            // Red at the top, blue at the bottom, in between by the height.
            const float t = (y + 0.5f - 2) / 20;
            ASSERT_TRUE(near(p,
                             {static_cast<std::uint8_t>(std::lround(255 * (1 - t))), 0,
                              static_cast<std::uint8_t>(std::lround(255 * t)), 255},
                             1))
                << x << "," << y << ": " << p;
        }
    }
}

TEST(PreviewRaster, TextStaysInItsBoxAndUnknownCharactersShowAsQuestionMarks) {
    const float scale = 2;
    const std::string text = "Level1.6 seed 3";
    Raster raster(200, 40, kBlack);
    raster.text(10, 5, text, scale, kRed);
    // The given position is the top left corner of the text, so the measured width and height give
    // the right and bottom limits that no lit pixel may reach.
    const float right = 10 + Raster::text_width(text, scale);
    const float bottom = 5 + Raster::text_height(scale);
    int lit = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (raster.at(x, y) == kBlack) continue;
            ++lit;
            ASSERT_TRUE(x >= 10 && x < right && y >= 5 && y < bottom) << x << "," << y;
        }
    }
    // Guards against a text that draws nothing, which would satisfy the box check.
    EXPECT_GT(lit, 100);
    EXPECT_GT(Raster::text_width("10", scale), Raster::text_width("1", scale));

    Raster odd(60, 30, kBlack), question(60, 30, kBlack);
    // The text is taken byte by byte: the two bytes of one UTF-8 letter and the tab are three
    // unknown characters, so three question marks are expected.
    odd.text(2, 2, "a\xc3\xa9\tb", 1, kRed);
    question.text(2, 2, "a???b", 1, kRed);
    EXPECT_EQ(odd.pixels(), question.pixels());
}

TEST(PreviewRaster, PngHoldsThePixels) {
    Raster raster(37, 21, {10, 20, 30, 255});
    // Slanted edges and a translucent blend give the picture mixed colours, and the odd, unequal
    // sizes would expose swapped dimensions or padded rows.
    raster.fill_oriented_rect({18, 10}, {9, 3}, {-1, 3}, {200, 100, 50, 255});
    raster.blend(0, 0, {255, 255, 255, 100});
    const auto png = raster.png();
    ASSERT_GT(png.size(), 8u);
    // The PNG signature has these three letters at bytes 1 to 3, after one byte that is not text.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto image = decode(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 37);
    EXPECT_EQ(image->height, 21);
    // PNG is lossless, so the decoded bytes must equal the raster's exactly, with no tolerance.
    EXPECT_EQ(image->rgba, raster.pixels());
}

TEST(PreviewCategories, TemplatePathsNameTheirCategory) {
    const struct {
        const char* path;
        PreviewKind kind;
        const char* material;
        const char* label;
    } cases[] = {
        {"Wall/Wood/Wall", PreviewKind::Wall, "Wood", "Wood wall"},
        {"Wall/City/Door", PreviewKind::Door, "City", "City door"},
        {"Wall/Goal", PreviewKind::Exit, "", "exit"},
        {"Wall/Stone/Gate", PreviewKind::Other, "", "other"},
        {"Wall/Stone", PreviewKind::Other, "", "other"},
        {"Obstacles/3", PreviewKind::Obstacle, "", "obstacle"},
        {"RandomArealObjects/Market_1", PreviewKind::Prop, "", "prop"},
        {"Fence/2", PreviewKind::Fence, "", "fence"},
        {"Spawner/Spawner10", PreviewKind::Arena, "", "arena"},
        {"AI/E3", PreviewKind::Enemy, "", "enemy"},
        {"ArealAndLevelmanager/Areal", PreviewKind::YardWall, "", "yard wall"},
        {"Props/Tree", PreviewKind::Other, "", "other"},
        {"", PreviewKind::Other, "", "other"},
    };
    // A material is kept just for the wall and door pieces, which need all three parts of the
    // path. "Wall/Stone" is too short and "Wall/Stone/Gate" names no known piece, so both fall to
    // "other" with an empty material.
    for (const auto& c : cases) {
        const PreviewCategory category = categorise(c.path);
        EXPECT_EQ(category.kind, c.kind) << c.path;
        EXPECT_EQ(category.material, c.material) << c.path;
        EXPECT_EQ(category_label(category), c.label) << c.path;
    }
    // Objects no template placed go by the name of the top of their tree.
    const struct {
        const char* name;
        const char* label;
    } unplaced[] = {
        {"Player", "Player"},
        {"ExitDoor0", "ExitDoor"},
        {"ExitMarker12", "ExitMarker"},
        {"Crate(Clone)", "Crate"},
        {"Wave2(Clone)", "Wave"},
        {"7", "7"},
        {"", "other"},
    };
    // The clone suffix goes first and then the trailing digits, so "Wave2(Clone)" becomes "Wave".
    // A name of digits alone stays as it is, since stripping it would leave nothing to show.
    for (const auto& c : unplaced) {
        const PreviewCategory category = unplaced_category(c.name);
        EXPECT_EQ(category.kind, PreviewKind::Unplaced) << c.name;
        EXPECT_EQ(category_label(category), c.label) << c.name;
    }
    // Categories that differ just in the number compare equal, so numbered copies of an object
    // count as one kind.
    EXPECT_EQ(unplaced_category("ExitDoor0"), unplaced_category("ExitDoor1"));
}

// --- Pictures of the shipped levels --------------------------------------

std::filesystem::path shipped_content() {
    return content_root("");
}

// Takes the levels from the content directory, so a newly added level is covered by the picture
// tests without a change here.
std::vector<std::string> shipped_levels() {
    std::vector<std::string> levels;
    for (const auto& entry : std::filesystem::directory_iterator(
             shipped_content() / "resources/ArealAndLevelmanager")) {
        // The stem drops only the last extension, so "Level1.2.json" gives "Level1.2" with its dot
        // kept.
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".json" && stem.rfind("Level", 0) == 0)
            levels.push_back(stem);
    }
    // Directory order is unspecified, so sorting keeps the run order stable. It sorts as text,
    // which puts Level1.10 before Level1.2.
    std::sort(levels.begin(), levels.end());
    return levels;
}

// Expects one leading character and then six hex digits, and sets the alpha to opaque. Channel i
// starts at position 1 + 2 * i, so "#0a141e" becomes 10, 20, 30.
Rgba parse_hex(const std::string& text) {
    const auto byte = [&](int i) {
        return static_cast<std::uint8_t>(std::stoi(text.substr(1 + 2 * i, 2), nullptr, 16));
    };
    return {byte(0), byte(1), byte(2), 255};
}

// The colour a material's wall piece is authored with, read from its template.
Rgba wall_colour(const std::string& material) {
    std::ifstream in(shipped_content() / "resources/Wall" / material / "Wall.json");
    const auto body = nlohmann::json::parse(in);
    for (const auto& part : body.at("children")) {
        for (const auto& component : part.at("components")) {
            if (component.at("type") == "BoxShape")
                return parse_hex(component.at("colour").get<std::string>());
        }
    }
    // Records a failure without stopping, because a function that returns a value cannot use the
    // fatal form; the colour returned next is a filler.
    ADD_FAILURE() << "no box shape in the " << material << " wall";
    return {};
}

// The cross product tells on which side of each edge the point lies. A point inside a convex
// polygon is on the same side of them all, so finding both signs means outside. This works for
// either winding, and a point on an edge counts as inside within the small margin.
bool inside_convex(const Footprint& polygon, Vec2 p) {
    bool positive = false, negative = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive = positive || c > 1e-5f;
        negative = negative || c < -1e-5f;
    }
    return !(positive && negative);
}

// The mean of the corners, which is the exact middle of a rectangle and lies inside a convex
// polygon. The polygon must have at least one corner, as the sum is divided by their number.
Vec2 centre_of(const Footprint& polygon) {
    Vec2 sum;
    for (Vec2 p : polygon) sum = {sum.x + p.x, sum.y + p.y};
    return {sum.x / polygon.size(), sum.y / polygon.size()};
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// GoogleTest makes a new fixture object for each test, so every test writes its pictures to a
// directory of its own.
class ShippedLevelPicture : public ::testing::Test {
protected:
    test::TempDir dir;
};

// Compares the written file with a second build of the same level and seed: the scene says what
// stands where, the layout turns world positions into pixels, and the decoded picture is read
// there.
TEST_F(ShippedLevelPicture, EveryLevelDrawsItsArenasWallsAndLegend) {
    const auto levels = shipped_levels();
    // An empty list would skip the loop and pass without looking at a single picture.
    ASSERT_GE(levels.size(), 1u);
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        const auto file = dir.path() / (level + ".png");
        const Result r =
            gridblade({"preview", "--level", level, "--out", file.string(), "--seed", "7"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("wrote " + file.string()), std::string::npos) << r.out;
        const auto image = load_png(file);
        ASSERT_TRUE(image) << "not a PNG file";

        // The same build again, to know where things are.
        std::ostringstream errors;
        // The seed must match the one given to the command, or the pieces would stand elsewhere
        // than in the picture. The width of 1024 used for the layout is what the command takes
        // when no size is given.
        const auto scene = build_preview_scene("", level, 7, errors);
        ASSERT_TRUE(scene);
        EXPECT_EQ(errors.str(), "");
        const PreviewLayout layout = layout_preview(*scene, 1024);
        ASSERT_EQ(image->width, 1024);
        ASSERT_EQ(image->height, layout.height);
        auto pixel_at = [&](Vec2 world) {
            const Vec2 p = layout.to_pixel(world);
            return image->at(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        auto in_any_box = [&](Vec2 world) {
            for (const PreviewBox& box : scene->boxes) {
                if (inside_convex(box.footprint, world)) return true;
            }
            return false;
        };

        // Inside every arena, away from the pieces, markers and label, the
        // picture is reddish.
        for (const PreviewArena& arena : scene->arenas) {
            SCOPED_TRACE("arena " + arena.label);
            ASSERT_FALSE(arena.volumes.empty());
            const Footprint& volume = arena.volumes.front();
            const Vec2 mid = centre_of(volume);
            float north = -1e9f;
            // The largest y is the arena's north edge. Points within 3 units of it are left out
            // below, as are those near the middle and the spawn points.
            for (Vec2 p : volume) north = std::max(north, p.y);
            int patches = 0;
            // Tries a grid of 13 by 13 points, 169 in all, one unit apart around the middle of the
            // arena.
            for (float dz = -6; dz <= 6; dz += 1) {
                for (float dx = -6; dx <= 6; dx += 1) {
                    const Vec2 at{mid.x + dx, mid.y + dz};
                    bool clear = north - at.y > 3 && distance(at, mid) > 2;
                    for (Vec2 s : arena.spawn_points) clear = clear && distance(at, s) > 1.5f;
                    // A patch of one unit around the point, all of it inside the arena.
                    for (float oz : {-0.5f, 0.5f}) {
                        for (float ox : {-0.5f, 0.5f}) {
                            const Vec2 corner{at.x + ox, at.y + oz};
                            clear = clear && inside_convex(volume, corner) && !in_any_box(corner);
                        }
                    }
                    // The corners were tested in the loop above; this adds the centre, so a piece
                    // standing in the middle of the patch also rules it out.
                    if (!clear || in_any_box(at)) continue;
                    // World y grows northwards while pixel y grows downwards, so the corner with
                    // the larger y is the upper left one of the patch in the picture.
                    const Vec2 a = layout.to_pixel({at.x - 0.5f, at.y + 0.5f});
                    const Vec2 b = layout.to_pixel({at.x + 0.5f, at.y - 0.5f});
                    double r = 0, g = 0, bl = 0;
                    int n = 0;
                    // Starting one past the truncated corner and stopping short of the other
                    // leaves out border pixels that belong only partly to the patch.
                    for (int y = static_cast<int>(a.y) + 1; y < static_cast<int>(b.y); ++y) {
                        for (int x = static_cast<int>(a.x) + 1; x < static_cast<int>(b.x); ++x) {
                            const Rgba p = image->at(x, y);
                            r += p.r, g += p.g, bl += p.b, ++n;
                        }
                    }
                    ASSERT_GT(n, 0);
                    // The average has to be redder than the other channels by 25, which leaves the
                    // exact tint of the arena free to change.
                    EXPECT_GT(r / n, g / n + 25) << "at " << at.x << "," << at.y;
                    EXPECT_GT(r / n, bl / n + 25) << "at " << at.x << "," << at.y;
                    ++patches;
                }
            }
            // Stops the test from passing when nearly all the points were ruled out as not clear.
            EXPECT_GT(patches, 10);
        }

        // A wall's middle, where nothing taller covers it, has its material's colour.
        int walls_seen = 0;
        std::set<std::string> materials;
        for (std::size_t i = 0; i < scene->boxes.size(); ++i) {
            const PreviewBox& box = scene->boxes[i];
            if (box.category.kind != PreviewKind::Wall) continue;
            const Vec2 mid = centre_of(box.footprint);
            bool covered = false;
            // Boxes later in the list are painted over earlier ones, so only those after this wall
            // can hide its middle. Exits are tested as well, since they may also lie on top.
            for (std::size_t j = i + 1; j < scene->boxes.size(); ++j)
                covered = covered || inside_convex(scene->boxes[j].footprint, mid);
            for (const Footprint& exit : scene->exits)
                covered = covered || inside_convex(exit, mid);
            if (covered) continue;
            // Compared without tolerance: the middle of an uncovered wall must be its plain
            // colour, with no blending.
            EXPECT_EQ(pixel_at(mid), wall_colour(box.category.material))
                << box.category.material << " wall at " << mid.x << "," << mid.y;
            materials.insert(box.category.material);
            ++walls_seen;
        }
        EXPECT_GT(walls_seen, 10);

        // Below the map, the legend shows each wall material's colour and text.
        ASSERT_GT(layout.legend.height, 0);
        // The legend begins where the map ends and runs to the last row, so the search below
        // covers the rows from its top to the bottom of the picture.
        EXPECT_EQ(layout.legend.y, layout.map.y + layout.map.height);
        EXPECT_EQ(layout.legend.y + layout.legend.height, image->height);
        // Looks for one pixel of exactly this colour, wherever the legend's layout puts it. The
        // map rows are left out, since the walls there have the same colours.
        auto legend_has = [&](Rgba colour) {
            for (int y = layout.legend.y; y < image->height; ++y) {
                for (int x = 0; x < image->width; ++x) {
                    if (image->at(x, y) == colour) return true;
                }
            }
            return false;
        };
        for (const std::string& material : materials)
            EXPECT_TRUE(legend_has(wall_colour(material))) << material;
        EXPECT_TRUE(legend_has({228, 230, 232, 255})) << "no legend text";
        std::vector<std::string> labels;
        for (const LegendEntry& e : legend_entries(*scene)) labels.push_back(e.label);
        for (const std::string& material : materials) {
            EXPECT_NE(std::find(labels.begin(), labels.end(), material + " wall"), labels.end());
        }
        EXPECT_NE(std::find(labels.begin(), labels.end(), "start"), labels.end());
        // Levels without arenas are accepted, and then these two entries are not asked for.
        if (!scene->arenas.empty()) {
            EXPECT_NE(std::find(labels.begin(), labels.end(), "arena"), labels.end());
            EXPECT_NE(std::find(labels.begin(), labels.end(), "spawn point"), labels.end());
        }
    }
}

// Uses the scene and layout alone, without writing a file, so a level whose map was cropped too
// tightly shows up as a point outside the map rectangle.
TEST_F(ShippedLevelPicture, TheStartAndExitsLieInsideThePicture) {
    for (const std::string& level : shipped_levels()) {
        SCOPED_TRACE(level);
        std::ostringstream errors;
        const auto scene = build_preview_scene("", level, 3, errors);
        ASSERT_TRUE(scene);
        // The start is optional in the scene and is dereferenced below, so the test has to stop
        // here if it is missing.
        ASSERT_TRUE(scene->start);
        const PreviewLayout layout = layout_preview(*scene, 1024);
        std::vector<Vec2> points{*scene->start};
        for (const Footprint& exit : scene->exits) points.push_back(centre_of(exit));
        for (const PreviewArena& arena : scene->arenas)
            points.push_back(centre_of(arena.volumes[0]));
        for (Vec2 world : points) {
            const Vec2 p = layout.to_pixel(world);
            // Tested against the map rectangle and not the whole picture, so a point landing in
            // the title or legend fails too.
            EXPECT_TRUE(layout.map.contains(static_cast<int>(p.x), static_cast<int>(p.y)))
                << world.x << "," << world.y;
        }
        // The arena labels are the spawners' numbers.
        for (const PreviewArena& arena : scene->arenas) {
            ASSERT_FALSE(arena.label.empty());
            EXPECT_TRUE(std::all_of(arena.label.begin(), arena.label.end(), [](char c) {
                return c >= '0' && c <= '9';
            })) << arena.label;
            // The test asks for exactly four spawn points in each arena, so a level with another
            // number needs a change here.
            EXPECT_EQ(arena.spawn_points.size(), 4u);
        }
    }
}

TEST_F(ShippedLevelPicture, SizeSetsTheWidthAndTheScaleFollows) {
    const auto small = dir.path() / "small.png", large = dir.path() / "large.png";
    // Both runs use the same level and seed, so the size is the one difference between the
    // pictures.
    ASSERT_EQ(gridblade({"preview", "--level", "Level1.2", "--out", small.string(), "--size", "300",
                         "--seed", "5"})
                  .code,
              0);
    ASSERT_EQ(gridblade({"preview", "--level", "Level1.2", "--out", large.string(), "--size",
                         "2000", "--seed", "5"})
                  .code,
              0);
    const auto a = load_png(small), b = load_png(large);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, 300);
    EXPECT_EQ(b->width, 2000);
    // The map keeps its shape; only the title and legend text differ in scale.
    std::ostringstream errors;
    const auto scene = build_preview_scene("", "Level1.2", 5, errors);
    ASSERT_TRUE(scene);
    const auto la = layout_preview(*scene, 300), lb = layout_preview(*scene, 2000);
    EXPECT_EQ(a->height, la.height);
    EXPECT_EQ(b->height, lb.height);
    // Heights are whole pixels, and rounding weighs more in the small picture, so the proportions
    // are compared with a little room.
    EXPECT_NEAR(static_cast<float>(la.map.height) / la.map.width,
                static_cast<float>(lb.map.height) / lb.map.width, 0.02f);
    // The pixels per world unit must grow with the width, here 2000 / 300, or about 6.67 times.
    EXPECT_NEAR(lb.pixels_per_unit / la.pixels_per_unit, 2000.0f / 300.0f, 0.05f);
}

// --- Failures ------------------------------------------------------------

TEST(PreviewCommand, BadFlagsAreUsageErrors) {
    test::TempDir dir;
    const std::string out = (dir.path() / "x.png").string();
    // In turn: no output, no level, a size one below the smallest, a size too large, a size that
    // is no number, and a flag that is not known.
    const std::vector<std::vector<std::string>> cases = {
        {"preview", "--level", "Level1.1"},
        {"preview", "--out", out},
        {"preview", "--level", "Level1.1", "--out", out, "--size", "255"},
        {"preview", "--level", "Level1.1", "--out", out, "--size", "4097"},
        {"preview", "--level", "Level1.1", "--out", out, "--size", "wide"},
        {"preview", "--level", "Level1.1", "--out", out, "--colour"},
    };
    for (const auto& args : cases) {
        const Result r = gridblade(args);
        EXPECT_EQ(r.code, 2) << args.back();
        // The same output path serves all the cases, so this holds only while none has written a
        // file. That is why the run that succeeds comes after the loop.
        EXPECT_FALSE(std::filesystem::exists(out)) << args.back();
    }
    // The smallest width is allowed.
    const Result r =
        gridblade({"preview", "--level", "Level1.1", "--out", out, "--size", "256", "--seed", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(PreviewCommand, AnUnwritableOutputFailsWithTheReason) {
    test::TempDir dir;
    const struct {
        std::string out;
        std::string reason;
    } cases[] = {
        {(dir.path() / "missing" / "x.png").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        const Result r =
            gridblade({"preview", "--level", "Level1.1", "--out", c.out, "--seed", "1"});
        EXPECT_EQ(r.code, 1) << c.out;
        EXPECT_NE(r.err.find("preview: cannot write '" + c.out + "': " + c.reason),
                  std::string::npos)
            << r.err;
        // The "wrote" message must not appear when nothing was written.
        EXPECT_EQ(r.out, "");
    }
    // The command must not create the missing parent directory on its way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(PreviewCommand, AnUnknownLevelExits1WithoutAPicture) {
    test::TempDir dir;
    // A level number that does not exist, a plain unknown name, and a name shaped like a path out
    // of the directory must all end the same way.
    for (const char* level : {"Level3.25", "Nowhere", "../x"}) {
        const auto out = dir.path() / "x.png";
        const Result r = gridblade({"preview", "--level", level, "--out", out.string()});
        EXPECT_EQ(r.code, 1) << level;
        // The loader's own report has to reach the error output as well, ahead of or after the
        // command's summary.
        EXPECT_NE(r.err.find("LoadLevelManager"), std::string::npos) << r.err;
        EXPECT_NE(
            r.err.find(std::string("preview: ") + level + " was not built; no picture written"),
            std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << level;
    }
}

TEST(PreviewCommand, AHalfBuiltLevelIsStillDrawnButExits1) {
    // Content without the obstacle pieces: the cells that want one report
    // it, the rest of the level is built and drawn.
    test::TempDir dir;
    const auto content = dir.path() / "content";
    // Works on a copy, because the next step deletes a directory that the other tests read from
    // the shipped content.
    std::filesystem::copy(shipped_content(), content, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(content / "resources/Obstacles");
    const auto out = dir.path() / "half.png";
    const Result r = gridblade({"preview", "--level", "Level1.1", "--out", out.string(),
                                "--content", content.string(), "--seed", "2"});
    // The code reports the errors although a picture is written, so a caller cannot take a zero
    // code and a file to mean the same thing.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("WallSpawner"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("wrote"), std::string::npos) << r.out;
    const auto image = load_png(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1024);

    std::ostringstream errors;
    // Built from the same cut-down content with the same seed as the command, so its reports and
    // boxes describe the picture just read.
    const auto scene = build_preview_scene(content.string(), "Level1.1", 2, errors);
    ASSERT_TRUE(scene);
    EXPECT_GT(scene->error_reports, 0u);
    // The field itself must still have been placed; the missing pieces cost the level its
    // obstacles and nothing more basic.
    EXPECT_TRUE(scene->field_placed);
    for (const PreviewBox& box : scene->boxes) EXPECT_NE(box.category.kind, PreviewKind::Obstacle);
    // The title carries the count of reports in its warning colour.
    const PixelRect title = layout_preview(*scene, 1024).title;
    bool warning = false;
    for (int y = title.y; y < title.y + title.height; ++y) {
        // The flag is part of the inner condition, so a hit ends the row and also keeps later rows
        // from overwriting it with a miss.
        for (int x = 0; x < image->width && !warning; ++x)
            warning = image->at(x, y) == Rgba{255, 120, 100, 255};
    }
    EXPECT_TRUE(warning);
}

}  // namespace
}  // namespace gb::app
