#include "platform/engine/physics.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Axis-aligned overlap of two bounds (as returned by Collider::bounds()).
inline bool bounds_overlap(const OrientedBox& a, const OrientedBox& b) {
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
    if (contacts_.size() != before) {
        contact_slots_valid_ = false;
        contact_cursor_ = 0;
        ++removals_;
    }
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

// An open-addressed table of the positions (plus one; 0 is an empty slot)
// of the pairs in `items`, each with members trigger and other.
template <class Item>
void index_pairs(const std::vector<Item>& items, std::vector<std::uint32_t>& slots) {
    std::size_t size = 16;
    while (size < items.size() * 2) size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t slot = pair_slot(items[i].trigger, items[i].other, size);
        while (slots[slot]) slot = (slot + 1) & (size - 1);
        slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

template <class Item>
std::optional<std::size_t> find_pair(const std::vector<Item>& items,
                                     const std::vector<std::uint32_t>& slots,
                                     const Collider* trigger, const Collider* other) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = pair_slot(trigger, other, slots.size());; slot = (slot + 1) & mask) {
        if (!slots[slot]) return std::nullopt;
        const Item& held = items[slots[slot] - 1];
        if (held.trigger == trigger && held.other == other) return slots[slot] - 1;
    }
}

}  // namespace

std::optional<std::size_t> Physics::contact_index(const Contact& contact) {
    if (!contact_slots_valid_) {
        index_pairs(contacts_, contact_slots_);
        contact_slots_valid_ = true;
    }
    return find_pair(contacts_, contact_slots_, contact.trigger, contact.other);
}

bool Physics::in_contact(const Contact& contact) {
    return contact_index(contact).has_value();
}

bool Physics::was_in_contact(const Contact& contact) {
    if (lists_same_) {
        // Keys come in increasing order in both steps.
        while (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key < contact.key)
            ++contact_cursor_;
        return contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key == contact.key;
    }
    if (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_] == contact) {
        ++contact_cursor_;
        return true;
    }
    const auto at = contact_index(contact);
    if (at) contact_cursor_ = *at + 1;
    return at.has_value();
}

std::optional<std::size_t> Physics::test_index(const Collider* trigger, const Collider* other,
                                               std::uint64_t key) {
    if (lists_same_) {
        while (test_cursor_ < tests_last_.size() && tests_last_[test_cursor_].key < key)
            ++test_cursor_;
        if (test_cursor_ < tests_last_.size() && tests_last_[test_cursor_].key == key)
            return test_cursor_++;
        return std::nullopt;
    }
    if (test_cursor_ < tests_last_.size() && tests_last_[test_cursor_].trigger == trigger &&
        tests_last_[test_cursor_].other == other) {
        return test_cursor_++;
    }
    if (!test_slots_valid_) {
        index_pairs(tests_last_, test_slots_);
        test_slots_valid_ = true;
    }
    const auto at = find_pair(tests_last_, test_slots_, trigger, other);
    if (at) test_cursor_ = *at + 1;
    return at;
}

bool Physics::overlap_of(Collider& trigger, std::uint64_t a, Collider& other, std::uint64_t b,
                         std::uint64_t key) {
    if (a == 0 || b == 0) return trigger.overlaps(other);
    std::optional<bool> known;
    if (const auto at = test_index(&trigger, &other, key)) {
        const Tested& last = tests_last_[*at];
        if (last.trigger_shape == a && last.other_shape == b) known = last.overlap;
    }
    const bool overlap = known ? *known : trigger.overlaps(other);
    tests_now_.push_back({&trigger, &other, a, b, key, overlap});
    return overlap;
}

void Physics::step() {
    refresh_on_body();
    // Movers: every volume that belongs to a body, triggers included.
    movers_.clear();
    triggers_.clear();
    trigger_bounds_.clear();
    trigger_shapes_.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (on_body_[i]) movers_.push_back(c);
        if (c->trigger) {
            triggers_.push_back(c);
            const OrientedBox* kept = c->kept_bounds();
            trigger_bounds_.push_back(kept ? *kept : c->bounds());
            trigger_shapes_.push_back(c->shape_generation());
        }
    }

    lists_same_ = movers_ == movers_last_ && triggers_ == triggers_last_;
    now_.clear();
    entered_.clear();
    contact_cursor_ = 0;
    test_cursor_ = 0;
    // Few pairs are tested directly; many through the grid of trigger
    // bounds, which lists the same triggers that can overlap, in order.
    const bool use_grid = movers_.size() * triggers_.size() > kDirectPairs;
    if (use_grid) {
        grid_.build(trigger_bounds_);
    } else {
        candidates_.resize(triggers_.size());
        for (std::uint32_t i = 0; i < candidates_.size(); ++i) candidates_[i] = i;
    }
    for (std::size_t m = 0; m < movers_.size(); ++m) {
        Collider* mover = movers_[m];
        const OrientedBox* kept = mover->kept_bounds();
        const OrientedBox mover_bounds = kept ? *kept : mover->bounds();
        const std::uint64_t mover_shape = mover->shape_generation();
        if (use_grid) grid_.candidates(mover_bounds, candidates_);
        for (const std::uint32_t i : candidates_) {
            Collider* trigger = triggers_[i];
            if (trigger == mover || &trigger->object() == &mover->object()) continue;
            if (!bounds_overlap(mover_bounds, trigger_bounds_[i]) ||
                !overlap_of(*trigger, trigger_shapes_[i], *mover, mover_shape, pair_key(m, i)))
                continue;
            const Contact contact{trigger, mover, pair_key(m, i)};
            now_.push_back(contact);
            if (!was_in_contact(contact)) entered_.push_back(contact);
        }
    }
    std::swap(tests_last_, tests_now_);
    tests_now_.clear();
    test_slots_valid_ = false;
    test_cursor_ = 0;
    std::swap(contacts_, now_);
    contact_slots_valid_ = false;
    contact_cursor_ = 0;
    std::swap(movers_, movers_last_);
    std::swap(triggers_, triggers_last_);
    // Hooks may switch volumes off or remove objects: each report checks that
    // both volumes still take part. They cannot start another step, so the
    // list is not touched under this loop. Only remove() takes contacts
    // away, so until it does, every entry is still among them.
    const std::uint64_t removals = removals_;
    for (const Contact& contact : entered_) {
        if (removals_ != removals && !in_contact(contact)) continue;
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
        if (c->trigger || on_body_[i]) continue;
        const OrientedBox* kept = c->kept_bounds();
        obstacles_.push_back({c, kept ? *kept : c->bounds()});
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
