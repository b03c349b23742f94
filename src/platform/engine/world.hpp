#pragma once
// The world: every object of the running scene (and those kept across scene
// changes), the frame loop, the clock, the shared random generator, calls by
// name, error reports and access to content and the saved progress store.
//
// One step(dt) does, in this order:
//   1. input systems;
//   2. fixed-rate steps (Clock::kFixedStep of game time each): fixed hooks,
//      then fixed systems (bodies, character movement, trigger contacts);
//   3. start hooks of components not yet started, in creation order (objects
//      created during a start hook start in the same pass);
//   4. every-frame hooks;
//   5. calls by name that are due, then timed routines that are due;
//   6. late hooks;
//   7. removals that are due, then a requested scene change.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/clock.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/content.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/routine.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/tag_list.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

struct ErrorReport {
    double time = 0;
    std::string component;  // type name, empty when no component was involved
    std::string object;     // object path
    std::string step;       // "start", "update", "routine", "call CheckEnemyOnLife", ...
    std::string reason;
    std::string text() const;         // "error at 1.25 s: " + description()
    std::string description() const;  // "Spawner on 'Spawner3(Clone)' in start: reason"
};

// Observes the world; the headless runner turns these into its timeline.
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void on_error(const ErrorReport& /*report*/) {}
    // A template was placed at the top of the scene or under a parent.
    virtual void on_placed(Object& /*root*/) {}
    virtual void on_scene_loaded(std::string_view /*name*/) {}
    // Game events worth a line in a timeline ("wave", "Waves: 1/3").
    virtual void on_event(std::string_view /*kind*/, std::string_view /*text*/) {}
};

class World {
public:
    // Both services must outlive the world.
    World(ContentLibrary& content, Store& store);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    ContentLibrary& content() const { return *content_; }
    Store& store() const { return *store_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    double time() const { return clock_.time(); }

    // --- Objects -----------------------------------------------------------
    Object& create_object(std::string name, Object* parent = nullptr);

    // Loads the template at `path`; the ref is empty when nothing is stored
    // there. A broken file or a path leaving the content root ends the step.
    TemplateRef load_template(std::string_view path);
    // Places an instance named "<template name>(Clone)", at the template's own
    // pose or at `pose` (world space), under `parent` or at the top of the
    // scene. Its wake-up hooks run at once. An empty ref ends the step.
    Object& instantiate(const TemplateRef& ref, const std::optional<Pose>& pose = std::nullopt,
                        Object* parent = nullptr);
    Object& place(std::string_view path, const std::optional<Pose>& pose = std::nullopt);

    // Removal takes effect at the end of the frame in which `delay` seconds
    // of game time have passed (at once means: at the end of this frame).
    void remove(Object& object, float delay = 0);
    // Removes one component from its object at the end of the frame.
    void remove(Component& component);
    // A top-level object that a scene change leaves in place.
    void keep_across_scenes(Object& object);

    // The first active object with `tag`, in creation order.
    Object* find_with_tag(std::string_view tag) const;
    std::vector<Object*> find_all_with_tag(std::string_view tag) const;
    // The same into `out` (cleared first), so a caller that searches every
    // frame keeps one buffer.
    void find_all_with_tag(std::string_view tag, std::vector<Object*>& out) const;
    // The same searches through a tag's handle, for callers that search at
    // every step: tag_list() finds the tag's entry once (making an empty one
    // when no object has had the tag yet); the searches then give what the
    // searches by name give, as objects are made, retagged, deactivated and
    // removed.
    TagList tag_list(std::string_view tag);
    Object* find_with_tag(TagList tag) const {
        for (Object* object : *tag.objects_) {
            if (found_by_tag(*object)) return object;
        }
        return nullptr;
    }
    void find_all_with_tag(TagList tag, std::vector<Object*>& out) const;
    // Calls `visit` with each object find_all_with_tag() would list, in
    // its order, with no list made; `visit` must not make, retag or remove
    // objects.
    template <class Visit>
    void for_each_with_tag(TagList tag, Visit&& visit) const {
        for (Object* object : *tag.objects_) {
            if (found_by_tag(*object)) visit(object);
        }
    }
    // The first active object named `name`.
    Object* find(std::string_view name) const;
    // Every live object in creation order (inactive ones included).
    std::vector<Object*> objects() const;
    std::size_t object_count() const;

    // Runs the named message on every component of `target` that handles it.
    void send_message(Object& target, std::string_view message, const MessageArg& arg = {});

    // --- Scenes ------------------------------------------------------------
    // Maps a scene name to the scene file to read (several names may share a
    // layout); by default a name is its own file.
    void set_scene_resolver(std::function<std::string(std::string_view)> resolver);
    // Replaces the current scene at the end of this frame.
    void load_scene(std::string_view name);
    // Replaces the current scene now (before the first frame); false when the
    // scene could not be loaded (reported).
    bool load_scene_now(std::string_view name);
    const std::string& scene_name() const { return scene_name_; }

    // --- The frame ---------------------------------------------------------
    void step(float real_seconds);
    void add_input_system(std::function<void(World&)> system);
    void add_fixed_system(std::function<void(World&, float)> system);

    // Counts changes of parents and of the components objects carry, so
    // that answers derived from them (is this volume on a body?) can be kept
    // until the next change.
    std::uint64_t hierarchy_version() const { return hierarchy_version_; }
    // Counts the changes of world transform of watched objects
    // (Object::watch_transform): while it stays, every watched object has
    // the transform it had, and what was worked out from it still holds.
    std::uint64_t watched_transform_changes() const { return watched_transform_changes_; }

    // --- Services ----------------------------------------------------------
    // One shared instance of T for this world (physics, input, audio...),
    // made on first use as T(World&) and kept for the world's lifetime.
    template <class T>
    T& service() {
        const std::size_t slot = service_slot<T>();
        if (slot < service_slots_.size() && service_slots_[slot])
            return *static_cast<T*>(service_slots_[slot]);
        const std::type_index key(typeid(T));
        auto it = services_.find(key);
        if (it == services_.end()) it = services_.emplace(key, std::make_shared<T>(*this)).first;
        T* made = static_cast<T*>(it->second.get());
        if (slot >= service_slots_.size()) service_slots_.resize(slot + 1, nullptr);
        service_slots_[slot] = made;
        return *made;
    }
    template <class T>
    T* find_service() const {
        const std::size_t slot = service_slot<T>();
        if (slot < service_slots_.size() && service_slots_[slot])
            return static_cast<T*>(service_slots_[slot]);
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- Errors and events -------------------------------------------------
    // Runs one step of a component, turning a thrown error into a report.
    template <class F>
    void guarded(Component* component, std::string_view step, F&& f) {
        const RunningScope running(*this, component);
        try {
            f();
        } catch (const std::exception& e) {
            report(component, step, e.what());
        }
    }
    void report(const Component* component, std::string_view step, std::string_view reason,
                const Object* object = nullptr);
    const std::vector<ErrorReport>& error_reports() const { return errors_; }
    void add_listener(WorldListener* listener);
    void remove_listener(WorldListener* listener);
    void emit_event(std::string_view kind, std::string_view text);

private:
    friend class Object;
    friend class Component;
    friend struct detail::RoutineCore;
    friend class TreeBuilder;

    struct PendingCall {
        std::weak_ptr<Component> target;
        std::string name;
        double due;
        float interval;
        bool repeating;
        bool cancelled;
    };
    struct PendingRemoval {
        std::weak_ptr<Object> object;
        double due;
    };
    struct ScheduledRoutine {
        std::weak_ptr<detail::RoutineCore> core;
        std::uint64_t generation;
    };
    // Marks whose hook, routine or call runs, so that a placement knows which
    // instance made it.
    struct RunningScope {
        RunningScope(World& world, const Component* component)
            : world(world), saved(world.running_) {
            world.running_ = component;
        }
        ~RunningScope() { world.running_ = saved; }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;
        World& world;
        const Component* saved;
    };
    std::shared_ptr<const Placement> placement_for(const Template& tmpl) const;

    std::shared_ptr<Object> new_object(std::string name, Object* parent);
    void attach(Object& object, std::shared_ptr<Component> component);
    void wake_tree(const std::vector<Object*>& created);
    void refresh_activity(Object& object);
    void refresh_component(Component& component);
    void retag(Object& object, std::string_view tag);
    // Whether a search by tag finds the object (it is active and not removed).
    static bool found_by_tag(const Object& object) {
        return object.active_in_hierarchy_ && !object.removed_;
    }
    void hierarchy_changed() { ++hierarchy_version_; }
    void destroy_now(Object& object);
    void run_fixed_steps(float game_seconds);
    void run_starts();
    // Runs one per-frame hook (kBit names it) on every live, started
    // component that has it.
    template <std::uint8_t kBit, class Hook>
    void run_hook(std::vector<Component*>& list, Hook hook);
    // The walk itself, out of line so that its loop keeps what it needs in
    // registers; entries from `at` to `end`, fetching ahead or not. It
    // starts on a cache line: where it falls otherwise moves with every
    // change elsewhere in the program, and its tight loop runs up to 15%
    // slower in some places (measured at 1,000 objects with two hooks each).
    template <std::uint8_t kBit, bool kFetchAhead, class Hook>
    [[gnu::noinline, gnu::aligned(64)]] void walk_entries(Component** at, Component** end, Hook hook);
    // The entry a removed component leaves in the hook lists.
    static Component& left_entry();
    void run_calls();
    void run_routines();
    void run_removals();
    void compact();
    void compact_hook_lists();
    bool change_scene(std::string_view name);

    void schedule_call(Component& target, std::string_view name, float delay, float interval,
                       bool repeating);
    void cancel_calls(const Component& target, std::string_view name, bool all);
    bool has_call(const Component& target, std::string_view name) const;
    void schedule_routine(detail::RoutineCore& core);

    ContentLibrary* content_;
    Store* store_;
    Clock clock_;
    Random random_;
    std::uint64_t next_serial_ = 1;
    float fixed_accumulator_ = 0;
    const Component* running_ = nullptr;

    std::vector<std::shared_ptr<Object>> objects_;  // creation order
    // Looked up by string_view without making a key string. Tags are short
    // and looked up several times a frame: a byte-wise hash inline costs
    // less than the library's out-of-line one (nothing walks the table in
    // an order that shows).
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const {
            std::uint64_t h = 14695981039346656037ull;  // FNV-1a
            for (const char c : tag) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return static_cast<std::size_t>(h);
        }
    };
    // An entry, once made, stays for the world's lifetime (its list may be
    // emptied, never erased): TagList handles point at the lists.
    std::unordered_map<std::string, std::vector<Object*>, TagHash, std::equal_to<>> by_tag_;
    std::uint64_t hierarchy_version_ = 1;
    std::uint64_t watched_transform_changes_ = 0;
    std::deque<std::weak_ptr<Component>> start_queue_;
    // Started components in start order, one list per per-frame hook; an
    // entry becomes left_entry() when its component turns out not to have
    // the hook or is removed, and goes at the next compaction.
    std::vector<Component*> fixed_hooks_, update_hooks_, late_hooks_;
    std::vector<PendingCall> calls_;
    std::vector<ScheduledRoutine> routines_;
    std::vector<PendingRemoval> removals_;
    std::vector<std::weak_ptr<Component>> component_removals_;
    bool needs_compaction_ = false;
    // While a hook list is walked its entries stay where they are: a
    // compaction then (a template abandoned in a hook) leaves the lists to
    // the walk's end.
    bool walking_hooks_ = false;
    bool hook_lists_need_compaction_ = false;
    bool entries_left_ = false;  // the walk left a stand-in in its list

    std::string scene_name_;
    std::optional<std::string> requested_scene_;
    std::function<std::string(std::string_view)> scene_resolver_;

    std::vector<std::function<void(World&)>> input_systems_;
    std::vector<std::function<void(World&, float)>> fixed_systems_;

    std::vector<ErrorReport> errors_;
    std::vector<WorldListener*> listeners_;
    // The services below by a number given to each type on first use, so a
    // lookup needs no hashing of the type's name (declared first: it outlasts them).
    std::vector<void*> service_slots_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;  // owns them
    static std::size_t next_service_slot();
    template <class T>
    static std::size_t service_slot() {
        static const std::size_t slot = next_service_slot();
        return slot;
    }
};

}  // namespace gb
