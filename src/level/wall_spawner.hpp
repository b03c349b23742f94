#pragma once
// The builder of one cell of the playing field. When its cell starts it reads
// the cell's record of the level description and places, at the top of the
// scene: the wall or door piece of each wall slot, the exit pieces, and the
// cell's extras (obstacle, enemy spawner, random prop, fence).

#include <string>
#include <vector>

#include "level/level_description.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class WallSpawner : public Component {
    GB_COMPONENT(WallSpawner)
public:
    WallSpawner();

    Ref<LevelManager> manager;
    std::int32_t cellNumber = 0;
    std::vector<Ref<Object>> Wallposition{kWallSlotCount};
    std::vector<TemplateRef> WallTyp{kWallSlotCount};
    TemplateRef ExitPrefab;
    std::string WallMaterial;
    std::vector<std::string> Walls{kWallSlotCount};
    TemplateRef EnemySpawner;
    Ref<Object> SpawnerPosition;
    std::vector<std::string> RandomObjectsnames;
    TemplateRef currentObject;
    std::vector<std::string> RandomObstaclesnames;
    TemplateRef currentObstacle;
    std::vector<std::string> RandomFencenames;
    TemplateRef currentFence;

    // Only the per-cell settings come from content; the name tables are fixed.
    void fields(FieldVisitor& v) override;
    void start() override;

private:
    Pose slot_pose(std::size_t slot) const;
    Pose object_pose() const;
};

}  // namespace gb
