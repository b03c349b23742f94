#include "platform/engine/content.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/errors.hpp"
#include "platform/engine/json_fields.hpp"

namespace gb {

namespace fs = std::filesystem;
using nlohmann::json;

std::string resource_path_problem(std::string_view path) {
    const std::string quoted = "resource path '" + std::string(path) + "'";
    if (path.empty()) return quoted + " is empty";
    const std::string stay = "; it must stay inside the content root";
    if (path.front() == '/') return quoted + " is absolute" + stay;
    if (path.find('\\') != std::string_view::npos) return quoted + " contains a backslash" + stay;
    if (path.find('\0') != std::string_view::npos)
        return quoted + " contains a NUL character" + stay;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, slash - begin);
        if (part.empty()) return quoted + " has an empty segment" + stay;
        if (part == "." || part == "..") return quoted + " uses '" + std::string(part) + "'" + stay;
        begin = slash + 1;
    }
    return {};
}

namespace {

bool is_inside(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return b == base.end();
}

json read_json_file(const fs::path& file, const std::string& shown) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(shown + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    try {
        return json::parse(text.str());
    } catch (const json::parse_error& e) {
        throw LoadError(shown + ": not valid JSON: " + e.what());
    }
}

const char* const kEntryKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                                  "scale", "components", "children", "template"};

// Reads one file's entries and checks them as a whole.
class FileParser {
public:
    FileParser(std::string file, const ComponentRegistry& registry,
               std::function<std::shared_ptr<const Template>(const std::string&)> load)
        : file_(std::move(file)), registry_(registry), load_(std::move(load)) {}

    ObjectSpec entry(const json& j, const std::string& parent_path) {
        const std::string where_base = file_ + ": object '" + parent_path;
        if (!j.is_object())
            throw LoadError(where_base + "': entry is " + json_type_name(j) + ", not an object");
        ObjectSpec spec;
        if (auto t = j.find("template"); t != j.end()) {
            if (!t->is_string())
                throw LoadError(where_base + "': \"template\" must be a resource path");
            const std::string path = t->get<std::string>();
            if (auto problem = resource_path_problem(path); !problem.empty()) {
                throw LoadError(where_base + "': " + problem);
            }
            spec.placed = load_(path);
            if (!spec.placed)
                throw LoadError(where_base + "': no stored template at '" + path + "'");
            spec.name = spec.placed->name();
        }
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string() || n->get<std::string>().empty()) {
                throw LoadError(where_base + "': \"name\" must be a non-empty text");
            }
            spec.name = n->get<std::string>();
            spec.has_name = true;
        } else if (!spec.placed) {
            throw LoadError(where_base + "': an entry needs a \"name\" or a \"template\"");
        }
        const std::string path = parent_path.empty() ? spec.name : parent_path + "/" + spec.name;
        const std::string where = file_ + ": object '" + path + "'";
        for (const auto& item : j.items()) {
            if (std::find(std::begin(kEntryKeys), std::end(kEntryKeys), item.key()) ==
                std::end(kEntryKeys)) {
                throw LoadError(where + ": unknown key \"" + item.key() + "\"");
            }
        }
        if (auto t = j.find("tag"); t != j.end()) {
            if (!t->is_string()) throw LoadError(where + ": \"tag\" must be a text");
            spec.tag = t->get<std::string>();
            spec.has_tag = true;
        }
        if (auto a = j.find("active"); a != j.end()) {
            if (!a->is_boolean()) throw LoadError(where + ": \"active\" must be true or false");
            spec.active = a->get<bool>();
            spec.has_active = true;
        }
        if (auto p = j.find("position"); p != j.end()) {
            spec.position = json_vec3(*p, where + ", \"position\"");
            spec.has_position = true;
        }
        if (auto r = j.find("rotation"); r != j.end()) {
            spec.rotation = json_rotation(*r, where + ", \"rotation\"");
            spec.has_rotation = true;
        }
        if (auto s = j.find("scale"); s != j.end()) {
            spec.scale = json_vec3(*s, where + ", \"scale\"");
            spec.has_scale = true;
        }
        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) throw LoadError(where + ": \"components\" must be an array");
            for (const auto& settings : *c) {
                if (!settings.is_object() || !settings.contains("type") ||
                    !settings["type"].is_string()) {
                    throw LoadError(where + ": every component needs a \"type\" text");
                }
                const std::string type = settings["type"].get<std::string>();
                if (!registry_.contains(type)) {
                    throw LoadError(where + ": unknown component type \"" + type + "\"");
                }
                spec.components.push_back({type, settings});
            }
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) throw LoadError(where + ": \"children\" must be an array");
            for (const auto& child : *ch) spec.children.push_back(entry(child, path));
        }
        return spec;
    }

    // Checks every component's fields, with references resolved against the
    // file's own tree. `roots` are the file's top-level entries.
    void check(const std::vector<const ObjectSpec*>& roots, bool scene) {
        roots_ = roots;
        scene_ = scene;
        for (const ObjectSpec* root : roots) check_tree(*root, root->name);
    }

private:
    static void effective_children(const ObjectSpec& spec, std::vector<const ObjectSpec*>& out) {
        if (spec.placed) effective_children(spec.placed->root, out);
        for (const auto& child : spec.children) out.push_back(&child);
    }

    const ObjectSpec* find_path(std::string_view path) const {
        if (path == ".") return scene_ ? nullptr : roots_.front();
        std::vector<const ObjectSpec*> level;
        if (scene_) {
            level = roots_;
        } else {
            effective_children(*roots_.front(), level);
        }
        const ObjectSpec* current = nullptr;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            auto it = std::find_if(level.begin(), level.end(),
                                   [&](const ObjectSpec* s) { return s->name == part; });
            if (it == level.end()) return nullptr;
            current = *it;
            level.clear();
            effective_children(*current, level);
        }
        return current;
    }

    void check_tree(const ObjectSpec& spec, const std::string& path) {
        JsonReadContext context;
        context.file = file_;
        context.object_path = path;
        context.resolve_object = [this](std::string_view ref, std::string& problem) -> Object* {
            if (!find_path(ref))
                problem = "no object at path '" + std::string(ref) + "' in this file";
            return nullptr;
        };
        context.resolve_template = [](std::string_view ref) {
            return TemplateRef{std::string(ref), nullptr};
        };
        context.check_sprite = check_sprite;
        for (const auto& component : spec.components) {
            auto scratch = registry_.create(component.type);
            JsonFieldReader(component.settings, context).read(*scratch);
        }
        for (const auto& child : spec.children) check_tree(child, path + "/" + child.name);
    }

public:
    std::function<std::string(std::string_view)> check_sprite;

private:
    std::string file_;
    const ComponentRegistry& registry_;
    std::function<std::shared_ptr<const Template>(const std::string&)> load_;
    std::vector<const ObjectSpec*> roots_;
    bool scene_ = false;
};

}  // namespace

ContentLibrary::ContentLibrary(fs::path root, const ComponentRegistry& registry)
    : root_(std::move(root)), registry_(&registry) {}

fs::path ContentLibrary::sprite_file(std::string_view name) const {
    return root_ / "sprites" / (std::string(name) + ".png");
}

std::string ContentLibrary::sprite_problem(std::string_view name) const {
    if (auto problem = resource_path_problem(name); !problem.empty()) return problem;
    std::error_code ec;
    if (!fs::is_regular_file(sprite_file(name), ec))
        return "no sprite named '" + std::string(name) + "' (sprites/" + std::string(name) +
               ".png)";
    return "";
}

std::shared_ptr<const Template> ContentLibrary::load_template(std::string_view path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    if (auto problem = resource_path_problem(path); !problem.empty()) throw LoadError(problem);
    return read_template(std::string(path), loading_);
}

std::shared_ptr<const Template> ContentLibrary::read_template(const std::string& path,
                                                              std::vector<std::string>& loading) {
    const fs::path folder = root_ / "resources";
    const fs::path file = folder / (path + ".json");
    const std::string shown = (fs::path("resources") / (path + ".json")).string();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !is_inside(folder, file)) {
        templates_[path] = nullptr;
        return nullptr;
    }
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        std::string chain;
        for (const auto& p : loading) chain += p + " -> ";
        throw LoadError(shown + ": template places itself (" + chain + path + ")");
    }
    json doc = read_json_file(file, shown);
    if (doc.is_object() && doc.contains("kind") && doc["kind"] != "template") {
        templates_[path] = nullptr;  // some other kind of resource
        return nullptr;
    }
    loading.push_back(path);
    struct Pop {
        std::vector<std::string>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{loading};

    FileParser parser(shown, *registry_, [this, &loading](const std::string& nested) {
        if (auto it = templates_.find(nested); it != templates_.end()) return it->second;
        return read_template(nested, loading);
    });
    parser.check_sprite = [this](std::string_view name) { return sprite_problem(name); };
    auto result = std::make_shared<Template>();
    result->path = path;
    result->file = shown;
    json body = doc;
    if (body.is_object()) {
        body.erase("kind");
        // A template is named after its file unless it names itself.
        if (!body.contains("name")) body["name"] = fs::path(path).filename().string();
    }
    result->root = parser.entry(body, "");
    parser.check({&result->root}, false);
    templates_[path] = result;
    return result;
}

std::shared_ptr<const SceneSpec> ContentLibrary::load_scene(std::string_view name) {
    if (auto problem = resource_path_problem(name); !problem.empty()) throw LoadError(problem);
    const fs::path folder = root_ / "scenes";
    const fs::path file = folder / (std::string(name) + ".json");
    const std::string shown = (fs::path("scenes") / (std::string(name) + ".json")).string();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !is_inside(folder, file)) return nullptr;
    const json doc = read_json_file(file, shown);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        throw LoadError(shown + ": a scene is an object with an \"objects\" array");
    }
    FileParser parser(shown, *registry_,
                      [this](const std::string& nested) { return load_template(nested); });
    parser.check_sprite = [this](std::string_view name) { return sprite_problem(name); };
    auto scene = std::make_shared<SceneSpec>();
    scene->name = std::string(name);
    scene->file = shown;
    for (const auto& entry : doc["objects"]) scene->objects.push_back(parser.entry(entry, ""));
    std::vector<const ObjectSpec*> roots;
    for (const auto& object : scene->objects) roots.push_back(&object);
    parser.check(roots, true);
    return scene;
}

std::vector<std::string> ContentLibrary::template_paths() const {
    std::vector<std::string> out;
    const fs::path folder = root_ / "resources";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        fs::path relative = fs::relative(it->path(), folder, ec);
        relative.replace_extension();
        out.push_back(relative.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace gb
