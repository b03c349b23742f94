// Mesh data: grids and boxes, bounds, area-weighted normals and checked
// sub-mesh access.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/engine/errors.hpp"
#include "platform/mesh/mesh.hpp"

namespace gb {
namespace {

// Builds small meshes by hand or with the grid and box makers and compares their data with values
// worked out beforehand. A typical test sets vertices, then sub-meshes, asks for normals or
// bounds, and reads them back. Broken settings or index lists must end in a StepError and leave
// earlier normals alone. The MeshLaterAttributes tests cover the order of calls: what is read
// belongs to the vertices at the time of the request, whatever is edited or copied afterwards.
void expect_near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(GridMeshLayout, VerticesRunAlongXThenZAndFacesPointUp) {
    const Mesh mesh = make_grid_mesh({100, 50}, 4);
    ASSERT_EQ(mesh.vertices().size(), 25u);
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) {
            // Compared exactly, with x running fastest: vertex 7 is j = 1, i = 2 and sits at (50,
            // 0, 12.5).
            EXPECT_EQ(mesh.vertices()[static_cast<std::size_t>(j * 5 + i)],
                      (Vec3{i * 25.0f, 0, j * 12.5f}));
        }
    }
    ASSERT_EQ(mesh.sub_meshes().size(), 1u);
    EXPECT_EQ(mesh.triangle_count(), 32u);
    ASSERT_EQ(mesh.normals().size(), 25u);
    for (const Vec3& n : mesh.normals()) EXPECT_EQ(n, (Vec3{0, 1, 0}));
    EXPECT_EQ(mesh.bounds_min, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.bounds_max, (Vec3{100, 0, 50}));
    EXPECT_TRUE(mesh.colours().empty());
}

TEST(GridMeshLayout, LastRowAndColumnLandExactlyOnTheExtent) {
    // 0.3 / 7 does not add up to 0.3 by repeated steps in floats.
    const Mesh mesh = make_grid_mesh({0.3f, 0.7f}, 7);
    EXPECT_EQ(mesh.vertices().back(), (Vec3{0.3f, 0, 0.7f}));
    EXPECT_EQ(mesh.bounds_max, (Vec3{0.3f, 0, 0.7f}));
}

// One way to split a grid into sub-meshes. The entries of rows add up to quads, and a remainder
// goes to the first bands: 7 rows in 3 bands give 3, 2, 2.
struct BandCase {
    std::int32_t quads, bands;
    std::vector<std::uint32_t> rows;  // quad rows per band
};
// GoogleTest finds this by argument-dependent lookup to show the parameter; without it a failing
// case would be printed as raw bytes.
void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.quads << " quads in " << c.bands;
}

class GridBands : public ::testing::TestWithParam<BandCase> {};

// A vertex index divided by the vertices per row gives its row, so the rows a band covers can be
// read from its indices. With 5 quads in 2 bands a row has 6 vertices: band 0 has 3 * 5 * 6 = 90
// indices on vertex rows 0 to 3, band 1 has 60 on rows 3 to 5.
TEST_P(GridBands, RowsAreSharedOutAndNeighboursShareTheirCommonRow) {
    const BandCase& c = GetParam();
    const Mesh mesh = make_grid_mesh({10, 10}, c.quads, c.bands);
    ASSERT_EQ(mesh.sub_meshes().size(), c.rows.size());
    const std::uint32_t side = static_cast<std::uint32_t>(c.quads) + 1;
    std::uint32_t first_row = 0;
    for (std::size_t b = 0; b < c.rows.size(); ++b) {
        const auto& indices = mesh.sub_mesh(static_cast<std::int32_t>(b));
        EXPECT_EQ(indices.size(), c.rows[b] * static_cast<std::uint32_t>(c.quads) * 6) << b;
        std::uint32_t lo = UINT32_MAX, hi = 0;
        for (std::uint32_t k : indices) {
            lo = std::min(lo, k / side);
            hi = std::max(hi, k / side);
        }
        EXPECT_EQ(lo, first_row) << b;
        EXPECT_EQ(hi, first_row + c.rows[b]) << b;  // the next band starts on this row
        first_row += c.rows[b];
    }
    EXPECT_EQ(first_row, static_cast<std::uint32_t>(c.quads));
}

INSTANTIATE_TEST_SUITE_P(Table, GridBands,
                         ::testing::Values(BandCase{4, 1, {4}}, BandCase{5, 2, {3, 2}},
                                           BandCase{7, 3, {3, 2, 2}}, BandCase{3, 3, {1, 1, 1}}));

TEST(GridMeshLayout, UnusableSettingsEndTheStep) {
    // In order: no quads, a negative count, one more than the accepted 1024, no bands, and more
    // bands than there are quad rows to fill them.
    const std::pair<std::int32_t, std::int32_t> bad[] = {
        {0, 1}, {-3, 1}, {1025, 1}, {4, 0}, {4, 5}};
    for (const auto& [quads, bands] : bad) {
        EXPECT_THROW(make_grid_mesh({1, 1}, quads, bands), StepError) << quads << " " << bands;
    }
    EXPECT_THROW(make_grid_mesh({std::nanf(""), 1}, 2), StepError);
    EXPECT_NO_THROW(make_grid_mesh({1, 1}, 1024, 1024));
}

TEST(MeshNormals, AreWeightedByFaceArea) {
    // Vertex 0 is shared by a large face pointing up (area 2) and a small one
    // pointing along +z (area 0.5).
    Mesh mesh;
    // cross((0, 0, 2), (2, 0, 0)) is (0, 4, 0) and cross((1, 0, 0), (0, 1, 0)) is (0, 0, 1). A
    // cross product is twice as long as the face's area, so adding the two unnormalized weights
    // them: (0, 4, 1) at vertex 0.
    mesh.set_vertices({{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
    mesh.set_sub_meshes({{0, 1, 2}, {0, 3, 4}});
    mesh.recalculate_normals();
    ASSERT_EQ(mesh.normals().size(), 6u);
    expect_near(mesh.normals()[0], normalized(Vec3{0, 4, 1}));
    expect_near(mesh.normals()[1], {0, 1, 0});
    expect_near(mesh.normals()[3], {0, 0, 1});
    // The sum stays zero here and must come out as zero, not as the result of dividing by a zero
    // length.
    EXPECT_EQ(mesh.normals()[5], (Vec3{0, 0, 0}));  // used by no triangle
}

TEST(MeshNormals, BrokenIndexListsEndTheStep) {
    Mesh mesh;
    mesh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    mesh.set_sub_meshes({{0, 2, 1}, {0, 1, 3}});
    EXPECT_THROW(mesh.recalculate_normals(), StepError);
    mesh.set_sub_meshes({{0, 2, 1, 0}});
    EXPECT_THROW(mesh.check_indices(), StepError);
    mesh.set_sub_meshes({{0, 2, 1}});
    EXPECT_NO_THROW(mesh.recalculate_normals());
    // A failed recalculation leaves the normals as they were, empty ones too.
    const std::vector<Vec3> before = mesh.normals();
    for (const auto& broken : std::vector<std::vector<std::vector<std::uint32_t>>>{
             {{0, 2, 1}, {0, 1, 3}}, {{0, 2, 1, 0}}, {{0, 2, 9}, {0, 1}}}) {
        mesh.set_sub_meshes(broken);
        EXPECT_THROW(mesh.recalculate_normals(), StepError);
        EXPECT_EQ(mesh.normals(), before);
    }
    // A mesh that never had normals must not be left with a half-filled or zeroed list.
    Mesh fresh;
    fresh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    fresh.set_sub_meshes({{0, 2, 7}});
    EXPECT_THROW(fresh.recalculate_normals(), StepError);
    EXPECT_TRUE(fresh.normals().empty());
}

TEST(MeshNormals, TheErrorNamesTheFirstFaultInListOrder) {
    Mesh mesh;
    mesh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    // Each call replaces the lists of the one mesh and returns the error's text; the closing
    // return turns a missing error into a plain mismatch.
    const auto message = [&](std::vector<std::vector<std::uint32_t>> lists) {
        mesh.set_sub_meshes(std::move(lists));
        try {
            mesh.recalculate_normals();
        } catch (const StepError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Vertex 5 comes before vertex 4 in the same list, and both come before the short second list.
    EXPECT_EQ(message({{0, 2, 5, 0, 1, 4}, {0, 1}}), "sub-mesh 0 names vertex 5 of 3");
    EXPECT_EQ(message({{0, 2, 1}, {0, 1}, {0, 9, 1}}), "sub-mesh 1 has 2 indices, not whole triangles");
    // The largest 32-bit index must not turn negative or wrap, in the check or in the message.
    EXPECT_EQ(message({{0, 2, 1}, {0, 1, 4294967295u}}), "sub-mesh 1 names vertex 4294967295 of 3");
}

// Lists checked once are shared: taken by a mesh with fewer vertices, the
// check still finds the vertex they name that is not there.
TEST(MeshNormals, SharedIndexListsAreCheckedAgainstTheTakersVertices) {
    const Mesh grid = make_grid_mesh({3, 3}, 3);  // 16 vertices
    Mesh small;
    small.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    small.share_sub_meshes(grid);
    // Comparing addresses shows that both meshes hold the very same lists, not equal copies.
    EXPECT_EQ(&small.sub_meshes(), &grid.sub_meshes());
    try {
        small.recalculate_normals();
        FAIL() << "no error";
    } catch (const StepError& e) {
        // A 3 by 3 grid has vertices 0 to 15. Of the many indices that four vertices cannot serve,
        // the message gives the highest.
        EXPECT_STREQ(e.what(), "sub-mesh 0 names vertex 15 of 4");
    }
    EXPECT_TRUE(small.normals().empty());
    Mesh same_size;
    same_size.set_vertices(grid.vertices());
    same_size.share_sub_meshes(grid);
    EXPECT_NO_THROW(same_size.recalculate_normals());
    EXPECT_EQ(same_size.normals(), grid.normals());
}

// A mesh whose normals and colours are worked out when first read gives what
// working them out at once would have given, also to copies and after the
// vertices are changed.
TEST(MeshLaterAttributes, NormalsDescribeTheShapeTheyWereAskedFor) {
    const std::vector<Vec3> flat = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    Mesh expected;
    expected.set_vertices(flat);
    expected.set_sub_meshes({{0, 1, 2, 2, 1, 3}});
    expected.recalculate_normals();
    const std::vector<Vec3> flat_normals = expected.normals();
    ASSERT_EQ(flat_normals, std::vector<Vec3>(4, Vec3{0, 1, 0}));

    Mesh mesh;
    mesh.set_vertices(flat);
    mesh.set_sub_meshes({{0, 1, 2, 2, 1, 3}});
    mesh.recalculate_normals();
    // Copied between the request and the first read, so the copy has to carry the request with it.
    const Mesh copy = mesh;
    mesh.edit_vertices()[3].y = 5;  // after the request: the flat normals stay
    EXPECT_EQ(mesh.normals(), flat_normals);
    EXPECT_EQ(copy.normals(), flat_normals);
    mesh.recalculate_normals();
    // Vertex 3 is used only by triangle 2, 1, 3, whose cross product is now (-5, 1, -5), so its
    // normal leans far from straight up.
    EXPECT_NE(mesh.normals()[3], (Vec3{0, 1, 0}));
    EXPECT_EQ(copy.normals(), flat_normals);
}

TEST(MeshLaterAttributes, ColoursAreMadeOnceAtTheFirstReadFromTheVerticesOfTheRequest) {
    // Counts the maker's runs for all the meshes below, since they share by_height and it holds
    // this variable by reference.
    int made = 0;
    const auto by_height = std::make_shared<const Mesh::ColourMaker>(
        [&made](const std::vector<Vec3>& vertices) {
            ++made;
            std::vector<Color> colours;
            for (const Vec3& v : vertices) colours.push_back({v.y, 0, 0, 1});
            return colours;
        });
    Mesh mesh;
    mesh.set_vertices({{0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
    mesh.set_sub_meshes({{0, 1, 2}});
    mesh.set_colours_later(by_height);
    mesh.recalculate_normals();  // leaves the colours pending
    const Mesh copy = mesh;
    EXPECT_EQ(made, 0);
    // Handing out the vertices for editing makes the pending colours first, from the heights 1, 2
    // and 3; made later they would show the 9.
    mesh.edit_vertices()[0].y = 9;
    EXPECT_EQ(made, 1);
    const std::vector<Color> first = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    EXPECT_EQ(mesh.colours(), first);
    EXPECT_EQ(mesh.colours(), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(copy.colours(), first);  // its own, from its own vertices
    EXPECT_EQ(made, 2);

    // Colours set outright replace pending ones, which are then never made.
    Mesh replaced;
    replaced.set_vertices({{0, 1, 0}});
    replaced.set_colours_later(by_height);
    replaced.set_colours({{0, 0, 1, 1}});
    EXPECT_EQ(replaced.colours(), (std::vector<Color>{{0, 0, 1, 1}}));
    // Once read, these pending colours take over from the blue set above; setting normals in
    // between neither makes nor drops them.
    replaced.set_colours_later(by_height);
    replaced.set_normals({{0, 0, 1}});
    EXPECT_EQ(replaced.normals(), (std::vector<Vec3>{{0, 0, 1}}));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(replaced.colours(), (std::vector<Color>{{1, 0, 0, 1}}));
    EXPECT_EQ(made, 3);
}

TEST(MeshLaterAttributes, ThreadsReadingASharedMeshFirstAllSeeTheSameNormals) {
    const Mesh reference = [] {
        Mesh m = make_grid_mesh({8, 8}, 32);
        for (Vec3& v : m.edit_vertices()) v.y = std::sin(v.x) * std::cos(v.z);
        m.recalculate_normals();
        (void)m.normals();
        return m;
    }();
    for (int round = 0; round < 5; ++round) {
        Mesh lazy = make_grid_mesh({8, 8}, 32);
        for (Vec3& v : lazy.edit_vertices()) v.y = std::sin(v.x) * std::cos(v.z);
        lazy.recalculate_normals();
        const auto shared = std::make_shared<const Mesh>(std::move(lazy));
        // One slot per thread, sized before the threads start: no two readers write the same
        // element and the vector never moves.
        std::vector<std::vector<Vec3>> seen(4);
        std::vector<std::thread> readers;
        for (std::size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&, t] { seen[t] = shared->normals(); });
        // Joining comes before the comparison and before shared and seen go away, as the readers
        // hold both by reference.
        for (auto& reader : readers) reader.join();
        for (const auto& normals : seen) EXPECT_EQ(normals, reference.normals());
    }
}

TEST(MeshBounds, CoverEveryVertexAndAreZeroWithoutVertices) {
    Mesh mesh;
    // A stale value, so the zeros below must come from the recalculation and not from a new mesh's
    // fields.
    mesh.bounds_max = {9, 9, 9};
    mesh.recalculate_bounds();
    EXPECT_EQ(mesh.bounds_min, (Vec3{}));
    EXPECT_EQ(mesh.bounds_max, (Vec3{}));
    // Each vertex supplies one lowest and one highest component, so leaving out one of them would
    // show.
    mesh.set_vertices({{1, -2, 3}, {-4, 5, 0.5f}, {2, 0, -6}});
    mesh.recalculate_bounds();
    EXPECT_EQ(mesh.bounds_min, (Vec3{-4, -2, -6}));
    EXPECT_EQ(mesh.bounds_max, (Vec3{2, 5, 3}));
}

TEST(MeshSubMeshes, AnIndexBeyondTheListEndsTheStep) {
    Mesh mesh;
    mesh.set_sub_meshes({{0, 1, 2}, {}});
    EXPECT_EQ(mesh.sub_mesh(0).size(), 3u);
    EXPECT_TRUE(mesh.sub_mesh(1).empty());
    for (std::int32_t bad : {-1, 2, 1000}) {
        try {
            (void)mesh.sub_mesh(bad);
            FAIL() << bad;
        } catch (const StepError& e) {
            EXPECT_NE(std::string(e.what()).find("sub-meshes"), std::string::npos) << e.what();
        }
    }
}

TEST(BoxMesh, FacesPointOutwardWithFlatNormals) {
    const Vec3 size{2, 4, 6}, center{1, 2, -3};
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    const Mesh mesh = make_box_mesh(size, center, grey);
    // Four corners for each of six faces: a corner shared by three faces could not hold three
    // different flat normals.
    EXPECT_EQ(mesh.vertices().size(), 24u);
    EXPECT_EQ(mesh.triangle_count(), 12u);
    EXPECT_EQ(mesh.bounds_min, (Vec3{0, 0, -6}));
    EXPECT_EQ(mesh.bounds_max, (Vec3{2, 4, 0}));
    ASSERT_EQ(mesh.colours().size(), 24u);
    for (const Color& c : mesh.colours()) EXPECT_EQ(c, grey);
    const auto& indices = mesh.sub_mesh(0);
    for (std::size_t k = 0; k < indices.size(); k += 3) {
        const Vec3 &a = mesh.vertices()[indices[k]], &b = mesh.vertices()[indices[k + 1]],
                   &c = mesh.vertices()[indices[k + 2]];
        const Vec3 face = normalized(cross(b - a, c - a));
        const Vec3 outward = normalized((a + b + c) * (1.0f / 3) - center);
        // The closest case is an x face, whose triangle centres lie (1, 2/3, 1) from the box
        // centre, up to signs, giving about 0.64; a triangle wound the other way gives a negative
        // value.
        EXPECT_GT(dot(face, outward), 0.1f) << k;
        // Flat: every corner's normal is the face normal.
        for (std::uint32_t corner : {indices[k], indices[k + 1], indices[k + 2]}) {
            expect_near(mesh.normals()[corner], face);
        }
    }
}

}  // namespace
}  // namespace gb
