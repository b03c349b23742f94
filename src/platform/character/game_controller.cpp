/*
 * Runs the hero's life in the scene as two paths that meet in `place_hero`. `start` launches the
 * `SetUp` routine, which removes the placeholder, waits a frame, loads the template and places the
 * first hero at `spawnPoint`. `Spawn`, called by name after a death, restarts the arena, clears
 * away the old hero and places a new one at the active checkpoint. It relies on what `SetUp` left
 * behind: `heroTemplate` to build from and `currentHero` to clear away.
 */
#include "platform/character/game_controller.hpp"

#include "platform/character/hero_character.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/content.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/mesh_view.hpp"

namespace gb {

GameController::GameController() {
    // The hero's death asks for these two by name through `invoke`, so the strings must match the
    // ones used there.
    register_operation("Spawn", [this] { Spawn(); });
    register_operation("ResetScene", [this] { ResetScene(); });
}

void GameController::fields(FieldVisitor& v) {
    field(v, "spawnPoint", spawnPoint);
    field(v, "heroTemplate", heroTemplate);
    field(v, "respawnDelay", respawnDelay);
    field(v, "removeBody", removeBody);
    field(v, "heroFolder", heroFolder);
    field(v, "heroName", heroName);
    field(v, "heroChoice", heroChoice);
    field(v, "ActiveCheckpoint", ActiveCheckpoint);
    field(v, "soundEmitter", soundEmitter);
    field(v, "spawnSounds", spawnSounds);
    field(v, "heroPlaceholder", heroPlaceholder);
    field(v, "attackControls", attackControls);
    field(v, "fader", fader);
}

GameController* GameController::instance(World& world) {
    // The kept reference is static and can outlast a world, so one that belongs to another world
    // is dropped and the search runs again.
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

void GameController::start() {
    setup_ = SetUp();
    setup_.start();
    if (Animator* f = fader.get()) f->set_trigger("FadeOut");
}

Routine GameController::SetUp() {
    World& w = world();
    currentHero = heroPlaceholder;
    if (Object* placeholder = heroPlaceholder.get()) w.remove(*placeholder);
    co_await next_frame();
    if (Object* controls = attackControls.get()) controls->set_active(true);
    // The saved hero choice; nothing in the game writes it.
    if (heroChoice) heroName = w.store().get_string("SelectedPlayer");
    // A name that names no template (an empty one included) leaves no hero;
    // a broken hero file is reported.
    const std::string path = heroFolder + "/" + heroName;
    heroTemplate =
        resource_path_problem(path).empty() ? w.load_template(path) : TemplateRef{path, nullptr};
    Object* at = spawnPoint.get();
    // `currentHero` was set to the placeholder above, so a hero is placed only once that reference
    // reads empty.
    if (!currentHero && heroTemplate && at) {
        place_hero(at->pose());
        // Moves the reference from the template's root to the first object that carries a
        // `HeroCharacter`, which may be a child; when there is none, the root stays.
        for (Object* o : w.objects()) {
            if (o->get_component<HeroCharacter>() && !o->removed()) {
                currentHero = o->ref();
                break;
            }
        }
    }
}

void GameController::place_hero(const Pose& at) {
    currentHero = world().instantiate(heroTemplate, at).ref();
    world().emit_event("hero", "placed at " + std::to_string(at.position.x) + ", " +
                                   std::to_string(at.position.z));
}

void GameController::Spawn() {
    World& w = world();
    if (request_interstitial) request_interstitial(w);
    if (Component* arena = ActiveSpawner.get()) {
        if (Animator* f = fader.get()) f->set_trigger("FadeIn");
        arena->call("Restart");
        if (soundEmitter && !spawnSounds.empty()) {
            Object* checkpoint = ActiveCheckpoint.get();
            if (!checkpoint) throw StepError("no active checkpoint to bring the hero back to");
            play_random_on_emitter(w, soundEmitter, spawnSounds, checkpoint->pose());
        }
    }
    Object* checkpoint = ActiveCheckpoint.get();
    // The check above runs only when a spawn sound is due; this one covers the other cases before
    // the checkpoint is used.
    if (!checkpoint) throw StepError("no active checkpoint to bring the hero back to");
    Object* point = spawnPoint.get();
    if (point) point->set_position(checkpoint->position());
    if (!heroTemplate || !point) return;
    // The old hero has to be dealt with first, because `place_hero` overwrites `currentHero`.
    if (Object* old = currentHero.get()) {
        if (removeBody) {
            w.remove(*old);
        } else {
            leave_body(*old);
        }
    }
    place_hero(checkpoint->pose());
}

void GameController::leave_body(Object& hero) {
    // The body stays where it fell, with nothing left that acts or collides.
    for (const auto& component : hero.components()) {
        if (!dynamic_cast<MeshView*>(component.get())) world().remove(*component);
    }
    // The follow camera finds its hero by tag, so a body that kept its tag could be followed
    // instead of the new hero.
    hero.set_tag(kUntagged);
}

void GameController::ResetScene() {
    world().load_scene(world().scene_name());
}

}  // namespace gb
