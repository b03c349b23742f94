/*
 * Implements the object tree and its lazily computed world transforms. A local setter marks the
 * kept world transform stale, and the next read works it out from the parent's, climbing as far up
 * as stale ancestors go. World-space setters convert into the parent's space and then use the
 * local setters. Changes of tag, activity and components are passed on to the world.
 */
#include "platform/engine/object.hpp"

#include <algorithm>

#include "platform/engine/world.hpp"

namespace gb {

Object::Object(World& world, std::string name, std::uint64_t serial)
    : world_(&world), serial_(serial), name_(std::move(name)) {}

Object::~Object() = default;

void Object::set_tag(std::string_view tag) {
    if (tag_ == tag) return;
    // tag_ is not written here, so the world gets the object while it still holds its old tag.
    world_->retag(*this, tag);
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    world_->refresh_activity(*this);
}

void Object::set_parent(Object* parent, bool keep_world_pose) {
    if (parent == parent_ || parent == this) return;
    // Both reads go through parent_, so they must come before it is switched.
    const Pose before = pose();
    const Vec3 scale_before = lossy_scale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_changed();
    world_->hierarchy_changed();
    if (keep_world_pose) {
        set_pose(before);
        const Vec3 parent_scale = parent_ ? parent_->lossy_scale() : Vec3{1, 1, 1};
        // Per axis, a world scale of 6 under a parent scale of 2 becomes 3 locally; under a zero
        // parent scale the world value is stored undivided.
        set_local_scale(
            {parent_scale.x != 0 ? scale_before.x / parent_scale.x : scale_before.x,
             parent_scale.y != 0 ? scale_before.y / parent_scale.y : scale_before.y,
             parent_scale.z != 0 ? scale_before.z / parent_scale.z : scale_before.z});
    }
    world_->refresh_activity(*this);
}

Object* Object::find_child(std::string_view path) const {
    const Object* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Object* next = nullptr;
        // The first match is final: if two siblings share a name, the second is not tried when the
        // rest of the path fails under the first. An empty path returns this object.
        for (const Object* child : current->children_) {
            if (child->name_ == part && !child->removed_) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Object*>(current);
}

std::string Object::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

void Object::update_world_transform() const {
    if (!parent_) {
        world_transform_ = {local_position_, local_rotation_, local_scale_};
    } else {
        // The same arithmetic, in the same order, as asking the parent for
        // its position, rotation and scale each time.
        const WorldTransform& up = parent_->world_transform();
        // Without this flag the parent's next change would not be passed down, and this object
        // would go on returning its old transform.
        parent_->fresh_below_ = true;
        world_transform_.position = up.position + up.rotation * scale(up.scale, local_position_);
        world_transform_.rotation = up.rotation * local_rotation_;
        world_transform_.scale = scale(up.scale, local_scale_);
    }
    transform_stale_ = false;
    // Counts recomputations, so several writes between two reads raise it by one.
    ++transform_version_;
}

void Object::mark_transform_stale() {
    transform_stale_ = true;
    // Every change a reader could see passes here: a read leaves the
    // transform kept, and a change of it, or of an object above it, then
    // reaches it through these marks (fresh_below_ leads them down).
    if (transform_watched_) ++world_->watched_transform_changes_;
    if (!fresh_below_) return;
    fresh_below_ = false;
    for (Object* child : children_) child->transform_changed();
}

Vec3 Object::transform_point(const Vec3& local) const {
    const WorldTransform& t = world_transform();
    return t.position + t.rotation * scale(t.scale, local);
}

Vec3 Object::inverse_transform_point(const Vec3& world) const {
    const WorldTransform& t = world_transform();
    // Undoes transform_point in reverse order: with a parent at x 10, unrotated and scaled by 2,
    // world x 16 gives 6, then 3.
    const Vec3 rotated = t.rotation.conjugate() * (world - t.position);
    const Vec3& s = t.scale;
    return {s.x != 0 ? rotated.x / s.x : rotated.x, s.y != 0 ? rotated.y / s.y : rotated.y,
            s.z != 0 ? rotated.z / s.z : rotated.z};
}

void Object::set_position(const Vec3& world_position) {
    set_local_position(parent_ ? parent_->inverse_transform_point(world_position)
                               : world_position);
}

void Object::set_rotation(const Quat& world_rotation) {
    // The conjugate stands for the inverse, which holds for unit rotations; normalizing keeps
    // rounding from building up in the stored value.
    set_local_rotation(parent_ ? normalized(parent_->rotation().conjugate() * world_rotation)
                               : world_rotation);
}

void Object::set_pose(const Pose& pose) {
    set_position(pose.position);
    set_rotation(pose.rotation);
}

void Object::attach(std::shared_ptr<Component> component) {
    world_->attach(*this, std::move(component));
}

Component* Object::get_component(std::string_view type_name) const {
    // Compares names for equality, in list order, with no conversion to base types as in the
    // template form.
    for (const auto& c : components_) {
        if (c->type_name() == type_name) return c.get();
    }
    return nullptr;
}

}  // namespace gb
