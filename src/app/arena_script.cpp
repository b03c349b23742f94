#include "app/arena_script.hpp"

#include "encounters/doors.hpp"
#include "platform/character/enemy_character.hpp"

namespace gb::app {

ArenaScript::ArenaScript(World& world) : world_(world) {}

void ArenaScript::step() {
    Object* player = world_.find_with_tag("Player");
    if (!player || finished_) return;
    const float dt = world_.clock().delta_time();

    // In a battle: strike the nearest enemy.
    std::vector<Object*> enemies = world_.find_all_with_tag("Enemy");
    if (!enemies.empty()) {
        if (world_.time() < next_strike_) return;
        next_strike_ = world_.time() + strike_interval;
        Object* nearest = enemies.front();
        for (Object* e : enemies) {
            if (length(e->position() - player->position()) <
                length(nearest->position() - player->position())) {
                nearest = e;
            }
        }
        if (auto* enemy = nearest->get_component<EnemyCharacter>())
            enemy->take_damage(strike_damage, player);
        return;
    }
    // Otherwise walk to the next arena that waits for the player.
    Object* arena = world_.find_with_tag("Spawner");
    if (!arena) {
        // An arena in a battle or just won carries no tag: the work is done
        // only when every arena of the level has been won.
        const bool built = world_.find_with_tag("LevelManager") && world_.clock().frame() > 2;
        if (built && W2DoorOpener::SpawnerCount <= 0) {
            finished_ = true;
            world_.emit_event("script", "every arena is won");
        }
        return;
    }
    Vec3 to = arena->position() - player->position();
    to.y = 0;
    const float distance = length(to);
    const float step = walk_speed * dt;
    player->set_position(distance <= step ? player->position() + to
                                          : player->position() + normalized(to) * step);
}

}  // namespace gb::app
