#pragma once
// Content: stored object templates and scenes, read from JSON files under a
// content root:
//   <root>/resources/<path>.json   the template at resource path <path>
//   <root>/scenes/<Name>.json      the scene <Name>
//   <root>/sprites/<name>.png      the sprite <name> (pictures named by screen images)
//
// An object entry:
//   { "name": "Door", "tag": "CloseDoor", "active": true,
//     "position": [x, y, z], "rotation": [x, y, z, w] or [ex, ey, ez] (degrees),
//     "scale": [x, y, z],
//     "components": [ { "type": "DoorOpener", "<field>": <value>, ... } ],
//     "children": [ <entries> ] }
// An entry may instead place another template and override its root:
//   { "template": "Wall/Goal", "name": ..., "position": ..., "components": [...] }
// (a listed component type the template's root already has gets those fields
// set on top; another type is added), plus "children" added under it.
//
// Files are checked as a whole when loaded: an unknown component type or
// field, a value of the wrong kind or a reference to a path that is not in
// the file is a LoadError naming the file, the object path and the field.
// So is anything beyond the ceilings of content_limits.hpp (file size,
// nesting, counts) and any JSON the library cannot read.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.hpp"
#include "platform/engine/registry.hpp"

namespace gb {

struct Template;

struct ComponentSpec {
    std::string type;
    nlohmann::json settings;  // the entry, "type" included
};

struct ObjectSpec {
    std::string name;
    std::string tag{"Untagged"};
    bool active = true;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;

    // Set when the entry places another template; the fields above then
    // override its root only where the entry gives them.
    std::shared_ptr<const Template> placed;
    bool has_name = false, has_tag = false, has_active = false;
    bool has_position = false, has_rotation = false, has_scale = false;
};

struct Template {
    std::string path;  // resource path
    std::string file;  // where it was read from, for reports
    ObjectSpec root;
    std::size_t depth = 1;  // levels of objects in its tree, placed templates included
    const std::string& name() const { return root.name; }
};

struct SceneSpec {
    std::string name;
    std::string file;
    std::vector<ObjectSpec> objects;
};

// "" when `path` is a usable resource path, else why not. Resource paths come
// from data, so they must stay inside the content root: no absolute paths, no
// "." or ".." segments, no empty segments, no backslashes.
std::string resource_path_problem(std::string_view path);

class ContentLibrary {
public:
    ContentLibrary(std::filesystem::path root, const ComponentRegistry& registry);

    const std::filesystem::path& root() const { return root_; }
    const ComponentRegistry& registry() const { return *registry_; }

    // The template stored at `path`; nullptr when none is (a resource that is
    // not an object template counts as missing). Throws LoadError for a
    // broken file or a path that would leave the content root.
    std::shared_ptr<const Template> load_template(std::string_view path);
    // The scene file for `name`; nullptr when there is none. Throws LoadError.
    std::shared_ptr<const SceneSpec> load_scene(std::string_view name);

    // Sprites are PNG files: <root>/sprites/<name>.png.
    std::filesystem::path sprite_file(std::string_view name) const;
    // "" when a sprite of that name is stored, else why not.
    std::string sprite_problem(std::string_view name) const;

    // Every template path under resources/ (for validators and tools). An
    // entry that cannot be listed (a symlink loop, say) is skipped and, when
    // `problems` is given, described there.
    std::vector<std::string> template_paths(std::vector<std::string>* problems = nullptr) const;

private:
    std::shared_ptr<const Template> read_template(const std::string& path,
                                                  std::vector<std::string>& loading);

    std::filesystem::path root_;
    const ComponentRegistry* registry_;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
    std::vector<std::string> loading_;  // templates being read, to catch cycles
};

}  // namespace gb
