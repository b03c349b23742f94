/*
 * Breaks objects hit by weapons, drops items and ends objects on a timer. A weapon contact runs
 * from on_trigger_enter() through sound, particles and hit points to destruct(), which swaps the
 * object for its broken version and may throw out an item. The dropper mode uses the same
 * random_item() but does its work in start(). Objects leave through World::remove(), often with a
 * delay.
 */
#include "player/hit_effects.hpp"

#include "platform/character/rigid_body.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void InstantiatePrefab::fields(FieldVisitor& v) {
    field(v, "SpawnByStart", SpawnByStart);
    field(v, "SpawnAfterTrigger", SpawnAfterTrigger);
    field(v, "DestroyontherObject", DestroyontherObject);
    field(v, "destructibleObject", destructibleObject);
    field(v, "HP", HP);
    field(v, "damage", damage);
    field(v, "ObjectReplace", ObjectReplace);
    field(v, "ParticleObject", ParticleObject);
    field(v, "ItemDropAfterDead", ItemDropAfterDead);
    field(v, "ItemLifeTime", ItemLifeTime);
    field(v, "SoundHit", SoundHit);
    field(v, "SoundDestruct", SoundDestruct);
}

const TemplateRef* InstantiatePrefab::random_item() {
    // Has to come before the draw, since an empty list has no index to pick.
    if (ItemDropAfterDead.empty()) return nullptr;
    const auto i = world().random().range(0, static_cast<std::int32_t>(ItemDropAfterDead.size()));
    const TemplateRef& item = ItemDropAfterDead[static_cast<std::size_t>(i)];
    return item ? &item : nullptr;
}

void InstantiatePrefab::start() {
    if (SpawnAfterTrigger && !ObjectReplace) {
        // Reported once; the object still breaks, with no broken version left behind.
        world().report(this, "start", "ObjectReplace is not set: a destructible needs its broken version");
    }
    if (!SpawnByStart) return;
    World& w = world();
    if (const TemplateRef* item = random_item()) {
        Object& dropped = w.instantiate(*item, object().pose());
        w.emit_event("item", "dropped " + dropped.name());
    }
    // The dropper is removed even when the draw gave no item. An item dropped here gets no
    // lifetime, unlike one from destruct().
    w.remove(object());
}

void InstantiatePrefab::AddParticle(const Vec3& position) {
    if (!ParticleObject) return;
    World& w = world();
    Object& burst = w.instantiate(ParticleObject, Pose{position, object().rotation()});
    w.remove(burst, 1);
}

void InstantiatePrefab::on_trigger_enter(Collider& other) {
    if (!SpawnAfterTrigger || broken_ || !other.object().compare_tag("Weapon")) return;
    World& w = world();
    const Vec3 here = object().position();
    if (!SoundHit.empty()) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(SoundHit.size()));
        w.service<Audio>().play_at_point(SoundHit[static_cast<std::size_t>(k)], here);
    }
    AddParticle(here);
    // With the default 100 HP and 25 damage the count goes 75, 50, 25, 0, and the fourth hit
    // breaks the object. The test is for 0 or less, so damage that doesn't divide HP evenly works
    // too.
    HP -= damage;
    w.emit_event("destructible", object().name() + " struck, " + std::to_string(HP) + " HP left");
    if (HP <= 0) destruct();
}

void InstantiatePrefab::destruct() {
    World& w = world();
    // The object is gone at the end of this frame; later contacts in the same
    // frame must not break it a second time.
    broken_ = true;
    // One copy of the pose places the sound, the broken version and the item, so all three match
    // where the object stood.
    const Pose pose = object().pose();
    if (!SoundDestruct.empty()) w.service<Audio>().play_at_point(SoundDestruct, pose.position);
    Object* replacement = ObjectReplace ? &w.instantiate(ObjectReplace, pose) : nullptr;
    if (DestroyontherObject) {
        if (Object* companion = destructibleObject.get()) w.remove(*companion);
    }
    w.remove(object());
    if (replacement) w.remove(*replacement, 5);
    // The name can still be read after remove(), because the object lasts until the end of the
    // frame.
    w.emit_event("destructible", object().name() + " broken");
    if (const TemplateRef* item = random_item()) {
        Object& dropped = w.instantiate(*item, Pose{pose.position + Vec3{0, 2, 0}, pose.rotation});
        if (auto* body = dropped.get_component<RigidBody>()) {
            // Backwards and up: a forward of (0, 0, 1) gives (0, 100, -100). The same vector
            // serves as torque, so the item tumbles as it flies. An item without a RigidBody gets
            // no push.
            const Vec3 push = (-object().forward() + Vec3{0, 1, 0}) * 100.0f;
            body->add_force(push);
            body->add_torque(push);
        }
        w.remove(dropped, ItemLifeTime);
        w.emit_event("item", "dropped " + dropped.name());
    }
}

void EnableDestroy::fields(FieldVisitor& v) {
    field(v, "destroy", destroy);
    field(v, "Timer", Timer);
    field(v, "deactive", deactive);
}

void EnableDestroy::start() {
    // Both flags may be set: the removal is requested with Timer as its delay, then the object is
    // switched off right away.
    if (destroy) world().remove(object(), Timer);
    if (deactive) object().set_active(false);
}

}  // namespace gb
