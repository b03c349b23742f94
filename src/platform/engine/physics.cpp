#include "platform/engine/physics.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
        numbers_.push_back(next_number_++);
        ++version_;
    }
}

void Physics::remove(Collider& collider) {
    const auto at = std::find(colliders_.begin(), colliders_.end(), &collider);
    if (at != colliders_.end()) {
        numbers_.erase(numbers_.begin() + (at - colliders_.begin()));
        colliders_.erase(at);
    }
    ++version_;
    const std::size_t before = contacts_.size();
    std::erase_if(contacts_,
                  [&](const Contact& c) { return c.trigger == &collider || c.other == &collider; });
    if (contacts_.size() != before) {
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

bool Physics::in_contact(const Contact& contact) const {
    const auto at = std::lower_bound(
        contacts_.begin(), contacts_.end(), contact.key,
        [](const Contact& held, const PairKey& key) { return held.key < key; });
    return at != contacts_.end() && at->key == contact.key && at->trigger == contact.trigger &&
           at->other == contact.other;
}

bool Physics::was_in_contact(const PairKey& key) {
    while (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key < key)
        ++contact_cursor_;
    return contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key == key;
}

bool Physics::overlap_of(Collider& trigger, const ShapeView& a, Collider& other,
                         const ShapeView& b, const PairKey& key, int& overlapped_last) {
    if (a.generation == 0 || b.generation == 0) return trigger.overlaps(other);
    while (test_cursor_ < tests_last_.size() && tests_last_[test_cursor_].key < key) ++test_cursor_;
    const bool tested_last = test_cursor_ < tests_last_.size() && tests_last_[test_cursor_].key == key;
    overlapped_last = tested_last && tests_last_[test_cursor_].overlap;
    bool overlap;
    if (tested_last && tests_last_[test_cursor_].trigger_shape == a.generation &&
        tests_last_[test_cursor_].other_shape == b.generation) {
        overlap = tests_last_[test_cursor_].overlap;
    } else {
        overlap = Collider::overlaps(a, b);
    }
    tests_now_.push_back({key, a.generation, b.generation, overlap});
    return overlap;
}

void Physics::step() {
    refresh_on_body();
    // Movers: every volume that belongs to a body, triggers included.
    movers_.clear();
    mover_numbers_.clear();
    triggers_.clear();
    trigger_numbers_.clear();
    trigger_bounds_.clear();
    trigger_views_.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (on_body_[i]) {
            movers_.push_back(c);
            mover_numbers_.push_back(numbers_[i]);
        }
        if (c->trigger) {
            triggers_.push_back(c);
            trigger_numbers_.push_back(numbers_[i]);
            const ShapeView view = c->view();
            trigger_bounds_.push_back(view.bounds ? *view.bounds : c->bounds());
            trigger_views_.push_back(view);
        }
    }

    now_.clear();
    entered_.clear();
    contact_cursor_ = 0;
    // Every pair tested as overlapping at the last step became a contact
    // then; unless remove() has taken some away since, that answers
    // whether a pair was in contact without walking the contacts.
    const bool contacts_as_tested = removals_ == removals_settled_;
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
        const ShapeView mover_view = mover->view();
        const OrientedBox mover_bounds = mover_view.bounds ? *mover_view.bounds : mover->bounds();
        if (use_grid) grid_.candidates(mover_bounds, candidates_);
        for (const std::uint32_t i : candidates_) {
            if (!bounds_overlap(mover_bounds, trigger_bounds_[i])) continue;
            Collider* trigger = triggers_[i];
            if (trigger == mover || &trigger->object() == &mover->object()) continue;
            const PairKey key{mover_numbers_[m], trigger_numbers_[i]};
            int overlapped_last = -1;  // -1: not known from the tests
            if (!overlap_of(*trigger, trigger_views_[i], *mover, mover_view, key, overlapped_last))
                continue;
            now_.push_back({trigger, mover, key});
            const bool before = contacts_as_tested && overlapped_last >= 0 ? overlapped_last == 1
                                                                           : was_in_contact(key);
            if (!before) entered_.push_back({trigger, mover, key});
        }
    }
    std::swap(tests_last_, tests_now_);
    tests_now_.clear();
    test_cursor_ = 0;
    std::swap(contacts_, now_);
    contact_cursor_ = 0;
    // Hooks may switch volumes off or remove objects: each report checks that
    // both volumes still take part. They cannot start another step, so the
    // list is not touched under this loop. Only remove() takes contacts
    // away, so until it does, every entry is still among them.
    const std::uint64_t removals = removals_;
    for (const Contact& contact : entered_) {
        if (removals_ != removals && !in_contact(contact)) continue;
        report_enter(*contact.trigger, *contact.other);
    }
    removals_settled_ = removals_;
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

namespace {

// Whether two bounds have the same level footprint, to the bit (so that
// values that are not numbers compare too).
bool same_footprint(const OrientedBox& a, const OrientedBox& b) {
    const float fa[4] = {a.center.x, a.center.z, a.half.x, a.half.z};
    const float fb[4] = {b.center.x, b.center.z, b.half.x, b.half.z};
    std::uint32_t wa[4], wb[4];
    std::memcpy(wa, fa, sizeof wa);
    std::memcpy(wb, fb, sizeof wb);
    return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1]) | (wa[2] ^ wb[2]) | (wa[3] ^ wb[3])) == 0;
}

}  // namespace

const std::vector<Physics::Obstacle>& Physics::obstacles() {
    const std::int64_t frame = world_.clock().frame();
    if (frame != obstacles_frame_ || version_ != obstacles_version_) take_obstacles(frame);
    return obstacles_;
}

void Physics::take_obstacles(std::int64_t frame) {
    obstacles_frame_ = frame;
    obstacles_version_ = version_;
    ++obstacles_taken_;
    obstacles_asked_ = 0;
    obstacles_.clear();
    refresh_on_body();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (c->trigger || on_body_[i]) continue;
        const OrientedBox* kept = c->kept_bounds();
        obstacles_.push_back({c, kept ? *kept : c->bounds()});
    }
}

bool Physics::obstacle_grid_ready() {
    const std::vector<Obstacle>& list = obstacles();
    // Checking the grid against a new list costs about one plain scan:
    // worth it only for a frame with several moves.
    if (++obstacles_asked_ <= kAsksBeforeGrid) return false;
    if (obstacle_grid_checked_ != obstacles_taken_) {
        obstacle_grid_checked_ = obstacles_taken_;
        bool same = list.size() == obstacle_footprints_.size();
        for (std::size_t i = 0; same && i < list.size(); ++i)
            same = same_footprint(list[i].bounds, obstacle_footprints_[i]);
        if (!same) {
            // Footprints that change from one take to the next (a door
            // sliding) would have a grid built for a frame or two: the grid
            // waits for two takes that agree.
            obstacle_footprints_.clear();
            for (const Obstacle& o : list) obstacle_footprints_.push_back(o.bounds);
            obstacle_grid_valid_ = false;
        } else if (!obstacle_grid_valid_) {
            obstacle_grid_.build(obstacle_footprints_);
            obstacle_grid_valid_ = true;
        }
    }
    return obstacle_grid_valid_;
}

const std::vector<std::uint32_t>& Physics::obstacles_near(const OrientedBox& area) {
    obstacle_grid_.candidates(area, obstacles_near_);
    return obstacles_near_;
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
