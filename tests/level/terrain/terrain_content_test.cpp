// The ground as level authors write it: a template whose components set the
// grid, the generator's curves and gradient and the scatter settings by JSON.

#include <gtest/gtest.h>

#include "level/terrain_rand.hpp"
#include "terrain_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// The curve keys at 0 and 5 match the edge zone, which a border of 10 makes 5 units deep on each
// side. The tangents equal the slope between the keys, (0 - 1) / 5 = -0.2 for curve and 0.2 for
// nCurve, so both are straight lines and a sample can be worked out by hand.
json ground_template() {
    return {{"name", "Ground"},
            {"components",
             {{{"type", "MeshView"}},
              {{"type", "GridMesh"}, {"size", {100, 100}}, {"resolution", 100}},
              {{"type", "CollisionMesh"}},
              {{"type", "MeshTerrainGenerator"},
               {"power", 4},
               {"scale", 0.08},
               {"offset", {1, 2}},
               {"gradient",
                {{"mode", "Blend"},
                 {"colourKeys",
                  {{{"time", 0}, {"colour", "#204080"}}, {{"time", 1}, {"colour", {1, 1, 1}}}}},
                 {"alphaKeys", {{{"time", 0}, {"alpha", 1}}}}}},
               {"meshCombiner", true},
               {"changeOnlySubmeshColor", false},
               {"randomColor", false},
               {"subMeshNr", 0},
               {"useBorder", true},
               {"curve",
                {{"keys",
                  {{{"time", 0}, {"value", 1}, {"inTangent", 0}, {"outTangent", -0.2}},
                   {{"time", 5}, {"value", 0}, {"inTangent", -0.2}, {"outTangent", 0}}}}}},
               {"nCurve",
                {{"keys",
                  {{{"time", 0}, {"value", 0}, {"inTangent", 0}, {"outTangent", 0.2}},
                   {{"time", 5}, {"value", 1}, {"inTangent", 0.2}, {"outTangent", 0}}}}}},
               {"meshVerteces", {100, 100}},
               {"border", 10},
               {"meshRenderers", {"."}}},
              {{"type", "TerrainRand"},
               {"scatterTemplate", "Props/Tree"},
               {"count", 250},
               {"randomRotationY", 360}}}}};
}

// The fields are checked before the first step, while they still hold what the JSON gave. The
// generator runs on that step and draws a new offset, so a check against {1, 2} placed after it
// would no longer see the authored value.
TEST(TerrainContent, AuthorSettingsAreReadAndShapeTheGroundWhenItStarts) {
    test::ContentFixture fixture{test::terrain_registry()};
    fixture.write_template("Level/Ground", ground_template());
    fixture.write_template("Props/Tree", {{"name", "Tree"}});
    World& world = fixture.world();
    Object& ground = world.place("Level/Ground");

    auto* g = ground.get_component<MeshTerrainGenerator>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->power, 4);
    EXPECT_FLOAT_EQ(g->scale, 0.08f);
    EXPECT_EQ(g->offset, (Vec2{1, 2}));
    EXPECT_TRUE(g->meshCombiner);
    EXPECT_TRUE(g->useBorder);
    EXPECT_EQ(g->meshVerteces, (Vec2{100, 100}));
    ASSERT_EQ(g->curve.keys.size(), 2u);
    EXPECT_FLOAT_EQ(g->curve.keys[0].out_tangent, -0.2f);
    EXPECT_FLOAT_EQ(g->curve.evaluate(2.5f), 0.5f);  // a straight line from 1 to 0
    EXPECT_FLOAT_EQ(g->nCurve.evaluate(2.5f), 0.5f);
    EXPECT_EQ(g->gradient.mode, GradientMode::Blend);
    const Color low = g->gradient.evaluate(0);
    // The key at time 0 is #204080, whose blue byte 0x80 is 128, and channels are stored as
    // fractions of 255.
    EXPECT_FLOAT_EQ(low.b, 128.0f / 255.0f);
    ASSERT_EQ(g->meshRenderers.size(), 1u);
    EXPECT_EQ(g->meshRenderers[0].get(), &ground);

    auto* scatter = ground.get_component<TerrainRand>();
    ASSERT_NE(scatter, nullptr);
    EXPECT_TRUE(scatter->scatterTemplate);
    EXPECT_EQ(scatter->count, 250);
    EXPECT_EQ(scatter->randomRotationY, 360);

    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());
    const Mesh& mesh = ground.get_component<MeshView>()->mesh();
    // A resolution of 100 quads gives 101 vertices a side. With a size of 100 they stand one unit
    // apart, so index z * 101 + x is the vertex at (x, z).
    ASSERT_EQ(mesh.vertices().size(), 101u * 101u);
    ASSERT_EQ(mesh.colours().size(), mesh.vertices().size());
    // The middle is pure noise; at x = 7 the near-edge curve caps it at nCurve(2) * power.
    const Vec3& middle = mesh.vertices()[50 * 101 + 50];
    // Half the border is 5, so x = 7 lies 2 units into the edge zone. nCurve(2) is 0.4 and the
    // power is 4, which caps the height at 1.6; the check below adds 1e-6 for rounding.
    const Vec3& edge = mesh.vertices()[50 * 101 + 7];
    EXPECT_GT(middle.y, 0);
    EXPECT_LE(edge.y, g->nCurve.evaluate(2) * 4 + 1e-6f);
    const float t = inverse_lerp(0, 4, middle.y);
    // Red runs from 0x20 / 255 at time 0 to 1 at time 1, so the expected value is a linear blend
    // by the height relative to power.
    EXPECT_FLOAT_EQ(mesh.colours()[50 * 101 + 50].r, 0x20 / 255.0f + (1 - 0x20 / 255.0f) * t);
    // The collision surface is the new one.
    const auto height = ground.get_component<CollisionMesh>()->height_at(50, 50);
    ASSERT_TRUE(height.has_value());
    EXPECT_NEAR(*height, middle.y, 1e-4f);
}

// One faulty setting. The component leaves out its type, which the test fills in, and each string
// in expected must appear somewhere in the error text.
struct BrokenField {
    const char* name;
    json component;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BrokenField& c, std::ostream* os) {
    *os << c.name;
}

class BrokenTerrainSettings : public ::testing::TestWithParam<BrokenField> {};

// Loading alone must fail; no object is placed and no step runs. The message has to give the path
// of the field down to the array index, such as curve.keys[0].inTangent, together with what was
// wrong with it.
TEST_P(BrokenTerrainSettings, NameTheFieldThatIsWrong) {
    test::ContentFixture fixture{test::terrain_registry()};
    json component = GetParam().component;
    component["type"] = "MeshTerrainGenerator";
    fixture.write_template("Level/Ground", {{"name", "Ground"}, {"components", {component}}});
    try {
        fixture.content().load_template("Level/Ground");
        FAIL() << "expected a load error";
    } catch (const LoadError& e) {
        const std::string message = e.what();
        for (const auto& part : GetParam().expected) {
            EXPECT_NE(message.find(part), std::string::npos)
                << "missing '" << part << "' in: " << message;
        }
    }
}

// A misspelt key is reported against the object that holds it, nCurve.keys[0], while a wrong value
// is reported against the field itself. 7.5 is refused for border rather than cut to 7.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenTerrainSettings,
    ::testing::Values(
        BrokenField{"tangent_text",
                    {{"curve", {{"keys", {{{"time", 0}, {"inTangent", "steep"}}}}}}},
                    {"field 'curve.keys[0].inTangent'", "expected a number"}},
        BrokenField{"unknown_key_field",
                    {{"nCurve", {{"keys", {{{"tme", 0}}}}}}},
                    {"field 'nCurve.keys[0]'", "unknown field 'tme'"}},
        BrokenField{"unknown_mode",
                    {{"gradient", {{"mode", "Smooth"}}}},
                    {"field 'gradient.mode'", "\"Smooth\" is not one of Blend, Fixed"}},
        BrokenField{"bad_colour",
                    {{"gradient", {{"colourKeys", {{{"colour", "red"}}}}}}},
                    {"field 'gradient.colourKeys[0].colour'", "expected a colour"}},
        BrokenField{
            "border_fraction", {{"border", 7.5}}, {"field 'border'", "expected an integer"}},
        BrokenField{
            "extent_three", {{"meshVerteces", {1, 2, 3}}}, {"field 'meshVerteces'", "2 numbers"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb
