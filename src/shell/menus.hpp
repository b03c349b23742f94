#pragma once
// The components behind the menu screens and the app-wide settings. Their
// operations are called by screen controls wired in content.
//   GUI_Settings           the escape-key menu panel; scene changes, the
//                          victory button, quitting
//   SoundVolume            three volume controls writing exposed mixer parameters
//   ScrollbarSavePosition  keeps a scrollbar's position in the saved progress
//   TargetFrameRate        vertical sync off, frame rate cap held every frame
//   Links                  opens the seven external addresses (content/links.json)

#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

class GUI_Settings : public Component {
    GB_COMPONENT(GUI_Settings)
public:
    // The panel the escape key shows and hides.
    Ref<Object> MenuPanel;
    // Whether the panel is meant to be shown.
    bool activated = false;

    GUI_Settings();

    void fields(FieldVisitor& v) override;
    void start() override;
    void late_update() override;

    // On the frame the escape key went down: flips `activated`, shows the
    // cursor and shows or hides the panel. The game keeps running behind it.
    void InputEscape();
    // Opens the scene of that name, replacing this one.
    void LevelName(const std::string& name);
    // Asks the platform to quit.
    void CloseApp();
    // Sets Exit.LevelMenuEnable, then opens the scene `worldLevel`.
    void VictoryButton(const std::string& worldLevel);
};

class SoundVolume : public Component {
    GB_COMPONENT(SoundVolume)
public:
    // Mixers by name (audio.json); the three may be the same.
    std::string ActionMixer;
    std::string FootMixer;
    std::string SoundMixer;

    SoundVolume();

    void fields(FieldVisitor& v) override;

    // Each passes its value unchanged to one exposed mixer parameter.
    void ActionLvl(float sfxLvl);   // ActionMixer "sfxVol1"
    void FootLvl(float footLvl);    // FootMixer "sfxVol2"
    void SoundLvl(float soundLvl);  // SoundMixer "MusicVol"
};

class ScrollbarSavePosition : public Component {
    GB_COMPONENT(ScrollbarSavePosition)
public:
    Ref<Scrollbar> scrollbar;
    // The saved progress key (a float) of the position.
    std::string SaveName;
    // The position saved last.
    float Valeu = 0;

    ScrollbarSavePosition();

    void fields(FieldVisitor& v) override;
    // The scrollbar takes the saved position, or 1 when none is saved; its
    // listeners hear the change.
    void start() override;
    // Saves the scrollbar's current position (the argument is not used) and
    // flushes the saved progress.
    void VolumeControl(float volumeControl);
};

class TargetFrameRate : public Component {
    GB_COMPONENT(TargetFrameRate)
public:
    std::int32_t target = 30;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
};

class Links : public Component {
    GB_COMPONENT(Links)
public:
    // The file (under the content root) that holds the seven addresses.
    static constexpr const char* kFile = "links.json";

    Links();

    void LinkToVelmora();
    void LinkToMusicQuillfen();
    void LinkToMusicDunraith();
    void LinkToGooglePlay();
    void LinkToTolvane();
    void LinkToAshcrest();
    void LinkToMorvale2();

private:
    // Opens the address stored for `operation`; a missing or broken file or a
    // missing address ends the step.
    void open(const char* operation);
};

}  // namespace gb
