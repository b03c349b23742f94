#include "platform/engine/physics.hpp"

#include <algorithm>

#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Axis-aligned overlap of two bounds (as returned by Collider::bounds()).
bool bounds_overlap(const OrientedBox& a, const OrientedBox& b) {
    return std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
           std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y &&
           std::abs(a.center.z - b.center.z) <= a.half.z + b.half.z;
}

}  // namespace

Physics::Physics(World& world) : world_(world) {
    world.add_fixed_system([this](World&, float) { step(); });
}

void Physics::add(Collider& collider) {
    if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end()) {
        colliders_.push_back(&collider);
        ++version_;
    }
}

void Physics::remove(Collider& collider) {
    std::erase(colliders_, &collider);
    ++version_;
    std::erase_if(contacts_,
                  [&](const Contact& c) { return c.trigger == &collider || c.other == &collider; });
}

bool Physics::on_body(const Collider& collider) {
    for (const Object* o = &collider.object(); o; o = o->parent()) {
        if (o->get_component<Body>()) return true;
    }
    return false;
}

void Physics::step() {
    // Movers: every volume that belongs to a body, triggers included.
    std::vector<Collider*> movers;
    std::vector<Collider*> triggers;
    std::vector<OrientedBox> trigger_bounds;
    for (Collider* c : colliders_) {
        if (on_body(*c)) movers.push_back(c);
        if (c->trigger) {
            triggers.push_back(c);
            trigger_bounds.push_back(c->bounds());
        }
    }

    std::vector<Contact> now;
    std::vector<Contact> entered;
    for (Collider* mover : movers) {
        const OrientedBox mover_bounds = mover->bounds();
        for (std::size_t i = 0; i < triggers.size(); ++i) {
            Collider* trigger = triggers[i];
            if (trigger == mover || &trigger->object() == &mover->object()) continue;
            if (!bounds_overlap(mover_bounds, trigger_bounds[i]) || !trigger->overlaps(*mover))
                continue;
            const Contact contact{trigger, mover};
            now.push_back(contact);
            if (std::find(contacts_.begin(), contacts_.end(), contact) == contacts_.end())
                entered.push_back(contact);
        }
    }
    contacts_ = std::move(now);
    // Hooks may switch volumes off or remove objects: each report checks that
    // both volumes still take part.
    for (const Contact& contact : entered) {
        if (std::find(contacts_.begin(), contacts_.end(), contact) == contacts_.end()) continue;
        report_enter(*contact.trigger, *contact.other);
    }
}

void Physics::report_enter(Collider& trigger, Collider& other) {
    auto tell = [&](Object& object, Collider& what) {
        const auto components = object.components();  // hooks may add components
        for (const auto& c : components) {
            if (!c->active_and_enabled()) continue;
            world_.guarded(c.get(), "on_trigger_enter", [&] { c->on_trigger_enter(what); });
        }
    };
    Ref<Collider> other_ref = other.ref_as<Collider>();
    tell(trigger.object(), other);
    if (Collider* still = other_ref.get(); still && still->active_and_enabled())
        tell(still->object(), trigger);
}

const std::vector<Physics::Obstacle>& Physics::obstacles() {
    const std::int64_t frame = world_.clock().frame();
    if (frame == obstacles_frame_ && version_ == obstacles_version_) return obstacles_;
    obstacles_frame_ = frame;
    obstacles_version_ = version_;
    obstacles_.clear();
    for (Collider* c : colliders_) {
        if (!c->trigger && !on_body(*c)) obstacles_.push_back({c, c->bounds()});
    }
    return obstacles_;
}

std::vector<Collider*> Physics::overlap_sphere(const Vec3& center, float radius,
                                               bool include_triggers) const {
    const Sphere probe{center, radius};
    OrientedBox probe_bounds;
    probe_bounds.center = center;
    probe_bounds.half = {radius, radius, radius};
    std::vector<Collider*> out;
    auto test = [&](Collider* c) {
        if (!bounds_overlap(probe_bounds, c->bounds())) return;
        bool hit = false;
        if (auto* box = dynamic_cast<BoxVolume*>(c)) hit = overlaps(box->box(), probe);
        if (auto* ball = dynamic_cast<SphereVolume*>(c)) hit = overlaps(ball->sphere(), probe);
        if (hit) out.push_back(c);
    };
    for (Collider* c : colliders_) {
        if (include_triggers || !c->trigger) test(c);
    }
    return out;
}

}  // namespace gb
