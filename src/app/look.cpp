/*
 * Works out how objects are drawn from what placed them and from their shapes. category_of() looks
 * for the outermost template above an object and hands its path to categorise(), or falls back to
 * the name at the top of the tree. shape_box() and boxes_of() give the coloured world boxes, and
 * ground_look() gives the ground as one triangle list. These functions only read the objects and
 * keep nothing between calls.
 */
#include "app/look.hpp"

#include <algorithm>
#include <cmath>

#include "level/load_level_manager.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/object.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/shapes.hpp"

namespace gb::app {

LookCategory categorise(std::string_view path) {
    auto starts = [path](std::string_view prefix) {
        return path.substr(0, prefix.size()) == prefix;
    };
    // Tested before the "Wall/" prefix, which it shares; there it would have no second part and
    // end as Other.
    if (path == "Wall/Goal") return {LookKind::Exit, "", ""};
    if (starts("Wall/")) {
        const std::string_view rest = path.substr(5);
        const auto slash = rest.find('/');
        // "Wall/Wood/Door" leaves "Wood/Door", so the material is Wood and the piece Door. An
        // empty material or a longer piece such as "Door/Left" ends as Other.
        if (slash != std::string_view::npos && slash > 0) {
            const std::string material(rest.substr(0, slash));
            const std::string_view piece = rest.substr(slash + 1);
            if (piece == "Wall") return {LookKind::Wall, material, ""};
            if (piece == "Door") return {LookKind::Door, material, ""};
        }
        return {LookKind::Other, "", ""};
    }
    if (starts("Obstacles/")) return {LookKind::Obstacle, "", ""};
    if (starts("RandomArealObjects/")) return {LookKind::Prop, "", ""};
    if (starts("Fence/")) return {LookKind::Fence, "", ""};
    if (starts("Spawner/")) return {LookKind::Arena, "", ""};
    if (starts("AI/")) return {LookKind::Enemy, "", ""};
    if (path == kPlayingFieldPath) return {LookKind::YardWall, "", ""};
    return {LookKind::Other, "", ""};
}

// "Coin12(Clone)" becomes "Coin": the clone ending goes first, so that the digits before it stand
// at the end. Cutting digits leaves at least one character, so "42" becomes "4".
LookCategory unplaced_category(std::string_view top_name) {
    constexpr std::string_view kClone = "(Clone)";
    if (top_name.size() >= kClone.size() &&
        top_name.substr(top_name.size() - kClone.size()) == kClone)
        top_name.remove_suffix(kClone.size());
    while (top_name.size() > 1 && top_name.back() >= '0' && top_name.back() <= '9')
        top_name.remove_suffix(1);
    return {LookKind::Unplaced, "", std::string(top_name)};
}

std::string category_label(const LookCategory& category) {
    switch (category.kind) {
        case LookKind::Wall:
            return category.material + " wall";
        case LookKind::Door:
            return category.material + " door";
        case LookKind::Exit:
            return "exit";
        case LookKind::Obstacle:
            return "obstacle";
        case LookKind::Prop:
            return "prop";
        case LookKind::Fence:
            return "fence";
        case LookKind::Arena:
            return "arena";
        case LookKind::Enemy:
            return "enemy";
        case LookKind::YardWall:
            return "yard wall";
        case LookKind::Other:
            return "other";
        case LookKind::Unplaced:
            return category.name.empty() ? "other" : category.name;
        case LookKind::SpawnPoint:
            return "spawn point";
        case LookKind::Start:
            return "start";
    }
    return "other";
}

const Object* placed_root(const Object& object) {
    const Object* found = nullptr;
    // Goes on to the top after the first match, so the outermost template wins: an enemy placed
    // under an arena object counts as arena.
    for (const Object* o = &object; o; o = o->parent()) {
        if (!o->template_path().empty()) found = o;
    }
    return found;
}

LookCategory category_of(const Object& object) {
    if (const Object* root = placed_root(object)) return categorise(root->template_path());
    const Object* top = &object;
    while (top->parent()) top = top->parent();
    return unplaced_category(top->name());
}

Color tinted(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

OrientedBox shape_box(const Object& object, const BoxShape& shape) {
    const Quat r = object.rotation();
    const Vec3 s = object.lossy_scale();
    OrientedBox box;
    box.center = object.transform_point(shape.center);
    box.axes = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
    // The axes carry only the rotation, so the scale goes into the half sizes. A mirroring scale
    // is negative and a half size must not be: size 2 at scale -3 gives 3.
    box.half = {std::abs(shape.size.x * s.x) / 2, std::abs(shape.size.y * s.y) / 2,
                std::abs(shape.size.z * s.z) / 2};
    return box;
}

std::vector<LookBox> boxes_of(const Object& object) {
    std::vector<LookBox> out;
    if (object.removed() || !object.active_in_hierarchy()) return out;
    const MeshView* view = object.get_component<MeshView>();
    for (const BoxShape* shape : object.get_components<BoxShape>()) {
        out.push_back({shape_box(object, *shape),
                       view ? tinted(shape->colour, view->colour) : shape->colour});
    }
    return out;
}

bool drawn_as_figure(const Object& object) {
    return object.get_component<HeroCharacter>() || object.get_component<EnemyCharacter>();
}

std::optional<GroundLook> ground_look(const Object& ground) {
    const MeshView* view = ground.get_component<MeshView>();
    if (!view || !view->has_mesh() || view->mesh().vertices().empty()) return std::nullopt;
    const Mesh& mesh = view->mesh();
    GroundLook out;
    const std::vector<Vec3>& vertices = mesh.vertices();
    const std::vector<Color>& colours = mesh.colours();
    const std::vector<Vec3>& normals = mesh.normals();
    // Colours and normals are used only with one entry for each vertex; otherwise indexing them by
    // vertex could run past the end. Without colours the ground colour is used, and without
    // normals the list stays empty.
    const bool coloured = colours.size() == vertices.size();
    const bool with_normals = normals.size() == vertices.size();
    const Quat rotation = ground.rotation();
    out.vertices.reserve(vertices.size());
    out.colours.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        out.vertices.push_back(ground.transform_point(vertices[i]));
        out.colours.push_back(coloured ? tinted(colours[i], view->colour)
                                       : tinted(kGroundLookColour, view->colour));
        if (with_normals) out.normals.push_back(normalized(rotation * normals[i]));
    }
    const auto count = static_cast<std::uint32_t>(out.vertices.size());
    for (const auto& sub_mesh : mesh.sub_meshes()) {
        // Triangles of all sub-meshes go into one list. A tail of fewer than three indices is
        // ignored, so seven indices give two triangles, and a triangle pointing past the last
        // vertex is dropped so that readers of the list can index the vertices directly.
        for (std::size_t i = 0; i + 2 < sub_mesh.size(); i += 3) {
            if (sub_mesh[i] >= count || sub_mesh[i + 1] >= count || sub_mesh[i + 2] >= count)
                continue;
            out.triangles.insert(out.triangles.end(), sub_mesh.begin() + static_cast<long>(i),
                                 sub_mesh.begin() + static_cast<long>(i) + 3);
        }
    }
    return out;
}

}  // namespace gb::app
