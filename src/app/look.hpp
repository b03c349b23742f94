#pragma once
// What each placed object looks like: its category (by the template that
// placed it), the boxes it is drawn with and their colours, and the ground's
// vertex colours. The top-down preview and the window's renderer both draw
// from this, so a level's look is defined once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/colliders.hpp"
#include "platform/engine/math.hpp"

namespace gb {
class BoxShape;
class Object;
class World;
}  // namespace gb

namespace gb::app {

// Categories of placed objects, by the template of their top-level placed
// ancestor. Walls and doors carry the material from their template path.
enum class LookKind {
    Wall,        // Wall/<material>/Wall
    Door,        // Wall/<material>/Door
    Exit,        // Wall/Goal
    Obstacle,    // Obstacles/*
    Prop,        // RandomArealObjects/*
    Fence,       // Fence/*
    Arena,       // Spawner/*
    Enemy,       // AI/*
    YardWall,    // the playing field's own pieces (the start yard's side walls)
    Other,       // placed from any other template
    Unplaced,    // no template placed it (a scene object, a piece made by code)
    SpawnPoint,  // (legend only) the spawn points of the arenas
    Start,       // (legend only) the hero's start point
};

struct LookCategory {
    LookKind kind = LookKind::Other;
    std::string material;  // walls and doors only
    std::string name;      // unplaced objects only
    friend bool operator==(const LookCategory&, const LookCategory&) = default;
};

// The category of an object placed from `template_path`.
LookCategory categorise(std::string_view template_path);
// The category of an object no template placed, by the name of the top of
// its tree without a "(Clone)" ending or trailing digits: "ExitDoor0" and
// "ExitDoor1" are both "ExitDoor".
LookCategory unplaced_category(std::string_view top_name);
// The legend text of a category: "Wood wall", "exit", "spawn point", the
// name of an unplaced object, ...
std::string category_label(const LookCategory& category);

// The highest ancestor (or the object itself) that was placed from a
// template; nullptr when none was.
const Object* placed_root(const Object& object);
// The category of any object: by its placed root, else by the top of its tree.
LookCategory category_of(const Object& object);

Color tinted(const Color& a, const Color& b);

// One box an object is drawn with, in world space.
struct LookBox {
    OrientedBox box;
    Color colour;  // the shape's colour tinted by the object's mesh view
};

// The world box of a BoxShape: its mesh-space box through the object's pose
// and scale.
OrientedBox shape_box(const Object& object, const BoxShape& shape);
// The boxes of one object (its BoxShapes), nothing for an inactive one.
std::vector<LookBox> boxes_of(const Object& object);

// Heroes and enemies are drawn as figures (body, head, arms, sword and
// shield) instead of their collision-sized box.
bool drawn_as_figure(const Object& object);

// The ground's mesh in world space with its base vertex colours (the mesh's
// colours tinted by its view, or kGroundColour).
struct GroundLook {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;  // world space; empty when the mesh has none
    std::vector<Color> colours;
    std::vector<std::uint32_t> triangles;
};

// The ground colour where the ground has no mesh or no vertex colours.
inline constexpr Color kGroundLookColour{112 / 255.0f, 138 / 255.0f, 84 / 255.0f, 1};

// The object named "Ground"'s look; nothing when it has no mesh.
std::optional<GroundLook> ground_look(const Object& ground);

}  // namespace gb::app
