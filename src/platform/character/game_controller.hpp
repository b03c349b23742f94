#pragma once
// The level's game controller: it replaces the scene's placeholder hero by
// the hero template when the level starts, and brings the hero back after a
// death: an interstitial ad is asked for, the arena the hero died in is
// reset, a spawn sound plays at the active checkpoint and a new hero is
// placed there. One per scene, reachable class-wide.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/animator.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/routine.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class GameController : public Component {
    GB_COMPONENT(GameController)
public:
    GameController();

    Ref<Object> spawnPoint;
    TemplateRef heroTemplate;
    float respawnDelay = 3;
    bool removeBody = false;
    std::string heroFolder = "Heroes";
    std::string heroName = "Hero";
    bool heroChoice = false;
    Ref<Object> ActiveCheckpoint;  // set by the checkpoints
    Ref<Component> ActiveSpawner;  // the arena the hero fights in; its "Restart" is called
    TemplateRef soundEmitter;
    std::vector<std::string> spawnSounds;
    Ref<Object> heroPlaceholder;
    Ref<Object> attackControls;
    Ref<Animator> fader;
    Ref<Object> currentHero;

    // What asking for an interstitial ad means; the game sets it.
    static inline std::function<void(World&)> request_interstitial;

    void fields(FieldVisitor& v) override;
    void start() override;

    bool hero_template() const { return static_cast<bool>(heroTemplate); }
    void Spawn();
    void ResetScene();

    // The first game controller of the scene, found when first asked for and
    // kept until its object is removed; nullptr when the scene has none.
    static GameController* instance(World& world);

private:
    Routine SetUp();
    void place_hero(const Pose& at);
    void leave_body(Object& hero);

    Routine setup_;
    static inline Ref<GameController> instance_;
};

}  // namespace gb
