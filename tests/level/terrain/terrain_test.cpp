// Terrain generation: noise heights, the edge zone and its caps, colours by
// relative height, the sub-mesh colouring mode, the random offsets, repeated
// runs, the collision surface and the failures that end a step.

#include <gtest/gtest.h>

#include "platform/mesh/noise.hpp"
#include "terrain_support.hpp"

namespace gb {
namespace {

using test::Ground;
using test::GroundOptions;
using test::make_ground;

// The noise height the generator gives (x, z) with its current offset.
float noise_height(const MeshTerrainGenerator& g, float x, float z) {
    // Offset plus position times scale picks the noise sample, and power stretches the result. It
    // reads the offset and power the generator holds now, so call it after the run whose heights
    // are being checked.
    return perlin_noise(g.offset.x + x * g.scale, g.offset.y + z * g.scale) * g.power;
}

void expect_colour(const Color& actual, const Color& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

const Gradient kRedToBlue = Gradient::two_colour({1, 0, 0, 1}, {0, 0, 1, 0.5f});

class Terrain : public ::testing::Test {
protected:
    // Tests that compare draws build their own Random(1234) and expect the same sequence from the
    // world.
    void SetUp() override { world.random().seed(1234); }
    test::ContentFixture fixture{test::terrain_registry()};
    // Bound to the world inside fixture, so fixture has to be declared first.
    World& world = fixture.world();
};

// Equal bounds give 0 instead of a division by zero. A falling range works too: -1.5 between 0 and
// -3 is -1.5 / -3 = 0.5. Values outside are clamped, so 4 between 0 and 3 gives 1.
TEST(InverseLerp, ClampsAndIsZeroForAnEmptyRange) {
    const struct {
        float a, b, v, expected;
    } cases[] = {{0, 3, 1.5f, 0.5f}, {0, 3, -1, 0},        {0, 3, 4, 1},    {0, 0, 5, 0},
                 {2, 2, 2, 0},       {0, -3, -1.5f, 0.5f}, {1, 5, 2, 0.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(inverse_lerp(c.a, c.b, c.v), c.expected) << c.a << " " << c.b << " " << c.v;
}

// With power 0 each noise height is multiplied to 0, and the range for the relative height is 0 to
// 0, which inverse_lerp answers with 0. The starting slope makes sure the zeros were written and
// not simply left in place.
TEST_F(Terrain, PowerZeroFlattensEverythingAndColoursItAtZero) {
    Ground ground =
        make_ground(world, GroundOptions().grid(20, 10).heights([](const Vec3& v) { return v.x; }));
    ground.generator->power = 0;
    ground.generator->gradient = kRedToBlue;
    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());
    const Mesh& mesh = ground.mesh();
    ASSERT_EQ(mesh.colours().size(), mesh.vertices().size());
    for (std::size_t i = 0; i < mesh.vertices().size(); ++i) {
        EXPECT_EQ(mesh.vertices()[i].y, 0) << i;
        expect_colour(mesh.colours()[i], kRedToBlue.evaluate(0));
        EXPECT_EQ(ground.generator->heights[i], 0);
    }
}

// The start height of 5 lies above what the noise reaches at power 2.5, so a vertex the generator
// skipped would stand out. 20 quads give 21 vertices a side.
TEST_F(Terrain, WithoutTheBorderEveryVertexGetsItsNoiseHeight) {
    Ground ground =
        make_ground(world, GroundOptions().grid(40, 20).heights([](const Vec3&) { return 5.0f; }));
    MeshTerrainGenerator& g = *ground.generator;
    g.power = 2.5f;
    g.scale = 0.037f;
    g.gradient = kRedToBlue;
    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());

    const Mesh& mesh = ground.mesh();
    ASSERT_EQ(g.vertices.size(), 21u * 21u);
    ASSERT_EQ(g.heights.size(), g.vertices.size());
    ASSERT_EQ(mesh.colours().size(), g.vertices.size());
    float top = -1;
    for (std::size_t i = 0; i < mesh.vertices().size(); ++i) {
        const Vec3& v = mesh.vertices()[i];
        SCOPED_TRACE(testing::Message() << "vertex " << v.x << "," << v.z);
        EXPECT_FLOAT_EQ(v.y, noise_height(g, v.x, v.z));  // edges included
        EXPECT_EQ(v, g.vertices[i]);
        const float t = inverse_lerp(0, g.power, v.y);
        EXPECT_FLOAT_EQ(g.heights[i], t);
        expect_colour(mesh.colours()[i], kRedToBlue.evaluate(t));
        top = std::max(top, v.y);
    }
    // Bounds and normals follow the new shape.
    EXPECT_EQ(mesh.bounds_max.y, top);
    // Recomputing on a copy must change nothing, which shows that the normals in the mesh belong
    // to the new heights and not to the flat start.
    Mesh fresh = mesh;
    fresh.recalculate_normals();
    EXPECT_EQ(mesh.normals(), fresh.normals());
    EXPECT_NE(mesh.normals().front(), (Vec3{0, 1, 0}));
    // The shared asset is untouched.
    for (const Vec3& v : ground.asset->vertices()) ASSERT_EQ(v.y, 5.0f);
}

// The edge zone. The curves are below 0 everywhere, so a cap always wins over
// the noise and shows which curve was sampled where.
Curve near_edge() {
    // Sampled from the low side of x or z. At border 10 and x = 7 the sample is at 2, giving -1.2,
    // and the default power of 3 turns it into a cap of -3.6.
    return Curve::linear(0, -1, 10, -2);
}  // -1 - 0.1 t
// Lies below the near curve over the sampled range, so the two cannot be mistaken for each other.
// At border 10 and x = 93 the sample is at 3, and -3.3 times 3 is a cap of -9.9.
Curve far_edge() {
    return Curve::linear(0, -3, 10, -4);
}  // -3 - 0.1 t
// Positive over the whole grid, from 0.25 to 0.55, so a kept height cannot be confused with a
// negative cap.
float initial_height(const Vec3& v) {
    return 0.25f + 0.001f * v.x + 0.002f * v.z;
}

// What one vertex should get. A kept vertex has no samples; one that is not kept and has none gets
// the plain noise height; with several samples the lowest cap counts. Samples are times on the
// curve, not positions on the grid.
struct BorderCase {
    std::int32_t border;
    int x, z;
    bool kept;                   // outside the inner rectangle
    std::vector<float> near_at;  // nCurve samples capping it
    std::vector<float> far_at;   // curve samples capping it
};

void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << "border " << c.border << " at (" << c.x << ", " << c.z << ")";
}

class BorderZone : public ::testing::TestWithParam<BorderCase> {};

// The offset is read back from the generator after the step, so this fixture needs no fixed seed.
// The default grid of 100 units and 100 quads puts vertex (x, z) at exactly those coordinates.
TEST_P(BorderZone, KeepsTheOuterBandAndCapsTheEdgeZone) {
    const BorderCase& c = GetParam();
    test::ContentFixture fixture{test::terrain_registry()};
    World& world = fixture.world();
    Ground ground = make_ground(world, GroundOptions().heights(initial_height));
    MeshTerrainGenerator& g = *ground.generator;
    g.useBorder = true;
    g.border = c.border;
    g.nCurve = near_edge();
    g.curve = far_edge();
    g.gradient = kRedToBlue;
    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());

    const Vec3& v = ground.vertex(100, c.x, c.z);
    ASSERT_EQ(v.x, static_cast<float>(c.x));
    float expected = initial_height(v);
    if (!c.kept) {
        expected = noise_height(g, v.x, v.z);
        // Curve samples are multiplied by power just as the noise is. For (7, 93) at border 10 the
        // caps are -3.6 and -9.9, and the running minimum ends at -9.9.
        for (float at : c.near_at)
            expected = std::min(expected, near_edge().evaluate(at) * g.power);
        for (float at : c.far_at) expected = std::min(expected, far_edge().evaluate(at) * g.power);
    }
    EXPECT_FLOAT_EQ(v.y, expected);
    const std::size_t i = static_cast<std::size_t>(c.z * 101 + c.x);
    // The colour follows the final height, also in the kept band. The vertex kept at (4, 50) has
    // 0.25 + 0.004 + 0.1 = 0.354, so t is 0.118, while capped ones are negative and clamp to 0.
    const float t = inverse_lerp(0, g.power, expected);
    EXPECT_FLOAT_EQ(g.heights[i], t);
    expect_colour(ground.mesh().colours()[i], kRedToBlue.evaluate(t));
}

// With h = 5 the near zone runs from 5 to 10 and samples nCurve at x - 5; the far zone runs from
// 90 to 95 and samples curve at x - 90. Both ends belong to the zone, so 10 and 90 are capped
// while 11 and 89 are not. The same holds for z.
INSTANTIATE_TEST_SUITE_P(
    Border10, BorderZone,
    ::testing::Values(
        // The outer band (h = 5) keeps its heights.
        BorderCase{10, 0, 50, true, {}, {}}, BorderCase{10, 4, 50, true, {}, {}},
        BorderCase{10, 50, 4, true, {}, {}}, BorderCase{10, 96, 50, true, {}, {}},
        BorderCase{10, 50, 96, true, {}, {}}, BorderCase{10, 100, 100, true, {}, {}},
        BorderCase{10, 97, 3, true, {}, {}}, BorderCase{10, 4, 60, true, {}, {}},
        // The inner rectangle includes its bounds.
        BorderCase{10, 5, 50, false, {0}, {}}, BorderCase{10, 95, 50, false, {}, {5}},
        BorderCase{10, 7, 50, false, {2}, {}}, BorderCase{10, 10, 50, false, {5}, {}},
        BorderCase{10, 11, 50, false, {}, {}}, BorderCase{10, 50, 50, false, {}, {}},
        BorderCase{10, 89, 50, false, {}, {}}, BorderCase{10, 90, 50, false, {}, {0}},
        BorderCase{10, 93, 50, false, {}, {3}}, BorderCase{10, 50, 7, false, {2}, {}},
        BorderCase{10, 50, 93, false, {}, {3}},
        // Corners: the lowest cap wins.
        BorderCase{10, 7, 93, false, {2}, {3}}, BorderCase{10, 7, 7, false, {2, 2}, {}},
        BorderCase{10, 95, 5, false, {0}, {5}}));

// The near zone covers 3 to 7 and samples at x - 3, so 7 gives 4; the far zone covers 93 to 97 and
// samples at x - 93, so 97 gives 4.
INSTANTIATE_TEST_SUITE_P(
    OddBorder7, BorderZone,
    ::testing::Values(
        // h = 7 / 2 = 3, not 3.5: x = 3 and x = 97 are inside.
        BorderCase{7, 2, 50, true, {}, {}}, BorderCase{7, 98, 50, true, {}, {}},
        BorderCase{7, 3, 50, false, {0}, {}}, BorderCase{7, 5, 50, false, {2}, {}},
        BorderCase{7, 7, 50, false, {4}, {}}, BorderCase{7, 8, 50, false, {}, {}},
        BorderCase{7, 92, 50, false, {}, {}}, BorderCase{7, 93, 50, false, {}, {0}},
        BorderCase{7, 97, 50, false, {}, {4}}, BorderCase{7, 50, 3, false, {0}, {}},
        BorderCase{7, 50, 97, false, {}, {4}}));

// The cap is a minimum, not a replacement: where the curve lies above the noise, the height must
// stay as the noise gave it. The spots cover both sides, two corners and the middle.
TEST_F(Terrain, CapsOnlyLowerTheNoiseHeight) {
    Ground ground = make_ground(world, GroundOptions().heights(initial_height));
    MeshTerrainGenerator& g = *ground.generator;
    g.useBorder = true;
    g.nCurve = Curve::constant(2);  // caps of 6, above any noise height of power 3
    g.curve = Curve::constant(2);
    world.step(0.01f);
    const std::pair<int, int> spots[] = {{5, 50}, {7, 50}, {93, 50}, {95, 95}, {50, 50}, {6, 94}};
    for (const auto& [x, z] : spots) {
        const Vec3& v = ground.vertex(100, x, z);
        EXPECT_FLOAT_EQ(v.y, noise_height(g, v.x, v.z)) << x << "," << z;
    }
}

// The second run takes the mesh as the first left it. Inner heights are computed afresh and do not
// add up, so they match the formula with the new offset, while the band outside 5 to 95 carries
// its height over. Those bounds come from the default border, which the test leaves unset.
TEST_F(Terrain, RunningAgainStartsFromTheCurrentShapeWithNewOffsets) {
    Ground ground = make_ground(world, GroundOptions().heights(initial_height));
    MeshTerrainGenerator& g = *ground.generator;
    g.useBorder = true;
    g.nCurve = Curve::constant(2);
    g.curve = Curve::constant(2);
    world.step(0.01f);
    const std::vector<Vec3> first = ground.mesh().vertices();
    const Vec2 first_offset = g.offset;

    g.call("StartMeshGeneration");
    ASSERT_NE(g.offset, first_offset);
    const std::vector<Vec3>& second = ground.mesh().vertices();
    int changed = 0;
    for (std::size_t i = 0; i < second.size(); ++i) {
        const Vec3& v = second[i];
        const bool inner = v.x >= 5 && v.x <= 95 && v.z >= 5 && v.z <= 95;
        if (inner) {
            EXPECT_FLOAT_EQ(v.y, noise_height(g, v.x, v.z));
            // Adds 1 when the height differs. Some vertices may happen to get equal noise from
            // both offsets, so the count below is a threshold out of 8281 and not an exact number.
            changed += v.y != first[i].y;
        } else {
            EXPECT_EQ(v.y, first[i].y);  // the outer band keeps its earlier height
        }
    }
    EXPECT_GT(changed, 7000);  // of 91 x 91 inner vertices
}

// A second generator with the same seed replays the sequence next to the world's. Each run must
// take two draws, x before y; a swapped or extra draw would put the later comparisons out of step.
TEST_F(Terrain, OffsetsAreTheNextTwoDrawsOfTheSharedGeneratorOnEveryRun) {
    Ground ground = make_ground(world, GroundOptions().grid(10, 5));
    Random reference(1234);
    world.step(0.01f);
    const MeshTerrainGenerator& g = *ground.generator;
    EXPECT_EQ(g.offset.x, static_cast<float>(reference.range(0, 100)));
    EXPECT_EQ(g.offset.y, static_cast<float>(reference.range(0, 100)));
    ground.generator->call("StartMeshGeneration");
    EXPECT_EQ(g.offset.x, static_cast<float>(reference.range(0, 100)));
    EXPECT_EQ(g.offset.y, static_cast<float>(reference.range(0, 100)));
    EXPECT_EQ(world.random().range(0, 1000), reference.range(0, 1000));  // nothing else was drawn
}

// Builds a new world for each call, so two results differ by nothing but the seed. The vertices
// are returned by value because the world ends with the function.
std::vector<Vec3> terrain_for_seed(std::uint64_t seed) {
    test::ContentFixture fixture{test::terrain_registry()};
    fixture.world().random().seed(seed);
    Ground ground = make_ground(fixture.world(), GroundOptions().grid(50, 25));
    fixture.world().step(0.01f);
    return ground.mesh().vertices();
}

TEST(TerrainSeeds, TheSameSeedGivesTheSameTerrainAndAnotherSeedAnother) {
    EXPECT_EQ(terrain_for_seed(42), terrain_for_seed(42));
    EXPECT_NE(terrain_for_seed(42), terrain_for_seed(43));
}

// height_at takes world x and z, so each vertex goes through the object's transform first. The
// rotation turns about the vertical axis alone, which keeps the surface a height field. A local
// height of 2 ends at 2 * 1.5 + 1 = 4.
TEST_F(Terrain, TheCollisionSurfaceFollowsTheNewShape) {
    Ground ground = make_ground(world, GroundOptions().grid(64, 64));
    ground.object->set_local_position({3, 1, -2});
    ground.object->set_local_scale({2, 1.5f, 2});
    ground.object->set_local_rotation(Quat::from_euler({0, 30, 0}));
    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());
    ASSERT_TRUE(ground.collision->has_mesh());
    for (int j = 0; j <= 64; j += 7) {
        for (int i = 0; i <= 64; i += 5) {
            const Vec3 w = ground.object->transform_point(ground.vertex(64, i, j));
            const auto height = ground.collision->height_at(w.x, w.z);
            ASSERT_TRUE(height.has_value()) << i << "," << j;
            EXPECT_NEAR(*height, w.y, 1e-4f) << i << "," << j;
        }
    }
}

// The generator gives its view a mesh of its own before writing. The other view must still point
// at the asset itself, not at an equal copy, and the first view must not.
TEST_F(Terrain, TheSharedAssetAndOtherGroundsAreLeftAlone) {
    Ground first = make_ground(world, GroundOptions().grid(20, 10));
    Object& other = world.create_object("Other");
    MeshView& other_view = other.add_component<MeshView>();
    other_view.set_mesh(first.asset);
    world.step(0.01f);
    for (const Vec3& v : first.asset->vertices()) EXPECT_EQ(v.y, 0);
    EXPECT_EQ(&other_view.mesh(), first.asset.get());
    EXPECT_NE(&first.mesh(), first.asset.get());
}

// The order inside a run shows here: heights reach the mesh, then the collision surface is needed,
// and colours come last. Ending at the second stage therefore leaves the new shape without
// colours.
TEST_F(Terrain, WithoutACollisionMeshTheShapeIsWrittenButNotTheColours) {
    Ground ground = make_ground(world, GroundOptions().grid(10, 5).without_collision());
    world.step(0.01f);
    ASSERT_EQ(world.error_reports().size(), 1u);
    const ErrorReport& report = world.error_reports()[0];
    EXPECT_EQ(report.component, "MeshTerrainGenerator");
    EXPECT_EQ(report.step, "start");
    EXPECT_NE(report.reason.find("no CollisionMesh"), std::string::npos) << report.reason;
    const Mesh& mesh = ground.mesh();
    EXPECT_EQ(mesh.vertices(), ground.generator->vertices);
    EXPECT_FLOAT_EQ(mesh.vertices()[7].y,
                    noise_height(*ground.generator, mesh.vertices()[7].x, mesh.vertices()[7].z));
    EXPECT_TRUE(mesh.colours().empty());
}

// A triangle naming a vertex that does not exist: the step ends with the new
// vertices and bounds in the mesh beside its earlier normals and colours, and
// the collision surface untouched.
TEST_F(Terrain, ABrokenIndexListKeepsTheEarlierNormalsAndColours) {
    Ground ground = make_ground(world, GroundOptions().grid(10, 5));
    Mesh broken = *ground.asset;
    broken.set_colours(std::vector<Color>(broken.vertices().size(), Color{0.25f, 0.5f, 0.75f, 1}));
    broken.set_normals(std::vector<Vec3>(broken.vertices().size(), Vec3{0, 0, 1}));
    std::vector<Mesh::IndexList> lists = broken.sub_meshes();
    // The grid has 6 x 6 = 36 vertices, numbered 0 to 35, so 99 is out of range. The extra
    // triangle is appended, which leaves the good ones ahead of it.
    lists[0].insert(lists[0].end(), {0, 1, 99});
    broken.set_sub_meshes(lists);
    ground.view->set_mesh(std::make_shared<const Mesh>(broken));
    world.step(0.01f);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_NE(world.error_reports()[0].reason.find("names vertex 99"), std::string::npos)
        << world.error_reports()[0].reason;
    const Mesh& mesh = ground.mesh();
    EXPECT_EQ(mesh.vertices(), ground.generator->vertices);
    EXPECT_NE(mesh.vertices(), broken.vertices());
    EXPECT_EQ(mesh.normals(), broken.normals());
    EXPECT_EQ(mesh.colours(), broken.colours());
    EXPECT_EQ(mesh.sub_meshes(), broken.sub_meshes());
    // The upper bound must already match the new heights, which places the bounds update before
    // the step that fails.
    float highest = mesh.vertices()[0].y;
    for (const Vec3& v : mesh.vertices()) highest = std::max(highest, v.y);
    EXPECT_FLOAT_EQ(mesh.bounds_max.y, highest);
    EXPECT_FALSE(ground.collision->has_mesh());
}

// The view is looked for first: no vertices are copied, the offset keeps its default and the
// world's next random number is still the first of the seed.
TEST_F(Terrain, WithoutAMeshViewNothingHappensAndNothingIsDrawn) {
    Ground ground = make_ground(world, GroundOptions().without_view());
    world.step(0.01f);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_NE(world.error_reports()[0].reason.find("no MeshView"), std::string::npos);
    EXPECT_TRUE(ground.generator->vertices.empty());
    EXPECT_EQ(ground.generator->offset, (Vec2{0, 0}));
    Random reference(1234);
    EXPECT_EQ(world.random().range(0, 1000), reference.range(0, 1000));
}

// Sub-mesh colouring. A 4 x 4 grid in two bands: band 0 covers vertex rows
// 0 to 2, band 1 rows 2 to 4 (row 2 is shared). Rows 0 and 1 lie below 0,
// row 2 at 0, rows 3 and 4 above.
float stepped_height(const Vec3& v) {
    // x = 4 in row 0 gives -0.9, x = 0 in row 3 gives 0.3 and x = 4 in row 4 gives 1.2. The row at
    // 0 is the top of band 0 and the bottom of band 1.
    if (v.z < 2) return -0.5f - 0.1f * v.x;
    if (v.z == 2) return 0;
    return 0.2f * v.x + 0.1f * v.z;
}

// make() switches the generator to colouring mode, so the first step colours one sub-mesh instead
// of building terrain. The asset still holds the original shape, which is what
// expect_shape_untouched compares against.
class SubMeshColouring : public Terrain {
protected:
    Ground make() {
        Ground ground =
            make_ground(world, GroundOptions().grid(4, 4).split(2).heights(stepped_height));
        ground.generator->changeOnlySubmeshColor = true;
        ground.generator->gradient = kRedToBlue;
        return ground;
    }
    static int row(const Vec3& v) { return static_cast<int>(v.z); }
    // Only colours change: positions, normals and the collision mesh stay.
    static void expect_shape_untouched(const Ground& ground) {
        EXPECT_EQ(ground.mesh().vertices(), ground.asset->vertices());
        EXPECT_EQ(ground.mesh().normals(), ground.asset->normals());
        EXPECT_EQ(ground.mesh().bounds_max, ground.asset->bounds_max);
        EXPECT_FALSE(ground.collision->has_mesh());
    }
};

// The run replaces power with the highest y in the chosen sub-mesh, here 0 from the shared row.
// The range 0 to 0 then puts each vertex of band 0 at the gradient's start. Vertices outside the
// band get a fully zero colour, alpha included.
TEST_F(SubMeshColouring, ASubMeshAtOrBelowZeroGetsPowerZeroAndTheColourAtZero) {
    Ground ground = make();
    ground.generator->subMeshNr = 0;
    world.step(0.01f);
    ASSERT_TRUE(world.error_reports().empty());
    const MeshTerrainGenerator& g = *ground.generator;
    EXPECT_EQ(g.power, 0);
    const Mesh& mesh = ground.mesh();
    ASSERT_EQ(mesh.colours().size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        if (row(mesh.vertices()[i]) <= 2) {
            expect_colour(mesh.colours()[i], kRedToBlue.evaluate(0));
        } else {
            expect_colour(mesh.colours()[i], {0, 0, 0, 0});
        }
        EXPECT_EQ(g.heights[i], 0);
    }
    expect_shape_untouched(ground);
}

// Power becomes 1.2, the top of band 1, in both modes. By height, the vertex at x = 0 in row 3 has
// 0.3 / 1.2 = 0.25. With randomColor the noise is scaled by the new power and picks the colour,
// while the positions stay.
TEST_F(SubMeshColouring, ColoursBySubMeshHeightOrByNoiseAndDrawsOffsetsEitherWay) {
    for (bool random_colour : {false, true}) {
        SCOPED_TRACE(random_colour);
        test::ContentFixture fresh{test::terrain_registry()};
        World& w = fresh.world();
        w.random().seed(99);
        Ground ground = make_ground(w, GroundOptions().grid(4, 4).split(2).heights(stepped_height));
        MeshTerrainGenerator& g = *ground.generator;
        g.gradient = kRedToBlue;
        g.subMeshNr = 1;
        g.randomColor = random_colour;
        g.call("SubMeshColor");  // a command: the mode switch is not needed
        ASSERT_TRUE(w.error_reports().empty());

        Random reference(99);
        EXPECT_EQ(g.offset.x, static_cast<float>(reference.range(0, 100)));
        EXPECT_EQ(g.offset.y, static_cast<float>(reference.range(0, 100)));
        EXPECT_FLOAT_EQ(g.power, stepped_height({4, 0, 4}));  // the top of band 1
        const Mesh& mesh = ground.mesh();
        for (std::size_t i = 0; i < 25; ++i) {
            const Vec3& v = mesh.vertices()[i];
            SCOPED_TRACE(i);
            if (row(v) < 2) {
                expect_colour(mesh.colours()[i], {0, 0, 0, 0});
                EXPECT_EQ(g.heights[i], 0);
                continue;
            }
            const float value = random_colour ? noise_height(g, v.x, v.z) : v.y;
            const float t = inverse_lerp(0, g.power, value);
            EXPECT_FLOAT_EQ(g.heights[i], t);
            expect_colour(mesh.colours()[i], kRedToBlue.evaluate(t));
        }
        expect_shape_untouched(ground);
    }
}

// Two bands make 0 and 1 the valid numbers, so 2 is one past the end and -1 lies before the start.
// The failure comes after the offsets are drawn, the vertices copied and the heights zeroed, but
// before power, the colours or the view's mesh change.
TEST_F(SubMeshColouring, ASubMeshNumberBeyondTheListEndsTheStepAfterTheDraws) {
    for (std::int32_t bad : {2, -1}) {
        SCOPED_TRACE(bad);
        test::ContentFixture fresh{test::terrain_registry()};
        World& w = fresh.world();
        w.random().seed(5);
        Ground ground = make_ground(w, GroundOptions().grid(4, 4).split(2).heights(stepped_height));
        ground.generator->changeOnlySubmeshColor = true;
        ground.generator->subMeshNr = bad;
        w.step(0.01f);
        ASSERT_EQ(w.error_reports().size(), 1u);
        EXPECT_EQ(w.error_reports()[0].step, "start");
        EXPECT_NE(w.error_reports()[0].reason.find("sub-meshes"), std::string::npos);
        const MeshTerrainGenerator& g = *ground.generator;
        Random reference(5);
        EXPECT_EQ(g.offset.x, static_cast<float>(reference.range(0, 100)));
        EXPECT_EQ(g.offset.y, static_cast<float>(reference.range(0, 100)));
        EXPECT_EQ(g.vertices.size(), 25u);
        EXPECT_EQ(g.heights, std::vector<float>(25, 0.0f));
        EXPECT_EQ(g.power, 3);  // not yet replaced
        EXPECT_TRUE(ground.mesh().colours().empty());
        EXPECT_EQ(&ground.mesh(), ground.asset.get());
    }
}

}  // namespace
}  // namespace gb
