#pragma once
// Doors between the rooms of a level, and the level's exit door.
//   DoorOpener   opens its door the first time the player walks in, clears
//                the level of enemies and marks its object as the open door.
//   DoorCloser   beyond a door: closes the door standing open, then removes itself.
//   W2DoorOpener the exit door; holds the count of arenas not yet won.

#include <string>
#include <vector>

#include "platform/engine/animator.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class DoorOpener : public Component {
    GB_COMPONENT(DoorOpener)
public:
    DoorOpener();

    Ref<Collider> DoorOpenerCollider;
    Ref<Animator> anim;
    std::string OpenAnimationName = "OpenTheDoor";
    std::string CloseAnimationName = "CloseTheDoor";
    bool DoorIsOpen = false;
    TemplateRef audioSource;
    std::vector<std::string> OpenDoorSounds;
    std::vector<std::string> CloseDoorSounds;
    std::vector<Ref<Object>> EnemiesOnLife;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;

    void CloseTheDoor();
    void DestroyAllObjects();
};

class DoorCloser : public Component {
    GB_COMPONENT(DoorCloser)
public:
    Ref<DoorOpener> DoorOpenerScript;

    void on_trigger_enter(Collider& other) override;
};

class W2DoorOpener : public Component {
    GB_COMPONENT(W2DoorOpener)
public:
    // Arenas of the level not yet won; the spawners keep it up to date.
    static inline std::int32_t SpawnerCount = 0;
    static inline bool ExitAktivated = false;

    Ref<Animator> anim;
    std::string OpenAnimationName = "OpenTheDoor";
    TemplateRef audioSource;
    std::vector<std::string> OpenDoorSounds;
    std::vector<Ref<Object>> DoorExitImage;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace gb
