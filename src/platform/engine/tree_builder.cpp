/*
 * Turns template and scene specs into live objects in two phases: build() creates objects and
 * components recursively and queues their settings in pending_, then apply_fields() reads those
 * settings, when the objects they point at exist. The caller finishes with wake(), which settles
 * who is active and hands created_ to the world for the awake hooks. Until then a failure, or the
 * builder's destruction, leads to abandon(), which takes the tree out of the world again. A
 * FileScope ties queued settings to the file they came from, so paths are looked up among that
 * file's objects.
 */
#include "platform/engine/tree_builder.hpp"

#include "platform/engine/json_fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

TreeBuilder::~TreeBuilder() {
    // Covers a caller that throws between building and wake(), for instance while it poses the new
    // root.
    if (!finished_) abandon();
}

// Runs one whole build; on any failure everything made so far is dropped
// and a content problem ends the step.
template <class Build>
void TreeBuilder::all_or_nothing(Build&& build_all) {
    try {
        build_all();
        apply_fields();
    } catch (const LoadError& e) {
        abandon();
        throw StepError(e.what());
    } catch (...) {
        abandon();
        throw;
    }
}

Object& TreeBuilder::build_template(const Template& tmpl, Object* parent) {
    auto scope = std::make_shared<FileScope>();
    scope->file = tmpl.file;
    Object* root = nullptr;
    all_or_nothing([&] { root = &build(tmpl.root, parent, scope); });
    return *root;
}

void TreeBuilder::build_scene(const SceneSpec& scene) {
    auto scope = std::make_shared<FileScope>();
    scope->file = scene.file;
    // Set before building, so build() leaves root empty and resolve() searches scene_roots
    // instead.
    scope->scene = true;
    all_or_nothing([&] {
        for (const auto& entry : scene.objects)
            scope->scene_roots.push_back(&build(entry, nullptr, scope));
    });
}

Object& TreeBuilder::build(const ObjectSpec& spec, Object* parent,
                           const std::shared_ptr<FileScope>& scope) {
    Object* object = nullptr;
    if (spec.placed) {
        // The placed file gets its own scope, so its paths start at its own root and not at the
        // outer file's.
        auto inner = std::make_shared<FileScope>();
        inner->file = spec.placed->file;
        object = &build(spec.placed->root, parent, inner);
        if (spec.has_name) object->set_name(spec.name);
        if (spec.has_tag) world_.retag(*object, spec.tag);
        if (spec.has_active) object->active_self_ = spec.active;
        if (spec.has_position) object->set_local_position(spec.position);
        if (spec.has_rotation) object->set_local_rotation(spec.rotation);
        if (spec.has_scale) object->set_local_scale(spec.scale);
        // The placed file queued its settings first, so these are read later onto the same
        // component and win where both set a field.
        for (const auto& component : spec.components)
            add_component(*object, component, scope, true);
    } else {
        object = world_.new_object(spec.name, parent).get();
        created_.push_back(object);
        if (spec.tag != kUntagged) world_.retag(*object, spec.tag);
        object->active_self_ = spec.active;
        object->set_local_position(spec.position);
        object->set_local_rotation(spec.rotation);
        object->set_local_scale(spec.scale);
        if (!scope->scene && !scope->root) scope->root = object;
        for (const auto& component : spec.components)
            add_component(*object, component, scope, false);
    }
    for (const auto& child : spec.children) build(child, object, scope);
    return *object;
}

void TreeBuilder::add_component(Object& object, const ComponentSpec& spec,
                                const std::shared_ptr<FileScope>& scope, bool reuse_existing) {
    Component* target = reuse_existing ? object.get_component(spec.type) : nullptr;
    if (!target) {
        auto component = world_.content().registry().create(spec.type);
        if (!component) throw StepError("unknown component type \"" + spec.type + "\"");
        // The owner is set directly because World::attach() could run awake() before the fields
        // are filled.
        component->object_ = &object;
        target = component.get();
        object.components_.push_back(std::move(component));
    }
    // The settings are borrowed from the spec, so the spec has to outlive apply_fields().
    pending_.push_back({target, &spec.settings, scope});
}

Object* TreeBuilder::resolve(const FileScope& scope, std::string_view path) const {
    if (!scope.scene) return path == "." ? scope.root : scope.root->find_child(path);
    // For "Level/Door/Lock", first is "Level" and find_child() gets "Door/Lock"; without a slash
    // the top-level object itself is the answer. If top-level names repeat, the earliest entry
    // wins.
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (Object* root : scope.scene_roots) {
        if (root->name() != first) continue;
        return slash == std::string_view::npos ? root : root->find_child(path.substr(slash + 1));
    }
    return nullptr;
}

void TreeBuilder::apply_fields() {
    for (auto& pending : pending_) {
        JsonReadContext context;
        context.file = pending.scope->file;
        context.object = &pending.component->object();
        const FileScope& scope = *pending.scope;
        context.resolve_object = [this, &scope](std::string_view path, std::string& problem) {
            Object* target = resolve(scope, path);
            if (!target) problem = "no object at path '" + std::string(path) + "'";
            return target;
        };
        context.resolve_template = [this](std::string_view path) {
            return TemplateRef{std::string(path), world_.content().load_template(path)};
        };
        JsonFieldReader(*pending.settings, context).read(*pending.component);
    }
    pending_.clear();
}

void TreeBuilder::wake() {
    // Set first, so the destructor leaves the tree alone once hooks may have seen it.
    finished_ = true;
    world_.hierarchy_changed();  // new components, without World::attach
    // Entries may be switched off in content: settle who is active in the
    // tree (parents come before their children) before any hook runs.
    for (Object* object : created_) {
        object->active_in_hierarchy_ =
            object->active_self_ && (!object->parent_ || object->parent_->active_in_hierarchy_);
    }
    world_.wake_tree(created_);
}

void TreeBuilder::abandon() {
    finished_ = true;
    for (Object* object : created_) object->removed_ = true;
    if (!created_.empty()) {
        Object* top = created_.front();
        // Only the first object can hang below a parent from outside the build; scene entries have
        // no parent.
        if (top->parent_) std::erase(top->parent_->children_, top);
    }
    world_.needs_compaction_ = true;
    world_.compact();
    created_.clear();
}

}  // namespace gb
