#pragma once
// Plays a level the way a touch player would: it reads the world to decide
// and acts only through the virtual axes and buttons (and the potion button
// on screen). It walks a planned route into each arena that waits, fights
// what the arena sends (strikes when an enemy is in reach, holds the shield
// while it is being hit, drinks a potion when low), and once every arena is
// won walks to the goal. Doors count as open on the route while their
// opener is there to open them; a door switched off by a battle or closed
// behind the hero is a wall.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/autopilot_controls.hpp"
#include "app/route_search.hpp"
#include "platform/engine/component_index.hpp"
#include "platform/engine/world.hpp"

namespace gb {
class InstantiatePrefab;
class Pickup;
}  // namespace gb

namespace gb::app {

class Autopilot {
public:
    explicit Autopilot(World& world);

    // One frame of decisions; installed as an input system.
    void step();

    // How decisions reach the game; the virtual input directly until set.
    void use_controls(std::unique_ptr<AutopilotControls> controls) { controls_ = std::move(controls); }
    AutopilotControls& controls();

    // Set when the autopilot gave up (no route for too long), with the reason.
    const std::optional<std::string>& stuck() const { return stuck_; }

    float cell = 1.0f;         // planning grid resolution, world units
    float stuck_seconds = 30;  // no progress toward any target for this long: give up
    // Let the hero be killed once in every arena before fighting it, so that
    // every way back into every arena after a death is tried.
    bool die_once_per_arena = false;

private:
    void plan_grid();
    std::vector<Vec3> route(const Vec3& from, const Vec3& to);
    Object* choose_target(Object& hero, bool& fighting);
    void walk_toward(Object& hero, const Vec3& target, float stop_distance);
    // A destructible to break or an item to pick up near the hero, between battles.
    Object* detour_target(Object& hero);
    void follow_detour(Object& hero, Object& target);

    // What the grid was last built from: each obstacle's middle and half
    // size and whether it counted as a wall. The same again: the same grid.
    struct GridSource {
        Vec3 center, half;
        bool wall;
        friend bool operator==(const GridSource&, const GridSource&) = default;
    };

    World& world_;
    RouteGrid grid_;
    std::vector<GridSource> grid_source_;
    std::vector<GridSource> grid_source_now_;
    RouteSearch search_;
    double grid_time_ = -1;
    std::vector<Vec3> path_;
    Ref<Object> path_target_;
    double path_time_ = -1;
    float last_health_ = 0;
    double hit_until_ = 0;
    double best_progress_time_ = 0;
    float best_distance_ = 1e9f;
    Ref<Object> progress_target_;
    std::set<std::string> died_in_;  // arenas the hero was let die in
    std::optional<std::string> stuck_;
    std::unique_ptr<AutopilotControls> controls_;
    Ref<Object> detour_;
    double detour_since_ = 0;
    bool on_detour_ = false;
    std::vector<Ref<Object>> given_up_;
    // What a detour may go to: items, and destructibles.
    ComponentIndex<Pickup> pickups_{world_};
    ComponentIndex<InstantiatePrefab> crates_{world_};
};

}  // namespace gb::app
