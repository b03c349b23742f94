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
// The combat assist (hero_assist.cpp): every frame the nearest enemy is
// searched; an attack press or a held defend near it turns the hero toward it
// and fights in strafing stance, with the camera locked on it; the on-screen
// control sets "UIAttack" (an enemy near) and "UINonAttack" switch.
//
// The game clock: the hero writes its time scale into the clock at every
// late step, so a stop of the clock (the goal) holds only while no hero runs;
// a scene without a hero starts with the last time scale a hero wrote.

#include "platform/character/damageable.hpp"
#include "platform/character/turning.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/routine.hpp"

#include <cstdint>
#include <vector>

namespace gb {

class Collider;
class FollowCamera;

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

    // --- Combat assist -----------------------------------------------------
    bool isAxisInUse = false;
    Ref<Object> UIAttack;
    Ref<Object> UINonAttack;
    bool UIActiv = false;
    float destectDistance = 6;
    Ref<Object> closest;
    std::vector<Ref<Object>> gos;
    float speedRotation = 0;
    float AttackSpeedRotation = 30;
    float DefenseSpeedRotation = 10;
    bool RotateToEnemy = false;
    bool defenseBool = false;
    static inline bool CameraLockAt = false;
    // The defend control is a touch control (down raises the shield, up drops
    // it) rather than a button that is read while held.
    bool touchInput = true;
    // Set, the hero is held still (LockPlayer every frame).
    bool locked = false;

    void FindClosestEnemy();
    void RotateTo(const Vec3& target);
    void UIAttackEnable();
    void LockPlayer();
    void CloseApp();

private:
    void assist_fields(FieldVisitor& v);
    void assist_start();
    void assist_input();
    void sync_camera_lock();

    void attack();
    void arm_weapons(bool armed);
    void die();

    Routine weapon_raise_;
    bool dead_ = false;
    double attack_until_ = 0;
    double roll_until_ = 0;
    Vec3 roll_direction_;
    int hits_ = 0;
    std::int64_t attack_frame_ = -1;  // the frame the last attack began in
    Ref<FollowCamera> camera_;
    bool had_target_ = false;
    EnemySearchMemo search_;
    Vec2 move_input_;
    float current_speed_ = 0;
    // The rotation for view_yaw, kept while it stays the same to the bit.
    bool view_known_ = false;
    std::uint32_t view_yaw_bits_ = 0;
    Quat view_rotation_;
    // Working lists of arm_weapons, kept to save allocating them at every step.
    std::vector<Object*> weapon_walk_;
    std::vector<Collider*> weapon_volumes_;
};

}  // namespace gb
