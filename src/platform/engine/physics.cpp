#include "platform/engine/physics.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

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

constexpr std::size_t kDirectPairs = 512;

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
    const std::size_t before = contacts_.size();
    std::erase_if(contacts_,
                  [&](const Contact& c) { return c.trigger == &collider || c.other == &collider; });
    if (contacts_.size() != before) index_contacts();
}

bool Physics::on_body(const Collider& collider) {
    for (const Object* o = &collider.object(); o; o = o->parent()) {
        if (o->get_component<Body>()) return true;
    }
    return false;
}

void Physics::refresh_on_body() {
    const std::uint64_t hierarchy = world_.hierarchy_version();
    if (on_body_valid_ && hierarchy == on_body_hierarchy_ && version_ == on_body_version_) return;
    on_body_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) on_body_[i] = on_body(*colliders_[i]);
    on_body_hierarchy_ = hierarchy;
    on_body_version_ = version_;
    on_body_valid_ = true;
}

namespace {

// Multiplicative hashing of two addresses into a table whose size is a power of two.
std::size_t pair_slot(const Collider* trigger, const Collider* other, std::size_t size) {
    const auto a = reinterpret_cast<std::uintptr_t>(trigger);
    const auto b = reinterpret_cast<std::uintptr_t>(other);
    const std::uint64_t h = (static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull) ^
                            (static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h >> 20) & (size - 1);
}

}  // namespace

std::size_t Physics::slot_of(const Contact& contact) const {
    return pair_slot(contact.trigger, contact.other, contact_slots_.size());
}

void Physics::index_tests() {
    std::size_t size = 16;
    while (size < tested_.size() * 2) size *= 2;
    tested_slots_.assign(size, Tested{nullptr, nullptr, 0, 0, false});
    for (const Tested& t : tested_) {
        std::size_t slot = pair_slot(t.trigger, t.other, size);
        while (tested_slots_[slot].trigger) slot = (slot + 1) & (size - 1);
        tested_slots_[slot] = t;
    }
    tested_.clear();
}

bool Physics::overlap_of(Collider& trigger, Collider& other) {
    const std::uint64_t a = trigger.shape_generation();
    const std::uint64_t b = other.shape_generation();
    if (a == 0 || b == 0) return trigger.overlaps(other);
    std::optional<bool> known;
    if (!tested_slots_.empty()) {
        const std::size_t mask = tested_slots_.size() - 1;
        for (std::size_t slot = pair_slot(&trigger, &other, tested_slots_.size());;
             slot = (slot + 1) & mask) {
            const Tested& t = tested_slots_[slot];
            if (!t.trigger) break;
            if (t.trigger == &trigger && t.other == &other) {
                if (t.trigger_shape == a && t.other_shape == b) known = t.overlap;
                break;
            }
        }
    }
    const bool overlap = known ? *known : trigger.overlaps(other);
    tested_.push_back({&trigger, &other, a, b, overlap});
    return overlap;
}

void Physics::index_contacts() {
    std::size_t size = 16;
    while (size < contacts_.size() * 2) size *= 2;
    contact_slots_.assign(size, Contact{nullptr, nullptr});
    for (const Contact& contact : contacts_) {
        std::size_t slot = slot_of(contact);
        while (contact_slots_[slot].trigger) slot = (slot + 1) & (size - 1);
        contact_slots_[slot] = contact;
    }
}

bool Physics::in_contact(const Contact& contact) const {
    if (contact_slots_.empty()) return false;
    const std::size_t mask = contact_slots_.size() - 1;
    for (std::size_t slot = slot_of(contact);; slot = (slot + 1) & mask) {
        const Contact& held = contact_slots_[slot];
        if (!held.trigger) return false;
        if (held == contact) return true;
    }
}

void Physics::step() {
    refresh_on_body();
    // Movers: every volume that belongs to a body, triggers included.
    movers_.clear();
    triggers_.clear();
    trigger_bounds_.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (on_body_[i]) movers_.push_back(c);
        if (c->trigger) {
            triggers_.push_back(c);
            trigger_bounds_.push_back(c->bounds());
        }
    }

    now_.clear();
    entered_.clear();
    // Few pairs are tested directly; many through the grid of trigger
    // bounds, which lists the same triggers that can overlap, in order.
    const bool use_grid = movers_.size() * triggers_.size() > kDirectPairs;
    if (use_grid) {
        grid_.build(trigger_bounds_);
    } else {
        candidates_.resize(triggers_.size());
        for (std::uint32_t i = 0; i < candidates_.size(); ++i) candidates_[i] = i;
    }
    for (Collider* mover : movers_) {
        const OrientedBox mover_bounds = mover->bounds();
        if (use_grid) grid_.candidates(mover_bounds, candidates_);
        for (const std::uint32_t i : candidates_) {
            Collider* trigger = triggers_[i];
            if (trigger == mover || &trigger->object() == &mover->object()) continue;
            if (!bounds_overlap(mover_bounds, trigger_bounds_[i]) || !overlap_of(*trigger, *mover))
                continue;
            const Contact contact{trigger, mover};
            now_.push_back(contact);
            if (!in_contact(contact)) entered_.push_back(contact);
        }
    }
    index_tests();
    std::swap(contacts_, now_);
    index_contacts();
    // Hooks may switch volumes off or remove objects: each report checks that
    // both volumes still take part. They cannot start another step, so the
    // list is not touched under this loop.
    for (const Contact& contact : entered_) {
        if (!in_contact(contact)) continue;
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
    refresh_on_body();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c->trigger && !on_body_[i]) obstacles_.push_back({c, c->bounds()});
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
        if (const auto* box = c->as_box()) hit = overlaps(box->box(), probe);
        if (const auto* ball = c->as_sphere()) hit = overlaps(ball->sphere(), probe);
        if (hit) out.push_back(c);
    };
    for (Collider* c : colliders_) {
        if (include_triggers || !c->trigger) test(c);
    }
    return out;
}

}  // namespace gb
