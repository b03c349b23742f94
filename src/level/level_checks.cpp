/*
 * Checks a stored level without building it. check_level loads the description template, reads its
 * settings into a local LevelManager and passes the cell and border records to a LevelChecker,
 * which collects problems in order instead of stopping at the first. Failures that leave nothing
 * to read, such as a missing template, end the check early with what was found so far. The checker
 * remembers the template paths it has tried, so one instance has to serve the whole level. For
 * names of the level grid the scene is checked last and its problems join the same list.
 */
#include "level/level_checks.hpp"

#include <set>

#include "economy/progress_keys.hpp"
#include "level/arena_checkpoints.hpp"
#include "level/level_description.hpp"
#include "level/level_scenes.hpp"
#include "level/load_level_manager.hpp"
#include "level/wall_spawner.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/json_fields.hpp"

namespace gb {

// Joins the parts as "file: field: message" and drops the field part when it is empty.
std::string LevelProblem::text() const {
    // A loader's message already starts with the file it read.
    if (field.empty() && message.rfind(file + ":", 0) == 0) return message;
    std::string out = file;
    if (!field.empty()) out += ": " + field;
    return out + ": " + message;
}

namespace {

// The value's type picks the member table. With the three wall types, 0 to 2 pass while 3 and -1
// fail.
template <class E>
bool in_table(E value) {
    const auto raw = static_cast<std::int32_t>(value);
    return raw >= 0 && static_cast<std::size_t>(raw) < enum_members(value).size();
}

// Keeps a reference to the content library, which must therefore outlive the checker.
class LevelChecker {
public:
    LevelChecker(ContentLibrary& content, std::string file)
        : content_(content), file_(std::move(file)) {}

    // Problems added here carry the description's file; check_scene builds its own entries because
    // they belong to the scene file.
    void problem(const std::string& field, const std::string& message) {
        problems.push_back({file_, field, message});
    }

    template <class E>
    void check_enum(const std::string& field, E value) {
        if (!in_table(value)) {
            problem(field, "value " + std::to_string(static_cast<std::int32_t>(value)) +
                               " is outside its table (" +
                               std::to_string(enum_members(value).size()) + " members)");
        }
    }

    // Each missing template is reported once per level, at the first field that needs it.
    void need_template(const std::string& field, const std::string& path) {
        // The path is remembered before it is loaded, so a template that is missing or broken is
        // not tried again either.
        if (!checked_.insert(path).second) return;
        try {
            // A null result means nothing is stored at the path; a stored template that cannot be
            // read throws instead. The two get different messages.
            if (!content_.load_template(path))
                problem(field, "needs the template '" + path + "', which is not stored");
        } catch (const LoadError& e) {
            problem(field, "needs the template '" + path + "', which does not load: " + e.what());
        }
    }

    // Checks one cell record; n is its index and also the number of the spawner template it needs.
    // A bad value is reported and the remaining checks still run, so one call can add several
    // problems.
    void check_cell(const SerializableNode& node, int n) {
        const std::string at = "serializedNodes[" + std::to_string(n) + "]";
        check_enum(at + ".myWallMaterial", node.myWallMaterial);
        if (node.serializedWalls.size() < kWallSlotCount) {
            problem(at + ".serializedWalls", "has " + std::to_string(node.serializedWalls.size()) +
                                                 " wall slots; every cell needs at least 2");
        }
        // A value outside the table becomes its digits here, so material 7 with piece Wall is
        // looked up as Wall/7/Wall in addition to the range problem reported above.
        const std::string material = to_text(node.myWallMaterial);
        // Both bounds matter: a cell with one slot still has that slot checked, and slots after
        // the second are ignored.
        for (std::size_t i = 0; i < node.serializedWalls.size() && i < kWallSlotCount; ++i) {
            const auto& slot = node.serializedWalls[i];
            const std::string slot_at = at + ".serializedWalls[" + std::to_string(i) + "]";
            check_enum(slot_at + ".myWallTyp", slot.myWallTyp);
            const std::string piece = to_text(slot.myWallTyp);
            if (material != "None" && piece != "None") {
                need_template(slot_at + ".myWallTyp", "Wall/" + material + "/" + piece);
            }
            // Asked for even when the slot has no piece, unlike in check_border, where an open
            // segment's exit is skipped.
            if (slot.Exit) need_template(slot_at + ".Exit", "Wall/Goal");
        }
        // A default-made WallSpawner serves only as the source of the name lists, so the templates
        // asked for follow its defaults. Every name in a list is required, not just one of them.
        const WallSpawner names;
        if (node.UseObstacle) {
            for (const auto& name : names.RandomObstaclesnames)
                need_template(at + ".UseObstacle", "Obstacles/" + name);
        }
        // An obstacle takes precedence: a cell with both flags set needs the obstacle templates
        // but not the random objects. The spawner check below follows the same rule.
        if (node.RandomObjects && !node.UseObstacle) {
            for (const auto& name : names.RandomObjectsnames) {
                need_template(at + ".RandomObjects", "RandomArealObjects/" + name);
            }
        }
        if (node.UseFence) {
            for (const auto& name : names.RandomFencenames)
                need_template(at + ".UseFence", "Fence/" + name);
        }
        if (node.UseEnemySpawner && !node.UseObstacle) check_spawner(node, n, at);
        // The enemy values are range-checked even in cells that use no spawner; their AI templates
        // are asked for only in check_spawner.
        for (std::size_t i = 0; i < node.serializedSpawner.size(); ++i) {
            check_enum(at + ".serializedSpawner[" + std::to_string(i) + "].enemyName",
                       node.serializedSpawner[i].enemyName);
        }
        check_enum(at + ".bossEnemyName", node.bossEnemyName);
        // With WavesLengthIndex 3 the boss may come in wave 1, 2 or 3, while 0 and 4 are reported.
        // With no waves at all, every boss wave is out of range.
        if (node.BossUse &&
            (node.BossWaveNumber < 1 || node.BossWaveNumber > node.WavesLengthIndex)) {
            problem(at + ".BossWaveNumber", std::to_string(node.BossWaveNumber) +
                                                " is outside 1 to WavesLengthIndex (" +
                                                std::to_string(node.WavesLengthIndex) + ")");
        }
    }

    // Called only for cells that use a spawner and have no obstacle. Cell 5 needs
    // Spawner/Spawner5, whose own number must also be 5.
    void check_spawner(const SerializableNode& node, int n, const std::string& at) {
        need_template(at + ".UseEnemySpawner", "Spawner/Spawner" + std::to_string(n));
        check_spawner_number(at + ".UseEnemySpawner", "Spawner/Spawner" + std::to_string(n), n);
        if (node.WavesLengthIndex < 0) problem(at + ".WavesLengthIndex", "is negative");
        if (node.WavesLengthIndex > 0 && node.serializedSpawner.empty()) {
            problem(at + ".serializedSpawner",
                    "is empty, but the arena sends waves: its first spawn would fail");
        }
        for (std::size_t i = 0; i < node.serializedSpawner.size(); ++i) {
            const auto& kind = node.serializedSpawner[i];
            // A kind outside the table is left out because its digits name no enemy; check_cell
            // reports the value itself.
            if (in_table(kind.enemyName)) {
                need_template(at + ".serializedSpawner[" + std::to_string(i) + "].enemyName",
                              "AI/" + to_text(kind.enemyName));
            }
        }
        if (node.BossUse && in_table(node.bossEnemyName)) {
            need_template(at + ".bossEnemyName", "AI/" + to_text(node.bossEnemyName));
        }
    }

    // The arena placed for cell n reads the cell record its template names,
    // which must therefore be n.
    void check_spawner_number(const std::string& field, const std::string& path, int n) {
        std::shared_ptr<const Template> spawner;
        try {
            // Loaded again because need_template keeps no result. Its call just before this one
            // has already reported a missing or broken template, so both cases return without a
            // second problem.
            spawner = content_.load_template(path);
        } catch (const LoadError&) {
            return;  // reported as not loading
        }
        if (!spawner) return;
        bool found = false;
        std::int64_t number = 0;  // the field's default
        // Looks at the template's own root first, then at the root of the template placed there,
        // and so on inwards. The search ends at the first root with a Spawner, so the outermost
        // one decides the number.
        for (const ObjectSpec* spec = &spawner->root; spec && !found;
             spec = spec->placed ? &spec->placed->root : nullptr) {
            for (const auto& component : spec->components) {
                if (component.type != "Spawner") continue;
                found = true;
                const auto value = component.settings.find("SpawnerNumber");
                // A Spawner that leaves its number out keeps the 0 from above and so fits only
                // cell 0.
                if (value != component.settings.end() && value->is_number_integer())
                    number = value->get<std::int64_t>();
            }
        }
        // For example, Spawner/Spawner4 carrying number 3 is reported, since cell 4 would then run
        // with the record of cell 3.
        if (!found) {
            problem(field, "the template '" + path + "' has no Spawner component");
        } else if (number != n) {
            problem(field, "the template '" + path + "' carries SpawnerNumber " +
                               std::to_string(number) + ": its arena would read the record of cell " +
                               std::to_string(number));
        }
    }

    void check_border(const std::vector<SerializableBorder>& border) {
        if (border.size() < kBorderCount) {
            problem("serializedBorder", "has " + std::to_string(border.size()) +
                                            " records; the border needs at least 15");
        }
        // A short list is reported once above, and the records it does have are still checked;
        // records past the fifteenth are ignored.
        for (std::size_t j = 0; j < border.size() && j < kBorderCount; ++j) {
            const std::string at = "serializedBorder[" + std::to_string(j) + "]";
            check_enum(at + ".myWallMaterial", border[j].myWallMaterial);
            check_enum(at + ".myWallTyp", border[j].myWallTyp);
            const std::string material = to_text(border[j].myWallMaterial);
            const std::string piece = to_text(border[j].myWallTyp);
            // BorderSpawner leaves such a segment open and places no exit there, so neither
            // template is needed.
            if (material == "None" || piece == "None") continue;
            need_template(at, "Wall/" + material + "/" + piece);
            if (border[j].Exit) need_template(at + ".Exit", "Wall/Goal");
        }
    }

    std::vector<LevelProblem> problems;

private:
    ContentLibrary& content_;
    std::string file_;
    std::set<std::string> checked_;
};

// The level's scene: that it loads, and that a hero who dies in an arena comes back inside it.
void check_scene(ContentLibrary& content, std::string_view level_name,
                 const LevelManager& description, std::vector<LevelProblem>& problems) {
    // This can be the shared layout, so a problem may name scenes/Level.json although the level
    // has another name.
    const std::string scene_name = level_scene_file(level_name, content.root());
    const std::string scene_file = "scenes/" + scene_name + ".json";
    std::shared_ptr<const SceneSpec> scene;
    try {
        scene = content.load_scene(scene_name);
    } catch (const LoadError& e) {
        problems.push_back({scene_file, "", e.what()});
        return;
    }
    if (!scene) {
        problems.push_back({scene_file, "", "the level scene is missing"});
        return;
    }
    std::shared_ptr<const Template> field;
    try {
        field = content.load_template(kPlayingFieldPath);
    } catch (const LoadError&) {
        return;  // reported with the templates the level needs
    }
    if (!field) return;
    for (auto& problem : check_arena_checkpoints(description, *field, *scene, scene_file))
        problems.push_back(std::move(problem));
}

}  // namespace

std::vector<LevelProblem> check_level(ContentLibrary& content, std::string_view level_name) {
    const std::string path = std::string(kLevelDescriptionFolder) + std::string(level_name);
    const std::string file = "resources/" + path + ".json";
    LevelChecker checker(content, file);
    std::shared_ptr<const Template> tmpl;
    try {
        tmpl = content.load_template(path);
    } catch (const LoadError& e) {
        // The field stays empty because the failure concerns the whole file; text() then avoids
        // printing the file name twice.
        checker.problem("", e.what());
        return checker.problems;
    }
    if (!tmpl) {
        checker.problem("", "no level description is stored for '" + std::string(level_name) + "'");
        return checker.problems;
    }
    // A wrong name or tag does not stop the check, since the component settings can still be read.
    if (tmpl->root.name != level_name) {
        // The loader names the placed description after the template's own
        // name, and the spawner's rules for Level1.1 and Level1.2 look for
        // "<level>(Clone)".
        checker.problem("name", "is \"" + tmpl->root.name + "\"; it must be \"" +
                                    std::string(level_name) +
                                    "\", the name of its template path, or the level is placed as \"" +
                                    tmpl->root.name + "(Clone)\"");
    }
    if (tmpl->root.tag != kLevelManagerTag) {
        checker.problem("tag", "is \"" + tmpl->root.tag +
                                   "\"; the description must be tagged \"LevelManager\"");
    }
    const ComponentSpec* spec = nullptr;
    for (const auto& component : tmpl->root.components) {
        if (component.type == LevelManager::kTypeName) spec = &component;
    }
    if (!spec) {
        checker.problem("components", "the root has no LevelManager component");
        return checker.problems;
    }
    LevelManager description;
    JsonReadContext context;
    context.file = file;
    context.object_path = tmpl->root.name;
    // Nothing is placed during a check, so object references resolve to null. Template references
    // keep only their path, which lets the description be read without loading what it points to.
    context.resolve_object = [](std::string_view, std::string&) -> Object* { return nullptr; };
    context.resolve_template = [](std::string_view p) {
        return TemplateRef{std::string(p), nullptr};
    };
    try {
        // Only the fields are read; start is not run, so maxEnemiesArray is not derived here. The
        // checks use the length of serializedSpawner instead.
        JsonFieldReader(spec->settings, context).read(description);
    } catch (const LoadError& e) {
        checker.problem("", e.what());
        return checker.problems;
    }

    if (description.serializedNodes.size() < kCellCount) {
        checker.problem("serializedNodes", "has " +
                                               std::to_string(description.serializedNodes.size()) +
                                               " records; the playing field has 12 cells");
    }
    // With 10 records, the shortage is one problem and cells 0 to 9 are still checked. Records
    // past the twelfth are ignored.
    for (std::size_t n = 0; n < description.serializedNodes.size() && n < kCellCount; ++n) {
        checker.check_cell(description.serializedNodes[n], static_cast<int>(n));
    }
    checker.check_border(description.serializedBorder);
    checker.need_template("", std::string(kPlayingFieldPath));
    // check_scene says nothing when the playing field is missing or broken, relying on the
    // need_template call above to report it. Descriptions with names outside the level grid get no
    // scene check.
    if (keys::is_level_name(level_name)) check_scene(content, level_name, description, checker.problems);
    return checker.problems;
}

std::vector<std::string> stored_level_names(const ContentLibrary& content) {
    std::vector<std::string> names;
    const std::string folder(kLevelDescriptionFolder);
    for (const auto& path : content.template_paths()) {
        // The rfind from position 0 is a prefix test. ArealAndLevelmanager/Level1.1 yields
        // Level1.1, while a path with a further folder below the prefix is dropped by the slash
        // test.
        if (path.rfind(folder, 0) != 0 || path == kPlayingFieldPath) continue;
        const std::string name = path.substr(folder.size());
        if (name.find('/') == std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace gb
