/*
 * Turns stored lock flags into visible or hidden lock pictures, and a chosen level into a stored
 * name and a scene change. The select scene's own name decides which world's flags are read.
 * Choosing takes two operations: SelectNextLocklevel stores the name that PlayerMovement later
 * reads at its start, and Selectlevel opens the scene. The menu part depends on the static flag
 * Exit::LevelMenuEnable, which outlives scene changes and tells the menu to open on its level
 * panel.
 */
#include "progression/level_select.hpp"

#include "economy/progress_keys.hpp"
#include "encounters/exit_checkpoint.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "progression/level_progress.hpp"
#include "shell/ad_manager.hpp"
#include "shell/ads_example.hpp"

namespace gb {

namespace {
constexpr std::string_view kLockPrefix = "LockedLevel";
constexpr std::string_view kFirstLevel = "1.1";
}  // namespace

LevelSelectScript::LevelSelectScript() {
    register_operation("CheckLockedLevels", [this] { CheckLockedLevels(); });
    register_text_operation("SelectNextLocklevel",
                            [this](const std::string& w) { SelectNextLocklevel(w); });
    register_text_operation("Selectlevel", [this](const std::string& w) { Selectlevel(w); });
}

void LevelSelectScript::fields(FieldVisitor& v) {
    field(v, "worldIndex", worldIndex);
    field(v, "levelIndex", levelIndex);
    field(v, "image", image);
    field(v, "LevelName", LevelName);
}

void LevelSelectScript::start() {
    for (std::int32_t i = 1; i <= LockLevel::worlds; ++i) {
        // Scene "World2" matches at i = 2 and sets worldIndex to 2. A scene with no matching name
        // keeps the value from content and hides nothing here.
        if (world().scene_name() == "World" + std::to_string(i)) {
            worldIndex = i;
            CheckLockedLevels();
        }
    }
}

void LevelSelectScript::CheckLockedLevels() {
    for (std::int32_t l = 2; l <= LockLevel::levels; ++l) {
        levelIndex = l;
        // Anything but 1 leaves the picture as the scene placed it, so the flags are only ever
        // used to hide locks, not to show them again.
        if (world().store().get_int(keys::level_key(worldIndex, l)) != 1) continue;
        const std::string name = std::string(kLockPrefix) + std::to_string(l);
        Object* lock = world().find(name);
        // A level without a lock object in the scene is passed over; the remaining levels are
        // still checked.
        if (!lock) continue;
        auto* picture = lock->get_component<Image>();
        if (!picture) throw StepError("'" + lock->path() + "' has no picture");
        image = picture->ref_as<Image>();
        picture->set_enabled(false);
    }
}

void LevelSelectScript::SelectNextLocklevel(const std::string& worldLevel) {
    // An entry passing anything but a level of the grid would store a level
    // that cannot be opened; refuse it before the ad and the write.
    if (!keys::is_level_name("Level" + worldLevel))
        throw StepError("'" + worldLevel + "' is not a level (<world>.<level>)");
    // The ad's result is not consulted: the name is stored on the next line whether the video
    // finishes, is skipped or is not ready.
    if (worldLevel != kFirstLevel) AdManager::Instance(world()).AdsExample().ShowRewardedVideo();
    world().store().set_string(keys::LevelName, LevelName + worldLevel);
}

// Neither stores the name nor reads the lock flag, so SelectNextLocklevel has to run first for the
// goal to unlock the right successor.
void LevelSelectScript::Selectlevel(const std::string& worldLevel) {
    world().load_scene("Level" + worldLevel);
}

LevelPanelenable::LevelPanelenable() {
    register_operation("ExitBoolInactive", [this] { ExitBoolInactive(); });
}

void LevelPanelenable::fields(FieldVisitor& v) {
    field(v, "MainMenuPanel", MainMenuPanel);
    field(v, "LevelPanel", LevelPanel);
}

void LevelPanelenable::start() {
    // The panels are required only when the flag is set; an ordinary menu start returns before
    // they are looked at.
    if (!Exit::LevelMenuEnable) return;
    if (!MainMenuPanel || !LevelPanel) throw StepError("the menu panels are not set");
    MainMenuPanel->set_active(false);
    LevelPanel->set_active(true);
}

void LevelPanelenable::ExitBoolInactive() {
    Exit::LevelMenuEnable = false;
}

}  // namespace gb
