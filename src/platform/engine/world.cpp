/*
 * Runs a game world frame by frame: step() goes through input systems, fixed steps, starts, update
 * hooks, due calls, routines, late hooks and removals, and then makes a requested scene change.
 * objects_ owns the objects, while the tag lists and hook lists hold raw pointers into them, so
 * removal has two stages: destroy_now() runs the hooks and marks the tree removed, and compact()
 * later clears the lists and releases it. Components enter the hook lists through start_queue_,
 * which refresh_component() fills when they first become live. Instances and scenes are built by a
 * TreeBuilder and woken only once complete.
 */
#include "platform/engine/world.hpp"

#include <algorithm>
#include <atomic>
#include <sstream>

#include "platform/engine/content_limits.hpp"
#include "platform/engine/tree_builder.hpp"

namespace gb {

namespace {
constexpr int kMaxFixedStepsPerFrame = 10;
// How many hook-list entries ahead a walk fetches the component.
constexpr std::size_t kHookPrefetch = 8;
// Lists shorter than this are walked without prefetching.
constexpr std::size_t kPrefetchFrom = 4096;
// Caps errors_ only; listeners still hear of reports beyond it.
constexpr std::size_t kMaxStoredReports = 10000;
}  // namespace

namespace {
// Holds a removed component's place in the hook lists until they are
// compacted; it belongs to no object, so it counts as removed as well.
class LeftEntry final : public Component {
    GB_COMPONENT(LeftEntry)
};
}  // namespace

Component& World::left_entry() {
    static Component& entry = []() -> Component& {
        static LeftEntry left;
        left.hook_state_ = 0xff;  // every reason to skip a hook
        return left;
    }();
    return entry;
}

// With a component this reads "Mover on 'Level/Door' in update: reason"; report() fills in "-" for
// an absent object, which gives "'-' in input: reason".
std::string ErrorReport::description() const {
    std::string out;
    if (!component.empty()) out += component + " on ";
    return out + "'" + object + "' in " + step + ": " + reason;
}

// The time has two decimals, so 1.5 is written as "1.50 s".
std::string ErrorReport::text() const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << "error at " << time << " s: " << description();
    return out.str();
}

World::World(ContentLibrary& content, Store& store) : content_(&content), store_(&store) {}

// The counter is shared by all worlds in the program, and being atomic it gives each caller a
// different number even across threads.
std::size_t World::next_service_slot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

World::~World() {
    // Listeners may already be gone (they often live beside the world), so
    // they hear nothing of the end.
    listeners_.clear();
    // Leaving the program destroys every object, so destruction hooks
    // (which write saved progress back) run.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // Objects are read by index because destruction hooks may append new ones, which this loop
        // then reaches too. Only roots are passed on, since destroy_now() takes the whole tree
        // below them.
        Object& object = *objects_[i];
        if (!object.removed_ && !object.parent_) destroy_now(object);
    }
}

// --- Objects -----------------------------------------------------------------

std::shared_ptr<Object> World::new_object(std::string name, Object* parent) {
    auto object = make_pooled<Object>(*this, std::move(name), next_serial_++);
    objects_.push_back(object);
    // Serials only grow, so appending keeps the tag list sorted by serial, which the binary
    // searches in retag() rely on.
    by_tag_[object->tag_].push_back(object.get());
    if (parent) {
        object->parent_ = parent;
        parent->children_.push_back(object.get());
        // Activity is inherited without running hooks; a new object has no components yet.
        object->active_in_hierarchy_ = parent->active_in_hierarchy_;
    }
    return object;
}

Object& World::create_object(std::string name, Object* parent) {
    return *new_object(std::move(name), parent);
}

// Awake runs at once only if the object is active. Otherwise awoken_ stays false and
// refresh_activity() wakes the component when the object is first activated.
void World::attach(Object& object, std::shared_ptr<Component> component) {
    Component& c = *component;
    c.object_ = &object;
    object.components_.push_back(std::move(component));
    hierarchy_changed();
    if (object.active_in_hierarchy_ && !object.removed_) {
        // Marked before the hook runs, so a hook that switches its own object off and on does not
        // wake the component twice.
        c.awoken_ = true;
        guarded(&c, "awake", [&] { c.awake(); });
        refresh_component(c);
    }
}

void World::wake_tree(const std::vector<Object*>& created) {
    for (Object* object : created) {
        for (std::size_t i = 0; i < object->components_.size(); ++i) {
            // Tested again for each component, because the awake hook before it may have hidden or
            // removed the object. Components passed over here are woken by refresh_activity() if
            // the object becomes active later.
            if (!object->active_in_hierarchy_ || object->removed_) break;
            Component& c = *object->components_[i];
            // An earlier hook may already have woken this component by activating its object.
            if (c.awoken_) continue;
            c.awoken_ = true;
            guarded(&c, "awake", [&] { c.awake(); });
            refresh_component(c);
        }
    }
}

// Carries a change of activity down the tree. An object's state depends on its own switch and its
// parent's state, so where the result is unchanged nothing below can change either and the descent
// stops.
void World::refresh_activity(Object& object) {
    const bool now =
        object.active_self_ && (!object.parent_ || object.parent_->active_in_hierarchy_);
    if (now == object.active_in_hierarchy_ || object.removed_) return;
    object.active_in_hierarchy_ = now;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (now && !c.awoken_) {
            c.awoken_ = true;
            guarded(&c, "awake", [&] { c.awake(); });
        }
        refresh_component(c);
        // Hiding an object ends its components' routines for good; showing it again does not
        // resume them.
        if (!now) c.stop_routines();
    }
    // Copied because the hooks run by the recursion may add or remove children.
    const std::vector<Object*> children = object.children_;
    for (Object* child : children) refresh_activity(*child);
}

// Compares what the component should be with what it is, so repeated calls run on_enable and
// on_disable only on a real change. The live flag is switched before the hook, so a nested call
// from inside it sees the new state.
void World::refresh_component(Component& c) {
    const bool should = c.awoken_ && c.enabled_ && !c.detached_ &&
                        c.object_->active_in_hierarchy_ && !c.object_->removed_;
    if (should && !c.live()) {
        c.set_live(true);
        guarded(&c, "on_enable", [&] { c.on_enable(); });
        // Switching a component off and on before its start can queue it twice; run_starts() skips
        // the second entry because started_ is set by then.
        if (!c.started_) start_queue_.push_back(c.weak_from_this());
    } else if (!should && c.live()) {
        c.set_live(false);
        guarded(&c, "on_disable", [&] { c.on_disable(); });
    }
}

// Moves the object between tag lists while both stay in creation order. An object with serial 7
// joining a list with serials 2, 5 and 9 goes in before 9.
void World::retag(Object& object, std::string_view tag) {
    auto by_serial = [](const Object* a, const Object* b) { return a->serial_ < b->serial_; };
    auto& old_list = by_tag_[object.tag_];
    auto it = std::lower_bound(old_list.begin(), old_list.end(), &object, by_serial);
    if (it != old_list.end() && *it == &object) old_list.erase(it);
    object.tag_ = std::string(tag);
    auto& new_list = by_tag_[object.tag_];
    new_list.insert(std::lower_bound(new_list.begin(), new_list.end(), &object, by_serial),
                    &object);
}

TemplateRef World::load_template(std::string_view path) {
    try {
        return {std::string(path), content_->load_template(path)};
    } catch (const LoadError& e) {
        // Turned into a step error so that a hook asking for a broken template fails like any
        // other step.
        throw StepError(e.what());
    }
}

// Works out who is placing the template and refuses endless nesting. Only the root of an instance
// carries a placement, so the search climbs from the running component's object to the nearest
// ancestor that has one. With no running component a new chain begins.
std::shared_ptr<const Placement> World::placement_for(const Template& tmpl) const {
    std::shared_ptr<const Placement> by;
    if (running_ && running_->object_) {
        for (const Object* o = running_->object_; o && !by; o = o->parent_) by = o->placement_;
    }
    std::string chain = tmpl.path;
    bool again = false;
    // Walks from the innermost placement outwards and puts each path in front. If an instance of
    // B, itself placed by an instance of A, places A, the chain grows from "A" to "B -> A" to "A
    // -> B -> A", and the match on A sets again.
    for (const Placement* p = by.get(); p; p = p->by.get()) {
        chain = p->template_path + " -> " + chain;
        again = again || p->template_path == tmpl.path;
    }
    if (again) {
        throw StepError("an instance of '" + tmpl.path + "' places '" + tmpl.path +
                        "' again (" + chain + "); it would grow without end");
    }
    // A placement made outside any instance has depth 1; one made from within a depth 3 instance
    // has depth 4.
    const std::size_t depth = by ? by->depth + 1 : 1;
    if (depth > limits::kMaxPlacementDepth) {
        throw StepError("placements nested " + std::to_string(depth) + " deep (" + chain +
                        "); at most " + std::to_string(limits::kMaxPlacementDepth) +
                        " are allowed");
    }
    return std::make_shared<const Placement>(Placement{tmpl.path, std::move(by), depth});
}

Object& World::instantiate(const TemplateRef& ref, const std::optional<Pose>& pose,
                           Object* parent) {
    if (!ref.tmpl) throw StepError("no stored template at '" + ref.path + "'");
    // Checked before anything is built, so a refused placement leaves no objects behind.
    auto placement = placement_for(*ref.tmpl);
    TreeBuilder builder(*this);
    Object& root = builder.build_template(*ref.tmpl, parent);
    // Name, path, placement and pose are set before wake(), so awake hooks see them. The placement
    // matters most: an awake hook that places templates is checked by placement_for() against it.
    root.name_ = ref.tmpl->name() + "(Clone)";
    root.template_path_ = ref.tmpl->path;
    root.placement_ = std::move(placement);
    if (pose) root.set_pose(*pose);
    builder.wake();
    for (auto* listener : listeners_) listener->on_placed(root);
    return root;
}

Object& World::place(std::string_view path, const std::optional<Pose>& pose) {
    return instantiate(load_template(path), pose);
}

// Only queues the removal; the object stays usable until run_removals() at the end of a step. A
// negative delay counts as 0. At time 4.0 a delay of 1.5 gives 5.5, so the object goes in the
// first frame whose time reaches 5.5.
void World::remove(Object& object, float delay) {
    if (object.removed_) return;
    removals_.push_back({object.weak_from_this(), time() + std::max(0.0f, delay)});
    object.removal_pending_ = true;
}

// Queued for the same reason as objects: the component may be running right now. Asking twice is
// harmless, as run_removals() skips one that is already detached.
void World::remove(Component& component) {
    if (component.detached_ || !component.object_) return;
    component_removals_.push_back(component.weak_from_this());
}

void World::keep_across_scenes(Object& object) {
    Object* top = &object;
    while (top->parent_) top = top->parent_;
    // The mark goes on the topmost ancestor because change_scene() looks at roots only, so the
    // whole tree is kept.
    top->keep_across_scenes_ = true;
}

Object* World::find_with_tag(std::string_view tag) const {
    auto it = by_tag_.find(tag);
    // A lookup of an unknown tag adds no entry, unlike tag_list().
    if (it == by_tag_.end()) return nullptr;
    return find_with_tag(TagList(&it->second));
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const {
    std::vector<Object*> out;
    find_all_with_tag(tag, out);
    return out;
}

void World::find_all_with_tag(std::string_view tag, std::vector<Object*>& out) const {
    auto it = by_tag_.find(tag);
    if (it == by_tag_.end()) {
        // The caller's vector is emptied here too, so results of an earlier search do not linger.
        out.clear();
        return;
    }
    find_all_with_tag(TagList(&it->second), out);
}

TagList World::tag_list(std::string_view tag) {
    auto it = by_tag_.find(tag);
    // An unknown tag gets an empty list at once, so a handle taken early sees objects that receive
    // the tag later.
    if (it == by_tag_.end()) it = by_tag_.emplace(std::string(tag), std::vector<Object*>{}).first;
    return TagList(&it->second);
}

void World::find_all_with_tag(TagList tag, std::vector<Object*>& out) const {
    out.clear();
    for_each_with_tag(tag, [&out](Object* object) { out.push_back(object); });
}

// Scans all objects in creation order and returns the first active match, so cost grows with the
// size of the world.
Object* World::find(std::string_view name) const {
    for (const auto& object : objects_) {
        if (object->active_in_hierarchy_ && !object->removed_ && object->name_ == name) {
            return object.get();
        }
    }
    return nullptr;
}

std::vector<Object*> World::objects() const {
    std::vector<Object*> out;
    out.reserve(objects_.size());
    for (const auto& object : objects_) {
        // Removed objects stay in objects_ until compact(), so they have to be filtered out.
        if (!object->removed_) out.push_back(object.get());
    }
    return out;
}

std::size_t World::object_count() const {
    return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(),
                                                  [](const auto& o) { return !o->removed_; }));
}

void World::send_message(Object& target, std::string_view message, const MessageArg& arg) {
    // Read by index because a receiver may attach further components, which then get the message
    // as well.
    for (std::size_t i = 0; i < target.components_.size(); ++i) {
        Component* c = target.components_[i].get();
        guarded(c, "message " + std::string(message), [&] { c->receive(message, arg); });
    }
}

// Ends a whole tree in passes: every on_disable runs before the first on_destroy, and objects are
// marked removed only after both, so hooks can still reach the rest of the tree.
void World::destroy_now(Object& object) {
    std::vector<Object*> tree{&object};
    // The list grows while it is walked, giving parents before children: a root R with children A
    // and B, and C below A, gives R, A, B, C.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (Object* child : tree[i]->children_) tree.push_back(child);
    }
    // From here on the tree counts as leaving, so hooks can tell removal from hiding.
    for (Object* o : tree) o->removal_pending_ = true;
    for (Object* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.live()) {
                c.set_live(false);
                guarded(&c, "on_disable", [&] { c.on_disable(); });
            }
        }
    }
    for (Object* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // A component that was never awake gets no on_destroy either.
            if (c.awoken_) guarded(&c, "on_destroy", [&] { c.on_destroy(); });
        }
    }
    for (Object* o : tree) {
        o->removed_ = true;
        for (auto& c : o->components_) {
            if (!c->extras_) continue;
            for (auto& weak : c->extras_->routines) {
                // Routines are held weakly, so one that has already gone is simply passed over.
                if (auto core = weak.lock()) core->finish();
            }
        }
    }
    // Only the top is unlinked; links inside the tree disappear with it.
    if (object.parent_) std::erase(object.parent_->children_, &object);
    // The memory is released later by compact(), so callers stepping through objects_ by index
    // keep their place.
    needs_compaction_ = true;
    hierarchy_changed();
}

void World::compact() {
    if (!needs_compaction_) return;
    needs_compaction_ = false;
    if (walking_hooks_) {
        // Erasing now would shift entries under the pointers of walk_entries(); run_hook() does it
        // after the walk.
        hook_lists_need_compaction_ = true;
    } else {
        compact_hook_lists();
    }
    // Tag lists are cleaned while the objects still exist, because the test reads removed_ through
    // their raw pointers. Emptied lists stay in the map, since TagList handles point at them.
    for (auto& [tag, list] : by_tag_) {
        std::erase_if(list, [](const Object* o) { return o->removed_; });
    }
    std::erase_if(objects_, [](const auto& o) { return o->removed_; });
}

void World::compact_hook_lists() {
    hook_lists_need_compaction_ = false;
    for (auto* list : {&fixed_hooks_, &update_hooks_, &late_hooks_}) {
        std::erase_if(*list, [](const Component* c) { return c->removed(); });  // stand-ins too
    }
}

// --- Calls by name and routines -------------------------------------------------

void World::schedule_call(Component& target, std::string_view name, float delay, float interval,
                          bool repeating) {
    // The target is held weakly, so a pending call does not keep its component alive.
    calls_.push_back({target.weak_from_this(), std::string(name), time() + std::max(0.0f, delay),
                      interval, repeating, false});
}

void World::cancel_calls(const Component& target, std::string_view name, bool all) {
    for (auto& call : calls_) {
        // Only marked, as run_calls() may be stepping through calls_ by index; it erases marked
        // calls at its end.
        if (call.target.lock().get() == &target && (all || call.name == name))
            call.cancelled = true;
    }
}

bool World::has_call(const Component& target, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const PendingCall& call) {
        // A one-time call is marked before it runs, so it no longer counts as pending inside its
        // own body.
        return !call.cancelled && call.name == name && call.target.lock().get() == &target;
    });
}

void World::run_calls() {
    const double now = time();
    // Fixed up front, so calls scheduled by the calls run here wait for a later frame, even with
    // no delay.
    const std::size_t count = calls_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (calls_[i].cancelled || calls_[i].due > now) continue;
        auto target = calls_[i].target.lock();
        if (!target || target->removed()) {
            calls_[i].cancelled = true;
            continue;
        }
        // Copied because the call may schedule others and so reallocate calls_. For the same
        // reason the entry is updated before the call and not touched after it.
        const std::string name = calls_[i].name;
        if (calls_[i].repeating) {
            // An interval of 0 repeats once a frame.
            calls_[i].due = calls_[i].interval > 0 ? calls_[i].due + calls_[i].interval : now;
        } else {
            calls_[i].cancelled = true;
        }
        guarded(target.get(), "call " + name, [&] { target->call(name); });
    }
    std::erase_if(calls_, [](const PendingCall& call) { return call.cancelled; });
}

void World::schedule_routine(detail::RoutineCore& core) {
    // The generation is stored so that an entry left from an earlier wait can be told from the
    // current one.
    routines_.push_back({core.weak_from_this(), core.generation});
}

void World::run_routines() {
    const double now = time();
    const std::int64_t frame = clock_.frame();
    // Waits scheduled by the routines stepped here are first looked at in the next frame.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto core = routines_[i].core.lock();
        if (!core) continue;
        // An entry counts only if the routine is still in the same generation, still waiting and
        // not done; any other entry is stale and is dropped.
        const bool current = core->generation == routines_[i].generation &&
                             core->wait != detail::RoutineCore::Wait::None && !core->done;
        if (!current) {
            routines_[i].core.reset();
            continue;
        }
        if (!core->due(now, frame)) continue;
        routines_[i].core.reset();  // this entry is used up; the step schedules its next wait
        if (!core->owner || core->owner->removed()) {
            core->finish();
            continue;
        }
        // Names the owner as the running component, so that placement_for() can trace templates
        // placed by the routine.
        const RunningScope running(*this, core->owner);
        core->step();
    }
    // Entries reset above count as expired, so this removes used and stale ones along with
    // routines that no longer exist.
    std::erase_if(routines_, [](const ScheduledRoutine& r) { return r.core.expired(); });
}

// --- The frame -------------------------------------------------------------------

void World::add_input_system(std::function<void(World&)> system) {
    input_systems_.push_back(std::move(system));
}

void World::add_fixed_system(std::function<void(World&, float)> system) {
    fixed_systems_.push_back(std::move(system));
}

// Calls one kind of hook on every entry of a list, then tidies the list. Tidying has to wait until
// the inner block ends, because the walk works with raw pointers into the list's storage.
template <std::uint8_t kBit, class Hook>
void World::run_hook(std::vector<Component*>& list, Hook hook) {
    {
        struct Walking {
            explicit Walking(bool& flag) : flag(flag) { flag = true; }
            // Cleared in a destructor so that an exception leaving the walk cannot leave the flag
            // set.
            ~Walking() { flag = false; }
            Walking(const Walking&) = delete;
            Walking& operator=(const Walking&) = delete;
            bool& flag;
        };
        const Walking walking(walking_hooks_);
        // running_ names each component while its hook runs (the hooks restore
        // what they change), and what it was before once the walk is done.
        const RunningScope running(*this, running_);
        entries_left_ = false;
        // In a large world, components a few entries on are fetched while
        // this one runs: they are not in the cache (prefetching never faults).
        // A small world's components stay cached, so its walk skips that.
        // Entries are added only between walks and compaction waits for the
        // walk's end, so the entries stay where they are meanwhile.
        Component** const begin = list.data();
        Component** const end = begin + list.size();
        if (list.size() > kPrefetchFrom) {
            walk_entries<kBit, true>(begin, end, hook);
        } else {
            walk_entries<kBit, false>(begin, end, hook);
        }
    }
    // Later walks skip the entries cleared here (the order of the rest stays).
    if (hook_lists_need_compaction_) {
        compact_hook_lists();
    } else if (entries_left_) {
        std::erase(list, &left_entry());
    }
}

template <std::uint8_t kBit, bool kFetchAhead, class Hook>
void World::walk_entries(Component** at, Component** const end, Hook hook) {
    // The step a failure is reported in (a constant, so the loop keeps no
    // register for it).
    constexpr std::string_view step = kBit == Component::kFixedHook    ? "fixed_update"
                                      : kBit == Component::kUpdateHook ? "update"
                                                                       : "late_update";
    // A removed component's entry holds the stand-in (every skip bit set),
    // so one test of the state byte decides every entry.
    const auto visit = [&](Component** entry) {
        Component* c = *entry;
        const std::uint8_t state = c->hook_state_;
        // A merely dormant component is skipped but keeps its entry, since it may become live
        // again; a set hook bit gives up the entry for good.
        if (state & (Component::kDormant | kBit)) [[unlikely]] {
            if (state & kBit) {  // the type has no such hook, or the entry is a stand-in
                *entry = &left_entry();
                entries_left_ = true;
            }
            return;
        }
        running_ = c;
        hook(*c);
    };
    // A failing hook is reported and the walk goes on with the next entry
    // (the handler sits outside the loops, which keeps them tight).
    while (at != end) {
        try {
            if constexpr (kFetchAhead) {
                // Stops kHookPrefetch entries early so that at[kHookPrefetch] stays inside the
                // list. With 5000 entries it covers 0 to 4991, the last fetch reads entry 4999,
                // and the plain loop below does the final 8.
                for (Component** const stop = end - kHookPrefetch; at < stop; ++at) {
                    __builtin_prefetch(at[kHookPrefetch]);
                    visit(at);
                }
            }
            for (; at != end; ++at) visit(at);
        } catch (const std::exception& e) {
            report(*at, step, e.what());
            // The exception left the loop before it could advance, so without this the failing
            // entry would run again forever.
            ++at;
        }
    }
}

// Turns frames of varying length into equal steps and carries the remainder over. If a step were
// 0.02 s, a frame of 0.05 s would run two and leave 0.01 s for the next frame.
void World::run_fixed_steps(float game_seconds) {
    fixed_accumulator_ += game_seconds;
    int steps = 0;
    // A small tolerance keeps frames of exactly one step from drifting.
    while (fixed_accumulator_ + 1e-6f >= Clock::kFixedStep) {
        fixed_accumulator_ -= Clock::kFixedStep;
        run_hook<Component::kFixedHook>(fixed_hooks_, [](Component& c) { c.fixed_update(); });
        // Systems run after the hooks of the same fixed step, and one that fails does not stop the
        // others.
        for (auto& system : fixed_systems_) {
            try {
                system(*this, Clock::kFixedStep);
            } catch (const std::exception& e) {
                report(nullptr, "fixed step", e.what());
            }
        }
        if (++steps == kMaxFixedStepsPerFrame) {
            fixed_accumulator_ = 0;  // a very long frame drops the backlog instead of spiralling
            break;
        }
    }
    // The tolerance can let a step run slightly early, which leaves a tiny negative remainder.
    if (fixed_accumulator_ < 0) fixed_accumulator_ = 0;
}

void World::run_starts() {
    // Runs until the queue is empty, so components that become live during a start are started in
    // the same frame.
    while (!start_queue_.empty()) {
        auto c = start_queue_.front().lock();
        start_queue_.pop_front();
        // A component switched off before its start is dropped here; refresh_component() queues it
        // again when it is next enabled.
        if (!c || !c->live() || c->started_ || c->removed()) continue;
        c->started_ = true;
        // Joins all three lists whatever hooks the type has; the first walk of each list weeds out
        // the entries without that hook. As starts come after the fixed steps, the first update
        // can follow in this frame but the first fixed_update only in a later one.
        for (auto* list : {&fixed_hooks_, &update_hooks_, &late_hooks_}) list->push_back(c.get());
        guarded(c.get(), "start", [&] { c->start(); });
    }
}

void World::run_removals() {
    const double now = time();
    // The size is read anew each time, so removals requested by these hooks are handled in the
    // same pass.
    for (std::size_t i = 0; i < component_removals_.size(); ++i) {
        auto c = component_removals_[i].lock();
        if (!c || c->detached_) continue;
        if (c->live()) {
            c->set_live(false);
            guarded(c.get(), "on_disable", [&] { c->on_disable(); });
        }
        if (c->awoken_) guarded(c.get(), "on_destroy", [&] { c->on_destroy(); });
        c->detached_ = true;
        c->stop_routines();
        for (auto* list : {&fixed_hooks_, &update_hooks_, &late_hooks_})
            std::replace(list->begin(), list->end(), static_cast<Component*>(c.get()),
                         &left_entry());
        if (c->object_) std::erase(c->object_->components_, c);
        hierarchy_changed();
    }
    component_removals_.clear();
    for (std::size_t i = 0; i < removals_.size(); ++i) {
        if (removals_[i].due > now) continue;
        // Held in a local because a destruction hook may queue more removals and so reallocate
        // removals_.
        auto object = removals_[i].object.lock();
        // Marks the entry as used; the erase below drops it together with entries whose object is
        // already gone.
        removals_[i].object.reset();
        if (object && !object->removed_) destroy_now(*object);
    }
    std::erase_if(removals_, [](const PendingRemoval& r) { return r.object.expired(); });
    compact();
}

void World::step(float real_seconds) {
    const float game_seconds = clock_.begin_frame(real_seconds);
    for (auto& system : input_systems_) {
        try {
            system(*this);
        } catch (const std::exception& e) {
            report(nullptr, "input", e.what());
        }
    }
    run_fixed_steps(game_seconds);
    run_starts();
    run_hook<Component::kUpdateHook>(update_hooks_, [](Component& c) { c.update(); });
    run_calls();
    run_routines();
    run_hook<Component::kLateHook>(late_hooks_, [](Component& c) { c.late_update(); });
    run_removals();
    if (requested_scene_) {
        // The request is taken out before the change, so a scene requested by a hook during the
        // change is kept for the next step.
        const std::string name = std::move(*requested_scene_);
        requested_scene_.reset();
        change_scene(name);
    }
}

// --- Scenes ----------------------------------------------------------------------

void World::set_scene_resolver(std::function<std::string(std::string_view)> resolver) {
    scene_resolver_ = std::move(resolver);
}

void World::load_scene(std::string_view name) {
    // Only noted here and acted on at the end of step(), so the frame finishes in the old scene. A
    // later request in the same frame replaces this one.
    requested_scene_ = std::string(name);
}

bool World::load_scene_now(std::string_view name) {
    // A request still waiting is dropped, or it would replace this scene at the end of the step.
    requested_scene_.reset();
    return change_scene(name);
}

bool World::change_scene(std::string_view name) {
    // Read the new scene before leaving the old one, so a broken file loses nothing.
    const std::string file = scene_resolver_ ? scene_resolver_(name) : std::string(name);
    std::shared_ptr<const SceneSpec> scene;
    try {
        scene = content_->load_scene(file);
    } catch (const LoadError& e) {
        report(nullptr, "load scene " + std::string(name), e.what());
        return false;
    }
    if (!scene) {
        report(nullptr, "load scene " + std::string(name),
               "no scene named '" + std::string(name) + "'");
        return false;
    }
    // Kept roots survive with everything below them. The index loop also reaches roots created by
    // destruction hooks, so those do not leak into the new scene.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        Object& object = *objects_[i];
        if (!object.removed_ && !object.parent_ && !object.keep_across_scenes_) destroy_now(object);
    }
    compact();
    removals_.clear();
    clock_.begin_scene();
    scene_name_ = std::string(name);
    TreeBuilder builder(*this);
    try {
        // The old scene is gone by now, so if building fails the kept objects remain and the new
        // scene contributes none.
        builder.build_scene(*scene);
    } catch (const std::exception& e) {
        report(nullptr, "load scene " + std::string(name), e.what());
        return false;
    }
    builder.wake();
    // Listeners hear of the scene after its awake hooks but before its components start.
    for (auto* listener : listeners_) listener->on_scene_loaded(scene_name_);
    return true;
}

// --- Errors and events -------------------------------------------------------------

void World::report(const Component* component, std::string_view step, std::string_view reason,
                   const Object* object) {
    ErrorReport r;
    r.time = time();
    if (component) {
        r.component = std::string(component->type_name());
        // An object passed by the caller takes precedence over the component's own.
        if (!object && component->attached()) object = &component->object();
    }
    r.object = object ? object->path() : std::string("-");
    r.step = std::string(step);
    r.reason = std::string(reason);
    for (auto* listener : listeners_) listener->on_error(r);
    // Comes last because it moves the report away, after the listeners have read it.
    if (errors_.size() < kMaxStoredReports) errors_.push_back(std::move(r));
}

void World::add_listener(WorldListener* listener) {
    // The pointer is not owned, so a listener that goes away before the world has to be taken out
    // with remove_listener() first.
    listeners_.push_back(listener);
}

void World::remove_listener(WorldListener* listener) {
    std::erase(listeners_, listener);
}

void World::emit_event(std::string_view kind, std::string_view text) {
    for (auto* listener : listeners_) listener->on_event(kind, text);
}

}  // namespace gb
