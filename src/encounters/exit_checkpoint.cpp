/*
 * Handles two trigger volumes that react only to the player: one shows the exit menu, the other
 * becomes the respawn place. Each looks up its partner in start and keeps a reference for later
 * contacts. Exit fails at start without its panel, while Checkpoint accepts a missing controller
 * there and raises a StepError only on contact.
 */
#include "encounters/exit_checkpoint.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

constexpr std::string_view kExitMenuPanel = "ExitMenuPanel";

bool is_player(const Collider& other) {
    return other.object().compare_tag("Player");
}

}  // namespace

void Exit::start() {
    Object* panel = world().find(kExitMenuPanel);
    if (!panel) throw StepError("no object named \"ExitMenuPanel\" to show at the exit");
    // The reference is taken before the panel is hidden, so the contact handler can show it
    // without another search by name.
    ExitMenu = panel->ref();
    panel->set_active(false);
}

void Exit::on_trigger_enter(Collider& other) {
    if (!is_player(other)) return;
    Object* panel = ExitMenu.get();
    if (!panel) throw StepError("the exit menu panel is gone");
    panel->set_active(true);
    world().emit_event("exit", "exit menu shown");
}

void Checkpoint::fields(FieldVisitor& v) {
    field(v, "MyMeshrenderer", MyMeshrenderer);
}

void Checkpoint::start() {
    // A checkpoint without a marker is invisible already.
    if (MeshView* marker = MyMeshrenderer.get()) marker->set_enabled(false);
    // Left null when no controller exists yet, which makes the contact handler look again.
    GameController = nullptr;
    if (::gb::GameController* controller = ::gb::GameController::instance(world()))
        GameController = controller->ref_as<::gb::GameController>();
}

void Checkpoint::on_trigger_enter(Collider& other) {
    if (!is_player(other)) return;
    // Contacts are found before the frame's start hooks run, so a player
    // standing in the checkpoint when the scene opens arrives first.
    if (!GameController) {
        if (::gb::GameController* found = ::gb::GameController::instance(world()))
            GameController = found->ref_as<::gb::GameController>();
    }
    ::gb::GameController* controller = GameController.get();
    if (!controller) throw StepError("no game controller to hand the checkpoint to");
    // Each contact overwrites the previous choice, so the checkpoint touched last counts, even one
    // visited before.
    controller->ActiveCheckpoint = object().ref();
    world().emit_event("checkpoint", object().path() + " is the respawn place");
}

}  // namespace gb
