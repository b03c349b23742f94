/*
 * Builds one cell in a single pass when it starts: cellNumber picks the record, then walls, exits
 * and extras follow in that order. Template paths are put together from names in the record or in
 * the fixed tables, and poses come from points set in content. An unset point throws a StepError,
 * and nothing here takes back the pieces placed before it. Random draws run in the order obstacle,
 * prop, fence, so reordering the blocks changes what a given random sequence yields.
 */
#include "level/wall_spawner.hpp"

#include "platform/engine/world.hpp"

namespace gb {

WallSpawner::WallSpawner()
    : RandomObjectsnames{"Rock5",          "Rock6",       "City_build2",       "City_build3",
                         "City_build4",    "City_build5", "City_build6",       "City_tawern",
                         "City_warehouse", "Market_1",    "wall_small_group1", "wall_small_group2"},
      RandomObstaclesnames{"1", "2", "3", "4"},
      RandomFencenames{"1", "2", "3"} {}

void WallSpawner::fields(FieldVisitor& v) {
    field(v, "cellNumber", cellNumber);
    field(v, "Wallposition", Wallposition);
    field(v, "SpawnerPosition", SpawnerPosition);
}

Pose WallSpawner::slot_pose(std::size_t slot) const {
    // The list is filled from content, so its length need not match kWallSlotCount; hence the
    // checked access besides the test for an unset point.
    const Object* point =
        checked_at(Wallposition, static_cast<std::ptrdiff_t>(slot), "Wallposition").get();
    if (!point) throw StepError("Wallposition[" + std::to_string(slot) + "] is not set");
    return point->pose();
}

Pose WallSpawner::object_pose() const {
    const Object* point = SpawnerPosition.get();
    if (!point) throw StepError("SpawnerPosition is not set");
    return point->pose();
}

void WallSpawner::start() {
    World& w = world();
    LevelManager& description = find_level_manager(w);
    manager = description.ref_as<LevelManager>();
    const SerializableNode& node =
        checked_at(description.serializedNodes, cellNumber, "serializedNodes");

    WallMaterial = to_text(node.myWallMaterial);
    // A material of "None" skips the walls of every slot, but the exits and extras below still go
    // in.
    if (WallMaterial != "None") {
        for (std::size_t i = 0; i < WallTyp.size(); ++i) {
            const auto& slot =
                checked_at(node.serializedWalls, static_cast<std::ptrdiff_t>(i), "serializedWalls");
            Walls[i] = to_text(slot.myWallTyp);
            // An empty slot asks for no pose, so it needs no point unless it has an exit.
            if (Walls[i] == "None") continue;
            WallTyp[i] = w.load_template("Wall/" + WallMaterial + "/" + Walls[i]);
            w.instantiate(WallTyp[i], slot_pose(i));
        }
    }

    // Exits go in whatever the material, at the same slot point as the piece.
    ExitPrefab = w.load_template("Wall/Goal");
    for (std::size_t i = 0; i < WallTyp.size(); ++i) {
        if (checked_at(node.serializedWalls, static_cast<std::ptrdiff_t>(i), "serializedWalls")
                .Exit) {
            w.instantiate(ExitPrefab, slot_pose(i));
        }
    }

    // Extras share the object point. A random number is drawn only for an
    // extra that is placed; an obstacle rules out the spawner and the prop.
    if (node.UseObstacle) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(RandomObstaclesnames.size()));
        currentObstacle = w.load_template("Obstacles/" + RandomObstaclesnames[k]);
        w.instantiate(currentObstacle, object_pose());
    }
    // The template name carries the cell number: cell 3 loads "Spawner/Spawner3".
    if (!node.UseObstacle && node.UseEnemySpawner) {
        EnemySpawner = w.load_template("Spawner/Spawner" + std::to_string(cellNumber));
        w.instantiate(EnemySpawner, object_pose());
    }
    if (node.RandomObjects && !node.UseObstacle) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(RandomObjectsnames.size()));
        currentObject = w.load_template("RandomArealObjects/" + RandomObjectsnames[k]);
        w.instantiate(currentObject, object_pose());
    }
    // Unlike the prop, the fence does not depend on UseObstacle and can stand together with an
    // obstacle.
    if (node.UseFence) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(RandomFencenames.size()));
        currentFence = w.load_template("Fence/" + RandomFencenames[k]);
        w.instantiate(currentFence, object_pose());
    }
}

}  // namespace gb
