#pragma once
// The level select scenes and the menu's way back to them.
//   LevelSelectScript  in a world's select scene ("World1" ... "World3"): hides
//                      the lock picture of every unlocked level when the
//                      scene starts; its operations store the chosen level
//                      (with a rewarded video for all but the very first)
//                      and open a level scene.
//   LevelPanelenable   on the main menu: after a finished level it opens the
//                      level panel instead of the main menu panel.

#include <cstdint>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

class LevelSelectScript : public Component {
    GB_COMPONENT(LevelSelectScript)
public:
    // The world of this select scene, found when the scene starts.
    std::int32_t worldIndex = 0;
    // The level whose flag was examined last.
    std::int32_t levelIndex = 0;
    // The lock picture hidden last.
    Ref<Image> image;
    // Prefix of level names.
    std::string LevelName = "Level";

    LevelSelectScript();

    void fields(FieldVisitor& v) override;
    void start() override;

    // Hides the lock picture ("LockedLevel<l>") of every unlocked level 2..24
    // of worldIndex; a lock object without a picture ends the step.
    void CheckLockedLevels();
    // Stores "LevelName" = LevelName + worldLevel (like "1.1"), asking for a
    // rewarded video first unless worldLevel is "1.1". A text that is not
    // "<world>.<level>" of the level grid ends the step with nothing done.
    void SelectNextLocklevel(const std::string& worldLevel);
    // Opens the scene "Level" + worldLevel, replacing this one.
    void Selectlevel(const std::string& worldLevel);
};

class LevelPanelenable : public Component {
    GB_COMPONENT(LevelPanelenable)
public:
    Ref<Object> MainMenuPanel;
    Ref<Object> LevelPanel;

    LevelPanelenable();

    void fields(FieldVisitor& v) override;
    void start() override;

    // Clears the flag, so the next start of the menu shows the main menu.
    void ExitBoolInactive();
};

}  // namespace gb
