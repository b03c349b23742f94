/*
 * Builds the outer ring in index order: record j of the level description picks the pieces and
 * Borderposition[j] gives the pose. The description is found by its tag, so it must be in the
 * world before start runs.
 */
#include "level/border_spawner.hpp"

#include "platform/engine/world.hpp"

namespace gb {

void BorderSpawner::fields(FieldVisitor& v) {
    field(v, "Borderposition", Borderposition);
}

void BorderSpawner::start() {
    World& w = world();
    LevelManager& description = find_level_manager(w);
    manager = description.ref_as<LevelManager>();
    for (std::size_t j = 0; j < WallTyp.size(); ++j) {
        const auto index = static_cast<std::ptrdiff_t>(j);
        const SerializableBorder& segment =
            checked_at(description.serializedBorder, index, "serializedBorder");
        WallMaterial[j] = to_text(segment.myWallMaterial);
        Walls[j] = to_text(segment.myWallTyp);
        // A segment without a piece stays open, even when its exit flag is set.
        if (Walls[j] == "None" || WallMaterial[j] == "None") continue;
        // Looked up only after the skip above, so a segment that stays open needs no point.
        const Object* point = checked_at(Borderposition, index, "Borderposition").get();
        if (!point) throw StepError("Borderposition[" + std::to_string(j) + "] is not set");
        // Material City with piece Door loads Wall/City/Door.
        WallTyp[j] = w.load_template("Wall/" + WallMaterial[j] + "/" + Walls[j]);
        w.instantiate(WallTyp[j], point->pose());
        ExitPrefab = w.load_template("Wall/Goal");
        if (segment.Exit) w.instantiate(ExitPrefab, point->pose());
    }
}

}  // namespace gb
