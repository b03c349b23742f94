/*
 * Checks level data without running the level: can a hero who dies in an arena come back inside
 * it? The field template yields cell centres, wall slots and border points, and the scene yields
 * checkpoints, which are converted to the field's coordinates so that they can be compared. Each
 * open way into an arena cell is then tested for a nearby checkpoint, first between neighbouring
 * cells and then through gaps in the rim. The result is a list of problems, left empty when the
 * field has no measurable cells or cannot be located in the scene.
 */
#include "level/arena_checkpoints.hpp"

#include <cmath>
#include <functional>
#include <optional>

#include "level/load_level_manager.hpp"

namespace gb {

namespace {

// A placed template supplies the position or rotation that the object does not set itself; the two
// are decided separately.
Pose local_pose(const ObjectSpec& spec) {
    const ObjectSpec* root = spec.placed ? &spec.placed->root : nullptr;
    Pose pose;
    pose.position = (root && !spec.has_position) ? root->position : spec.position;
    pose.rotation = (root && !spec.has_rotation) ? root->rotation : spec.rotation;
    return pose;
}

// The child's offset is turned by the parent before it is added. A parent at (10, 0, 0) with a
// half turn about the vertical puts a child at (0, 0, 2) at (10, 0, -2).
Pose compose(const Pose& parent, const Pose& child) {
    return {parent.position + parent.rotation * child.position, parent.rotation * child.rotation};
}

// The object's own children replace the template's; the two lists are not merged.
const std::vector<ObjectSpec>& children_of(const ObjectSpec& spec) {
    return spec.children.empty() && spec.placed ? spec.placed->root.children : spec.children;
}

// The object's own components come before the template's, and null means neither has the type.
const ComponentSpec* component(const ObjectSpec& spec, std::string_view type) {
    for (const auto& c : spec.components)
        if (c.type == type) return &c;
    if (spec.placed) {
        for (const auto& c : spec.placed->root.components)
            if (c.type == type) return &c;
    }
    return nullptr;
}

// The pose of the object at `path` ("A/B/C", names from `root`'s children),
// relative to `root`.
std::optional<Pose> find_pose(const ObjectSpec& root, const std::string& path) {
    Pose pose;
    const ObjectSpec* at = &root;
    std::size_t begin = 0;
    // For "A/B" the names start at 0 and 2; after the last one begin is 4, past the length of 3,
    // which ends the loop.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        const ObjectSpec* next = nullptr;
        // Without a break, the last of several children with the same name is taken.
        for (const auto& child : children_of(*at))
            if (child.name == name) next = &child;
        if (!next) return std::nullopt;
        pose = compose(pose, local_pose(*next));
        at = next;
        begin = end + 1;
    }
    return pose;
}

// Height is ignored, so markers placed above or below the floor compare as if they lay on it.
float flat_distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string string_setting(const ComponentSpec& c, const char* key) {
    const auto it = c.settings.find(key);
    return it != c.settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Positions are relative to the field's root. A slot stays empty when its path is not text or
// leads nowhere, and such a slot is passed over later.
struct FieldCell {
    Vec3 centre;
    std::optional<Vec3> slot[kWallSlotCount];
};

}  // namespace

std::vector<LevelProblem> check_arena_checkpoints(const LevelManager& description,
                                                  const Template& field, const SceneSpec& scene,
                                                  const std::string& scene_file) {
    std::vector<LevelProblem> problems;
    const auto problem = [&](const std::string& message) {
        problems.push_back({scene_file, "", message});
    };

    // The cells and border points of the playing field, relative to it.
    std::vector<std::optional<FieldCell>> cells(kCellCount);
    std::vector<Vec3> border;
    // A std::function because the lambda calls itself for the children.
    std::function<void(const ObjectSpec&, const Pose&)> visit_field = [&](const ObjectSpec& spec,
                                                                          const Pose& pose) {
        if (const ComponentSpec* c = component(spec, "WallSpawner")) {
            const auto number = c->settings.find("cellNumber");
            if (number != c->settings.end() && number->is_number_integer()) {
                const int n = number->get<int>();
                if (n >= 0 && static_cast<std::size_t>(n) < kCellCount) {
                    FieldCell cell{pose.position, {}};
                    const auto slots = c->settings.find("Wallposition");
                    for (std::size_t s = 0; slots != c->settings.end() && slots->is_array() &&
                                            s < slots->size() && s < kWallSlotCount;
                         ++s) {
                        if (!(*slots)[s].is_string()) continue;
                        // Slot paths start at the field's root, not at the cell, so the result is
                        // in the same coordinates as the centre.
                        if (auto at = find_pose(field.root, (*slots)[s].get<std::string>()))
                            cell.slot[s] = at->position;
                    }
                    cells[static_cast<std::size_t>(n)] = cell;
                }
            }
        }
        if (const ComponentSpec* c = component(spec, "BorderSpawner")) {
            const auto points = c->settings.find("Borderposition");
            for (std::size_t j = 0; points != c->settings.end() && points->is_array() &&
                                    j < points->size();
                 ++j) {
                std::optional<Pose> at;
                if ((*points)[j].is_string()) at = find_pose(field.root, (*points)[j]);
                // An unresolved point keeps its place in the list, because index j must match
                // serializedBorder[j]. The far position lies beyond the reach of the cell search,
                // so it is never matched.
                border.push_back(at ? at->position : Vec3{1e9f, 0, 1e9f});
            }
        }
        for (const auto& child : children_of(spec)) visit_field(child, compose(pose, local_pose(child)));
    };
    // Starts from an empty pose, leaving out the root's own placement, just as find_pose does.
    visit_field(field.root, Pose{});

    // Half a cell's width: from a cell's centre to its wall slots.
    float half = 0;
    for (const auto& cell : cells) {
        if (!cell) continue;
        // One value for the whole field, taken from the widest cell. If slots lie 5 from their
        // centres, half is 5, and the distances below scale with it.
        for (const auto& slot : cell->slot)
            if (slot) half = std::max(half, flat_distance(*slot, cell->centre));
    }
    if (half <= 0) return problems;  // a field without cells has no arenas to enter

    // Where the scene puts the field, and its checkpoints relative to the field.
    std::optional<Pose> field_pose;
    std::vector<Vec3> checkpoints;
    std::function<void(const ObjectSpec&, const Pose&)> visit_scene = [&](const ObjectSpec& spec,
                                                                          const Pose& pose) {
        // Still in scene coordinates here; the conversion follows once the field's pose is known.
        if (component(spec, "Checkpoint")) checkpoints.push_back(pose.position);
        for (const auto& child : children_of(spec)) visit_scene(child, compose(pose, local_pose(child)));
    };
    ObjectSpec scene_root;
    // Gives the scene's top-level objects a common parent, since find_pose looks up names among a
    // root's children.
    scene_root.children = scene.objects;
    for (const auto& object : scene.objects) {
        visit_scene(object, local_pose(object));
        // Only top-level objects are examined for the loader, and the last one found decides the
        // field's pose.
        if (const ComponentSpec* c = component(object, LoadLevelManager::kTypeName)) {
            field_pose = find_pose(scene_root, string_setting(*c, "ArealPosition"));
        }
    }
    if (!field_pose) return problems;  // the loader's own start reports this
    const Quat back = field_pose->rotation.conjugate();
    // Undoes the placement in reverse order, position first and then rotation. With an unrotated
    // field at (100, 0, 0), a checkpoint at (104, 0, 0) becomes (4, 0, 0).
    for (Vec3& point : checkpoints) point = back * (point - field_pose->position);

    const auto is_arena = [&](std::size_t n) {
        return n < description.serializedNodes.size() &&
               description.serializedNodes[n].UseEnemySpawner &&
               !description.serializedNodes[n].UseObstacle;
    };
    // Finds the nearest cell within the given distance, or nothing. On a tie the lower cell number
    // stays.
    const auto cell_at = [&](const Vec3& point, float within) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        for (std::size_t n = 0; n < cells.size(); ++n) {
            if (!cells[n]) continue;
            const float d = flat_distance(cells[n]->centre, point);
            if (d <= within && (!best || d < flat_distance(cells[*best]->centre, point))) best = n;
        }
        return best;
    };
    // A checkpoint serves a way in when it stands inside the arena's cell,
    // no further than a quarter of the cell's width from where the way in
    // crosses the cell's edge.
    const auto served = [&](std::size_t arena, const Vec3& entry) {
        const Vec3& c = cells[arena]->centre;
        for (const Vec3& p : checkpoints) {
            // With half 5, a centre at the origin and a way in at (5, 0, 0), a checkpoint at (3,
            // 0, 0) serves. One at (2, 0, 0) is 3 away, over the limit of 2.5, and one at (6, 0,
            // 0) is near enough but outside the cell.
            if (std::abs(p.x - c.x) < half && std::abs(p.z - c.z) < half &&
                flat_distance(p, entry) <= half / 2)
                return true;
        }
        return false;
    };
    const auto report = [&](std::size_t arena, const std::string& from) {
        problem("the arena in cell " + std::to_string(arena) + " (serializedNodes[" +
                std::to_string(arena) + "]) has no checkpoint inside its way in from " + from +
                ": a hero who dies in it comes back outside it, where a door that closed behind the hero may stay shut for good");
    };

    for (std::size_t n = 0; n < cells.size() && n < description.serializedNodes.size(); ++n) {
        if (!cells[n]) continue;
        const SerializableNode& node = description.serializedNodes[n];
        for (std::size_t s = 0; s < kWallSlotCount && s < node.serializedWalls.size(); ++s) {
            if (!cells[n]->slot[s]) continue;
            const Vec3 entry = *cells[n]->slot[s];
            // Mirrors the centre through the slot to where a neighbour's centre would be: centre 0
            // and slot 5 give 10. The search below accepts a cell up to half / 2 from that point.
            const Vec3 across = entry * 2.0f - cells[n]->centre;
            const auto other = cell_at(across, half / 2);
            if (!other) continue;  // the field's rim: the border closes it
            // A cell without wall material is open on every side, whatever its single walls say;
            // otherwise anything but a plain wall, such as a door, counts as a way in.
            const bool open = node.myWallMaterial == SerializableNode::WallMaterial::None ||
                              node.serializedWalls[s].myWallTyp != SerializableWalls::WallTyp::Wall;
            if (!open) continue;
            // Both sides are tested because the hero can pass in either direction and either cell
            // may be an arena.
            if (is_arena(n) && !served(n, entry)) report(n, "cell " + std::to_string(*other));
            if (is_arena(*other) && !served(*other, entry)) report(*other, "cell " + std::to_string(n));
        }
    }
    for (std::size_t j = 0; j < border.size() && j < description.serializedBorder.size(); ++j) {
        const SerializableBorder& segment = description.serializedBorder[j];
        // Only a gap in the rim lets the hero out of the field and back in
        // elsewhere; a door in it leads out only.
        const bool open = segment.myWallMaterial == SerializableBorder::WallMaterial::None ||
                          segment.myWallTyp == SerializableBorder::WallTyp::None;
        if (!open) continue;
        // A border point is expected about half a cell from its cell's centre; the factor leaves a
        // little slack, reaching 5.25 when half is 5.
        const auto cell = cell_at(border[j], half * 1.05f);
        if (cell && is_arena(*cell) && !served(*cell, border[j]))
            report(*cell, "border segment " + std::to_string(j));
    }
    return problems;
}

}  // namespace gb
