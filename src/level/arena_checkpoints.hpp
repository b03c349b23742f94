#pragma once
// The check that keeps a hero from being shut out of an arena: doors close
// behind the hero for good, so a hero who dies in an arena has to come back
// inside it. Every way into every arena therefore needs a checkpoint just
// inside it, in the level scene.

#include <string>
#include <vector>

#include "level/level_checks.hpp"
#include "level/level_description.hpp"
#include "platform/engine/content.hpp"

namespace gb {

// Problems of `scene` (stored as `scene_file`) for the level `description`
// built on the playing field `field`: each way into an arena (from a
// neighbouring cell through a gap or a door, or through a gap in the
// border) that has no checkpoint inside the arena near it, naming the cell.
std::vector<LevelProblem> check_arena_checkpoints(const LevelManager& description,
                                                  const Template& field, const SceneSpec& scene,
                                                  const std::string& scene_file);

}  // namespace gb
