#pragma once
// A ground object for the terrain tests: a grid in a MeshView (shared from an
// asset), a CollisionMesh and a MeshTerrainGenerator, in a world over a
// temporary content root.

#include <functional>
#include <memory>

#include "level/mesh_terrain_generator.hpp"
#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "test_support.hpp"

namespace gb::test {

inline ComponentRegistry terrain_registry() {
    ComponentRegistry registry;
    register_mesh_components(registry);
    register_terrain_components(registry);
    return registry;
}

struct Ground {
    Object* object = nullptr;
    MeshView* view = nullptr;
    CollisionMesh* collision = nullptr;  // nullptr when left out
    MeshTerrainGenerator* generator = nullptr;
    std::shared_ptr<const Mesh> asset;  // the mesh the view started with

    const Mesh& mesh() const { return view->mesh(); }
    // The vertex at whole grid position (i, j) of a grid of `quads` quads.
    const Vec3& vertex(int quads, int i, int j) const {
        return mesh().vertices().at(static_cast<std::size_t>(j * (quads + 1) + i));
    }
};

struct GroundOptions {
    float extent = 100;
    std::int32_t quads = 100;
    std::int32_t bands = 1;
    std::function<float(const Vec3&)> initial_height;  // flat when empty
    bool collision = true;
    bool view = true;

    GroundOptions& grid(float e, std::int32_t q) {
        extent = e;
        quads = q;
        return *this;
    }
    GroundOptions& split(std::int32_t b) {
        bands = b;
        return *this;
    }
    GroundOptions& heights(std::function<float(const Vec3&)> f) {
        initial_height = std::move(f);
        return *this;
    }
    GroundOptions& without_collision() {
        collision = false;
        return *this;
    }
    GroundOptions& without_view() {
        view = false;
        return *this;
    }
};

// The generator runs when the world next steps.
inline Ground make_ground(World& world, const GroundOptions& options = GroundOptions()) {
    Ground ground;
    ground.object = &world.create_object("Ground");
    Mesh mesh = make_grid_mesh({options.extent, options.extent}, options.quads, options.bands);
    if (options.initial_height) {
        for (Vec3& v : mesh.edit_vertices()) v.y = options.initial_height(v);
    }
    ground.asset = std::make_shared<const Mesh>(std::move(mesh));
    if (options.view) {
        ground.view = &ground.object->add_component<MeshView>();
        ground.view->set_mesh(ground.asset);
    }
    if (options.collision) {
        ground.collision = &ground.object->add_component<CollisionMesh>();
        ground.collision->fromMeshView = false;
    }
    ground.generator = &ground.object->add_component<MeshTerrainGenerator>();
    ground.generator->meshVerteces = {options.extent, options.extent};
    return ground;
}

}  // namespace gb::test
