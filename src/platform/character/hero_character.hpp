#pragma once
// The hero of the character package: moves from the virtual axes
// "Horizontal" and "Vertical" relative to the camera's heading, attacks with
// "RB" (enemies in front within reach), defends with "LB" (blocked hits cost
// stamina instead of most of the health), rolls with "B". Actions spend
// stamina, which comes back over time.
//
// Its death, the first time its health reaches 0 or below: the messages
// "DropRightWeapon" and "DropLeftWeapon" go to its root object, it marks
// itself dead, shows "You are Dead!" and, when the scene has a game
// controller, has the controller's "Spawn" called after the respawn delay
// (or "ResetScene" when the controller has no hero template).
//
// The game clock: the hero writes its time scale into the clock at every
// late step, so a stop of the clock (the goal) holds only while no hero runs;
// a scene without a hero starts with the last time scale a hero wrote.

#include "platform/character/damageable.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/routine.hpp"

namespace gb {

class HeroCharacter : public Component, public Damageable {
    GB_COMPONENT(HeroCharacter)
public:
    // The hero shows the message "ShowText" (a text) as a passing notice.
    HeroCharacter();

    float health = 100;
    float maxHealth = 100;
    float stamina = 300;
    float maxStamina = 300;
    float staminaRegen = 60;  // per second
    float moveSpeed = 5;
    float radius = 0.5f;
    float attackDamage = 40;
    float attackReach = 2.2f;
    float attackCost = 25;
    float attackSeconds = 0.45f;
    float blockCost = 15;
    float blockedShare = 0.1f;  // of a hit's damage that still gets through a block
    float rollSpeed = 10;
    float rollSeconds = 0.4f;
    float rollCost = 40;
    float timeScale = 1;

    // Stance, for animation and the combat assist.
    bool strafing = false;
    bool blocking = false;
    // Equipment: set, the hero lets go of its weapon; set, it takes up equipment.
    bool dropWeapon = false;
    bool pickUpEquipment = false;

    void fields(FieldVisitor& v) override;
    void start() override;
    void fixed_update() override;
    void late_update() override;

    // Clears the drop-weapon flag and raises the weapon again (also by name, "WeaponUp").
    void WeaponUp();
    // Wait 0.3 s, raise the equipment pick-up flag, wait 0.3 s, lower it.
    Routine WeaponRaise();

    void take_damage(float amount, Object* from) override;
    bool dead() const override { return dead_; }
    bool rolling() const;
    bool attacking() const;
    int hits_landed() const { return hits_; }

    // The heading the movement axes are taken relative to (degrees about the
    // vertical axis); the follow camera sets it.
    float view_yaw = 0;

private:
    void attack();
    void die();

    Routine weapon_raise_;
    bool dead_ = false;
    double attack_until_ = 0;
    double roll_until_ = 0;
    Vec3 roll_direction_;
    int hits_ = 0;
};

}  // namespace gb
