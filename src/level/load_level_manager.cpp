/*
 * Turns the level name in the store into two placed templates: the description, then the playing
 * field at the pose of ArealPosition.
 */
#include "level/load_level_manager.hpp"

#include "economy/progress_keys.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void LoadLevelManager::fields(FieldVisitor& v) {
    field(v, "LevelManager", LevelManager);
    field(v, "LevelName", LevelName);
    field(v, "Areal", Areal);
    field(v, "ArealPosition", ArealPosition);
}

void LoadLevelManager::start() {
    World& w = world();
    LevelName = w.store().get_string(keys::LevelName);
    // A saved name of Level1.2 loads ArealAndLevelmanager/Level1.2.
    LevelManager = w.load_template(std::string(kLevelDescriptionFolder) + LevelName);
    // The description comes first, so it exists when the field's builders look for it.
    w.instantiate(LevelManager);
    Areal = w.load_template(kPlayingFieldPath);
    if (!Areal) throw StepError("no stored template at '" + Areal.path + "'");
    Object* at = ArealPosition.get();
    // The field has no default place, so an unset point ends the step.
    if (!at) throw StepError("ArealPosition is not set");
    w.instantiate(Areal, at->pose());
}

}  // namespace gb
