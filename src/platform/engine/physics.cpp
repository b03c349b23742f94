#include "platform/engine/physics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Up to this many mover-trigger pairs a scan of every trigger's bounds is
// cheaper than sorting them into grid cells first.
constexpr std::size_t kScanPairs = 1 << 16;
// The trigger grid leaves room for this many more entries in each cell, and
// is built afresh after following the triggers for this many steps.
constexpr std::uint32_t kGridSpare = 6;
constexpr int kGridSteps = 50;

}  // namespace

Physics::Physics(World& world) : world_(world), scan_pairs_(kScanPairs) {
    world.add_fixed_system([this](World&, float) { step(); });
}

void Physics::add(Collider& collider) {
    if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end()) {
        colliders_.push_back(&collider);
        numbers_.push_back(next_number_++);
        mover_shape_.push_back(0);
        trigger_shape_.push_back(0);
        ++version_;
    }
}

void Physics::remove(Collider& collider) {
    ++version_;
    const auto at = std::find(colliders_.begin(), colliders_.end(), &collider);
    if (at == colliders_.end()) return;  // never in a contact
    const auto index = at - colliders_.begin();
    const std::uint64_t number = numbers_[static_cast<std::size_t>(index)];
    numbers_.erase(numbers_.begin() + index);
    mover_shape_.erase(mover_shape_.begin() + index);
    trigger_shape_.erase(trigger_shape_.begin() + index);
    colliders_.erase(at);
    // A number names one volume for good: the contacts it is in go.
    if (contacts_.erase_if([&](const Contact& c) {
            return c.key.mover == number || c.key.trigger == number;
        }) > 0) {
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
    ++on_body_refreshes_;
    on_body_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) on_body_[i] = on_body(*colliders_[i]);
    on_body_hierarchy_ = hierarchy;
    on_body_version_ = version_;
    on_body_valid_ = true;
}

bool Physics::in_contact(const PairKey& key) const {
    const auto at = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                                     [](const Contact& held, const PairKey& k) { return held.key < k; });
    return at != contacts_.end() && at->key == key;
}

std::int32_t Physics::trigger_numbered(std::uint64_t number) const {
    const auto at = std::lower_bound(
        trigger_entries_.begin(), trigger_entries_.end(), number,
        [](const TriggerEntry& entry, std::uint64_t n) { return entry.number < n; });
    if (at == trigger_entries_.end() || at->number != number) return -1;
    return static_cast<std::int32_t>(at - trigger_entries_.begin());
}

void Physics::gather() {
    changed_triggers_.clear();
    changed_bounds_.clear();
    next_mover_shape_.resize(colliders_.size());
    next_trigger_shape_.resize(colliders_.size());
    const bool same_members =
        lists_valid_ && lists_version_ == version_ && lists_on_body_ == on_body_refreshes_;
    const std::uint64_t switches = TriggerSwitch::changes();
    lists_kept_ = same_members && regather(switches == lists_switches_);
    if (!lists_kept_) gather_all();
    lists_switches_ = switches;
    mover_shape_.swap(next_mover_shape_);
    trigger_shape_.swap(next_trigger_shape_);
}

void Physics::gather_all() {
    changed_triggers_.clear();
    changed_bounds_.clear();
    movers_.clear();
    mover_numbers_.clear();
    mover_views_.clear();
    mover_bounds_.clear();
    mover_spans_.clear();
    mover_objects_.clear();
    mover_unchanged_.clear();
    trigger_unchanged_.clear();
    mover_moved_.clear();
    mover_as_trigger_.clear();
    triggers_.clear();
    trigger_bounds_.clear();
    trigger_entries_.clear();
    trigger_views_.clear();
    trigger_as_mover_.clear();
    mover_of_.assign(colliders_.size(), -1);
    trigger_of_.assign(colliders_.size(), -1);
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        const bool mover = on_body_[i];
        next_mover_shape_[i] = next_trigger_shape_[i] = 0;
        if (!mover && !c->trigger) continue;
        const ShapeView view = c->view();
        const std::uint64_t shape = view.generation;
        const float moved = moved_since_last_step(*c, view, std::max(mover_shape_[i], trigger_shape_[i]));
        if (mover) {
            mover_of_[i] = static_cast<std::int32_t>(movers_.size());
            movers_.push_back(c);
            mover_numbers_.push_back(numbers_[i]);
            mover_views_.push_back(view);
            mover_bounds_.push_back(view.bounds ? *view.bounds : c->bounds());
            mover_spans_.push_back({});
            mover_objects_.push_back(&c->object());
            mover_unchanged_.push_back(shape != 0 && shape == mover_shape_[i]);
            mover_moved_.push_back(moved);
            mover_as_trigger_.push_back(c->trigger ? static_cast<std::int32_t>(triggers_.size()) : -1);
            next_mover_shape_[i] = shape;
        }
        if (c->trigger) {
            const auto t = static_cast<std::uint32_t>(triggers_.size());
            trigger_of_[i] = static_cast<std::int32_t>(t);
            triggers_.push_back(c);
            trigger_bounds_.push_back(view.bounds ? *view.bounds : c->bounds());
            trigger_entries_.push_back({PackedBounds(trigger_bounds_.back()), &c->object(), numbers_[i], moved});
            trigger_views_.push_back(view);
            trigger_as_mover_.push_back(mover ? static_cast<std::int32_t>(movers_.size() - 1) : -1);
            trigger_unchanged_.push_back(0);
            mark_trigger(t, shape != 0 && shape == trigger_shape_[i]);
            next_trigger_shape_[i] = shape;
        }
    }
    lists_valid_ = true;
    lists_version_ = version_;
    lists_on_body_ = on_body_refreshes_;
}

bool Physics::regather(bool switches_kept) {
    // The lists hold the same volumes in the same parts as at the last step:
    // only the shapes, and what has changed, are read again. A view's
    // pointers stay those of its volume; only its generation moves on.
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        const std::int32_t m = mover_of_[i];
        if (m < 0 && trigger_of_[i] < 0) {
            // Took no part: still none while no switch has changed (a volume
            // that does not take part is not read at all).
            if (!switches_kept && colliders_[i]->trigger) return false;
            next_mover_shape_[i] = next_trigger_shape_[i] = 0;
            continue;
        }
        Collider* c = colliders_[i];
        const bool trigger = c->trigger;
        if (trigger != (trigger_of_[i] >= 0)) return false;  // switched part: list again
        const ShapeView view = c->view();
        const std::uint64_t shape = view.generation;
        // The same parts as at the last step, so either generation is the last.
        const std::uint64_t last = m >= 0 ? mover_shape_[i] : trigger_shape_[i];
        const bool unchanged = shape != 0 && shape == last;
        const float moved = unchanged ? 0.0f : moved_since_last_step(*c, view, last);
        if (m >= 0) {
            const auto at = static_cast<std::size_t>(m);
            mover_views_[at].generation = shape;
            if (!unchanged) mover_bounds_[at] = view.bounds ? *view.bounds : c->bounds();
            mover_unchanged_[at] = unchanged;
            mover_moved_[at] = moved;
        }
        next_mover_shape_[i] = m >= 0 ? shape : 0;
        if (trigger) {
            const auto t = static_cast<std::uint32_t>(trigger_of_[i]);
            trigger_views_[t].generation = shape;
            trigger_entries_[t].moved = moved;
            if (!unchanged) {
                const OrientedBox* kept = trigger_views_[t].bounds;
                trigger_bounds_[t] = kept ? *kept : c->bounds();
                trigger_entries_[t].bounds = PackedBounds(trigger_bounds_[t]);
            }
            mark_trigger(t, unchanged);
        }
        next_trigger_shape_[i] = trigger ? shape : 0;
    }
    return true;
}

[[gnu::always_inline]] inline float Physics::moved_since_last_step(Collider& volume, const ShapeView& view,
                                                                  std::uint64_t last) {
    // A volume that is neither box nor sphere (generation 0) keeps no shape
    // to measure from, and the same generation is the same shape. A volume
    // that took no part at the last step has no contacts left to keep, nor
    // a kept shape to measure from.
    if (view.generation == 0) return std::numeric_limits<float>::infinity();
    if (view.generation == last) return 0;
    Collider::Travel& travel = volume.travel();
    if (travel.step == steps_) return travel.moved;
    const ShapeReach now = shape_reach(view);
    travel.moved = last != 0 ? moved_at_most(travel.shape, now) : std::numeric_limits<float>::infinity();
    travel.shape = now;
    travel.step = steps_;
    return travel.moved;
}

inline void Physics::mark_trigger(std::uint32_t t, bool unchanged) {
    trigger_unchanged_[t] = unchanged;
    if (unchanged) return;
    changed_triggers_.push_back(t);
    changed_bounds_.push_back(trigger_bounds_[t]);
}

inline bool Physics::meets(std::size_t m, std::uint32_t t) {
    const ShapeView& mover = mover_views_[m];
    const ShapeView& trigger = trigger_views_[t];
    if (mover.generation == 0 || trigger.generation == 0) return triggers_[t]->overlaps(*movers_[m]);
    // A box or sphere test gives the same answer with its two volumes
    // swapped, so a pair of volumes that are each a mover and a trigger is
    // tested once: by the earlier mover, for the later one too.
    std::vector<Mirrored>& answers = mirrored_[m];
    std::size_t& cursor = mirrored_cursor_[m];
    while (cursor < answers.size() && answers[cursor].trigger < t) ++cursor;
    if (cursor < answers.size() && answers[cursor].trigger == t) return answers[cursor].overlap;
    const bool overlap = Collider::overlaps(trigger, mover);
    const std::int32_t later = trigger_as_mover_[t];
    const std::int32_t mine = mover_as_trigger_[m];
    if (later > static_cast<std::int32_t>(m) && mine >= 0)
        mirrored_[static_cast<std::size_t>(later)].push_back({static_cast<std::uint32_t>(mine), overlap});
    return overlap;
}

inline const Physics::Contact* Physics::held_contact(const PairKey& key) {
    while (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key < key)
        ++contact_cursor_;
    if (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key == key)
        return &contacts_[contact_cursor_];
    return nullptr;
}

inline bool Physics::still_meets(std::size_t m, std::uint32_t t, const Contact* held, float& parting,
                                 std::uint64_t& passed_over) {
    if (held) {
        // Not a number (a shape that is not finite) is not above 0 either.
        parting = parting_left(held->parting, mover_moved_[m] + trigger_entries_[t].moved);
        if (parting > 0) {
            ++passed_over;
            return true;
        }
    }
    if (!meets(m, t)) return false;
    parting = parting_distance(trigger_views_[t], mover_views_[m]);
    return true;
}

inline void Physics::add_contact(std::size_t m, std::uint32_t t, const PairKey& key, const Contact* held,
                                 float parting) {
    now_.push_back({key, parting, t});
    if (!held) entered_.push_back({triggers_[t], movers_[m], key});
}

inline void Physics::pair(std::size_t m, std::uint32_t t, const PairKey& key, std::uint64_t& passed_over) {
    const Contact* held = held_contact(key);
    float parting;
    if (still_meets(m, t, held, parting, passed_over)) add_contact(m, t, key, held, parting);
    if (held) ++contact_cursor_;
}

void Physics::pair_changed_mover(std::size_t m) {
    const OrientedBox& bounds = mover_bounds_[m];
    const PackedBounds packed(bounds);
    const Object* own = mover_objects_[m];
    std::uint64_t passed_over = 0;  // counted here, where it stays in a register
    // Candidates, among which are all the triggers whose bounds overlap.
    ScanSharing::Listed listed;
    if (use_grid_) {
        grid_.candidates(bounds, candidates_);
        listed = {candidates_, false};
    } else {
        listed = sharing_.candidates(scan_, m, bounds, candidates_);
    }
    for (const std::uint32_t t : listed.entries) {
        const TriggerEntry& trigger = trigger_entries_[t];
        if (!listed.exact && !bounds_overlap(packed, trigger.bounds)) continue;
        if (trigger.object == own) continue;  // the mover itself, or beside it
        pair(m, t, {mover_numbers_[m], trigger.number}, passed_over);
    }
    tests_passed_over_ += passed_over;
}

bool Physics::changed_trigger_near(std::size_t m) {
    KeptSpan& kept = mover_spans_[m];
    const std::uint64_t generation = mover_views_[m].generation;
    if (generation == 0) return true;
    if (kept.layout != grid_.layout() || kept.generation != generation) {
        kept.usable = grid_.span_of(mover_bounds_[m], kept.span);
        kept.layout = grid_.layout();
        kept.generation = generation;
    }
    return !kept.usable || grid_.may_meet_marked(kept.span);
}

void Physics::pair_unchanged_mover(std::size_t m) {
    const OrientedBox& bounds = mover_bounds_[m];
    const PackedBounds packed(bounds);
    const std::uint64_t number = mover_numbers_[m];
    std::uint64_t passed_over = 0;
    const Object* own = mover_objects_[m];
    while (contact_cursor_ < contacts_.size() && contacts_[contact_cursor_].key.mover < number)
        ++contact_cursor_;
    // The last step's contacts with triggers that have not changed are kept;
    // those with triggers that have are found again by the tests below.
    auto keep_held_before = [&](std::uint64_t trigger_number) {
        for (; contact_cursor_ < contacts_.size(); ++contact_cursor_) {
            const Contact& c = contacts_[contact_cursor_];
            if (c.key.mover != number || c.key.trigger >= trigger_number) break;
            if (lists_kept_) {
                if (trigger_unchanged_[c.trigger_index]) now_.push_back(c);
            } else if (const std::int32_t t = trigger_numbered(c.key.trigger);
                       t >= 0 && trigger_unchanged_[static_cast<std::size_t>(t)]) {
                now_.push_back(c);  // the lists are new: so is its place in them
                now_.back().trigger_index = static_cast<std::uint32_t>(t);
            }
        }
    };
    if (use_grid_ && !changed_trigger_near(m)) {
        candidates_.clear();  // only its contacts with unchanged triggers are left
    } else if (use_grid_) {
        if (!changed_grid_built_) {
            changed_grid_.build({changed_bounds_.data(), changed_bounds_.size()});
            changed_grid_built_ = true;
        }
        changed_grid_.candidates(bounds, candidates_);
    } else {
        changed_scan_.overlapping(bounds, candidates_);
    }
    for (const std::uint32_t k : candidates_) {
        const std::uint32_t t = changed_triggers_[k];
        const TriggerEntry& trigger = trigger_entries_[t];
        if (use_grid_ && !bounds_overlap(packed, trigger.bounds)) continue;
        if (trigger.object == own) continue;
        keep_held_before(trigger.number);
        pair(m, t, {number, trigger.number}, passed_over);
    }
    keep_held_before(UINT64_MAX);
    tests_passed_over_ += passed_over;
}

void Physics::step() {
    ++steps_;
    refresh_on_body();
    // Movers: every volume that belongs to a body, triggers included.
    gather();
    now_.clear();
    entered_.clear();
    contact_cursor_ = 0;
    mirrored_.resize(movers_.size());
    mirrored_cursor_.assign(movers_.size(), 0);
    for (auto& answers : mirrored_) answers.clear();
    // The triggers each mover may meet: from a scan of all their bounds, or
    // for many pairs from grids, which list at least those, in order.
    use_grid_ = movers_.size() * triggers_.size() > scan_pairs_;
    if (use_grid_) {
        scan_valid_ = false;
        follow_or_build_grid();
        grid_.mark_cells_of({changed_triggers_.data(), changed_triggers_.size()});
        changed_grid_built_ = false;  // built for the first mover near a changed trigger
    } else {
        grid_valid_ = false;
        // Kept lists keep every trigger at its place: only the changed are
        // written again.
        if (scan_valid_ && lists_kept_) {
            for (const std::uint32_t t : changed_triggers_) scan_.set(t, trigger_bounds_[t]);
        } else {
            scan_.assign({trigger_bounds_.data(), trigger_bounds_.size()});
            scan_valid_ = true;
        }
        changed_scan_.assign({changed_bounds_.data(), changed_bounds_.size()});
        sharing_.group({mover_bounds_.data(), mover_bounds_.size()},
                       {mover_unchanged_.data(), mover_unchanged_.size()});
    }
    for (std::size_t m = 0; m < movers_.size(); ++m) {
        if (mover_unchanged_[m]) {
            pair_unchanged_mover(m);
        } else {
            pair_changed_mover(m);
        }
    }
    contacts_.swap(now_);
    contact_cursor_ = 0;
    // Hooks may switch volumes off or remove objects: each report checks that
    // both volumes still take part. They cannot start another step, so the
    // list is not touched under this loop. Only remove() takes contacts
    // away, so until it does, every entry is still among them.
    const std::uint64_t removals = removals_;
    for (const Entered& contact : entered_) {
        if (removals_ != removals && !in_contact(contact.key)) continue;
        report_enter(*contact.trigger, *contact.other);
    }
}

void Physics::follow_or_build_grid() {
    // With the same triggers at the same places in the list, the grid of
    // the last step follows the ones that changed, most of which stay in
    // the cells they were in. Now and then it is built afresh, so that its
    // cells keep fitting the triggers' sizes and spread.
    bool follow = grid_valid_ && lists_kept_ && ++grid_steps_ < kGridSteps;
    for (std::size_t k = 0; follow && k < changed_triggers_.size(); ++k) {
        const std::uint32_t t = changed_triggers_[k];
        follow = grid_.move(t, trigger_bounds_[t]);
    }
    if (follow) return;
    grid_.build({trigger_bounds_.data(), trigger_bounds_.size()}, kGridSpare);
    grid_valid_ = true;
    grid_steps_ = 0;
}

void Physics::report_enter(Collider& trigger, Collider& other) {
    auto tell = [&](Object& object, Collider& what) {
        // Most objects in a crowd have nothing that hears entries: for them
        // the list is neither copied nor walked again.
        const auto& held = object.components();
        if (std::none_of(held.begin(), held.end(), [](const auto& c) { return c->hears_trigger_entries(); }))
            return;
        const auto components = held;  // hooks may add components
        for (const auto& c : components) {
            if (!c->hears_trigger_entries() || !c->active_and_enabled()) continue;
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
    const bool same_members = obstacles_taken_ > 0 && version_ == obstacles_version_;
    // Taking reads the obstacles' transforms and changes none.
    const std::uint64_t watched = world_.watched_transform_changes();
    const bool none_moved = watched == obstacles_watched_;
    obstacles_watched_ = watched;
    obstacles_frame_ = frame;
    obstacles_version_ = version_;
    obstacles_asked_ = 0;  // a grid is checked and built only for frames with several moves
    refresh_on_body();
    const std::uint64_t switches = TriggerSwitch::changes();
    const bool same_parts = same_members && switches == obstacles_switches_ &&
                            on_body_refreshes_ == obstacles_on_body_;
    obstacles_switches_ = switches;
    obstacles_on_body_ = on_body_refreshes_;
    // The same volumes, none switched and none moved on or off a body: the
    // same obstacles, of which only the shapes are read again.
    if (same_parts && obstacle_generations_.size() == obstacles_.size()) {
        retake_obstacle_shapes(none_moved);
        return;
    }
    // The list as it was, up to the first volume that is not the same
    // obstacle in the same place with the same shape (a generation names one
    // shape of one volume, and the bounds follow from the shape); taken
    // again from there. Locals, so the walk keeps them in registers.
    Collider* const* const all = colliders_.data();
    const char* const body = on_body_.data();
    const std::size_t count = colliders_.size();
    std::size_t i = 0, k = 0;
    const std::size_t held = obstacles_.size();
    if (obstacles_taken_ > 0 && obstacle_generations_.size() == held) {
        const Obstacle* const list = obstacles_.data();
        const std::uint64_t* const generations = obstacle_generations_.data();
        for (; i < count; ++i) {
            const Collider* c = all[i];
            // The dense flag first: a volume on a body is passed over
            // without reading the volume itself.
            if (body[i] || c->trigger) continue;
            if (k == held || list[k].collider != c) break;
            const std::uint64_t generation = c->shape_generation();
            if (generation == 0 || generations[k] != generation) break;
            ++k;
        }
        if (i == count && k == held) {
            obstacles_kept_ = true;  // the footprints checked last still hold
            return;
        }
    }
    obstacles_.resize(k);
    obstacle_generations_.resize(k);
    obstacle_shapes_.resize(k);
    for (; i < count; ++i) {
        Collider* c = all[i];
        if (body[i] || c->trigger) continue;
        const ShapeView view = c->view();
        obstacles_.push_back({c, view.bounds ? *view.bounds : c->bounds()});
        obstacle_generations_.push_back(view.generation);
        obstacle_shapes_.push_back(c->shape_);
        c->object().watch_transform();  // its transform was just read: every change counts from here
    }
    ++obstacles_taken_;
}

void Physics::retake_obstacle_shapes(bool none_moved) {
    Obstacle* const list = obstacles_.data();
    std::uint64_t* const generations = obstacle_generations_.data();
    const Collider::Shape* const shapes = obstacle_shapes_.data();
    bool kept = true;
    for (std::size_t k = 0; k < obstacles_.size(); ++k) {
        const Collider* c = list[k].collider;
        // With no object moved, a shape still holds while its settings do
        // and it is still the shape listed: told from the volume alone,
        // without reading its object.
        if (none_moved && c->generation_ == generations[k] && c->generation_ != 0 &&
            (shapes[k] == Collider::Shape::Box ? c->box_settings_kept() : c->sphere_settings_kept()))
            continue;
        const std::uint64_t generation = c->shape_generation();
        if (generation != 0 && generations[k] == generation) continue;
        // As a take from here would list it: its bounds follow from its shape.
        const ShapeView view = c->view();
        list[k].bounds = view.bounds ? *view.bounds : c->bounds();
        generations[k] = view.generation;
        kept = false;
    }
    if (kept) {
        obstacles_kept_ = true;  // the footprints checked last still hold
        return;
    }
    ++obstacles_taken_;
}

bool Physics::obstacle_grid_ready() {
    const std::vector<Obstacle>& list = obstacles();
    if (obstacle_grid_checked_ == obstacles_taken_) {
        // The list is the one checked last, kept since: a list kept from one
        // frame to the next agrees with itself, which is what the grid waits for.
        if (!obstacle_grid_valid_ && obstacles_kept_) {
            obstacle_grid_.build(obstacle_footprints_);
            obstacle_grid_valid_ = true;
        }
        return obstacle_grid_valid_;
    }
    // Checking the grid against a new list costs about one plain scan:
    // worth it only for a frame with several moves.
    if (++obstacles_asked_ <= kAsksBeforeGrid) return false;
    obstacle_grid_checked_ = obstacles_taken_;
    obstacles_kept_ = false;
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
    return obstacle_grid_valid_;
}

std::span<const std::uint32_t> Physics::obstacles_near(const OrientedBox& area) {
    return obstacle_grid_.near(area);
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
