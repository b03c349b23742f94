// Collision mesh queries in world space: heights and rays on posed objects,
// stacked surfaces, misses, and agreement with a check of every triangle.

#include <gtest/gtest.h>

#include <cmath>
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
    return 0.5f * x + 0.25f * z + 1;
}

std::shared_ptr<const Mesh> plane_mesh() {
    Mesh mesh = make_grid_mesh({8, 8}, 8);
    for (Vec3& v : mesh.edit_vertices()) v.y = plane_y(v.x, v.z);
    mesh.recalculate_bounds();
    return std::make_shared<const Mesh>(std::move(mesh));
}

void expect_near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct PoseCase {
    const char* name;
    Vec3 position;
    Vec3 euler;  // degrees
    Vec3 scale;
};
void PrintTo(const PoseCase& c, std::ostream* os) {
    *os << c.name;
}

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
        const Vec3 o = ground->transform_point({4, plane_y(4, 4), 4});
        const Vec3 along_x = ground->transform_point({5, plane_y(5, 4), 4}) - o;
        const Vec3 along_z = ground->transform_point({4, plane_y(4, 5), 5}) - o;
        return normalized(cross(along_z, along_x));
    }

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
        const float expected_distance = length(target - origin);
        if (dot(n, dir) == 0) continue;
        const auto hit = collision->raycast(origin, direction, 100);
        ASSERT_TRUE(hit.has_value());
        expect_near(hit->point, target, 2e-3f);
        EXPECT_NEAR(hit->distance, expected_distance, 2e-3f);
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
    const Vec3 above = ground->transform_point({4, 30, 4});
    const Vec3 up = world_normal();
    EXPECT_FALSE(collision->raycast(above, up, 1000).has_value());  // pointing away
    EXPECT_FALSE(collision->raycast(above, {0, 0, 0}, 1000).has_value());
    EXPECT_FALSE(collision->raycast(above, up * -1.0f, -1).has_value());
}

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
    for (std::size_t i = 0; i < n; ++i) vertices.push_back(vertices[i] + Vec3{0, 2, 0});
    std::vector<std::uint32_t> upper = mesh.sub_meshes()[0];
    for (auto& index : upper) index += static_cast<std::uint32_t>(n);
    std::vector<Mesh::IndexList> lists = mesh.sub_meshes();
    lists.push_back(upper);
    mesh.set_sub_meshes(lists);
    collision.set_mesh(std::make_shared<const Mesh>(std::move(mesh)));

    ASSERT_TRUE(collision.height_at(1.5f, 2.5f).has_value());
    EXPECT_FLOAT_EQ(*collision.height_at(1.5f, 2.5f), 2);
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
    const auto shared = std::make_shared<const Mesh>(std::move(mesh));
    collision.set_mesh(shared);
    for (std::size_t i = 0; i < shared->vertices().size(); i += 37) {
        const Vec3& v = shared->vertices()[i];
        const auto height = collision.height_at(v.x, v.z);
        ASSERT_TRUE(height.has_value()) << v.x << "," << v.z;
        EXPECT_NEAR(*height, v.y, 1e-4f) << v.x << "," << v.z;
    }
    for (float x = 0; x <= 256; x += 0.5f) {  // along a grid line
        EXPECT_TRUE(collision.height_at(x, 100).has_value()) << x;
    }
}

// The nearest crossing by looking at every triangle.
std::optional<float> nearest_by_every_triangle(const Mesh& mesh, const Vec3& o, const Vec3& d) {
    std::optional<float> best;
    for (const auto& indices : mesh.sub_meshes()) {
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
            const Vec3 &a = mesh.vertices()[indices[k]], &b = mesh.vertices()[indices[k + 1]],
                       &c = mesh.vertices()[indices[k + 2]];
            const Vec3 e1 = b - a, e2 = c - a, p = cross(d, e2);
            const float det = dot(e1, p);
            if (std::fabs(det) < 1e-9f) continue;
            const Vec3 s = o - a;
            const float u = dot(s, p) / det;
            const Vec3 q = cross(s, e1);
            const float v = dot(d, q) / det;
            const float t = dot(e2, q) / det;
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
    ASSERT_GT(collision.buckets_x() * collision.buckets_z(), 100);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-10, 50), height(-6, 8), dir(-1, 1);
    int hits = 0, compared = 0, disagreements = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 origin{across(rng), height(rng), across(rng)};
        const Vec3 direction = normalized(Vec3{dir(rng), dir(rng) * 0.5f, dir(rng)});
        if (direction == Vec3{}) continue;
        const auto expected = nearest_by_every_triangle(*shared, origin, direction);
        const auto hit = collision.raycast(origin, direction);
        // Grazing an edge may go either way: only a few rays may disagree on hit or miss.
        if (expected.has_value() != hit.has_value()) {
            ++disagreements;
            continue;
        }
        ++compared;
        if (!expected) continue;
        ++hits;
        EXPECT_NEAR(hit->distance, *expected, 1e-3f) << "at ray " << i;
    }
    EXPECT_LE(disagreements, 3);
    EXPECT_GT(compared, 2900);
    EXPECT_GT(hits, 300);
}

TEST(CollisionMeshLayers, ABrokenMeshEndsTheStepAndKeepsThePreviousOne) {
    test::ContentFixture fixture{mesh_registry()};
    CollisionMesh& collision =
        fixture.world().create_object("Floor").add_component<CollisionMesh>();
    collision.set_mesh(std::make_shared<const Mesh>(make_grid_mesh({2, 2}, 1)));
    Mesh broken = make_grid_mesh({2, 2}, 1);
    std::vector<Mesh::IndexList> lists = broken.sub_meshes();
    lists[0].insert(lists[0].end(), {99, 0, 1});
    broken.set_sub_meshes(lists);
    EXPECT_THROW(collision.set_mesh(std::make_shared<const Mesh>(broken)), StepError);
    ASSERT_TRUE(collision.height_at(1, 1).has_value());
    EXPECT_FLOAT_EQ(*collision.height_at(1, 1), 0);
    collision.set_mesh(nullptr);
    EXPECT_FALSE(collision.has_mesh());
    EXPECT_FALSE(collision.height_at(1, 1).has_value());
}

}  // namespace
}  // namespace gb
