/*
 * Turns the player's contact with trigger volumes into door animations, sounds and "door" events.
 * DoorOpener and DoorCloser meet through a tag: an opened door tags its object "DoorOpener", and
 * the closer looks that tag up and calls CloseTheDoor. W2DoorOpener works apart from them, on
 * class-wide values that its start resets.
 */
#include "encounters/doors.hpp"

#include "platform/engine/audio.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

bool is_player(const Collider& other) {
    return other.object().compare_tag("Player");
}

}  // namespace

DoorOpener::DoorOpener() {
    register_operation("CloseTheDoor", [this] { CloseTheDoor(); });
    register_operation("DestroyAllObjects", [this] { DestroyAllObjects(); });
}

void DoorOpener::fields(FieldVisitor& v) {
    field(v, "DoorOpenerCollider", DoorOpenerCollider);
    field(v, "anim", anim);
    field(v, "OpenAnimationName", OpenAnimationName);
    field(v, "CloseAnimationName", CloseAnimationName);
    field(v, "audioSource", audioSource);
    field(v, "OpenDoorSounds", OpenDoorSounds);
    field(v, "CloseDoorSounds", CloseDoorSounds);
}

void DoorOpener::start() {
    DoorIsOpen = false;
}

void DoorOpener::on_trigger_enter(Collider& other) {
    if (!is_player(other)) return;
    // DoorCloser finds the door by this tag, and CloseTheDoor takes it off again, so a closed door
    // is no longer found.
    object().set_tag("DoorOpener");
    DestroyAllObjects();
    if (Animator* animator = anim.get()) {
        animator->set_trigger(OpenAnimationName);
        play_random_on_emitter(world(), audioSource, OpenDoorSounds, object().pose());
    }
    // This handler does not test DoorIsOpen, so opening only once rests on removing this volume.
    if (Collider* volume = DoorOpenerCollider.get()) world().remove(*volume);
    DoorIsOpen = true;
    world().emit_event("door", object().path() + " opened");
}

void DoorOpener::CloseTheDoor() {
    // The operation can be called on a door that has not been opened; it then does nothing.
    if (!DoorIsOpen) return;
    object().set_tag(kUntagged);
    if (Animator* animator = anim.get()) {
        animator->set_trigger(CloseAnimationName);
        play_random_on_emitter(world(), audioSource, CloseDoorSounds, object().pose());
    }
    // The event on the next line still reads the object's path, which relies on remove not
    // destroying the object at once.
    world().remove(object());
    world().emit_event("door", object().path() + " closed");
}

// Searches the whole world by tag, not just the room at hand. EnemiesOnLife ends up holding
// references to the enemies this call has removed, and a further call replaces them.
void DoorOpener::DestroyAllObjects() {
    EnemiesOnLife.clear();
    for (Object* enemy : world().find_all_with_tag("Enemy")) {
        EnemiesOnLife.push_back(enemy->ref());
        world().remove(*enemy);
    }
}

void DoorCloser::on_trigger_enter(Collider& other) {
    if (!is_player(other)) return;
    if (Object* open = world().find_with_tag("DoorOpener")) {
        DoorOpener* opener = open->get_component<DoorOpener>();
        // The throw also skips the removal at the end, so the closer stays in place when the
        // tagged object is set up wrongly.
        if (!opener)
            throw StepError("object '" + open->path() +
                            "' is tagged \"DoorOpener\" but has no DoorOpener");
        DoorOpenerScript = opener->ref_as<DoorOpener>();
        opener->CloseTheDoor();
    }
    // Reached even when no open door was found: the player's first contact uses the closer up
    // either way.
    world().remove(object());
}

void W2DoorOpener::fields(FieldVisitor& v) {
    field(v, "anim", anim);
    field(v, "OpenAnimationName", OpenAnimationName);
    field(v, "audioSource", audioSource);
    field(v, "OpenDoorSounds", OpenDoorSounds);
}

void W2DoorOpener::start() {
    // Both values are static and would otherwise carry over from a level played before.
    SpawnerCount = 0;
    ExitAktivated = false;
    DoorExitImage.clear();
    // Markers are gathered once, here; one created later is not hidden when the exit opens.
    for (Object* marker : world().find_all_with_tag("DoorExitImage"))
        DoorExitImage.push_back(marker->ref());
}

void W2DoorOpener::on_trigger_enter(Collider& other) {
    if (!is_player(other)) return;
    Animator* animator = anim.get();
    if (!ExitAktivated && animator) {
        animator->set_trigger(OpenAnimationName);
        ExitAktivated = true;
        for (const auto& marker : DoorExitImage) {
            if (Object* m = marker.get()) m->set_active(false);
        }
        play_random_on_emitter(world(), audioSource, OpenDoorSounds, object().pose());
        world().emit_event("door", "exit door opened");
    }
    if (SpawnerCount <= 0 && animator) {
        animator->set_trigger(OpenAnimationName);
        ExitAktivated = true;
        play_random_on_emitter(world(), audioSource, OpenDoorSounds, object().pose());
    }
}

}  // namespace gb
