// Collision mesh queries in world space: heights and rays on posed objects,
// stacked surfaces, misses, and agreement with a check of every triangle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "platform/engine/errors.hpp"
#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

ComponentRegistry mesh_registry() {
    ComponentRegistry registry;
    register_mesh_components(registry);
    return registry;
}

// The tilted plane y = 0.5 x + 0.25 z + 1 over [0, 8] x [0, 8]; flat
// triangles reproduce it exactly, so every point of it is known.
float plane_y(float x, float z) {
    // Runs from 1 at the corner (0, 0) to 7 at (8, 8); at the middle, (4, 4), it gives 2 + 1 + 1 =
    // 4.
    return 0.5f * x + 0.25f * z + 1;
}

std::shared_ptr<const Mesh> plane_mesh() {
    Mesh mesh = make_grid_mesh({8, 8}, 8);
    for (Vec3& v : mesh.edit_vertices()) v.y = plane_y(v.x, v.z);
    // The heights were changed after the grid was made, so bounds taken from the flat grid would
    // no longer enclose it.
    mesh.recalculate_bounds();
    return std::make_shared<const Mesh>(std::move(mesh));
}

void expect_near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Where an object is placed for a test. The position, rotation and scale are set as local values
// on an object without a parent, so they are also its world pose. In the PosedPlane table the name
// becomes part of the test name, so there it must be unique and use only letters, digits and
// underscores.
struct PoseCase {
    const char* name;
    Vec3 position;
    Vec3 euler;  // degrees
    Vec3 scale;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PoseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PoseCase& c, std::ostream* os) {
    *os << c.name;
}

// Puts the tilted plane on one object in the pose of the current case. Expected values are taken
// from the object's transform_point, so the queries are checked against the transform and not
// against their own arithmetic.
class PosedPlane : public ::testing::TestWithParam<PoseCase> {
protected:
    void SetUp() override {
        Object& object = world.create_object("Ground");
        object.set_local_position(GetParam().position);
        object.set_local_rotation(Quat::from_euler(GetParam().euler));
        object.set_local_scale(GetParam().scale);
        collision = &object.add_component<CollisionMesh>();
        collision->set_mesh(plane_mesh());
        ground = &object;
    }
    // The plane's normal in world space, from two of its tangents.
    Vec3 world_normal() const {
        // Carrying two tangents to world space and crossing them stays right under uneven scales,
        // where turning the mesh-space normal by the rotation alone would not. The order z cross x
        // makes it point up: unposed, the tangents are (1, 0.5, 0) and (0, 0.25, 1), and their
        // cross product is (-0.5, 1, -0.25).
        const Vec3 o = ground->transform_point({4, plane_y(4, 4), 4});
        const Vec3 along_x = ground->transform_point({5, plane_y(5, 4), 4}) - o;
        const Vec3 along_z = ground->transform_point({4, plane_y(4, 5), 5}) - o;
        return normalized(cross(along_z, along_x));
    }

    // Must be declared before world, which refers into it.
    test::ContentFixture fixture{mesh_registry()};
    World& world = fixture.world();
    Object* ground = nullptr;
    CollisionMesh* collision = nullptr;
};

TEST_P(PosedPlane, HeightAtFindsTheSurfacePointUnderAWorldSpot) {
    // Points of the surface, taken to world space, must be found again from
    // their world x and z.
    for (float x : {0.5f, 2.25f, 4.0f, 6.6f}) {
        for (float z : {0.75f, 3.0f, 5.5f, 7.25f}) {
            const Vec3 world_point = ground->transform_point({x, plane_y(x, z), z});
            // Only x and z are passed in, so the height must come from the surface. In the tilted
            // poses the world's vertical is not the mesh's, but a vertical line still crosses the
            // plane just once, so the answer is unique.
            const auto height = collision->height_at(world_point.x, world_point.z);
            ASSERT_TRUE(height.has_value()) << x << "," << z;
            EXPECT_NEAR(*height, world_point.y, 1e-3f) << x << "," << z;
        }
    }
}

TEST_P(PosedPlane, RaysHitTheSurfaceWithItsWorldNormal) {
    const Vec3 target = ground->transform_point({3.3f, plane_y(3.3f, 4.7f), 4.7f});
    const Vec3 n = world_normal();
    // Straight down from above, and slanting in along the normal from its front side.
    const std::pair<Vec3, Vec3> rays[] = {
        {target + Vec3{0, 10, 0}, {0, -1, 0}},
        {target + n * 4.0f, n * -1.0f},
        {target + (n + Vec3{0.3f, 0, -0.2f}) * 3.0f, (n + Vec3{0.3f, 0, -0.2f}) * -1.0f}};
    for (const auto& [origin, direction] : rays) {
        const Vec3 dir = normalized(direction);
        // Measured in world units from origin to target. The third ray's direction is not of unit
        // length, so a raycast that counted in multiples of the direction it was given would
        // report another distance.
        const float expected_distance = length(target - origin);
        if (dot(n, dir) == 0) continue;
        const auto hit = collision->raycast(origin, direction, 100);
        ASSERT_TRUE(hit.has_value());
        expect_near(hit->point, target, 2e-3f);
        EXPECT_NEAR(hit->distance, expected_distance, 2e-3f);
        // The reported normal is expected on the side the ray came from, so it is flipped when the
        // ray runs along n instead of against it.
        const Vec3 facing = dot(n, dir) < 0 ? n : n * -1.0f;
        expect_near(hit->normal, facing, 1e-3f);
        // A ray that stops short misses.
        EXPECT_FALSE(collision->raycast(origin, direction, expected_distance * 0.99f).has_value());
    }
}

TEST_P(PosedPlane, NothingOutsideTheSurface) {
    const Vec3 outside = ground->transform_point({-3, 0, -3});
    EXPECT_FALSE(collision->height_at(outside.x, outside.z).has_value());
    const Vec3 far = ground->transform_point({20, 0, 4});
    EXPECT_FALSE(collision->height_at(far.x, far.z).has_value());
    // The plane is 4 high at this spot, so the point is 26 above it in mesh space, and following
    // the upward normal leads further away.
    const Vec3 above = ground->transform_point({4, 30, 4});
    const Vec3 up = world_normal();
    EXPECT_FALSE(collision->raycast(above, up, 1000).has_value());  // pointing away
    // A direction of no length and, on the next line, a negative reach describe no usable ray.
    // Both must give an empty answer.
    EXPECT_FALSE(collision->raycast(above, {0, 0, 0}, 1000).has_value());
    EXPECT_FALSE(collision->raycast(above, up * -1.0f, -1).has_value());
}

// The uneven scales matter most here: they bend normals and stretch distances, which rotations and
// translations leave alone.
INSTANTIATE_TEST_SUITE_P(
    Table, PosedPlane,
    ::testing::Values(PoseCase{"identity", {}, {}, {1, 1, 1}},
                      PoseCase{"translated", {10, 2, -5}, {}, {1, 1, 1}},
                      PoseCase{"turned", {3, 0, 3}, {0, 90, 0}, {1, 1, 1}},
                      PoseCase{"scaled", {0, -1, 0}, {0, 0, 0}, {2, 3, 0.5f}},
                      PoseCase{"all_at_once", {-4, 5, 12}, {0, 215, 0}, {1.5f, 0.5f, 2}},
                      PoseCase{"tilted", {1, 1, 1}, {20, 30, 10}, {1, 1, 1}},
                      PoseCase{"tilted_scaled", {2, 0, -7}, {-25, 60, 15}, {1.25f, 2, 0.75f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CollisionMeshLayers, HeightIsTheTopSurfaceAndRaysStopAtTheFirst) {
    test::ContentFixture fixture{mesh_registry()};
    CollisionMesh& collision =
        fixture.world().create_object("Stack").add_component<CollisionMesh>();
    Mesh mesh = make_grid_mesh({4, 4}, 4);
    const std::size_t n = mesh.vertices().size();
    // A second sheet at y = 2 over the same area, as another sub-mesh.
    std::vector<Vec3>& vertices = mesh.edit_vertices();
    // n was taken before the vector grows; testing against vertices.size() here would never end.
    // The sum is worked out before push_back runs, so moving the storage does no harm.
    for (std::size_t i = 0; i < n; ++i) vertices.push_back(vertices[i] + Vec3{0, 2, 0});
    std::vector<std::uint32_t> upper = mesh.sub_meshes()[0];
    // The copies sit n places further on, so shifting each index by n gives the same triangles on
    // the upper sheet.
    for (auto& index : upper) index += static_cast<std::uint32_t>(n);
    std::vector<Mesh::IndexList> lists = mesh.sub_meshes();
    lists.push_back(upper);
    mesh.set_sub_meshes(lists);
    collision.set_mesh(std::make_shared<const Mesh>(std::move(mesh)));

    ASSERT_TRUE(collision.height_at(1.5f, 2.5f).has_value());
    // The lower sheet has height 0 at this spot, so 2 shows that the top surface wins whichever
    // sub-mesh it belongs to.
    EXPECT_FLOAT_EQ(*collision.height_at(1.5f, 2.5f), 2);
    // In turn: down from 5 to the upper sheet at 2; down from between the sheets to the lower one;
    // up from -1 to the lower one from beneath; and up from 1.5 to the underside of the upper one.
    // The nearest sheet in the ray's direction must win, and both sides of a sheet count.
    const struct {
        Vec3 origin, direction;
        float distance;
    } rays[] = {{{1, 5, 1}, {0, -1, 0}, 3},
                {{1, 1, 1}, {0, -1, 0}, 1},
                {{1, -1, 1}, {0, 1, 0}, 1},
                {{1, 1.5f, 1}, {0, 1, 0}, 0.5f}};
    for (const auto& ray : rays) {
        const auto hit = collision.raycast(ray.origin, ray.direction);
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->distance, ray.distance, 1e-5f);
        EXPECT_NEAR(hit->normal.y, -ray.direction.y, 1e-5f);  // faces the origin
    }
}

TEST(CollisionMeshLayers, GridVerticesAndEdgesAreNotLostBetweenTriangles) {
    test::ContentFixture fixture{mesh_registry()};
    CollisionMesh& collision =
        fixture.world().create_object("Floor").add_component<CollisionMesh>();
    Mesh mesh = make_grid_mesh({256, 256}, 256);
    for (Vec3& v : mesh.edit_vertices()) v.y = std::sin(v.x * 0.1f) + std::cos(v.z * 0.07f);
    // Kept by the test as well as by the component, so the vertices can be read back as query
    // spots.
    const auto shared = std::make_shared<const Mesh>(std::move(mesh));
    collision.set_mesh(shared);
    // A spot exactly on a shared vertex is a corner of all the triangles that meet there. If each
    // rounded it to just outside itself, the floor would have a hole, so the test asks for an
    // answer at all and not just for its value.
    for (std::size_t i = 0; i < shared->vertices().size(); i += 37) {
        const Vec3& v = shared->vertices()[i];
        const auto height = collision.height_at(v.x, v.z);
        ASSERT_TRUE(height.has_value()) << v.x << "," << v.z;
        EXPECT_NEAR(*height, v.y, 1e-4f) << v.x << "," << v.z;
    }
    // z = 100 is a grid line, so these 513 spots all lie on triangle edges, by turns on a vertex
    // and half-way between two. Steps of 0.5 are exact, so x does not drift off 256.
    for (float x = 0; x <= 256; x += 0.5f) {  // along a grid line
        EXPECT_TRUE(collision.height_at(x, 100).has_value()) << x;
    }
}

// The nearest crossing by looking at every triangle.
std::optional<float> nearest_by_every_triangle(const Mesh& mesh, const Vec3& o, const Vec3& d) {
    // Solves origin + t * d = a + u * e1 + v * e2 for each triangle and keeps the smallest t. It
    // uses no buckets, which makes it a slow but independent check on raycast. d must be of unit
    // length for the result to be a distance.
    std::optional<float> best;
    for (const auto& indices : mesh.sub_meshes()) {
        // Written as k + 2 < size because size - 2 would wrap around to a huge number on an empty
        // list.
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
            const Vec3 &a = mesh.vertices()[indices[k]], &b = mesh.vertices()[indices[k + 1]],
                       &c = mesh.vertices()[indices[k + 2]];
            // Example: a at the origin, e1 = (1, 0, 0), e2 = (0, 0, 1), and a ray from (0.25, 1,
            // 0.25) straight down. Then p = (-1, 0, 0) and det = -1, s . p = -0.25 gives u = 0.25,
            // q = (0, 0.25, -1) gives v = 0.25, and t = -1 / -1 = 1.
            const Vec3 e1 = b - a, e2 = c - a, p = cross(d, e2);
            const float det = dot(e1, p);
            // A determinant near zero means the ray runs along the triangle's plane, or the
            // triangle has no area; dividing by it would give meaningless weights. The sign is not
            // tested, so both sides of a triangle can be hit.
            if (std::fabs(det) < 1e-9f) continue;
            const Vec3 s = o - a;
            const float u = dot(s, p) / det;
            const Vec3 q = cross(s, e1);
            const float v = dot(d, q) / det;
            const float t = dot(e2, q) / det;
            // Edges and corners count as inside, and crossings behind the origin are dropped.
            if (u < 0 || v < 0 || u + v > 1 || t < 0) continue;
            if (!best || t < *best) best = t;
        }
    }
    return best;
}

TEST(CollisionMeshLayers, SlantedRaysAgreeWithACheckOfEveryTriangle) {
    test::ContentFixture fixture{mesh_registry()};
    CollisionMesh& collision =
        fixture.world().create_object("Hills").add_component<CollisionMesh>();
    Mesh mesh = make_grid_mesh({40, 30}, 24);
    for (Vec3& v : mesh.edit_vertices()) v.y = 3 * std::sin(v.x * 0.3f) * std::cos(v.z * 0.2f);
    const auto shared = std::make_shared<const Mesh>(std::move(mesh));
    collision.set_mesh(shared);
    // With few buckets a ray would seldom have to go from one to the next, and that walk is where
    // a crossing could be missed.
    ASSERT_GT(collision.buckets_x() * collision.buckets_z(), 100);

    std::mt19937 rng(7);
    // Wider than the 40 by 30 mesh and higher than its hills, which stay within 3 of zero, so rays
    // also start outside it, above it and beneath it.
    std::uniform_real_distribution<float> across(-10, 50), height(-6, 8), dir(-1, 1);
    int hits = 0, compared = 0, disagreements = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 origin{across(rng), height(rng), across(rng)};
        // Halving the vertical part makes the rays flatter, so they pass over more of the mesh
        // before they leave it.
        const Vec3 direction = normalized(Vec3{dir(rng), dir(rng) * 0.5f, dir(rng)});
        if (direction == Vec3{}) continue;
        const auto expected = nearest_by_every_triangle(*shared, origin, direction);
        const auto hit = collision.raycast(origin, direction);
        // Grazing an edge may go either way: only a few rays may disagree on hit or miss.
        if (expected.has_value() != hit.has_value()) {
            ++disagreements;
            continue;
        }
        // Rays that both searches let pass count as compared too; hits counts those that both
        // found. The separate lower limit on hits keeps the test from succeeding on misses alone.
        ++compared;
        if (!expected) continue;
        ++hits;
        EXPECT_NEAR(hit->distance, *expected, 1e-3f) << "at ray " << i;
    }
    EXPECT_LE(disagreements, 3);
    EXPECT_GT(compared, 2900);
    EXPECT_GT(hits, 300);
}

// Height queries test boxed copies of the triangles and, on a plain
// translation, take a shortcut past the general transform; both must give
// the general line search's answer to the bit, on grids, stacked sheets,
// slivers, walls seen from above, wide triangles and poses of every kind.
struct HeightMeshCase {
    const char* name;
    // Makes the mesh. The generator is passed in so that the random meshes come out the same for
    // the same seed; the regular ones ignore it.
    std::function<Mesh(std::mt19937&)> make;
    bool loose;  // some triangles are left to the bucket search
};

Mesh hills_mesh(std::mt19937&) {
    Mesh mesh = make_grid_mesh({80, 76}, 40);
    for (Vec3& v : mesh.edit_vertices())
        v.y = 3 * std::sin(v.x * 0.3f) * std::cos(v.z * 0.2f) + 0.1f * v.x;
    return mesh;
}

Mesh stacked_mesh(std::mt19937&) {
    Mesh mesh = make_grid_mesh({12, 12}, 12);
    const std::size_t n = mesh.vertices().size();
    std::vector<Vec3>& vertices = mesh.edit_vertices();
    // The lower sheet gets its slope before it is copied, so the upper one runs parallel to it,
    // 1.5 higher everywhere. The upper one is the right answer wherever both lie under the spot.
    for (std::size_t i = 0; i < n; ++i) vertices[i].y = 0.2f * vertices[i].x;
    for (std::size_t i = 0; i < n; ++i) vertices.push_back(vertices[i] + Vec3{0, 1.5f, 0});
    std::vector<std::uint32_t> upper = mesh.sub_meshes()[0];
    for (auto& index : upper) index += static_cast<std::uint32_t>(n);
    std::vector<Mesh::IndexList> lists = mesh.sub_meshes();
    lists.push_back(upper);
    mesh.set_sub_meshes(lists);
    return mesh;
}

// Random triangles of every shape: ordinary ones, slivers, walls whose
// shadow is a line, tiny ones, and a few spanning most of the area.
Mesh soup_mesh(std::mt19937& rng) {
    std::uniform_real_distribution<float> across(-20, 20), up(-4, 4), small(-1.5f, 1.5f),
        unit(0, 1);
    std::vector<Vec3> vertices;
    Mesh::IndexList first, second;
    for (int i = 0; i < 600; ++i) {
        const Vec3 a{across(rng), up(rng), across(rng)};
        Vec3 b = a + Vec3{small(rng), small(rng), small(rng)};
        Vec3 c = a + Vec3{small(rng), small(rng), small(rng)};
        // 600 triangles in turns of six: 100 walls, 100 slivers and 100 tiny ones. Case 4 makes a
        // wide one just when i % 60 is 4, which is 10 times (4, 64, up to 544). The rest keep the
        // random corners drawn above.
        switch (i % 6) {
            case 1:
                // In x and z, c lies on the line from a to b, so seen from above the triangle has
                // no area; the random y gives it height.
                c = a + (b - a) * unit(rng) + Vec3{0, small(rng), 0};
                break;  // a wall
            case 2:
                c = a + (b - a) * unit(rng) + Vec3{1e-4f, 0, -1e-4f};
                break;  // a sliver
            case 3:
                b = a + (b - a) * 1e-3f, c = a + (c - a) * 1e-3f;
                break;  // tiny
            case 4:
                if (i % 60 == 4) b = a + Vec3{30, 1, 5}, c = a + Vec3{-4, -1, 28};  // wide
                break;
            default:
                break;
        }
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        // i and i % 6 are odd together, so walls and tiny triangles all go into the first list,
        // slivers and wide ones into the second. Searches must give the same answer across both
        // sub-meshes.
        Mesh::IndexList& list = i % 2 ? first : second;
        list.insert(list.end(), {base, base + 1, base + 2});
    }
    Mesh mesh;
    mesh.set_vertices(std::move(vertices));
    mesh.set_sub_meshes({first, second});
    return mesh;
}

// A field of upright boxes' sides and tops on a floor, as level pieces are.
Mesh walls_mesh(std::mt19937& rng) {
    Mesh mesh = make_grid_mesh({30, 30}, 6);
    std::vector<Vec3> vertices = mesh.vertices();
    Mesh::IndexList walls = mesh.sub_meshes()[0];
    std::uniform_real_distribution<float> across(0, 28), size(0.5f, 3), height(0.5f, 4);
    for (int i = 0; i < 40; ++i) {
        // Boxes start at up to 28 and are up to 3 wide, so some can reach past the floor's edge at
        // 30, and they may overlap each other.
        const float x0 = across(rng), z0 = across(rng), x1 = x0 + size(rng), z1 = z0 + size(rng);
        const float h = height(rng);
        // Corners 0 to 3 go round the bottom, and 4 to 7 lie above them in the same order.
        const Vec3 corners[] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1},
                                {x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}};
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), std::begin(corners), std::end(corners));
        // Two triangles for each of the four sides, then two for the top; there is no bottom. The
        // sides stand upright and have no area seen from above, and the table expects this mesh to
        // have loose triangles.
        const std::uint32_t faces[][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7},
                                          {2, 7, 6}, {3, 0, 4}, {3, 4, 7}, {4, 5, 6}, {4, 6, 7}};
        for (const auto& f : faces)
            walls.insert(walls.end(), {base + f[0], base + f[1], base + f[2]});
    }
    mesh.set_vertices(std::move(vertices));
    mesh.set_sub_meshes({walls});
    return mesh;
}

// A flat floor whose every triangle is there twice, once each way round:
// on it, the heights of a line through both are zeros of either sign, so
// the triangle that counts is the first in the search's order.
Mesh twins_mesh(std::mt19937&) {
    Mesh mesh = make_grid_mesh({10, 10}, 10);
    // Refers to the list inside the mesh, so twice must be complete before set_sub_meshes replaces
    // that list.
    const Mesh::IndexList& once = mesh.sub_meshes()[0];
    Mesh::IndexList twice;
    for (std::size_t k = 0; k + 2 < once.size(); k += 3)
        twice.insert(twice.end(), {once[k], once[k + 1], once[k + 2], once[k], once[k + 2], once[k + 1]});
    mesh.set_sub_meshes({twice});
    return mesh;
}

Mesh single_triangle_mesh(std::mt19937&) {
    Mesh mesh;
    // Seen from above this fills half of its bounding rectangle, so spots inside the mesh's extent
    // can still have no surface.
    mesh.set_vertices({{0, 0, 0}, {4, 1, 0}, {0, 2, 3}});
    mesh.set_sub_meshes({{0, 1, 2}});
    return mesh;
}

// Runs each mesh of the table through the quick height query and the line search, which serves as
// the reference. The answers must have the same bits, so a change in the order of the arithmetic
// of either one can fail here even when the heights are as good as equal.
class HeightIndex : public ::testing::TestWithParam<HeightMeshCase> {};
void PrintTo(const HeightMeshCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(HeightIndex, AgreesToTheBitWithTheLineSearch) {
    std::mt19937 rng(11);
    const auto shared = std::make_shared<const Mesh>(GetParam().make(rng));
    const PoseCase poses[] = {
        {"origin", {}, {}, {1, 1, 1}},
        {"level", {-40, -0.05f, -44}, {}, {1, 1, 1}},
        {"one_up", {3, 1, 0}, {}, {1, 1, 1}},  // 1 - y is zero: the shortcut steps aside
        {"odd_offsets", {0.1f, 1e-3f, -7.3f}, {}, {1, 1, 1}},
        {"turned", {3, 0, 3}, {0, 90, 0}, {1, 1, 1}},
        {"turned_30", {-5, 2, 1}, {0, 30, 0}, {1, 1, 1}},
        {"scaled", {0, -1, 0}, {}, {2, 3, 0.5f}},
        {"flat_scale", {1, 0, 1}, {}, {1, 1e-8f, 1}},  // too flat for the index
        {"tilted", {1, 1, 1}, {20, 30, 10}, {1.25f, 2, 0.75f}}};
    // Mesh-space spots: every vertex, points along every edge, random
    // points in and around the extent, and the extended lines of edges.
    std::vector<Vec3> spots;
    const auto& vs = shared->vertices();
    std::uniform_real_distribution<float> unit(0, 1), beyond(-0.2f, 1.2f), nudge(-4e-5f, 4e-5f);
    Vec3 lo = vs.front(), hi = vs.front();
    for (const Vec3& v : vs) {
        // Only the extent in x and z is wanted, as the random spots are spread over the ground, so
        // y is set to 0.
        lo = {std::min(lo.x, v.x), 0, std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), 0, std::max(hi.z, v.z)};
    }
    for (const auto& list : shared->sub_meshes()) {
        for (std::size_t k = 0; k + 2 < list.size(); k += 3) {
            const Vec3 &a = vs[list[k]], &b = vs[list[k + 1]], &c = vs[list[k + 2]];
            // The last two points lie on the lines through edges but beyond their ends: a + 3 (c -
            // a) is past c, and b + 2.5 (b - a) is past b. There the test for that one edge gives
            // about zero although the spot is outside, so the other edges must reject it.
            spots.insert(spots.end(), {a, a + (b - a) * unit(rng), b + (c - b) * unit(rng),
                                       a + (c - a) * 3.0f, b + (b - a) * 2.5f});
            // Just inside and just outside an edge, about where the edge slack ends.
            const Vec3 along = c - a;
            // At right angles to the edge as seen from above, and as long as the edge there, so
            // nudge moves the spot by up to 4e-5 of the edge's length to either side.
            const Vec3 across{-along.z, 0, along.x};
            spots.push_back(a + along * unit(rng) + across * nudge(rng));
        }
    }
    for (int i = 0; i < 4000; ++i) {
        // Fractions from -0.2 to 1.2 put about half of the spots inside the extent: 1 / 1.4 is
        // 0.71 for each axis, and 0.71 squared is 0.51.
        spots.push_back(
            {lo.x + (hi.x - lo.x) * beyond(rng), 0, lo.z + (hi.z - lo.z) * beyond(rng)});
    }
    spots.push_back(lo);
    spots.push_back(hi);

    for (const PoseCase& pose : poses) {
        // A new world for each pose, so nothing a query kept under one pose can help or harm the
        // next. Moving an object between queries has its own test below.
        test::ContentFixture fixture{mesh_registry()};
        Object& object = fixture.world().create_object("Ground");
        object.set_local_position(pose.position);
        object.set_local_rotation(Quat::from_euler(pose.euler));
        object.set_local_scale(pose.scale);
        CollisionMesh& collision = object.add_component<CollisionMesh>();
        collision.set_mesh(shared);
        // Boxes are in use, with and without triangles that cannot have one.
        EXPECT_GT(collision.boxed_triangles(), 0u);
        // Must be exact both ways: a mesh marked as not loose whose triangles fell back to the
        // bucket search would still give right answers, and only this line would notice.
        EXPECT_EQ(collision.loose_triangles() > 0, GetParam().loose);
        std::vector<Vec3> world_spots;
        for (const Vec3& s : spots) world_spots.push_back(object.transform_point(s));
        world_spots.push_back({pose.position.x, 0, pose.position.z});  // zero offsets
        world_spots.push_back({pose.position.x, 0, 2});
        // Spots that are not finite, which have no height.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Such a value must be turned away before it is used as a position in a grid, since
        // converting it to an integer is undefined. The spots also join the list below, so the
        // line search has to find nothing there either.
        for (const Vec3& odd : {Vec3{nan, 0, 1}, Vec3{1, 0, nan}, Vec3{inf, 0, 1}, Vec3{1, 0, -inf},
                                Vec3{-inf, 0, inf}, Vec3{nan, 0, nan}}) {
            world_spots.push_back(odd);
            EXPECT_FALSE(collision.height_at(odd.x, odd.z).has_value()) << pose.name;
        }
        int found = 0;
        for (const Vec3& p : world_spots) {
            const auto fast = collision.height_at(p.x, p.z);
            const auto plain = collision.height_at_by_line_search(p.x, p.z);
            ASSERT_EQ(fast.has_value(), plain.has_value())
                << pose.name << " at " << p.x << "," << p.z;
            if (!fast) continue;
            ++found;
            std::uint32_t fast_bits, plain_bits;
            // Comparing bits tells 0 from -0, which == takes as equal; on the twins mesh that is
            // the visible difference between choosing one copy of a triangle and the other.
            // Copying with memcpy reads the bits without breaking the aliasing rules.
            std::memcpy(&fast_bits, &*fast, 4);
            std::memcpy(&plain_bits, &*plain, 4);
            ASSERT_EQ(fast_bits, plain_bits) << pose.name << " at " << p.x << "," << p.z << ": "
                                             << *fast << " against " << *plain;
        }
        // Most spots lie over the surface (a scale that is too flat loses them all).
        if (pose.scale.y > 1e-3f) {
            // Guards against a run in which both searches agree because neither finds anything.
            EXPECT_GT(found, static_cast<int>(world_spots.size()) / 4) << pose.name;
        }
    }
}

// Height queries list each column's triangles when a query first lands in
// it: the answers must not depend on where columns begin and end (spots on
// either side of each border, to the last float) nor on which columns were
// listed first.
TEST_P(HeightIndex, AgreesAtColumnBordersWhateverTheOrderOfQueries) {
    std::mt19937 rng(23);
    const auto shared = std::make_shared<const Mesh>(GetParam().make(rng));
    const PoseCase poses[] = {{"origin", {}, {}, {1, 1, 1}},
                              {"level", {-40, -0.05f, -44}, {}, {1, 1, 1}},
                              {"scaled", {0, -1, 0}, {}, {2, 3, 0.5f}}};
    for (const PoseCase& pose : poses) {
        test::ContentFixture fixture{mesh_registry()};
        // Two surfaces with the same mesh and pose, each with its own record of listed columns, so
        // that the order of queries is all that differs between them.
        CollisionMesh* surfaces[2];
        for (CollisionMesh*& surface : surfaces) {
            Object& object = fixture.world().create_object("Ground");
            object.set_local_position(pose.position);
            object.set_local_scale(pose.scale);
            surface = &object.add_component<CollisionMesh>();
            surface->set_mesh(shared);
        }
        const CollisionMesh& first = *surfaces[0];
        const std::int32_t nx = first.columns_x(), nz = first.columns_z();
        // With a single column there would be no inner border, and the loops below would add no
        // border spots.
        ASSERT_GT(nx * nz, 1) << pose.name;
        // Mesh-space spots on both sides of every column border, and where
        // borders cross.
        const auto& vs = shared->vertices();
        float lo_x = vs.front().x, hi_x = lo_x, lo_z = vs.front().z, hi_z = lo_z;
        for (const Vec3& v : vs) {
            lo_x = std::min(lo_x, v.x), hi_x = std::max(hi_x, v.x);
            lo_z = std::min(lo_z, v.z), hi_z = std::max(hi_z, v.z);
        }
        std::uniform_real_distribution<float> along_x(lo_x, hi_x), along_z(lo_z, hi_z);
        // The largest float less than f, so a border and below(border) are neighbours with no
        // value between them.
        const auto below = [](float f) { return std::nextafter(f, -INFINITY); };
        std::vector<Vec3> spots;
        for (std::int32_t i = 1; i < nx; ++i) {
            const float x = first.column_start_x(i);
            for (const float at : {x, below(x)}) {
                spots.push_back({at, 0, along_z(rng)});
                // Picks an inner border in z, going round from 1 to nz - 1: with nz = 5 and i = 7
                // it is 1 + 7 % 4 = 4. The max keeps the remainder from dividing by zero when
                // there is just one column in z.
                spots.push_back({at, 0, first.column_start_z(1 + i % std::max(nz - 1, 1))});
            }
        }
        for (std::int32_t i = 1; i < nz; ++i) {
            const float z = first.column_start_z(i);
            for (const float at : {z, below(z)}) spots.push_back({along_x(rng), 0, at});
        }
        for (int i = 0; i < 2000; ++i) spots.push_back({along_x(rng), 0, along_z(rng)});
        const Object& placed = first.object();
        std::vector<Vec3> world_spots;
        for (const Vec3& s : spots) world_spots.push_back(placed.transform_point(s));

        // One surface is asked in order, the other in a shuffled order.
        std::vector<std::size_t> order(world_spots.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<std::optional<float>> in_order(world_spots.size()), shuffled(world_spots.size());
        for (std::size_t i = 0; i < world_spots.size(); ++i) {
            in_order[i] = surfaces[0]->height_at(world_spots[i].x, world_spots[i].z);
            const Vec3& p = world_spots[order[i]];
            // Stored under the spot's own index and not under the turn in which it was asked, so
            // in_order[i] and shuffled[i] speak of the same spot.
            shuffled[order[i]] = surfaces[1]->height_at(p.x, p.z);
        }
        int found = 0;
        for (std::size_t i = 0; i < world_spots.size(); ++i) {
            const Vec3& p = world_spots[i];
            const auto plain = first.height_at_by_line_search(p.x, p.z);
            for (const auto& answer : {in_order[i], shuffled[i]}) {
                ASSERT_EQ(answer.has_value(), plain.has_value())
                    << pose.name << " at " << spots[i].x << "," << spots[i].z;
                if (!answer) continue;
                std::uint32_t bits, plain_bits;
                std::memcpy(&bits, &*answer, 4);
                std::memcpy(&plain_bits, &*plain, 4);
                ASSERT_EQ(bits, plain_bits) << pose.name << " at " << spots[i].x << ","
                                            << spots[i].z << ": " << *answer << " against "
                                            << *plain;
            }
            // Counted once for each spot, not for each of its two answers, to match the limit
            // below.
            found += plain ? 1 : 0;
        }
        EXPECT_GT(found, static_cast<int>(world_spots.size()) / 4) << pose.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HeightIndex,
                         ::testing::Values(HeightMeshCase{"hills", hills_mesh, false},
                                           HeightMeshCase{"stacked", stacked_mesh, false},
                                           HeightMeshCase{"soup", soup_mesh, true},
                                           HeightMeshCase{"walls", walls_mesh, true},
                                           HeightMeshCase{"twins", twins_mesh, false},
                                           HeightMeshCase{"single", single_triangle_mesh, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Meshes next to nothing wide along x or z (down to the smallest float),
// or of no width at all, are answered as the line search answers them.
TEST(CollisionMeshLayers, HeightsOnMeshesOfNoWidthAgreeWithTheLineSearch) {
    const float tiniest = std::numeric_limits<float>::denorm_min();
    // No width at all, the smallest subnormal, another subnormal, and two small normal values.
    // Dividing 1 by the smallest one overflows to infinity, so a column scale worked out that way
    // would not be usable.
    const float widths[] = {0, tiniest, 1e-38f, 1e-20f, 1e-6f};
    int hits = 0;
    for (const float w : widths) {
        for (const bool along_x : {true, false}) {
            // Walls and a fan of triangles whose x (or z) spans only w.
            std::vector<Vec3> vertices;
            Mesh::IndexList indices;
            for (int i = 0; i < 40; ++i) {
                const float at = 0.25f * static_cast<float>(i);
                // Each triangle covers a quarter unit along the strip and the next begins where it
                // ends, so the 40 of them run from 0 to 10.
                const Vec3 corners[] = {{0, 0, at}, {w, 1, at + 0.25f}, {w, 2, at}};
                for (Vec3 c : corners) {
                    // Swapping x and z gives the same strip lying along the other axis, so both
                    // directions of the grid meet the narrow case.
                    if (!along_x) c = {c.z, c.y, c.x};
                    indices.push_back(static_cast<std::uint32_t>(vertices.size()));
                    vertices.push_back(c);
                }
            }
            // A vertex far off along the mesh, in no triangle: the grid
            // spans it, so that its buckets are long and none is too wide.
            vertices.push_back(along_x ? Vec3{0, 0, 1000} : Vec3{1000, 0, 0});
            Mesh mesh;
            mesh.set_vertices(std::move(vertices));
            mesh.set_sub_meshes({indices});
            test::ContentFixture fixture{mesh_registry()};
            Object& object = fixture.world().create_object("Ground");
            object.set_local_position({0.5f, -0.05f, 0.5f});
            CollisionMesh& collision = object.add_component<CollisionMesh>();
            collision.set_mesh(std::make_shared<const Mesh>(std::move(mesh)));
            for (int i = -4; i < 48; ++i) {
                // Added to 0.5 below, widths up to 1e-20 vanish in rounding, so all five values
                // land on x (or z) = 0.5 exactly. For 1e-6 they stay apart and fall on, between
                // and beside the two sides of the strip.
                for (const float across : {0.0f, w * 0.5f, w, 2 * w, -w}) {
                    // In mesh space this runs from -0.92 to 10.81, past both ends of the strip's 0
                    // to 10.
                    const float along = 0.5f + 0.23f * static_cast<float>(i);
                    const float x = 0.5f + (along_x ? across : along - 0.5f);
                    const float z = 0.5f + (along_x ? along - 0.5f : across);
                    const auto fast = collision.height_at(x, z);
                    const auto plain = collision.height_at_by_line_search(x, z);
                    ASSERT_EQ(fast.has_value(), plain.has_value()) << w << " at " << x << "," << z;
                    if (!fast) continue;
                    ++hits;
                    EXPECT_EQ(*fast, *plain) << w << " at " << x << "," << z;
                }
            }
        }
    }
    EXPECT_GT(hits, 0);
}

// A surface given another mesh after queries answers for the new one, and
// for the first one again when it comes back.
TEST(CollisionMeshLayers, HeightsFollowANewMeshAfterQueries) {
    test::ContentFixture fixture{mesh_registry()};
    Object& object = fixture.world().create_object("Ground");
    // Places the corner of either mesh so that the spots, drawn from -6 to 6, fall on 0 to 12 in x
    // and -1 to 11 in z. Both meshes cover nearly all of that.
    object.set_local_position({-6, -0.05f, -5});
    CollisionMesh& collision = object.add_component<CollisionMesh>();
    std::mt19937 rng(9);
    const auto hills = std::make_shared<const Mesh>(hills_mesh(rng));
    const auto stacked = std::make_shared<const Mesh>(stacked_mesh(rng));
    std::uniform_real_distribution<float> across(-6, 6);
    std::vector<Vec3> spots;
    for (int i = 0; i < 500; ++i) spots.push_back({across(rng), 0, across(rng)});
    // Asks whichever mesh is set at the time of the call and checks each answer against the line
    // search, so anything left over from the mesh before shows up at once.
    const auto heights = [&] {
        std::vector<std::optional<float>> out;
        for (const Vec3& p : spots) {
            out.push_back(collision.height_at(p.x, p.z));
            const auto plain = collision.height_at_by_line_search(p.x, p.z);
            EXPECT_EQ(out.back().has_value(), plain.has_value());
            if (out.back() && plain) {
                EXPECT_EQ(*out.back(), *plain);
            }
        }
        return out;
    };
    collision.set_mesh(hills);
    const auto on_hills = heights();
    collision.set_mesh(stacked);
    const auto on_stacked = heights();
    collision.set_mesh(hills);
    EXPECT_EQ(heights(), on_hills);
    int differing = 0;
    // An answer against no answer counts as differing too. About one spot in twelve lies off both
    // meshes at z below -5 and gives two empty answers, roughly 42 of 500, which leaves room above
    // the limit of 400.
    for (std::size_t i = 0; i < spots.size(); ++i) differing += on_hills[i] != on_stacked[i];
    EXPECT_GT(differing, 400);
}

// What a height query keeps of the pose must follow the object (and its
// parent) as they move, turn and scale between queries.
TEST(CollisionMeshLayers, HeightsFollowTheObjectBetweenQueries) {
    test::ContentFixture fixture{mesh_registry()};
    Object& parent = fixture.world().create_object("Level");
    Object& object = fixture.world().create_object("Ground");
    object.set_parent(&parent);
    CollisionMesh& collision = object.add_component<CollisionMesh>();
    std::mt19937 rng(5);
    collision.set_mesh(std::make_shared<const Mesh>(hills_mesh(rng)));
    // Nearly every row changes one thing: the height, the parent's x, a turn, then a stretch in y
    // in place of the turn, then the parent's height in place of the stretch. The last row is the
    // first again.
    const struct {
        Vec3 parent_position, position, euler, scale;
    } poses[] = {{{}, {-40, -0.05f, -44}, {}, {1, 1, 1}},
                 {{}, {-40, 0.7f, -44}, {}, {1, 1, 1}},
                 {{2, 0, 0}, {-40, 0.7f, -44}, {}, {1, 1, 1}},
                 {{2, 0, 0}, {-40, 0.7f, -44}, {0, 45, 0}, {1, 1, 1}},
                 {{2, 0, 0}, {-40, 0.7f, -44}, {}, {1, 2, 1}},
                 {{2, 3, 0}, {-40, 0.7f, -44}, {}, {1, 1, 1}},
                 {{}, {-40, -0.05f, -44}, {}, {1, 1, 1}}};
    std::uniform_real_distribution<float> across(0, 80);
    std::vector<float> heights;
    for (const auto& pose : poses) {
        parent.set_local_position(pose.parent_position);
        object.set_local_position(pose.position);
        object.set_local_rotation(Quat::from_euler(pose.euler));
        object.set_local_scale(pose.scale);
        // The middle of the 80 by 76 mesh, taken through the current pose. It is the same mesh
        // spot in each round, so the stored heights can be compared between poses.
        const Vec3 spot = object.transform_point({40, 0, 38});
        const auto here = collision.height_at(spot.x, spot.z);
        const auto expected = collision.height_at_by_line_search(spot.x, spot.z);
        ASSERT_TRUE(here && expected);
        EXPECT_EQ(*here, *expected);
        heights.push_back(*here);
        for (int i = 0; i < 200; ++i) {
            // z is drawn up to 80 but the mesh ends at 76, so about one spot in twenty misses and
            // the two searches must agree on that as well.
            const Vec3 p = object.transform_point({across(rng), 0, across(rng)});
            const auto a = collision.height_at(p.x, p.z);
            const auto b = collision.height_at_by_line_search(p.x, p.z);
            ASSERT_EQ(a.has_value(), b.has_value());
            if (a) {
                EXPECT_EQ(*a, *b);
            }
        }
    }
    // Raised by 0.75, the surface is 0.75 higher; back where it began, it
    // gives the first answer again.
    EXPECT_NEAR(heights[1] - heights[0], 0.75f, 1e-4f);
    EXPECT_EQ(heights.back(), heights.front());
}

TEST(CollisionMeshLayers, ABrokenMeshEndsTheStepAndKeepsThePreviousOne) {
    test::ContentFixture fixture{mesh_registry()};
    CollisionMesh& collision =
        fixture.world().create_object("Floor").add_component<CollisionMesh>();
    collision.set_mesh(std::make_shared<const Mesh>(make_grid_mesh({2, 2}, 1)));
    Mesh broken = make_grid_mesh({2, 2}, 1);
    std::vector<Mesh::IndexList> lists = broken.sub_meshes();
    // Adds a triangle with one corner far past the end of the vertices. set_sub_meshes takes it as
    // it is; the throw is expected from set_mesh, which has to look at the indices before it gives
    // up the mesh it holds.
    lists[0].insert(lists[0].end(), {99, 0, 1});
    broken.set_sub_meshes(lists);
    EXPECT_THROW(collision.set_mesh(std::make_shared<const Mesh>(broken)), StepError);
    ASSERT_TRUE(collision.height_at(1, 1).has_value());
    EXPECT_FLOAT_EQ(*collision.height_at(1, 1), 0);
    // A null mesh is allowed and takes the surface away: queries then find nothing instead of
    // throwing.
    collision.set_mesh(nullptr);
    EXPECT_FALSE(collision.has_mesh());
    EXPECT_FALSE(collision.height_at(1, 1).has_value());
}

}  // namespace
}  // namespace gb
