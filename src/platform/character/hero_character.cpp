/*
 * Moves the hero, spends its stamina and settles the hits it gives and takes. The fixed step reads
 * the input, turns the axes by `view_yaw`, starts rolls and attacks and then moves the hero. Rolls
 * and attacks are kept as end times, which `rolling` and `attacking` compare with the world's
 * time, so nothing has to switch them off. The combat assist shares this state at the late step:
 * it reads `attack_frame_` and sets the `blocking` and `strafing` flags that movement and
 * `take_damage` go by. `die` ends it all and hands over to the game controller.
 */
#include "platform/character/hero_character.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/character/enemy_character.hpp"
#include "platform/character/follow_camera.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/character/motor.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/input/input.hpp"

namespace gb {

namespace {
// The float's bits (std::bit_cast is missing from the browser build's library).
std::uint32_t yaw_bits(float yaw) {
    // Compared as bits, a yaw that is not a number still equals itself, so it does not force a new
    // rotation at every step.
    std::uint32_t bits;
    std::memcpy(&bits, &yaw, sizeof bits);
    return bits;
}
}  // namespace

HeroCharacter::HeroCharacter() {
    register_operation("WeaponUp", [this] { WeaponUp(); });
    register_message("ShowText", [this](const MessageArg& arg) {
        // An argument that is not a string is ignored.
        if (const auto* text = std::get_if<std::string>(&arg)) world().emit_event("notice", *text);
    });
}

void HeroCharacter::fields(FieldVisitor& v) {
    field(v, "health", health);
    field(v, "maxHealth", maxHealth);
    field(v, "stamina", stamina);
    field(v, "maxStamina", maxStamina);
    field(v, "staminaRegen", staminaRegen);
    field(v, "moveSpeed", moveSpeed);
    field(v, "radius", radius);
    field(v, "attackDamage", attackDamage);
    field(v, "attackReach", attackReach);
    field(v, "attackCost", attackCost);
    field(v, "attackSeconds", attackSeconds);
    field(v, "blockCost", blockCost);
    field(v, "blockedShare", blockedShare);
    field(v, "rollSpeed", rollSpeed);
    field(v, "rollSeconds", rollSeconds);
    field(v, "rollCost", rollCost);
    field(v, "timeScale", timeScale);
    assist_fields(v);
}

void HeroCharacter::start() {
    assist_start();
    weapon_raise_ = WeaponRaise();
    weapon_raise_.start();
}

void HeroCharacter::WeaponUp() {
    dropWeapon = false;
    // Each call puts a fresh routine in place of the held one, so both waits start from the
    // beginning.
    weapon_raise_ = WeaponRaise();
    weapon_raise_.start();
}

Routine HeroCharacter::WeaponRaise() {
    co_await seconds(0.3f);
    pickUpEquipment = true;
    co_await seconds(0.3f);
    pickUpEquipment = false;
}

bool HeroCharacter::rolling() const {
    return world().time() < roll_until_;
}

bool HeroCharacter::attacking() const {
    return world().time() < attack_until_;
}

void HeroCharacter::fixed_update() {
    if (dead_) {
        // Both control sets show while the hero is dead.
        if (Object* attack_set = UIAttack.get()) {
            attack_set->set_active(true);
            if (Object* other = UINonAttack.get()) other->set_active(true);
        }
        return;
    }
    // Comes before the `locked` return, so a hero locked in mid-swing still has its weapon volumes
    // switched off when the swing ends.
    arm_weapons(attacking());
    if (locked) return;
    World& w = world();
    const Input& input = w.service<Input>();
    const float dt = Clock::kFixedStep;
    stamina = std::min(maxStamina, stamina + staminaRegen * dt);

    // The axes are read relative to the view: "Vertical" is ahead, "Horizontal" to the right.
    // The camera turns now and then; its rotation is worked out again only then.
    if (!view_known_ || yaw_bits(view_yaw) != view_yaw_bits_) {
        // `view_yaw_bits_` starts at 0, which is also the bit pattern of yaw 0.0; without this
        // flag a first yaw of 0 would pass as already worked out.
        view_known_ = true;
        view_yaw_bits_ = yaw_bits(view_yaw);
        view_rotation_ = Quat::from_euler({0, view_yaw, 0});
    }
    const Quat view = view_rotation_;
    const float horizontal = input.axis("Horizontal");
    const float vertical = input.axis("Vertical");
    Vec3 wish = view * Vec3{horizontal, 0, vertical};
    // Both axes at 1 give a length of 1.41, cut to 1 so that diagonals are no faster; a
    // half-pushed stick keeps its smaller length and walks slower.
    if (length(wish) > 1) wish = normalized(wish);

    move_input_ = {horizontal, vertical};
    current_speed_ = length(wish) * moveSpeed;
    // The assist leaves `blocking` alone during a roll and sets it again afterwards if the defend
    // control still asks for it.
    if (rolling()) blocking = false;
    if (input.button_down("B") && !rolling() && stamina >= rollCost) {
        stamina -= rollCost;
        roll_until_ = w.time() + rollSeconds;
        // With the stick almost at rest there is no clear direction, so the roll goes the way the
        // hero faces. The direction is fixed here for the whole roll.
        roll_direction_ = length(wish) > 0.1f ? normalized(wish) : object().forward();
    }
    // Tested after the roll, so when both are pressed in one step and the stamina allows a roll,
    // the hero rolls and does not attack. A roll may still cut into a running attack, as its own
    // test does not ask for `attacking`.
    if (input.button_down("RB") && !attacking() && !rolling() && stamina >= attackCost) attack();

    Vec3 move;
    if (rolling()) {
        move = roll_direction_ * (rollSpeed * dt);
    } else if (!attacking()) {
        move = wish * (moveSpeed * (blocking ? 0.5f : 1.0f) * dt);
    }
    // Without movement there is no direction to face, so the hero keeps its rotation.
    if (length(move) > 0) {
        move_character(w, object(), move, radius);
        // Facing follows the way it goes, except while strafing behind the shield.
        if (!strafing) object().set_rotation(Quat::look_rotation({move.x, 0, move.z}));
    }
}

void HeroCharacter::arm_weapons(bool armed) {
    // The volumes of the weapons the hero carries (objects tagged "Weapon")
    // reach out only during a swing, so each swing is one contact. Depth
    // first, the last child first.
    std::vector<Object*>& todo = weapon_walk_;
    todo.assign(object().children().begin(), object().children().end());
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        if (o->compare_tag("Weapon")) {
            // Listed first: switching a volume may run hooks that change the list.
            weapon_volumes_.clear();
            for (const auto& c : o->components()) {
                if (auto* volume = detail::component_cast<Collider>(c.get()))
                    weapon_volumes_.push_back(volume);
            }
            for (Collider* volume : weapon_volumes_) volume->set_enabled(armed);
        }
        // Children are added for weapons too, so a weapon nested under another is also reached.
        todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
}

void HeroCharacter::attack() {
    World& w = world();
    stamina -= attackCost;
    attack_until_ = w.time() + attackSeconds;
    // The late step compares this with the current frame to trigger the attack animation and the
    // turn toward the enemy.
    attack_frame_ = w.clock().frame();
    const Vec3 here = object().position();
    // A strike turns toward the nearest enemy within reach.
    Object* nearest = nullptr;
    // Starting at the reach makes it the search limit: with 2.2, an enemy at exactly 2.2 is not
    // turned toward, though the hit test below still accepts it.
    float nearest_distance = attackReach;
    for (Object* enemy : w.find_all_with_tag("Enemy")) {
        Vec3 to = enemy->position() - here;
        to.y = 0;
        if (length(to) < nearest_distance) {
            nearest = enemy;
            nearest_distance = length(to);
        }
    }
    // An enemy almost on the same spot gives no usable direction, so the facing stays.
    if (nearest && nearest_distance > 0.05f) {
        Vec3 to = nearest->position() - here;
        object().set_rotation(Quat::look_rotation({to.x, 0, to.z}));
    }
    const Vec3 ahead = object().forward();
    // Every living enemy in front is struck, not just the nearest, and each adds one to `hits_`.
    // Closer than 0.3 the angle no longer counts.
    for (Object* enemy : w.find_all_with_tag("Enemy")) {
        Vec3 to = enemy->position() - here;
        to.y = 0;
        const float distance = length(to);
        // In reach and in front (within about 60 degrees to either side).
        if (distance > attackReach || (distance > 0.3f && dot(normalized(to), ahead) < 0.5f))
            continue;
        if (auto* target = enemy->get_component<EnemyCharacter>(); target && !target->dead()) {
            target->take_damage(attackDamage, &object());
            ++hits_;
        }
    }
}

void HeroCharacter::take_damage(float amount, Object*) {
    if (dead_ || rolling()) return;
    // A blocked hit of 40 with the default values costs 15 stamina and 4 health; with less than 15
    // stamina left the block fails and all 40 go through.
    if (blocking && stamina >= blockCost) {
        stamina -= blockCost;
        amount *= blockedShare;
    }
    health -= amount;
    // The number is rounded for the event only: 0.4 health reads as 0 while the hero still lives.
    world().emit_event("hero hit",
                       std::to_string(static_cast<int>(std::lround(health))) + " health left");
    if (health <= 0 && !dead_) die();
}

void HeroCharacter::die() {
    World& w = world();
    Object* root = &object();
    while (root->parent()) root = root->parent();
    w.send_message(*root, "DropRightWeapon");
    w.send_message(*root, "DropLeftWeapon");
    // Once `dead_` is set, the late step returns before `sync_camera_lock`, so the lock has to be
    // released here.
    if (FollowCamera* camera = FollowCamera::find(w)) camera->clear_target_lock();
    dead_ = true;
    blocking = strafing = false;
    w.send_message(object(), "ShowText", std::string("You are Dead!"));
    if (GameController* controller = GameController::instance(w)) {
        // The delayed call is placed on the controller rather than on the hero, whose components
        // `Spawn` may remove.
        controller->invoke(controller->hero_template() ? "Spawn" : "ResetScene",
                           controller->respawnDelay);
    }
}

}  // namespace gb
