#pragma once
// An enemy of the character package: it notices the hero (the object tagged
// "Player"), walks to it, strikes with a cooldown and takes hits. The first
// time its health reaches 0 or below it dies, exactly once: it pays its score
// value, plays a death sound, counts itself out of the living enemies, drops
// the tag "Enemy" and is removed 4 s later.
//
// The game decides what paying and counting mean (the score counter, the
// arenas' count of living enemies) by setting the two class-wide hooks.

#include <functional>
#include <string>
#include <vector>

#include "platform/character/damageable.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/tag_list.hpp"

namespace gb {

class SphereVolume;

class EnemyCharacter : public Component, public Damageable {
    GB_COMPONENT(EnemyCharacter)
public:
    float health = 100;
    std::int32_t scoreValue = 1;
    float moveSpeed = 3;
    float sightRange = 20;
    float attackRange = 1.6f;
    float attackDamage = 10;
    float attackCooldown = 1.5f;
    float removeDelay = 4;
    std::vector<std::string> deathSounds;

    // Class-wide: what an enemy's death pays and counts.
    static inline std::function<void(std::int32_t score_value)> pay_score;
    static inline std::function<void()> count_death;

    void fields(FieldVisitor& v) override;
    void fixed_update() override;

    void take_damage(float amount, Object* from) override;
    bool dead() const override { return dead_; }
    int strikes() const { return strikes_; }

private:
    void check_health();
    void die();
    // get_component<SphereVolume>(), kept while the hierarchy version stays.
    const SphereVolume* own_sphere();

    bool dead_ = false;
    double next_strike_ = 0;
    int strikes_ = 0;
    TagList player_;  // "Player", taken at the first step
    const SphereVolume* sphere_ = nullptr;
    std::uint64_t sphere_version_ = 0;  // 0: never looked up (versions start at 1)
};

}  // namespace gb
