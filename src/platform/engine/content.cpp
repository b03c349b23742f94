/*
 * Turns the JSON files of the content root into checked Template and SceneSpec trees, and lists
 * what is stored there. A load reads the text into a JSON value, then a FileParser makes two
 * passes: the first builds the ObjectSpec tree and loads the templates it places, the second reads
 * each component's fields against the finished tree. Placed templates come back through the
 * library, which keeps each result in templates_ and the chain of unfinished reads in loading_. A
 * template is stored only once both passes succeed, so a LoadError leaves no half-checked tree
 * behind.
 */
#include "platform/engine/content.hpp"

#include <algorithm>

#include "platform/engine/content_json.hpp"
#include "platform/engine/content_limits.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/file_text.hpp"
#include "platform/engine/json_fields.hpp"

namespace gb {

namespace fs = std::filesystem;
using nlohmann::json;

// Returns the first problem found, worded for a report, or an empty text when there is none. It
// looks at the text alone and never touches the disk, so a usable path may still name nothing.
std::string resource_path_problem(std::string_view path) {
    const std::string quoted = "resource path '" + std::string(path) + "'";
    if (path.empty()) return quoted + " is empty";
    const std::string stay = "; it must stay inside the content root";
    if (path.front() == '/') return quoted + " is absolute" + stay;
    if (path.find('\\') != std::string_view::npos) return quoted + " contains a backslash" + stay;
    if (path.find('\0') != std::string_view::npos)
        return quoted + " contains a NUL character" + stay;
    // "Wall/Goal" gives "Wall" (0 to 4), then "Goal" (5 to 9), and begin becomes 10, past the size
    // of 9, which ends the loop. The test is <= so that a trailing slash is caught: for "Wall/"
    // begin becomes 5, equal to the size, and one more pass finds an empty segment.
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

// Compares whole path components after symlinks are resolved, so a link in the folder that leads
// elsewhere does not count as inside. A plain text prefix would not do: "/c/resources-old/a"
// begins with "/c/resources" as text, but differs from it in its second component. The file is
// inside when every component of the folder was matched.
bool is_inside(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return b == base.end();
}

// Nesting of arrays and objects in a JSON text, found before parsing: the
// parsed tree would be copied and compared recursively.
void check_json_depth(const std::string& text, const std::string& shown) {
    std::size_t depth = 0;
    std::size_t line = 1;
    // Brackets and quotes count only outside strings, and a backslash inside one hides the
    // character after it: in "a\"[" the bracket is still text and adds no level.
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (c == '\n') ++line;
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Counted before the comparison, so exactly kMaxJsonDepth levels pass and the next
            // opening bracket throws.
            if (++depth > limits::kMaxJsonDepth) {
                throw LoadError(shown + ": line " + std::to_string(line) +
                                ": arrays and objects nested deeper than " +
                                std::to_string(limits::kMaxJsonDepth) + " levels");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The guard keeps the unsigned count from wrapping on a stray closing bracket. Whether
            // brackets pair up is left to the parser, which runs next.
            --depth;
        }
    }
}

// Every failure leaves as a LoadError that starts with `shown`, the path relative to the content
// root. The quick reader giving nothing does not mean the text is bad: it also declines valid
// texts, such as integers of more than 18 digits, and the library's parser then has the last word.
json read_json_file(const fs::path& file, const std::string& shown) {
    std::string problem;
    const std::optional<std::string> text = read_file_text(file, limits::kMaxFileBytes, problem);
    if (!text) throw LoadError(shown + ": " + problem);
    // A text the quick reader takes is within the depth limit: the check
    // below would pass.
    if (std::optional<json> quick = read_plain_json(*text, limits::kMaxJsonDepth))
        return std::move(*quick);
    // Must come before json::parse, so that no tree deeper than the limit is ever built.
    check_json_depth(*text, shown);
    try {
        return json::parse(*text);
    } catch (const json::exception& e) {
        // Syntax errors and numbers beyond what the library holds (1e400).
        throw LoadError(shown + ": not valid JSON: " + e.what());
    }
}

// The only keys an entry may have. A new key needs a place here as well as code in
// FileParser::entry, or files that use it are rejected.
const char* const kEntryKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                                  "scale", "components", "children", "template"};

// A text long enough to stand for a path in a report: the end is kept.
std::string shortened(std::string text) {
    constexpr std::size_t kShown = 300;
    if (text.size() <= kShown) return text;
    return "..." + text.substr(text.size() - kShown);
}

std::string too_deep(std::size_t depth) {
    return "objects nested " + std::to_string(depth) +
           " levels deep (placed templates included); at most " +
           std::to_string(limits::kMaxObjectDepth) + " are allowed";
}

// Reads one file's entries and checks them as a whole.
class FileParser {
public:
    FileParser(std::string file, const ComponentRegistry& registry,
               std::function<std::shared_ptr<const Template>(const std::string&)> load)
        : file_(std::move(file)), registry_(registry), load_(std::move(load)) {}

    // Reads one top-level entry of the file.
    ObjectSpec top_entry(const json& j) {
        // One parser reads all the top-level entries of a scene in turn, so each starts from an
        // empty path, while depth_ keeps the maximum over all of them.
        path_.clear();
        return entry(j, 1);
    }

    // Levels of objects in the deepest tree read so far, placed templates included.
    std::size_t depth() const { return depth_; }

    // Checks every component's fields, with references resolved against the
    // file's own tree. `roots` are the file's top-level entries.
    void check(const std::vector<const ObjectSpec*>& roots, bool scene) {
        // Keeps pointers into the caller's tree. The specs must be complete and stay where they
        // are until this returns.
        roots_ = roots;
        scene_ = scene;
        for (const ObjectSpec* root : roots) {
            path_.clear();
            check_tree(*root);
        }
    }

private:
    // The path of the entry being read, composed only for reports.
    std::string path_text() const {
        std::string out;
        for (const std::string_view part : path_) {
            if (!out.empty()) out += '/';
            out += part;
        }
        return shortened(std::move(out));
    }
    std::string where() const { return file_ + ": object '" + path_text() + "'"; }

    // `level` counts objects from the file's top (1) down to this entry.
    ObjectSpec entry(const json& j, std::size_t level) {
        // Until the entry's own name is pushed below, path_ ends at its parent, so the reports up
        // to there name the parent object.
        if (!j.is_object())
            throw LoadError(where() + ": entry is " + json_type_name(j) + ", not an object");
        ObjectSpec spec;
        // Read before the name, because the placed template supplies the name when the entry gives
        // none.
        if (auto t = j.find("template"); t != j.end()) {
            if (!t->is_string())
                throw LoadError(where() + ": \"template\" must be a resource path");
            const std::string path = t->get<std::string>();
            if (auto problem = resource_path_problem(path); !problem.empty()) {
                throw LoadError(where() + ": " + problem);
            }
            // May read another file, and the templates that one places, before this entry goes on.
            // The path has passed resource_path_problem by then, which the loaders given to this
            // class count on.
            spec.placed = load_(path);
            if (!spec.placed)
                throw LoadError(where() + ": no stored template at '" + path + "'");
            spec.name = spec.placed->name();
            // The template's root merges with this entry and takes no level of its own, hence the
            // - 1: placed at level 3, a template of depth 4 reaches level 3 - 1 + 4 = 6.
            const std::size_t reach = level - 1 + spec.placed->depth;
            if (reach > limits::kMaxObjectDepth) throw LoadError(where() + ": " + too_deep(reach));
            depth_ = std::max(depth_, reach);
        }
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string() || n->get<std::string>().empty()) {
                throw LoadError(where() + ": \"name\" must be a non-empty text");
            }
            spec.name = n->get<std::string>();
            spec.has_name = true;
        } else if (!spec.placed) {
            throw LoadError(where() + ": an entry needs a \"name\" or a \"template\"");
        }
        // path_ holds views of the names, not copies, so spec.name must not change from here on.
        // `pop` is declared after `spec` and so destroyed before it, which removes the view while
        // the name still exists, also when an exception passes through.
        path_.push_back(spec.name);
        struct Pop {
            std::vector<std::string_view>& path;
            ~Pop() { path.pop_back(); }
        } pop{path_};
        // Tested after the push so that the report includes this entry, and before any child is
        // read, which bounds the recursion.
        if (level > limits::kMaxObjectDepth) throw LoadError(where() + ": " + too_deep(level));
        depth_ = std::max(depth_, level);
        for (const auto& item : j.items()) {
            if (std::find(std::begin(kEntryKeys), std::end(kEntryKeys), item.key()) ==
                std::end(kEntryKeys)) {
                throw LoadError(where() + ": unknown key \"" + shortened(item.key()) + "\"");
            }
        }
        // From here on, a key that is absent leaves the spec's default. The has_ flags tell a
        // given value from a default that happens to equal it: "active": true must be able to
        // override a placed root that is inactive, while leaving the key out must not.
        if (auto t = j.find("tag"); t != j.end()) {
            if (!t->is_string()) throw LoadError(where() + ": \"tag\" must be a text");
            spec.tag = t->get<std::string>();
            spec.has_tag = true;
        }
        if (auto a = j.find("active"); a != j.end()) {
            if (!a->is_boolean()) throw LoadError(where() + ": \"active\" must be true or false");
            spec.active = a->get<bool>();
            spec.has_active = true;
        }
        if (auto p = j.find("position"); p != j.end()) {
            spec.position = json_vec3(*p, where() + ", \"position\"");
            spec.has_position = true;
        }
        if (auto r = j.find("rotation"); r != j.end()) {
            spec.rotation = json_rotation(*r, where() + ", \"rotation\"");
            spec.has_rotation = true;
        }
        if (auto s = j.find("scale"); s != j.end()) {
            spec.scale = json_vec3(*s, where() + ", \"scale\"");
            spec.has_scale = true;
        }
        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) throw LoadError(where() + ": \"components\" must be an array");
            if (c->size() > limits::kMaxComponents) {
                throw LoadError(where() + ": " + std::to_string(c->size()) +
                                " components; at most " + std::to_string(limits::kMaxComponents) +
                                " are allowed");
            }
            // Only the type is checked here. The other fields wait for check(), since a reference
            // may name an object that comes later in the file.
            for (const auto& settings : *c) {
                if (!settings.is_object() || !settings.contains("type") ||
                    !settings["type"].is_string()) {
                    throw LoadError(where() + ": every component needs a \"type\" text");
                }
                const std::string type = settings["type"].get<std::string>();
                if (!registry_.contains(type)) {
                    throw LoadError(where() + ": unknown component type \"" + shortened(type) +
                                    "\"");
                }
                // The settings are kept whole and read again whenever a component is made from
                // them; the one made in check_tree is thrown away.
                spec.components.push_back({type, settings});
            }
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) throw LoadError(where() + ": \"children\" must be an array");
            if (ch->size() > limits::kMaxChildren) {
                throw LoadError(where() + ": " + std::to_string(ch->size()) +
                                " children; at most " + std::to_string(limits::kMaxChildren) +
                                " are allowed");
            }
            spec.children.reserve(ch->size());
            for (const auto& child : *ch) spec.children.push_back(entry(child, level + 1));
        }
        return spec;
    }

    // Lists the children an object has once its template is placed: those of the template first,
    // through any further templates its root places, then the entry's own. The result points into
    // the specs and owns nothing.
    static void effective_children(const ObjectSpec& spec, std::vector<const ObjectSpec*>& out) {
        if (spec.placed) effective_children(spec.placed->root, out);
        for (const auto& child : spec.children) out.push_back(&child);
    }

    // Walks a reference down by names. In a scene the first segment names a top-level object; in a
    // template it names a child of the root, and the root itself is ".", which a scene has no
    // match for. Among siblings of the same name the first wins, so a placed template's child
    // comes before one the entry adds. An empty path finds nothing.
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

    // Visits only what this file itself lists. The contents of placed templates are not visited
    // again, as they were checked when their own files were read.
    void check_tree(const ObjectSpec& spec) {
        path_.push_back(spec.name);
        struct Pop {
            std::vector<std::string_view>& path;
            ~Pop() { path.pop_back(); }
        } pop{path_};
        if (!spec.components.empty()) {
            // The callbacks let the ordinary field reader run while no object exists yet.
            JsonReadContext context;
            context.file = file_;
            context.describe_object_path = [this] { return path_text(); };
            context.resolve_object = [this](std::string_view ref,
                                            std::string& problem) -> Object* {
                // Only `problem` carries the outcome: the result is null even when the path is
                // found, because there is no live Object to point to.
                if (!find_path(ref))
                    problem = "no object at path '" + shortened(std::string(ref)) + "' in this file";
                return nullptr;
            };
            // Keeps the path with a null template, without looking it up.
            context.resolve_template = [](std::string_view ref) {
                return TemplateRef{std::string(ref), nullptr};
            };
            context.check_sprite = check_sprite;
            for (const auto& component : spec.components) {
                // A throwaway component gives the reader real fields to set, so wrong names and
                // kinds of value show up at load time.
                auto scratch = registry_.create(component.type);
                JsonFieldReader(component.settings, context).read(*scratch);
            }
        }
        for (const auto& child : spec.children) check_tree(child);
    }

public:
    // Copied into the context of each object that has components, so it must be set before check()
    // is called.
    std::function<std::string(std::string_view)> check_sprite;

private:
    std::string file_;
    const ComponentRegistry& registry_;
    std::function<std::shared_ptr<const Template>(const std::string&)> load_;
    std::vector<const ObjectSpec*> roots_;
    std::vector<std::string_view> path_;  // names from the top down to the current entry
    std::size_t depth_ = 0;
    bool scene_ = false;
};

}  // namespace

// Keeps a pointer to the registry, which must therefore outlive the library.
ContentLibrary::ContentLibrary(fs::path root, const ComponentRegistry& registry)
    : root_(std::move(root)), registry_(&registry) {}

// The extension is appended rather than replaced, so the name "a.b" gives "a.b.png". The name is
// not checked here; sprite_problem does that first.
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
    // The stored result may be null: a path once found missing, or of another kind, stays so for
    // the life of this library, even if a file appears later. Each key in the map was checked
    // before it was stored, so a hit needs no second check.
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    if (auto problem = resource_path_problem(path); !problem.empty()) throw LoadError(problem);
    return read_template(std::string(path), loading_);
}

// Reads a template that is not in templates_ yet. `loading` lists the templates whose reads are
// under way, outermost first, and the same vector is handed down through nested reads.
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
    // If A places B and B places A, `loading` holds A and B when A comes up again, and the report
    // reads "A -> B -> A". Without this test the reads would go round until the chain limit
    // stopped them, with a less helpful message.
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        std::string chain;
        for (const auto& p : loading) chain += p + " -> ";
        throw LoadError(shown + ": template places itself (" + chain + path + ")");
    }
    if (loading.size() >= limits::kMaxTemplateChain) {
        throw LoadError(shown + ": placed by a chain of " + std::to_string(loading.size()) +
                        " templates (from " + loading.front() + "); at most " +
                        std::to_string(limits::kMaxTemplateChain) + " are allowed");
    }
    json doc = read_json_file(file, shown);
    // A file without a "kind" is taken as a template. A value that is not an object also goes on,
    // and top_entry then reports it.
    if (doc.is_object() && doc.contains("kind") && doc["kind"] != "template") {
        templates_[path] = nullptr;  // some other kind of resource
        return nullptr;
    }
    // Pushed only while this file's tree is built and checked. Pop takes it off again on a throw
    // too, so loading_ is empty once the outermost load ends, and a later load does not see a
    // false cycle.
    loading.push_back(path);
    struct Pop {
        std::vector<std::string>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{loading};

    // Looks among the finished templates first, so one placed many times is read once and shared
    // by all the entries that place it.
    FileParser parser(shown, *registry_, [this, &loading](const std::string& nested) {
        if (auto it = templates_.find(nested); it != templates_.end()) return it->second;
        return read_template(nested, loading);
    });
    parser.check_sprite = [this](std::string_view name) { return sprite_problem(name); };
    auto result = std::make_shared<Template>();
    result->path = path;
    result->file = shown;
    if (doc.is_object()) {
        // "kind" belongs to the file and is not an entry key, so entry() would reject it. The name
        // filled in below ("Goal" for "Wall/Goal") also sets has_name, so a template whose root
        // places another one does not take over that one's name.
        doc.erase("kind");
        // A template is named after its file unless it names itself.
        if (!doc.contains("name")) doc["name"] = fs::path(path).filename().string();
    }
    try {
        // The tree goes to its final place before check() takes pointers into it.
        result->root = parser.top_entry(doc);
        parser.check({&result->root}, false);
    } catch (const json::exception& e) {
        throw LoadError(shown + ": " + e.what());
    }
    result->depth = parser.depth();
    // Stored last, so a file that threw is not remembered and the next load reads it afresh.
    templates_[path] = result;
    return result;
}

// Scenes are not kept: each call reads and checks the file again, while the templates it places
// come from templates_ where they can. Top-level keys other than "objects" are ignored.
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
    const json& objects = doc["objects"];
    if (objects.size() > limits::kMaxChildren) {
        throw LoadError(shown + ": " + std::to_string(objects.size()) +
                        " top-level objects; at most " + std::to_string(limits::kMaxChildren) +
                        " are allowed");
    }
    // Goes through load_template, so each template placed directly by a scene starts a new chain
    // in loading_.
    FileParser parser(shown, *registry_,
                      [this](const std::string& nested) { return load_template(nested); });
    parser.check_sprite = [this](std::string_view name) { return sprite_problem(name); };
    auto scene = std::make_shared<SceneSpec>();
    scene->name = std::string(name);
    scene->file = shown;
    try {
        for (const auto& entry : objects) scene->objects.push_back(parser.top_entry(entry));
        // Collected in a loop of their own, after the last push_back: growing scene->objects moves
        // its elements, which would leave earlier pointers dangling.
        std::vector<const ObjectSpec*> roots;
        for (const auto& object : scene->objects) roots.push_back(&object);
        parser.check(roots, true);
    } catch (const json::exception& e) {
        throw LoadError(shown + ": " + e.what());
    }
    return scene;
}

// Goes by the .json extension and opens no file, so a resource of another kind is listed too,
// although load_template gives null for it.
std::vector<std::string> ContentLibrary::template_paths(
    std::vector<std::string>* problems) const {
    std::vector<std::string> out;
    const fs::path folder = root_ / "resources";
    auto note = [&](const fs::path& entry, const std::error_code& ec) {
        if (!problems) return;
        const fs::path shown = fs::path("resources") / entry.lexically_relative(folder);
        problems->push_back(shown.generic_string() + ": cannot be listed (" + ec.message() + ")");
    };
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        // A separate error code keeps the first one for the report. A folder that does not exist
        // just gives an empty list, with no problem noted.
        std::error_code exists_ec;
        if (fs::exists(folder, exists_ec)) note(folder, ec);
        return out;
    }
    // Only the calls that take an error code: a symlink loop or an entry that
    // vanishes is reported and the walk goes on.
    for (const fs::recursive_directory_iterator end; it != end;) {
        // A copy, because the reports and the path below need it, the last of them after the
        // iterator has moved on.
        const fs::path entry = it->path();
        std::error_code entry_ec;
        const bool regular = it->is_regular_file(entry_ec);
        if (entry_ec) {
            note(entry, entry_ec);
        } else if (regular && entry.extension() == ".json") {
            // "<root>/resources/Wall/Goal.json" becomes "Wall/Goal", with forward slashes on every
            // platform, the form load_template takes.
            fs::path relative = entry.lexically_relative(folder);
            relative.replace_extension();
            out.push_back(relative.generic_string());
        }
        it.increment(ec);
        if (ec) {
            note(entry, ec);
            // The iterator cannot go on after a failed step; what was listed stays.
            break;
        }
    }
    // Directory order is unspecified, so sorting gives the same list on each run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace gb
