// The hero's combat assist: the nearest-enemy search, the turn toward it
// while attacking or defending near it, the attack and non-attack control
// sets, the back key and the hold while the hero is locked.

#include <cmath>

#include "platform/character/follow_camera.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/turning.hpp"
#include "platform/engine/animator.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

namespace {
constexpr const char* kDefendControl = "LB";
constexpr const char* kRollControl = "B";
}  // namespace

void HeroCharacter::assist_fields(FieldVisitor& v) {
    field(v, "destectDistance", destectDistance);
    field(v, "AttackSpeedRotation", AttackSpeedRotation);
    field(v, "DefenseSpeedRotation", DefenseSpeedRotation);
    field(v, "touchInput", touchInput);
}

void HeroCharacter::assist_start() {
    World& w = world();
    w.service<Ui>().set_cursor_visible(false);
    Object* attack_set = w.find_with_tag("UIAttack");
    Object* other_set = w.find_with_tag("UINonAttack");
    UIAttack = attack_set ? attack_set->ref() : Ref<Object>();
    UINonAttack = other_set ? other_set->ref() : Ref<Object>();
    if (attack_set) attack_set->set_active(false);
}

void HeroCharacter::FindClosestEnemy() {
    find_closest_enemy(world(), object().position(), gos, closest, search_);
    // A target that is gone or dying (retagged) ends the fighting stance. A
    // hero that never had a target keeps its stance: defending with no enemy
    // in sight still raises the shield.
    Object* target = closest.get();
    if (!target && !had_target_) return;
    had_target_ = true;
    if (!target || !target->compare_tag("Enemy")) {
        strafing = false;
        blocking = false;
        CameraLockAt = false;
    }
}

void HeroCharacter::RotateTo(const Vec3& target) {
    Object& self = object();
    const Vec3 here = self.position();
    const Vec3 direction{target.x - here.x, 0, target.z - here.z};
    const Quat wanted = Quat::look_rotation(direction);
    self.set_rotation(slerp(self.rotation(), wanted, speedRotation * world().clock().delta_time()));
}

void HeroCharacter::UIAttackEnable() {
    Object* attack_set = UIAttack.get();
    Object* other_set = UINonAttack.get();
    if (!attack_set || !other_set) return;
    other_set->set_active(!UIActiv);
    attack_set->set_active(UIActiv);
}

void HeroCharacter::LockPlayer() {
    move_input_ = {};
    current_speed_ = 0;
}

void HeroCharacter::CloseApp() {
    // The back key, as every front end writes it (the window's Esc, a phone's back).
    Ui& ui = world().service<Ui>();
    if (ui.key_down(kKeyEscape) && !ui.cursor_visible()) ui.set_cursor_visible(true);
}

void HeroCharacter::late_update() {
    // The package's input step, then its time-scale step.
    if (!dead_) {
        CloseApp();
        if (locked) {
            LockPlayer();
        } else {
            assist_input();
        }
    }
    world().clock().set_controller_time_scale(timeScale);
    if (dead_) return;
    FindClosestEnemy();
    if (RotateToEnemy) {
        if (Object* target = closest.get()) RotateTo(target->position());
    }
    sync_camera_lock();
}

void HeroCharacter::assist_input() {
    World& w = world();
    const Input& input = w.service<Input>();
    // The package's attack step: an attack that began this frame is a press
    // that met the attack condition.
    const bool attack_pressed = attack_frame_ == w.clock().frame();
    Object* target = closest.get();
    if (target) {
        const float d = length(target->position() - object().position());
        if (d < destectDistance && attack_pressed) {
            if (auto* animator = object().get_component<Animator>())
                animator->set_float("Direction", 0);
            strafing = true;
            RotateToEnemy = true;
            speedRotation = AttackSpeedRotation;
            CameraLockAt = true;
            defenseBool = false;
        } else {
            RotateToEnemy = false;
            CameraLockAt = false;
        }
        if (d < destectDistance) {
            UIActiv = true;
            UIAttackEnable();
        }
        if (d > destectDistance) {
            strafing = false;
            RotateToEnemy = false;
            blocking = false;
            CameraLockAt = false;
            UIActiv = false;
            UIAttackEnable();
        }
    } else {
        UIActiv = false;
        UIAttackEnable();
        strafing = false;
        blocking = false;
        CameraLockAt = false;
    }
    if (attack_pressed) {
        if (auto* animator = object().get_component<Animator>()) animator->set_trigger("MeleeAttack");
    }

    // The package's defense step, under its own condition (no defending in a roll).
    if (!rolling()) {
        if (touchInput) {
            if (input.button_down(kDefendControl)) defenseBool = true;
            if (input.button_up(kDefendControl)) defenseBool = false;
        }
        if ((touchInput && defenseBool) || (!touchInput && input.button(kDefendControl))) {
            blocking = true;
            strafing = true;
            RotateToEnemy = true;
            speedRotation = DefenseSpeedRotation;
            CameraLockAt = true;
        } else {
            blocking = false;
            if (!touchInput) CameraLockAt = false;
        }
    }
    if (input.button_down(kRollControl)) RotateToEnemy = false;
}

void HeroCharacter::sync_camera_lock() {
    // The camera holds its target lock while the hero fights facing an enemy.
    Object* target = closest.get();
    const bool want = strafing && target && target->compare_tag("Enemy");
    FollowCamera* camera = camera_.get();
    if (!camera && want) {
        camera = FollowCamera::find(world());
        camera_ = camera ? camera->ref_as<FollowCamera>() : Ref<FollowCamera>();
    }
    if (!camera) return;
    if (want) {
        camera->lock_on(*target);
    } else if (camera->target_lock()) {
        camera->clear_target_lock();
    }
}

}  // namespace gb
