/*
 * Runs an enemy in fixed steps: check health, find the hero, turn to it, then either walk closer
 * or strike. Damage and the step both go through check_health(), and dead_ lets die() run only
 * once and stops later steps while the body waits for removal.
 */
#include "platform/character/enemy_character.hpp"

#include "platform/character/motor.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void EnemyCharacter::fields(FieldVisitor& v) {
    field(v, "health", health);
    field(v, "scoreValue", scoreValue);
    field(v, "moveSpeed", moveSpeed);
    field(v, "sightRange", sightRange);
    field(v, "attackRange", attackRange);
    field(v, "attackDamage", attackDamage);
    field(v, "attackCooldown", attackCooldown);
    field(v, "removeDelay", removeDelay);
    field(v, "deathSounds", deathSounds);
}

void EnemyCharacter::take_damage(float amount, Object*) {
    if (dead_) return;
    health -= amount;
    check_health();
}

// Also called each step because `health` is public: a value set directly to 0 or below kills at
// the next step.
void EnemyCharacter::check_health() {
    if (health <= 0 && !dead_) die();
}

void EnemyCharacter::die() {
    dead_ = true;  // first, so that whatever happens next, it dies only once
    World& w = world();
    if (pay_score) pay_score(scoreValue);
    if (!deathSounds.empty()) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(deathSounds.size()));
        w.service<Audio>().play_at_point(deathSounds[static_cast<std::size_t>(k)],
                                         object().position());
    }
    if (count_death) count_death();
    // Done before the delayed removal, so a search by the old tag no longer finds the body while
    // it lies there.
    object().set_tag(kUntagged);
    w.remove(object(), removeDelay);
    w.emit_event("enemy died", object().name() + " (+" + std::to_string(scoreValue) + ")");
}

const SphereVolume* EnemyCharacter::own_sphere() {
    // Components come and go, and objects change parents, only with a new
    // hierarchy version: until then the first sphere stays the first.
    const std::uint64_t version = world().hierarchy_version();
    // A null result is kept as well, so an enemy without a sphere does not search again each step.
    if (sphere_version_ != version) {
        sphere_ = object().get_component<SphereVolume>();
        sphere_version_ = version;
    }
    return sphere_;
}

void EnemyCharacter::fixed_update() {
    check_health();
    if (dead_) return;
    World& w = world();
    if (!player_.taken()) player_ = w.tag_list("Player");
    Object* hero = w.find_with_tag(player_);
    if (!hero) return;
    Vec3 to_hero = hero->position() - object().position();
    // Distance and facing are level: a height difference neither tilts the enemy nor counts
    // against its ranges.
    to_hero.y = 0;
    const float distance = length(to_hero);
    // The lower bound rules out an offset too short to give a direction.
    if (distance > sightRange || distance < 1e-4f) return;
    object().set_rotation(Quat::look_rotation(to_hero));
    if (distance > attackRange) {
        // Aims for 0.9 of the range so that the enemy ends inside it, not on its edge: with range
        // 1.6 and distance 1.7 it moves at most 0.26.
        const float step = std::min(moveSpeed * Clock::kFixedStep, distance - attackRange * 0.9f);
        const SphereVolume* body = own_sphere();
        move_character(w, object(), normalized(to_hero) * step, body ? body->radius : 0.4f);
        return;
    }
    if (w.time() < next_strike_) return;
    // The cooldown starts even if no living target is found below.
    next_strike_ = w.time() + attackCooldown;
    // Only the first living Damageable is hit, so a hero with several takes one strike's damage.
    for (const auto& c : hero->components()) {
        if (auto* target = dynamic_cast<Damageable*>(c.get()); target && !target->dead()) {
            ++strikes_;
            target->take_damage(attackDamage, &object());
            break;
        }
    }
}

}  // namespace gb
