#include "platform/character/game_controller.hpp"

#include "platform/engine/world.hpp"

namespace gb {

GameController* GameController::instance(World& world) {
    if (GameController* kept = instance_.get(); kept && &kept->world() == &world) return kept;
    instance_.reset();
    for (Object* object : world.objects()) {
        if (!object->active_in_hierarchy()) continue;
        if (auto* controller = object->get_component<GameController>()) {
            instance_ = controller->ref_as<GameController>();
            return controller;
        }
    }
    return nullptr;
}

}  // namespace gb
