#include "platform/character/follow_camera.hpp"

#include <algorithm>

#include "platform/character/hero_character.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void FollowCamera::fields(FieldVisitor& v) {
    field(v, "yaw", yaw);
    field(v, "distance", distance);
    field(v, "height", height);
    field(v, "follow", follow);
}

void FollowCamera::late_update() {
    World& w = world();
    Object* hero = w.find_with_tag("Player");
    if (!hero) return;
    if (auto* character = hero->get_component<HeroCharacter>()) character->view_yaw = yaw;
    const Quat heading = Quat::from_euler({0, yaw, 0});
    const Vec3 wanted = hero->position() + heading * Vec3{0, height, -distance};
    const float blend = std::clamp(follow * w.clock().delta_time(), 0.0f, 1.0f);
    const Vec3 at = object().position() + (wanted - object().position()) * blend;
    object().set_position(at);
    object().set_rotation(Quat::look_rotation(hero->position() + Vec3{0, 1, 0} - at));
}

}  // namespace gb
