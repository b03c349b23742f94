#pragma once
// Builds object trees from content entries: every object and component is
// created first, then fields are set (so references can point anywhere in
// the file), and only then do the wake-up hooks run. A tree that fails to
// build is dropped whole before any hook has run.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/content.hpp"

namespace gb {

class World;
class Object;
class Component;

class TreeBuilder {
public:
    explicit TreeBuilder(World& world) : world_(world) {}
    ~TreeBuilder();

    // The root of a new instance of `tmpl`, fields set, hooks not yet run.
    Object& build_template(const Template& tmpl, Object* parent);
    // Every top-level entry of a scene.
    void build_scene(const SceneSpec& scene);
    // Runs the wake-up hooks of everything built, in creation order.
    void wake();

private:
    struct FileScope {
        std::string file;
        bool scene = false;
        Object* root = nullptr;            // a template's root
        std::vector<Object*> scene_roots;  // a scene's top-level objects
    };
    struct PendingFields {
        Component* component;
        const nlohmann::json* settings;
        std::shared_ptr<FileScope> scope;
    };

    template <class Build>
    void all_or_nothing(Build&& build_all);
    Object& build(const ObjectSpec& spec, Object* parent, const std::shared_ptr<FileScope>& scope);
    void add_component(Object& object, const ComponentSpec& spec,
                       const std::shared_ptr<FileScope>& scope, bool reuse_existing);
    void apply_fields();
    Object* resolve(const FileScope& scope, std::string_view path) const;
    void abandon();

    World& world_;
    std::vector<Object*> created_;
    std::vector<PendingFields> pending_;
    bool finished_ = false;
};

}  // namespace gb
