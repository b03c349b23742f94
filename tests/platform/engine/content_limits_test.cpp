// Hostile content: every broken or oversized file ends in a LoadError that
// names the file (and, where there is one, the object and field), never in an
// uncaught library exception, a stack overflow or a build without end.

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/engine/audio.hpp"
#include "platform/engine/content_limits.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/file_text.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Offers one field for each kind of numeric limit tested below: the range of a float, a ceiling
// given with the field, and the length of a list.
class Tuning : public Component {
    GB_COMPONENT(Tuning)
public:
    float speed = 0;
    std::int32_t waves = 0;
    std::vector<std::int32_t> counts;
    void fields(FieldVisitor& v) override {
        field(v, "speed", speed);
        // The ceiling of 100 is far below what the type holds: 2147483647 fits in 32 bits and is
        // refused all the same.
        count_field(v, "waves", waves, 100);
        field(v, "counts", counts);
    }
};

// Places its template when it starts, as a builder component does.
class Placer : public Component {
    GB_COMPONENT(Placer)
public:
    TemplateRef prefab;
    void fields(FieldVisitor& v) override { field(v, "prefab", prefab); }
    // The template is placed when the component starts, not while the file is loaded, so a loop
    // made this way passes loading and has to be stopped while the world runs.
    void start() override { world().instantiate(prefab, std::nullopt, &object()); }
};

ComponentRegistry registry() {
    ComponentRegistry r;
    r.add<Tuning>();
    r.add<Placer>();
    return r;
}

// `levels` objects, each the only child of the one before.
std::string nested_children(std::size_t levels) {
    // The leaf adds one more level, so nested_children(256) is 257 objects deep. Loops build the
    // text, so even 100000 levels use no stack here.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"name\":\"n\",\"children\":[";
    text += "{\"name\":\"leaf\"}";
    for (std::size_t i = 0; i < levels; ++i) text += "]}";
    return text;
}

class ContentLimitsTest : public ::testing::Test {
protected:
    test::ContentFixture fixture{registry()};

    // The message of the LoadError that loading `path` throws ("" when none).
    std::string load_error(const std::string& path) {
        // Only a LoadError is turned into text; any other exception escapes and fails the test,
        // which is part of what is being checked.
        try {
            fixture.content().load_template(path);
        } catch (const LoadError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(ContentLimitsTest, BrokenFilesAreLoadErrorsNamingFileAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expected;  // parts of the message
    };
    // Here the nesting is in the value of a setting and not in child objects, so a limit on object
    // depth alone would not catch it.
    const std::string deep_settings = [] {
        std::string t = "{\"name\":\"T\",\"components\":[{\"type\":\"Tuning\",\"speed\":";
        for (int i = 0; i < 100000; ++i) t += "{\"a\":";
        t += "1";
        for (int i = 0; i < 100000; ++i) t += "}";
        return t + "}]}";
    }();
    // One entry, then 10000 more: 10001, one above the ceiling.
    std::string many_counts = "{\"name\":\"T\",\"components\":[{\"type\":\"Tuning\",\"counts\":[0";
    for (int i = 0; i < 10000; ++i) many_counts += ",0";
    many_counts += "]}]}";
    // Where a value is refused decides what the message can name. 1e400 fits no double and fails
    // as JSON, before any object is known; 1e39 is a valid double, so it fails later, at its
    // field. Likewise 100000 children are refused with a line number while the text is read, but
    // 257 are counted as object levels.
    const std::vector<Case> cases = {
        {"number beyond a double", R"({"name":"T","components":[{"type":"Tuning","speed":1e400}]})",
         {"resources/T.json", "not valid JSON", "1e400"}},
        {"number beyond a float", R"({"name":"T","components":[{"type":"Tuning","speed":1e39}]})",
         {"resources/T.json", "object 'T'", "field 'speed'", "beyond the range of a 32-bit float"}},
        {"position beyond a float", R"({"name":"T","position":[0,-1e300,0]})",
         {"resources/T.json", "\"position\"", "beyond the range"}},
        {"syntax error", R"({"name":"T",)", {"resources/T.json", "not valid JSON"}},
        {"count beyond its ceiling",
         R"({"name":"T","components":[{"type":"Tuning","waves":2147483647}]})",
         {"resources/T.json", "field 'waves'", "is 2147483647; at most 100"}},
        {"array beyond its ceiling", many_counts,
         {"resources/T.json", "field 'counts'", "10001 entries; at most 10000"}},
        {"children 100000 deep", nested_children(100000),
         {"resources/T.json", "line 1", "nested deeper than"}},
        {"children 257 deep", nested_children(256),
         {"resources/T.json", "257 levels deep", "at most 256"}},
        {"settings 100000 deep", deep_settings, {"resources/T.json", "nested deeper than"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fixture of its own, so every one can use the name T and nothing of an
        // earlier case remains.
        test::ContentFixture one{registry()};
        one.write_template_text("T", c.text);
        // Stays empty when nothing is thrown, and then each expected part is reported as missing.
        std::string message;
        try {
            one.content().load_template("T");
        } catch (const LoadError& e) {
            message = e.what();
        }
        for (const auto& part : c.expected)
            EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
    }
}

// The leaf brings the depth to exactly kMaxObjectDepth, which shows that the ceiling itself is
// allowed. Together with the 257-deep case above it pins the limit from both sides.
TEST_F(ContentLimitsTest, NestingJustInsideTheCeilingLoads) {
    fixture.write_template_text("T", nested_children(limits::kMaxObjectDepth - 1));
    EXPECT_EQ(load_error("T"), "");
    EXPECT_EQ(fixture.content().load_template("T")->depth, limits::kMaxObjectDepth);
}

TEST_F(ContentLimitsTest, PlacedTemplatesCountTowardsTheNesting) {
    // 200 levels, placed 100 levels down: 300 in the built tree.
    fixture.write_template_text("Deep", nested_children(199));
    // Outer alone is 101 levels deep and Deep 200, both within the 256 allowed, so only the sum of
    // 300 can cause the refusal.
    std::string text;
    for (int i = 0; i < 100; ++i) text += "{\"name\":\"n\",\"children\":[";
    text += "{\"template\":\"Deep\"}";
    for (int i = 0; i < 100; ++i) text += "]}";
    fixture.write_template_text("Outer", text);
    const std::string message = load_error("Outer");
    EXPECT_NE(message.find("resources/Outer.json"), std::string::npos) << message;
    EXPECT_NE(message.find("300 levels deep (placed templates included)"), std::string::npos)
        << message;
}

TEST_F(ContentLimitsTest, ALongChainOfTemplatesPlacingTemplatesIsRefused) {
    // Every file is a different template, so the check for a template placing itself finds
    // nothing; the length of the chain is what stops the loading.
    const int files = 100;
    for (int i = 0; i < files; ++i) {
        fixture.write_template("Chain/T" + std::to_string(i),
                               i + 1 < files ? nlohmann::json{{"template", "Chain/T" + std::to_string(i + 1)}}
                                             : nlohmann::json{{"name", "End"}});
    }
    const std::string message = load_error("Chain/T0");
    EXPECT_NE(message.find("chain of 64 templates (from Chain/T0)"), std::string::npos) << message;
}

TEST_F(ContentLimitsTest, AnInstancePlacingItselfIsStoppedAtTheFirstRepeat) {
    fixture.write_template("Loop", {{"name", "Loop"},
                                    {"components", {{{"type", "Placer"}, {"prefab", "Loop"}}}}});
    World& world = fixture.world();
    world.place("Loop");
    // The first frames would already show the refusal; the further ones show that it is not tried
    // again, since a single report is expected at the end.
    for (int frame = 0; frame < 5; ++frame) world.step(0.02f);
    // The instance may not place another of itself.
    EXPECT_EQ(world.object_count(), 1u);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_NE(world.error_reports()[0].description().find(
                  "an instance of 'Loop' places 'Loop' again (Loop -> Loop)"),
              std::string::npos)
        << world.error_reports()[0].description();
}

TEST_F(ContentLimitsTest, PlacementsOfOtherTemplatesNestUpToTheCeiling) {
    // A0 places A1 places A2 ... each a different template, so only the depth stops it.
    const int files = 40;
    for (int i = 0; i < files; ++i) {
        fixture.write_template(
            "A" + std::to_string(i),
            {{"name", "A"},
             {"components", {{{"type", "Placer"}, {"prefab", "A" + std::to_string(i + 1)}}}}});
    }
    World& world = fixture.world();
    world.place("A0");
    for (int frame = 0; frame < 3; ++frame) world.step(0.02f);
    // Each template is a single object, so the object count is the number of placements that
    // succeeded; the next one, the 33rd, is reported.
    EXPECT_EQ(world.object_count(), limits::kMaxPlacementDepth);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_NE(world.error_reports()[0].description().find("placements nested 33 deep"),
              std::string::npos)
        << world.error_reports()[0].description();
}

TEST_F(ContentLimitsTest, SoundNumbersBeyondAFloatEndTheStep) {
    // 1e39 is a valid double, so the JSON itself is read without complaint and the number fails
    // only as a float.
    test::write_file(fixture.root() / "audio.json", R"({"clips": {"Hit": {"seconds": 1e39}}})");
    try {
        // The clip is asked for through the world, so the failure is expected as a StepError, not
        // as the LoadError that loading content directly gives.
        fixture.world().service<Audio>().clip("Hit");
        ADD_FAILURE() << "no error";
    } catch (const StepError& e) {
        EXPECT_NE(std::string(e.what()).find("audio.json: 1e+39 is not a usable number"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ContentLimitsTest, FilesBeyondTheSizeLimitAreRefusedWithoutReadingOn) {
    std::string problem;
    // /dev/zero never ends and has no useful size to ask for, so this returns only if the reader
    // counts what it reads and stops at the limit.
    EXPECT_FALSE(read_file_text("/dev/zero", 1024 * 1024, problem));
    EXPECT_EQ(problem, "is larger than 1 MB");
    fixture.write_template_text("Small", "{\"name\":\"S\"}");
    // The text is exactly 12 bytes long: a limit of 12 accepts it and 11 refuses it.
    EXPECT_TRUE(read_file_text(fixture.root() / "resources/Small.json", 12, problem));
    EXPECT_FALSE(read_file_text(fixture.root() / "resources/Small.json", 11, problem));
    EXPECT_FALSE(read_file_text(fixture.root() / "resources/None.json", 100, problem));
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
}

TEST_F(ContentLimitsTest, ASymlinkLoopUnderResourcesIsReportedAndTheWalkGoesOn) {
    fixture.write_template("A/First", {{"name", "First"}});
    fixture.write_template("Z/Last", {{"name", "Last"}});
    const auto loop = fixture.root() / "resources/A/loop.json";
    // The link points at itself, so any attempt to follow it fails with an error from the system.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    std::vector<std::string> problems;
    // The broken link is put into problems, while the templates in the folders around it are still
    // found.
    const auto paths = fixture.content().template_paths(&problems);
    EXPECT_EQ(paths, (std::vector<std::string>{"A/First", "Z/Last"}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("resources/A/loop.json: cannot be listed"), std::string::npos)
        << problems[0];
    // Without a list to report to, the walk still does not throw.
    EXPECT_EQ(fixture.content().template_paths().size(), 2u);
}

}  // namespace
}  // namespace gb
