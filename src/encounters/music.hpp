#pragma once
// Sound of a level:
//   Music        on the player: blends between the out-of-combat and the
//                in-combat mix (blend times from the tempo) and plays stings
//                and enemy-spawn sounds on the "BattlePlayer" source.
//   LevelSounds  an ambient sting at a fixed interval, for the whole level.
//   PlaySound    a clip on a named source at start and/or on player entry.
//   MenuSounds   a menu clip chosen by index.

#include <string>
#include <vector>

#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/routine.hpp"

namespace gb {

class Music : public Component {
    GB_COMPONENT(Music)
public:
    Music();

    std::string outOfCombat = "outOfCombat";
    std::string inCombat = "inCombat";
    std::vector<std::string> stings;
    std::vector<std::string> EnemySpawnSounds;
    Ref<AudioSource> stingSource;
    float bpm = 128;
    float m_TransitionIn = 0;
    float m_TransitionOut = 0;
    float m_QuarterNote = 0;

    void fields(FieldVisitor& v) override;
    void start() override;

    void StopBattleMusic();
    void PlayBattleMusic();
    void PlaySting2();
    void PlayEnemySpawnSounds();

private:
    void play_random(const std::vector<std::string>& clips, const char* what);
};

class LevelSounds : public Component {
    GB_COMPONENT(LevelSounds)
public:
    bool PlaySounds = true;
    Routine stingRoutine;
    float startWait = 5;
    float spawnWait = 20;
    Ref<AudioSource> stingSource;
    std::vector<std::string> stings;

    void fields(FieldVisitor& v) override;
    void start() override;
    Routine SpawnWaves();
};

class PlaySound : public Component {
    GB_COMPONENT(PlaySound)
public:
    std::string SourceName;
    std::vector<std::string> Sounds;
    std::int32_t ClipNumber = 0;
    bool Randomsound = false;
    bool _start = false;
    bool _trigger = false;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;

private:
    void draw_clip();
    void play();
    Ref<AudioSource> MenuSource;
};

class MenuSounds : public Component {
    GB_COMPONENT(MenuSounds)
public:
    // Menu buttons send the message "PlaySound" with the clip's index.
    MenuSounds();

    Ref<AudioSource> MenuSource;
    std::vector<std::string> UISounds;

    void fields(FieldVisitor& v) override;
    void PlaySound(std::int32_t index);
};

}  // namespace gb
