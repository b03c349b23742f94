#pragma once
// The two trigger pieces a level puts in the player's way.
//   Exit        shows the level's exit menu panel each time the player walks in.
//   Checkpoint  an invisible marker; walking in makes it the place the hero
//               comes back to after a death.

#include <cstdint>

#include "platform/character/game_controller.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"
#include "platform/mesh/mesh_view.hpp"

namespace gb {

class Exit : public Component {
    GB_COMPONENT(Exit)
public:
    // Tells the menu scene to open the level panel instead of the main menu
    // the next time it starts. Kept for the whole run, across scene changes;
    // the menus set and clear it, the exit itself never touches it.
    static inline bool LevelMenuEnable = false;

    // The scene's "ExitMenuPanel", found and switched off when the exit starts.
    Ref<Object> ExitMenu;

    void start() override;
    void on_trigger_enter(Collider& other) override;
};

class Checkpoint : public Component {
    GB_COMPONENT(Checkpoint)
public:
    // The visible marker, hidden when the checkpoint starts.
    Ref<MeshView> MyMeshrenderer;
    // The scene's game controller, found when the checkpoint starts.
    Ref<::gb::GameController> GameController;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace gb
