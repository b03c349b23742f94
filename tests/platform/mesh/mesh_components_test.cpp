// Mesh components: the drawn mesh shared until changed, grids and boxes from
// content, and the collision mesh taking the drawn mesh when it starts.

#include <gtest/gtest.h>

#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/shapes.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Registers the mesh components so that the fixture's world can build them from templates or by
// add_component. The tests then follow a mesh through its life: a view shares it, own_mesh gives
// the view a copy it may edit, and grid or box components fill the view as they wake. Collision
// meshes come last, since they read the view at start, which takes a world step after placing.
ComponentRegistry mesh_registry() {
    ComponentRegistry registry;
    register_mesh_components(registry);
    return registry;
}

class MeshComponents : public ::testing::Test {
protected:
    test::ContentFixture fixture{mesh_registry()};
    // Bound to the fixture's world, so it must stay declared after fixture: members are
    // initialised in declaration order.
    World& world = fixture.world();
};

TEST_F(MeshComponents, OwnMeshCopiesASharedMeshOnceAndLeavesTheOriginal) {
    auto asset = std::make_shared<const Mesh>(make_grid_mesh({2, 2}, 2));
    MeshView& a = world.create_object("A").add_component<MeshView>();
    MeshView& b = world.create_object("B").add_component<MeshView>();
    a.set_mesh(asset);
    b.set_mesh(asset);
    EXPECT_EQ(&a.mesh(), asset.get());

    // The asset is also held by the test and by b, so the first call has to copy before handing
    // out a mesh that may be edited.
    Mesh& own = a.own_mesh();
    EXPECT_NE(&own, asset.get());
    own.edit_vertices()[0].y = 7;
    EXPECT_EQ(&a.own_mesh(), &own);  // already its own: no second copy
    EXPECT_EQ(a.mesh().vertices()[0].y, 7);
    EXPECT_EQ(asset->vertices()[0].y, 0);
    EXPECT_EQ(&b.mesh(), asset.get());
}

TEST_F(MeshComponents, AMeshHandedOutNeverChangesAfterwards) {
    MeshView& view = world.create_object("A").add_component<MeshView>();
    view.set_mesh(std::make_shared<const Mesh>(make_grid_mesh({1, 1}, 1)));
    view.own_mesh().edit_vertices()[0].y = 1;
    const std::shared_ptr<const Mesh> handed = view.shared_mesh();
    // Calling own_mesh again matters here. Once shared_mesh has handed the mesh out, the view
    // needs a new copy, and an edit through a reference kept from before would not go to it.
    view.own_mesh().edit_vertices()[0].y = 2;
    EXPECT_EQ(handed->vertices()[0].y, 1);
    EXPECT_EQ(view.mesh().vertices()[0].y, 2);
}

TEST_F(MeshComponents, WithoutAMeshTheViewIsEmptyAndOwnMeshStartsEmpty) {
    MeshView& view = world.create_object("A").add_component<MeshView>();
    EXPECT_FALSE(view.has_mesh());
    // An unset view still gives a readable, empty mesh by reference, while shared_mesh reports the
    // absence as null.
    EXPECT_TRUE(view.mesh().vertices().empty());
    EXPECT_EQ(view.shared_mesh(), nullptr);
    view.own_mesh().edit_vertices().push_back({1, 2, 3});
    EXPECT_EQ(view.mesh().vertices().size(), 1u);
}

TEST_F(MeshComponents, ContentBuildsGridsAndBoxes) {
    // The view is listed after the grid, and the wall has no view at all, so both ways of finding
    // a view to fill are covered.
    fixture.write_template(
        "Level/Ground",
        {{"name", "Ground"},
         {"components",
          {{{"type", "GridMesh"}, {"size", {100, 60}}, {"resolution", 20}, {"subMeshes", 2}},
           {{"type", "MeshView"}, {"colour", "#40a040"}},
           {{"type", "CollisionMesh"}}}},
         {"children",
          {{{"name", "Wall"},
            {"position", {0, 0, 30}},
            {"components",
             {{{"type", "BoxShape"},
               {"size", {2, 3, 0.5}},
               {"center", {0, 1.5, 0}},
               {"colour", {0.5, 0.5, 0.5}}},
              {{"type", "CollisionMesh"}}}}}}}});
    Object& ground = world.place("Level/Ground");
    auto* view = ground.get_component<MeshView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ground.get_components<MeshView>().size(), 1u);  // the listed one is used
    EXPECT_FLOAT_EQ(view->colour.g, 160.0f / 255.0f);
    const Mesh& grid = view->mesh();
    // 20 cells a side need 21 vertices a side. The two sub-meshes share that one vertex list, so
    // the count does not double.
    EXPECT_EQ(grid.vertices().size(), 21u * 21u);
    EXPECT_EQ(grid.sub_meshes().size(), 2u);
    EXPECT_EQ(grid.bounds_max, (Vec3{100, 0, 60}));

    Object* wall = ground.find_child("Wall");
    ASSERT_NE(wall, nullptr);
    auto* box_view = wall->get_component<MeshView>();  // added by the box
    ASSERT_NE(box_view, nullptr);
    // The bounds are the centre plus or minus half the size: y runs from 1.5 - 1.5 = 0 to 3, and z
    // from -0.25 to 0.25. The wall's position is not included, as these are local.
    EXPECT_EQ(box_view->mesh().bounds_min, (Vec3{-1, 0, -0.25f}));
    EXPECT_EQ(box_view->mesh().bounds_max, (Vec3{1, 3, 0.25f}));
    EXPECT_EQ(box_view->mesh().colours().front(), (Color{0.5f, 0.5f, 0.5f, 1}));

    // The collision meshes take the drawn meshes when they start.
    EXPECT_FALSE(ground.get_component<CollisionMesh>()->has_mesh());
    world.step(0.01f);
    EXPECT_TRUE(world.error_reports().empty());
    const auto floor = ground.get_component<CollisionMesh>()->height_at(50, 20);
    ASSERT_TRUE(floor.has_value());
    EXPECT_NEAR(*floor, 0, 1e-5f);
    // The query is in world x and z. The wall stands at z 30 and is 0.5 deep, so it covers 29.75
    // to 30.25 and 30.1 hits its top.
    const auto top = wall->get_component<CollisionMesh>()->height_at(0.5f, 30.1f);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(*top, 3, 1e-5f);
}

TEST_F(MeshComponents, CollisionMeshCanBeLeftWithoutTheDrawnMesh) {
    fixture.write_template(
        "Props/Ghost",
        {{"name", "Ghost"},
         {"components",
          {{{"type", "BoxShape"}}, {{"type", "CollisionMesh"}, {"fromMeshView", false}}}}});
    Object& ghost = world.place("Props/Ghost");
    // The step is needed for the check to mean something: before start a collision mesh is empty
    // whatever its settings.
    world.step(0.01f);
    EXPECT_FALSE(ghost.get_component<CollisionMesh>()->has_mesh());
    // With no mesh the height is an empty optional, which keeps it distinct from a floor at height
    // 0.
    EXPECT_FALSE(ghost.get_component<CollisionMesh>()->height_at(0, 0).has_value());
}

TEST_F(MeshComponents, UnusableGridSettingsAreReportedAtWakeUp) {
    fixture.write_template(
        "Level/Bad",
        {{"name", "Bad"}, {"components", {{{"type", "GridMesh"}, {"resolution", 0}}}}});
    Object& bad = world.place("Level/Bad");
    // The failure does not escape place; it is recorded in the world's reports. The assertion is
    // fatal because the next lines index the first report.
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].component, "GridMesh");
    EXPECT_EQ(world.error_reports()[0].step, "awake");
    // The grid fails before it adds a view, so no empty view is left on the object.
    EXPECT_EQ(bad.get_component<MeshView>(), nullptr);
}

TEST_F(MeshComponents, GridMeshAddsAViewWhenTheObjectHasNone) {
    Object& object = world.create_object("Ground");
    GridMesh& grid = object.add_component<GridMesh>();  // wakes at once, with its defaults
    (void)grid;
    auto* view = object.get_component<MeshView>();
    ASSERT_NE(view, nullptr);
    // The default grid has 10 cells a side over 10 by 10 units, hence 11 vertices a side.
    EXPECT_EQ(view->mesh().vertices().size(), 11u * 11u);
    EXPECT_EQ(view->mesh().bounds_max, (Vec3{10, 0, 10}));
}

}  // namespace
}  // namespace gb
