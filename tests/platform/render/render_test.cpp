// The window and renderer as a person sees them: Level1.1 drawn in a real
// window on a virtual display, and the pixels of the picture checked where
// the hero, the walls, the ground and the sky must show.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "app/frame_builder.hpp"
#include "app/hud_overlay.hpp"
#include "app/level_run.hpp"
#include "app/look.hpp"
#include "app/session.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/screen_text.hpp"
#include "platform/engine/store.hpp"
#include "platform/render/overlay.hpp"
#include "platform/render/renderer.hpp"
#include "platform/window/window.hpp"
#include "test_support.hpp"
#include "xvfb_display.hpp"

#include "png_reading.hpp"

namespace gb {
namespace {

// Draws levels and screen items and judges the resulting pixels, with some tolerance for lighting,
// blending and glyph edges. In the level tests the world is stepped, the builder turns it into a
// draw list, the renderer draws that into the window and the pixels are read back; Picture then
// uses the list's own camera to find where a world point must appear. The display has to exist
// before the window, and the window before the renderer. The WindowCommand tests instead run the
// finished program as a separate process and look at its exit status, its output and the PNG it
// writes.
struct Rgb {
    int r, g, b;
};

// One drawn frame with the camera matrix it was drawn with. Pixels are four bytes each, row by row
// from the top, which project matches by turning y over.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    glm::mat4 view_projection{1};

    Rgb at(int x, int y) const {
        // Coordinates are not checked here, so they must lie inside the picture. At width 640,
        // pixel (2, 1) starts at byte (640 + 2) * 4 = 2568.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // The pixel a world point lands on; nothing when behind the camera or off the picture.
    std::optional<glm::ivec2> project(const glm::vec3& p) const {
        const glm::vec4 clip = view_projection * glm::vec4(p, 1);
        // w must be positive before the division: a point behind the camera would otherwise come
        // out mirrored at a believable place on the picture.
        if (clip.w <= 0.01f) return std::nullopt;
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        // Maps -1..1 to 0..width, and y the other way round because row 0 is at the top. The
        // centre (0, 0) of a 640x360 picture becomes (320, 180); ndc x = 1 becomes 640, just
        // outside, and is refused below.
        const int x = static_cast<int>((ndc.x * 0.5f + 0.5f) * width);
        const int y = static_cast<int>((0.5f - ndc.y * 0.5f) * height);
        if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
        return glm::ivec2{x, y};
    }
};

// Each channel's share of the brightness: lighting and fog change the
// brightness of a colour much more than its hue.
glm::vec3 chroma(float r, float g, float b) {
    // The lower limit keeps black from dividing by zero. Scale cancels out, so pixel bytes can be
    // compared with colours in 0..1: (200, 100, 100) and (0.5, 0.25, 0.25) both give (0.5, 0.25,
    // 0.25).
    const float sum = std::max(r + g + b, 1e-3f);
    return {r / sum, g / sum, b / sum};
}

// Gives each test its own level, window and renderer, while one virtual display serves the whole
// suite. GoogleTest creates a new fixture object per test, so shots_ and list_ start afresh.
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test::XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        session_ = std::make_unique<app::Session>(app::content_root(""), std::make_unique<MemoryStore>(), 7);
        // A failed assertion here makes GoogleTest skip the test body, which relies on the window
        // and renderer made below.
        ASSERT_TRUE(app::open_level(*session_, "Level1.1"));
        window::WindowOptions options;
        options.width = 640;
        options.height = 360;
        options.vsync = false;
        window_ = std::make_unique<window::Window>(options);
        renderer_ = std::make_unique<render::Renderer>();
    }

    void step(int frames) {
        // Each step is a thirtieth of a second, so step(60) is two seconds of play.
        for (int i = 0; i < frames; ++i) session_->world().step(1.0f / 30.0f);
    }

    Picture draw(render::DrawList& list) {
        Picture picture;
        picture.width = window_->framebuffer_width();
        picture.height = window_->framebuffer_height();
        renderer_->draw(list, picture.width, picture.height);
        picture.pixels = render::read_pixels(picture.width, picture.height);
        // GRIDBLADE_TEST_SHOTS=<folder> keeps the pictures, to look at.
        if (const char* keep = std::getenv("GRIDBLADE_TEST_SHOTS")) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            render::write_png(std::string(keep) + "/" + name + "-" + std::to_string(shots_++) + ".png",
                              picture.width, picture.height, picture.pixels);
        }
        // The same camera and aspect as the drawing above, or projected points would miss what
        // they belong to. The cast matters: 640 / 360 is about 1.78, but 1 in integers.
        picture.view_projection =
            list.camera.projection(static_cast<float>(picture.width) / picture.height) * list.camera.view();
        return picture;
    }

    World& world() { return session_->world(); }

    static test::XvfbDisplay* display_;
    std::unique_ptr<app::Session> session_;
    // Members are destroyed in reverse order, so the renderer goes before the window it draws
    // into; keep it declared after.
    std::unique_ptr<window::Window> window_;
    std::unique_ptr<render::Renderer> renderer_;
    app::FrameBuilder builder_;
    int shots_ = 0;
    render::DrawList list_;
};

test::XvfbDisplay* WindowTest::display_ = nullptr;

TEST_F(WindowTest, TheLevelShowsTheHeroAtTheCentreTheWallsWhereTheyStandAndTheGround) {
    step(60);
    builder_.build(world(), list_);
    const Picture picture = draw(list_);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 360);

    // The hero: its blue tunic, near the middle of the picture.
    const Object* hero = world().find_with_tag("Player");
    ASSERT_NE(hero, nullptr);
    const Vec3 h = hero->position();
    const auto torso = picture.project({h.x, h.y + 1.2f, h.z});
    ASSERT_TRUE(torso);
    EXPECT_NEAR(torso->x, picture.width / 2, picture.width / 8);
    EXPECT_NEAR(torso->y, picture.height / 2, picture.height / 4);
    int blue = 0;
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            const Rgb c = picture.at(torso->x + dx, torso->y + dy);
            // Counts clearly blue pixels among the 13 by 13 around the torso; more than 20 of the
            // 169 are enough, which leaves room for shading and other parts of the figure.
            if (c.b > c.r + 60 && c.b > c.g + 30) ++blue;
        }
    }
    EXPECT_GT(blue, 20) << "no hero colour around pixel " << torso->x << "," << torso->y;

    // The walls: the middle of each near wall's top face shows that wall's colour.
    int sampled = 0, matching = 0;
    for (Object* object : world().objects()) {
        const app::LookKind kind = app::category_of(*object).kind;
        if (kind != app::LookKind::Wall && kind != app::LookKind::Door && kind != app::LookKind::YardWall)
            continue;
        for (const app::LookBox& look : app::boxes_of(*object)) {
            // Goes half the height along the box's own axis, so this is the middle of the top for
            // a tilted box too.
            const Vec3 top = look.box.center + look.box.axes[1] * look.box.half.y;
            const glm::vec3 p{top.x, top.y, top.z};
            if (glm::distance(p, list_.camera.eye) > 40) continue;
            const auto pixel = picture.project(p);
            if (!pixel) continue;
            // A wall hidden behind something else is still counted and may not match.
            ++sampled;
            const Rgb c = picture.at(pixel->x, pixel->y);
            const glm::vec3 seen = chroma(c.r, c.g, c.b);
            const glm::vec3 wanted = chroma(look.colour.r, look.colour.g, look.colour.b);
            if (glm::length(seen - wanted) < 0.08f) ++matching;
        }
    }
    // Without a minimum the share below would pass with nothing sampled, as 0 >= 0.
    EXPECT_GE(sampled, 4);
    // At least 70 percent, in whole numbers: 7 of 10 gives 70 >= 70, while 6 of 10 gives 60 and
    // fails.
    EXPECT_GE(matching * 10, sampled * 7) << matching << " of " << sampled << " wall tops match";

    // The ground in front of the hero: green.
    const auto ground = picture.project({h.x, h.y + 0.05f, h.z + 7});
    ASSERT_TRUE(ground);
    const Rgb g = picture.at(ground->x, ground->y);
    EXPECT_GT(g.g, g.r);
    EXPECT_GT(g.g, g.b + 20);

    // However many objects, a handful of calls: one per material and mesh.
    EXPECT_GT(list_.boxes.size(), 50u);
    EXPECT_LE(renderer_->stats().draw_calls, 6);
}

TEST_F(WindowTest, SkyAboveTheHorizonAndFogHidesWhatIsFar) {
    step(2);
    builder_.build(world(), list_);
    // Looking level: the upper half is sky.
    list_.camera.target = {list_.camera.target.x, list_.camera.eye.y, list_.camera.target.z + 10};
    const Picture level_view = draw(list_);
    const glm::vec3 sky = list_.lighting.sky * 255.0f;
    for (int x : {10, level_view.width / 2, level_view.width - 10}) {
        const Rgb c = level_view.at(x, 4);
        EXPECT_NEAR(c.r, sky.r, 3);
        EXPECT_NEAR(c.g, sky.g, 3);
        EXPECT_NEAR(c.b, sky.b, 3);
    }
    // Fog that starts at the camera swallows everything into the sky colour.
    list_.lighting.fog_start = 0;
    list_.lighting.fog_end = 0.5f;
    const Picture fogged = draw(list_);
    int off = 0;
    for (int y = 0; y < fogged.height; y += 7) {
        for (int x = 0; x < fogged.width; x += 7) {
            const Rgb c = fogged.at(x, y);
            if (std::abs(c.r - sky.r) > 4 || std::abs(c.g - sky.g) > 4 || std::abs(c.b - sky.b) > 4) ++off;
        }
    }
    EXPECT_EQ(off, 0);
}

TEST_F(WindowTest, MeshBuffersAreMadeOnceAndFreedWithTheirMesh) {
    step(2);
    builder_.build(world(), list_);
    draw(list_);
    const std::size_t meshes = renderer_->cached_meshes();
    EXPECT_GE(meshes, 1u);  // the ground
    EXPECT_GE(renderer_->stats().meshes_uploaded, 1);
    draw(list_);
    // The counter covers a single draw, so 0 means that the second one found the buffers of the
    // first.
    EXPECT_EQ(renderer_->stats().meshes_uploaded, 0);
    // The list is emptied before the scene changes, so that it no longer refers to anything of the
    // old level.
    list_.clear();
    world().load_scene_now("Level1.2");
    step(2);
    builder_.build(world(), list_);
    draw(list_);
    EXPECT_GE(renderer_->stats().meshes_uploaded, 1);  // the new level's ground
    EXPECT_EQ(renderer_->cached_meshes(), meshes);     // the old one's buffers are gone
}

TEST_F(WindowTest, TheScreenLayerDrawsBoxesSpritesAndTextInTheirRectangles) {
    auto font = render::GlyphAtlas::bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(font) << "the DejaVu font (fonts-dejavu-core) is missing";
    EXPECT_FALSE(render::GlyphAtlas::bake("/no/such/font.ttf"));
    // A 2x2 sprite: red, green / blue, white.
    render::OverlayRenderer overlay(std::move(font), [](const std::string& name) -> std::optional<render::Picture> {
        // Returning nothing for an unknown name makes the overlay fall back to the item's plain
        // colour, which the missing sprite below shows.
        if (name != "checks") return std::nullopt;
        return render::Picture{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    });
    using Kind = render::OverlayItem::Kind;
    auto item = [](Kind kind, float x, float y, float w, float h, glm::vec4 colour) {
        render::OverlayItem i;
        i.kind = kind;
        i.x = x, i.y = y, i.width = w, i.height = h;
        i.colour = colour;
        return i;
    };
    std::vector<render::OverlayItem> items;
    // Items are painted in list order, so the full-size backdrop comes first and covers whatever
    // was on the screen before.
    items.push_back(item(Kind::Box, 0, 0, 640, 360, {0.1f, 0.1f, 0.1f, 1}));  // backdrop
    items.push_back(item(Kind::Box, 20, 20, 100, 50, {1, 0.5f, 0, 1}));      // orange box
    items.push_back(item(Kind::Box, 70, 20, 100, 50, {0, 0, 1, 0.5f}));      // half-transparent over it
    items.push_back(item(Kind::Sprite, 300, 20, 200, 200, {1, 1, 1, 1}));    // the picture
    items.back().sprite = "checks";
    items.push_back(item(Kind::Sprite, 540, 20, 60, 60, {0, 1, 1, 1}));      // no picture: its colour
    items.back().sprite = "missing";
    items.push_back(item(Kind::Text, 20, 260, 260, 60, {1, 1, 1, 1}));
    items.back().text = "Score 1234";
    items.back().font_size = 32;
    items.back().align_x = 0;
    overlay.draw(items, 640, 360);
    const auto pixels = render::read_pixels(640, 360);
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 4;
        return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    auto near = [](Rgb c, int r, int g, int b) {
        return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    };
    EXPECT_TRUE(near(at(40, 40), 255, 128, 0));
    EXPECT_TRUE(near(at(100, 40), 128, 64, 128));  // blended half and half
    // The backdrop is 25.5 per channel; half of it is 12.75, and half of full blue adds 127.5,
    // giving 140.25 for blue.
    EXPECT_TRUE(near(at(150, 40), 13, 13, 140));  // half blue over the dark backdrop
    EXPECT_TRUE(near(at(310, 30), 255, 0, 0) || at(310, 30).r > 200);  // top-left texel
    EXPECT_GT(at(490, 210).r, 200);                                     // bottom-right: white
    EXPECT_GT(at(490, 210).b, 200);
    EXPECT_TRUE(near(at(570, 50), 0, 255, 255));
    // The text: light pixels inside its rectangle, a width like its length, none just outside.
    int lit = 0, left = 640, right = 0;
    for (int y = 260; y < 320; ++y) {
        for (int x = 20; x < 280; ++x) {
            if (at(x, y).r > 128) {
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(lit, 300);
    EXPECT_LT(left, 26);                 // left aligned
    EXPECT_GT(right - left, 120);        // ten characters at 32 px
    for (int x = 20; x < 280; ++x) EXPECT_LT(at(x, 330).r, 60) << x;
    EXPECT_LE(overlay.draw_calls(), 4);  // batched: boxes, sprite, box, sprite, text
}

TEST_F(WindowTest, TheScoreTextIsDrawnOverTheLevel) {
    step(30);
    builder_.build(world(), list_);
    const int w = window_->framebuffer_width(), h = window_->framebuffer_height();
    renderer_->draw(list_, w, h);
    const auto items = app::screen_texts_overlay(world(), w, h);
    const Object* score = world().find("ScoreText");
    ASSERT_NE(score, nullptr);
    const std::string shown = score->get_component<ScreenText>()->text();
    ASSERT_FALSE(shown.empty());
    const render::OverlayItem* text = nullptr;
    for (const auto& item : items) {
        if (item.kind == render::OverlayItem::Kind::Text && item.text == shown) text = &item;
    }
    ASSERT_NE(text, nullptr) << "the score '" << shown << "' is not on the screen layer";
    render::OverlayRenderer overlay(render::GlyphAtlas::bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), nullptr);
    const auto before = render::read_pixels(w, h);
    overlay.draw(items, w, h);
    const auto after = render::read_pixels(w, h);
    // White glyph pixels inside the score's rectangle, on the darkened band.
    int white = 0;
    for (int y = static_cast<int>(text->y); y < static_cast<int>(text->y + text->height); ++y) {
        for (int x = static_cast<int>(text->x); x < static_cast<int>(text->x + text->width); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            // Blue must have been below 220 before, so a pixel that was already white is not
            // credited to the text.
            if (after[i] > 220 && after[i + 1] > 220 && after[i + 2] > 220 && before[i + 2] < 220) ++white;
        }
    }
    EXPECT_GT(white, 15);
}

TEST(TextWrap, BreaksAtSpacesToFitAndKeepsLineBreaks) {
    auto font = render::GlyphAtlas::bake("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(font);
    const float one = font->line_width("Waves", 20);
    // One and a half times the width of "Waves" has room for "Waves 1" but not for "Waves 1 of";
    // the line break keeps "Go" off the second line.
    const auto lines = render::wrap_text(*font, "Waves 1 of 3\nGo", 20, one * 1.5f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Waves 1");
    EXPECT_EQ(lines[1], "of 3");
    EXPECT_EQ(lines[2], "Go");
    EXPECT_EQ(render::wrap_text(*font, "unbreakable", 20, 1).size(), 1u);  // a long word stands alone
}

TEST(WindowCommand, WritesAScreenshotRunsSilentWithoutASoundDeviceAndRejectsABadSize) {
    test::XvfbDisplay display;
    test::TempDir dir;
    const std::string png = (dir.path() / "shot.png").string();
    const std::string base = std::string(GRIDBLADE_PROGRAM) + " window --level Level1.1 --seed 3 --data-dir " +
                             dir.path().string() + " ";
    ASSERT_EQ(std::system((base + "--size 320x240 --frames 5 --screenshot " + png + " >/dev/null").c_str()), 0);
    int w = 0, h = 0, channels = 0;
    // The 3 asks stb_image for RGB whatever the file holds, so a row is w * 3 bytes; channels
    // receives the file's own count.
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    int distinct_rows = 0;
    // Compares the green byte at the left edge of each row with the row above, adding 1 for a
    // difference.
    for (int y = 1; y < h; ++y) distinct_rows += data[y * w * 3 + 1] != data[(y - 1) * w * 3 + 1];
    stbi_image_free(data);
    EXPECT_GT(distinct_rows, 10);  // a picture, not a cleared screen

    // No sound device: the game runs silent and says so once.
    std::string said;
    // The variable tells OpenAL Soft which backends to try, and this one names none that exists.
    // Only standard output reaches the pipe, so the notice has to be written there.
    if (FILE* pipe = popen(("ALSOFT_DRIVERS=no-such-driver " + base +
                            "--size 320x240 --frames 20 --screenshot " + png + " 2>/dev/null").c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe)) said += chunk;
        EXPECT_EQ(pclose(pipe), 0);
    }
    const std::string notice = "no audio device: the game runs silent\n";
    ASSERT_NE(said.find(notice), std::string::npos) << said;
    // The second search starts one character after the first hit; finding nothing proves that the
    // notice came once.
    EXPECT_EQ(said.find(notice, said.find(notice) + 1), std::string::npos) << said;

    const int bad = std::system((base + "--size 12xfoo --screenshot " + png + " 2>/dev/null").c_str());
    // system returns a wait status, not the exit code itself, so it has to be unpacked before it
    // is compared with 2.
    EXPECT_EQ(WEXITSTATUS(bad), 2);
}

// Near-white pixels (glyphs) in a rectangle of an RGB picture.
int white_pixels(const unsigned char* rgb, int width, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            count += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    return count;
}

TEST(WindowCommand, TheScoreAndPotionsAreDrawnOverTheLevelsCanvas) {
    test::XvfbDisplay display;
    test::TempDir dir;
    const std::string png = (dir.path() / "hud.png").string();
    ASSERT_EQ(std::system((std::string(GRIDBLADE_PROGRAM) + " window --level Level1.1 --seed 3 --data-dir " +
                           dir.path().string() + " --size 640x360 --frames 60 --screenshot " + png + " >/dev/null 2>&1")
                              .c_str()),
              0);
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(h, 360);
    // One line each in the top-left corner (14 px text on 19 px bands at this height): the score
    // ("150" once the level started) and the potions ("2"), and no third line.
    const int line = 19, gap = 3, top = 7;
    // A band covers line rows and the next one starts line + gap lower: rows 7 to 25 for the
    // score, 29 to 47 for the potions.
    EXPECT_GT(white_pixels(rgb, w, 8, top, 60, top + line), 15) << "the score";
    EXPECT_GT(white_pixels(rgb, w, 8, top + line + gap, 60, top + 2 * line + gap), 5) << "the potions";
    // Starts two rows into what would be the third band, at 7 + 44 + 2 = 53, and runs to row 69.
    EXPECT_EQ(white_pixels(rgb, w, 8, top + 2 * (line + gap) + 2, 60, top + 3 * line + 2 * gap), 0) << "no third text";
    stbi_image_free(rgb);
}

}  // namespace
}  // namespace gb
