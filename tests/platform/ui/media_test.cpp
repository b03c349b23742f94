// Sprites and the platform's frame pacing.
#include <gtest/gtest.h>

#include "platform/ui/display.hpp"
#include "platform/ui/sprites.hpp"
#include "ui_fixture.hpp"

namespace gb::test {
namespace {

// Checks sprite loading and the display's frame pacing settings. The sprite tests call load_sprite
// on the shipped content and on a temporary one, where a failure yields no picture and a message
// in the problem string. The scene test shows that a missing sprite is already caught while the
// scene loads. The last test reads the Display service's changes back through the fixture's event
// log.
TEST(Sprites, TheShippedSpritesAreReadablePictures) {
    ComponentRegistry registry = ui_registry();
    ContentLibrary content(GRIDBLADE_CONTENT_DIR, registry);
    for (const char* name : {"lock", "panel", "button", "scroll_track", "scroll_handle"}) {
        std::string problem;
        const auto sprite = load_sprite(content, name, problem);
        ASSERT_TRUE(sprite) << name << ": " << problem;
        EXPECT_GT(sprite->width, 0);
        EXPECT_EQ(sprite->rgba.size(), static_cast<std::size_t>(sprite->width * sprite->height * 4));
    }
    // The lock's middle is opaque gold, its corner transparent.
    std::string problem;
    const auto lock = load_sprite(content, "lock", problem);
    ASSERT_TRUE(lock);
    // Pixels lie row by row, four bytes each, so (x, y) starts at byte (y * width + x) * 4. Byte 0
    // is red and byte 3 is alpha.
    const auto at = [&](int x, int y) { return &lock->rgba[static_cast<std::size_t>((y * lock->width + x) * 4)]; };
    EXPECT_EQ(at(0, 0)[3], 0);
    EXPECT_EQ(at(20, 45)[3], 255);
    EXPECT_GT(at(20, 45)[0], 200);
}

TEST(Sprites, AMissingOrBrokenSpriteIsReportedByName) {
    UiFixture f;
    ContentFixture fixture(ui_registry());
    // This file exists but does not decode, a different failure from the absent one, and the
    // message must still name it.
    write_file(fixture.root() / "sprites" / "broken.png", "not a picture");
    std::string problem;
    EXPECT_FALSE(load_sprite(fixture.content(), "absent", problem));
    EXPECT_NE(problem.find("sprites/absent.png"), std::string::npos) << problem;
    EXPECT_FALSE(load_sprite(fixture.content(), "broken", problem));
    EXPECT_NE(problem.find("broken.png"), std::string::npos) << problem;
    EXPECT_FALSE(load_sprite(fixture.content(), "../secret", problem));
    EXPECT_FALSE(problem.empty());
}

TEST(Sprites, ContentNamingAMissingSpriteFailsToLoadNamingFileObjectAndField) {
    ContentFixture fixture(ui_registry());
    write_file(fixture.root() / "sprites" / "lock.png", "whatever");  // only existence is checked
    fixture.write_scene("Menu", {{"objects", nlohmann::json::array({
        {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}},
         {"children", nlohmann::json::array({
             {{"name", "Good"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}, {"sprite", "lock"}}}}},
             {{"name", "Bad"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}, {"sprite", "padlock"}}}}},
         })}},
    })}});
    World& world = fixture.world();
    EXPECT_FALSE(world.load_scene_now("Menu"));
    // Stops here when nothing was reported, since back() on an empty list is undefined.
    ASSERT_FALSE(world.error_reports().empty());
    const std::string reason = world.error_reports().back().reason;
    // The reason must lead to the mistake: the scene file, the object's path from the root, the
    // field and the value it holds.
    for (const char* part : {"Menu.json", "Canvas/Bad", "sprite", "padlock"})
        EXPECT_NE(reason.find(part), std::string::npos) << part << " in " << reason;
}

TEST(Display, TheFramePacingSettingsAreKeptAndToldWhenTheyChange) {
    UiFixture f;
    Display& display = f.world().service<Display>();
    EXPECT_EQ(display.target_frame_rate(), Display::kPlatformDefault);
    EXPECT_EQ(display.vsync_count(), 1);
    display.set_vsync_count(0);
    display.set_target_frame_rate(30);
    // Setting the same rate again logs nothing, and 0 turns back to the platform default, so these
    // four calls leave three lines.
    display.set_target_frame_rate(30);
    display.set_target_frame_rate(0);
    EXPECT_EQ(display.vsync_count(), 0);
    EXPECT_EQ(display.target_frame_rate(), Display::kPlatformDefault);
    EXPECT_EQ(f.events.lines,
              (std::vector<std::string>{"display: vertical sync off", "display: target frame rate 30",
                                        "display: target frame rate: platform default"}));
}

}  // namespace
}  // namespace gb::test
