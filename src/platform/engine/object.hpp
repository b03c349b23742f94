#pragma once
// An object in the world: name, tag, active flag, place in the tree,
// transform and components. Created and removed only through the world.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/pool.hpp"
#include "platform/engine/ref.hpp"

namespace gb {

inline constexpr std::string_view kUntagged = "Untagged";

namespace detail {

// dynamic_cast<T*>(c) for components. Whether a component converts to T
// depends on its type alone, so the answer is kept per type (and thread):
// the components that do not convert, most of those a search meets, cost a
// table lookup instead of walking the class hierarchy.
template <class T>
T* component_cast(Component* c) {
    struct Seen {
        const std::type_info* type;
        bool converts;
    };
    constexpr std::size_t kSlots = 64;
    static thread_local Seen seen[kSlots];
    const std::type_info* type = &typeid(*c);
    if constexpr (requires(Component* p) { static_cast<T*>(p); }) {
        if (type == &typeid(T)) return static_cast<T*>(c);
    }
    std::size_t at = (reinterpret_cast<std::uintptr_t>(type) >> 4) & (kSlots - 1);
    for (std::size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) & (kSlots - 1)) {
        Seen& s = seen[at];
        if (s.type == type) return s.converts ? dynamic_cast<T*>(c) : nullptr;
        if (!s.type) {
            T* typed = dynamic_cast<T*>(c);
            s = {type, typed != nullptr};
            return typed;
        }
    }
    return dynamic_cast<T*>(c);  // more types than slots
}

}  // namespace detail

// The template an instance was placed from, and the placement of the instance
// whose hook placed it (none for objects of a scene): a chain that shows an
// instance placing copies of itself.
struct Placement {
    std::string template_path;
    std::shared_ptr<const Placement> by;
    std::size_t depth = 1;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(World& world, std::string name, std::uint64_t serial);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    World& world() const { return *world_; }
    std::uint64_t serial() const { return serial_; }  // creation order
    Ref<Object> ref() { return Ref<Object>(shared_from_this()); }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string_view tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    // Removal takes effect at the end of the frame; until then the object
    // still takes part in the frame.
    bool removed() const { return removed_; }
    bool removal_pending() const { return removal_pending_; }

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    void set_parent(Object* parent, bool keep_world_pose = true);
    // A descendant by a path of names ("Cells/Cell3"); nullptr when absent.
    Object* find_child(std::string_view path) const;
    // The names from the top of the tree down to this object, joined by '/'.
    std::string path() const;

    // The resource path this object was placed from, empty for others.
    const std::string& template_path() const { return template_path_; }

    // Transform, relative to the parent.
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    // Setting the very value already held (bit for bit) changes nothing, so
    // what is kept from the transform stays valid. A stale transform keeps
    // nothing, so then there is nothing to compare for.
    void set_local_position(const Vec3& p) {
        if (!transform_stale_ && same_bits(local_position_, p)) return;
        local_position_ = p;
        transform_changed();
    }
    void set_local_rotation(const Quat& r) {
        if (!transform_stale_ && same_bits(local_rotation_, r)) return;
        local_rotation_ = r;
        transform_changed();
    }
    void set_local_scale(const Vec3& s) {
        local_scale_ = s;
        transform_changed();
    }

    // Transform in world space, kept from the last time it was asked for
    // until this object or one above it changes (see transform_changed).
    Vec3 position() const { return world_transform().position; }
    Quat rotation() const { return world_transform().rotation; }
    Vec3 lossy_scale() const { return world_transform().scale; }
    Pose pose() const { return {position(), rotation()}; }
    void set_position(const Vec3& world_position);
    void set_rotation(const Quat& world_rotation);
    void set_pose(const Pose& pose);
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    // Changes whenever the world transform may have changed: what is worked
    // out from it (a volume's world box) can be kept while this stays.
    std::uint64_t transform_version() const {
        world_transform();
        return transform_version_;
    }
    // From now on every change of this object's world transform counts in
    // World::watched_transform_changes(), so that what is worked out from the
    // transforms of many objects can be kept without reading each of them.
    void watch_transform() const { transform_watched_ = true; }

    // Components.
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto component = make_pooled<T>(std::forward<Args>(args)...);
        T& result = *component;
        attach(std::move(component));
        return result;
    }
    void attach(std::shared_ptr<Component> component);

    template <class T>
    T* get_component() const {
        for (const auto& c : components_) {
            if (auto* typed = detail::component_cast<T>(c.get())) return typed;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* typed = detail::component_cast<T>(c.get())) out.push_back(typed);
        }
        return out;
    }
    // This object's component, else the first among its descendants (depth first).
    template <class T>
    T* get_component_in_children() const {
        if (auto* own = get_component<T>()) return own;
        for (Object* child : children_) {
            if (auto* found = child->get_component_in_children<T>()) return found;
        }
        return nullptr;
    }
    // The first component registered under this type name.
    Component* get_component(std::string_view type_name) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class TreeBuilder;

    struct WorldTransform {
        Vec3 position;
        Quat rotation;
        Vec3 scale{1, 1, 1};
    };
    const WorldTransform& world_transform() const {
        if (transform_stale_) update_world_transform();
        return world_transform_;
    }
    void update_world_transform() const;
    // Marks the kept world transform of this object and everything below it
    // as stale. A stale object's descendants are all stale already (a kept
    // transform is computed from its parent's), so the walk stops there; it
    // also passes over the children of an object none of whose children has
    // worked out its transform since the last mark (`fresh_below_`).
    template <class T>
    static bool same_bits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    void transform_changed() {
        if (!transform_stale_) mark_transform_stale();
    }
    void mark_transform_stale();

    // What a frame's hooks touch most comes first: the flags, then the
    // position with the stale mark right after it, in 16 bytes that start
    // 16 bytes into a pooled block (past the counts) and so never straddle a
    // cache line; moving an object then reads and writes one line of it.
    World* world_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool removed_ = false;
    bool removal_pending_ = false;
    bool keep_across_scenes_ = false;
    bool building_ = false;  // being placed: hooks wait until the whole tree exists
    Vec3 local_position_;
    mutable bool transform_stale_ = true;
    // Set when a child works out its world transform, cleared when this
    // object's mark reaches the children: while it is clear, every child is
    // stale already. (In the padding after the stale mark: no line more.)
    mutable bool fresh_below_ = false;
    mutable bool transform_watched_ = false;  // see watch_transform()
    Quat local_rotation_;
    Vec3 local_scale_{1, 1, 1};
    mutable WorldTransform world_transform_;
    mutable std::uint64_t transform_version_ = 0;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::shared_ptr<Component>> components_;
    std::uint64_t serial_;
    std::string name_;
    std::string tag_{kUntagged};
    std::string template_path_;
    std::shared_ptr<const Placement> placement_;  // set on an instance's root
};

}  // namespace gb
