#pragma once
// Contacts between collision volumes. Objects that move carry a Body; once
// every fixed step the physics finds the trigger volumes that a body's
// volumes have begun to overlap, and tells the components on both objects
// (on_trigger_enter). Volumes take part while they are enabled on an active
// object: switching a volume off forgets its contacts, so switching it on
// again while something stands inside reports a new entry.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/append_list.hpp"
#include "platform/engine/bounds_grid.hpp"
#include "platform/engine/bounds_scan.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/contact_depth.hpp"
#include "platform/engine/obstacle_grid.hpp"
#include "platform/engine/scan_sharing.hpp"

namespace gb {

class World;

// Marks an object that moves (a character): its volumes meet trigger volumes.
class Body : public Component {
    GB_COMPONENT(Body)
};

class Physics {
public:
    explicit Physics(World& world);

    // Called by volumes as they are switched on and off.
    void add(Collider& collider);
    void remove(Collider& collider);

    // Finds new contacts and reports them; runs as a fixed-rate system.
    void step();
    // Up to how many mover-trigger pairs a step scans every trigger's bounds
    // instead of sorting them into grids (the answers are the same; tests set
    // it to 0 to try the grids on a small scene).
    void set_scan_pairs(std::size_t pairs) { scan_pairs_ = pairs; }
    // How many pairs of moved volumes a step has known to meet still, from
    // how far they were from parting, without an exact test (since made).
    std::uint64_t tests_passed_over() const { return tests_passed_over_; }

    // Every enabled volume that overlaps the sphere (triggers only when asked).
    std::vector<Collider*> overlap_sphere(const Vec3& center, float radius,
                                          bool include_triggers = false) const;
    // Every volume taking part, triggers and solids alike.
    const std::vector<Collider*>& colliders() const { return colliders_; }

    // The solid volumes that do not belong to a body, with their world
    // bounds, taken once per frame: what characters are blocked by.
    struct Obstacle {
        Collider* collider;
        OrientedBox bounds;
    };
    const std::vector<Obstacle>& obstacles();
    // Whether obstacles_near() can answer now, from a grid over the
    // obstacles' footprints: not while footprints keep changing (a door
    // sliding), nor for the first few to ask after the list is taken.
    bool obstacle_grid_ready();
    // The indices into obstacles() of every obstacle whose footprint (x, z)
    // may overlap `area`'s, increasing: never fewer, perhaps more; valid
    // until the next call. Only while obstacle_grid_ready() says so.
    std::span<const std::uint32_t> obstacles_near(const OrientedBox& area);

private:
    // Volumes are numbered as they are added, so colliders_ (appended to,
    // erased from in place) is always in increasing number order, and so
    // are the movers and triggers taken from it. A pair's key (mover number,
    // trigger number) thus increases through a step, and the same pair has
    // the same key at every step: the last step's pairs are found by walking
    // forward through them, with no table.
    struct PairKey {
        std::uint64_t mover = 0, trigger = 0;
        bool operator<(const PairKey& o) const {
            return mover < o.mover || (mover == o.mover && trigger < o.trigger);
        }
        bool operator==(const PairKey&) const = default;
    };
    struct Contact {
        PairKey key;
        // How far the two volumes may yet move, together, and still overlap
        // (parting_distance(), less what they have moved since): while
        // their moves stay below it, the pair needs no exact test.
        float parting = 0;
        // The trigger's place in the lists of the step that made or kept
        // the contact: still its place at the next step when that keeps
        // the lists. 24 bytes in all: a crowd's contacts are read and
        // written again at every step.
        std::uint32_t trigger_index = 0;
    };
    // A contact new at this step, to report.
    struct Entered {
        Collider* trigger;
        Collider* other;
        PairKey key;
    };
    static bool on_body(const Collider& collider);
    // Fills on_body_ again when volumes, parents or components have changed.
    void refresh_on_body();
    // Whether the pair is among contacts_ (a binary search by key).
    bool in_contact(const PairKey& key) const;
    // The place in this step's trigger lists of the volume with this
    // number, or -1 (a binary search: the lists are in number order).
    std::int32_t trigger_numbered(std::uint64_t number) const;
    void report_enter(Collider& trigger, Collider& other);

    // One step's pairing, in increasing key order. A pair whose two volumes
    // both took the same part with the same shape at the last step meets
    // exactly as it did then, so a mover that has not changed takes its
    // contacts with unchanged triggers from the last step and is tested only
    // against the triggers that have changed. A pair that met at the last
    // step and whose volumes have since moved less than it overlapped by
    // still meets too, and is not tested (contact_depth.hpp).
    void gather();
    // gather() taking every list anew, or keeping them when the same volumes
    // take the same parts as at the last step (false: some volume switched
    // its trigger flag, and nothing has been changed).
    void gather_all();
    // `switches_kept`: no volume's trigger switch has changed since the lists were taken.
    bool regather(bool switches_kept);
    // Marks a trigger changed or not for this step's pairing.
    inline void mark_trigger(std::uint32_t t, bool unchanged);
    void pair_changed_mover(std::size_t m);
    void pair_unchanged_mover(std::size_t m);
    // Whether a changed trigger may meet mover m (one that has not changed),
    // from the cells of the changed triggers marked in grid_.
    bool changed_trigger_near(std::size_t m);
    // Whether the pair meets: tested exactly, or the answer of the same two
    // volumes tested the other way round earlier in this step.
    [[gnu::always_inline]] inline bool meets(std::size_t m, std::uint32_t t);
    // The last step's contact of the pair, or nullptr if it did not meet
    // then. contacts_ still holds the last step's, which contact_cursor_
    // walks forward through as the keys asked for increase.
    [[gnu::always_inline]] inline const Contact* held_contact(const PairKey& key);
    // Whether the pair meets, and then how far it is from parting: without
    // a test (counted in `passed_over`) while the pair met at the last step
    // and its volumes have since moved less than that distance.
    [[gnu::always_inline]] inline bool still_meets(std::size_t m, std::uint32_t t, const Contact* held,
                                                   float& parting, std::uint64_t& passed_over);
    // Records a pair found meeting (`held`: its contact of the last step).
    [[gnu::always_inline]] inline void add_contact(std::size_t m, std::uint32_t t, const PairKey& key,
                                                   const Contact* held, float parting);
    // The pair as a candidate of the mover's: kept, tested and recorded, and
    // the cursor moved past its contact of the last step.
    [[gnu::always_inline]] inline void pair(std::size_t m, std::uint32_t t, const PairKey& key,
                                            std::uint64_t& passed_over);
    // How far the volume (of this view, taken this step) went since the
    // last step, at most; `last` is its shape generation at the last step.
    // The same answer when asked again in the same step.
    float moved_since_last_step(Collider& volume, const ShapeView& view, std::uint64_t last);

    World& world_;
    std::vector<Collider*> colliders_;  // a volume's trigger flag is read at each step
    std::vector<std::uint64_t> numbers_;  // numbers_[i]: the number of colliders_[i]
    // The shape generation colliders_[i] had as a mover and as a trigger at
    // the last step (0: it did not take that part, or has no generation).
    std::vector<std::uint64_t> mover_shape_, trigger_shape_;
    std::uint64_t next_number_ = 1;
    std::uint64_t steps_ = 0;  // counts step() calls, for Collider::travel()
    std::uint64_t tests_passed_over_ = 0;
    // This step's shape generations while gathering, swapped in at the end.
    std::vector<std::uint64_t> next_mover_shape_, next_trigger_shape_;
    // Where colliders_[i] stands in the working lists (-1: not there), and
    // what they were taken for: regather() keeps them while these hold.
    std::vector<std::int32_t> mover_of_, trigger_of_;
    bool lists_valid_ = false;
    std::size_t lists_version_ = 0;
    std::uint64_t lists_on_body_ = 0;
    std::uint64_t lists_switches_ = 0;  // TriggerSwitch::changes() when they were last checked
    std::uint64_t on_body_refreshes_ = 0;  // counts refresh_on_body() filling on_body_
    // Whether colliders_[i] belongs to a body, as of the versions below.
    std::vector<char> on_body_;
    std::uint64_t on_body_hierarchy_ = 0;
    std::size_t on_body_version_ = 0;
    bool on_body_valid_ = false;
    // The contacts of the last step, in increasing key order.
    AppendList<Contact> contacts_;
    std::size_t contact_cursor_ = 0;
    std::uint64_t removals_ = 0;  // counts remove() calls that forgot contacts
    // Working lists of step(), kept to save allocating them at every step.
    // Movers and triggers with their numbers, shapes read once a step and
    // bounds; for a volume that is both, its index in the other list.
    AppendList<Collider*> movers_, triggers_;
    AppendList<std::uint64_t> mover_numbers_;
    AppendList<ShapeView> mover_views_, trigger_views_;
    AppendList<OrientedBox> mover_bounds_;  // read once a step, for the pair loops
    // Each mover's cells in grid_, kept while the grid keeps its layout and
    // the mover its shape (of that generation): most movers that have not
    // changed have no changed trigger in their cells.
    struct KeptSpan {
        BoundsGrid::Span span{};
        std::uint64_t layout = 0, generation = 0;  // 0: none kept
        bool usable = false;
    };
    AppendList<KeptSpan> mover_spans_;
    AppendList<OrientedBox> trigger_bounds_;
    AppendList<const Object*> mover_objects_;
    // What the pair loops read of each trigger, side by side in one line.
    struct TriggerEntry {
        PackedBounds bounds;    // trigger_bounds_, to test candidates that may not overlap
        const Object* object;   // its volume's object
        std::uint64_t number;   // its volume's number
        float moved;            // how far it moved since the last step, at most
    };
    AppendList<TriggerEntry> trigger_entries_;
    AppendList<char> mover_unchanged_, trigger_unchanged_;
    // How far each mover moved since the last step, at most.
    AppendList<float> mover_moved_;
    AppendList<std::int32_t> trigger_as_mover_, mover_as_trigger_;
    // The triggers that have changed since the last step, and their bounds.
    AppendList<std::uint32_t> changed_triggers_;
    AppendList<OrientedBox> changed_bounds_;
    AppendList<Contact> now_;
    AppendList<Entered> entered_;
    bool use_grid_ = false;
    // Whether gather() kept the lists of the last step, and whether grid_
    // holds the last step's triggers, followed for grid_steps_ steps.
    bool lists_kept_ = false;
    bool grid_valid_ = false;
    bool scan_valid_ = false;  // scan_ holds the last step's triggers
    int grid_steps_ = 0;
    // Builds grid_ over the triggers, or moves the changed ones in it.
    void follow_or_build_grid();
    std::size_t scan_pairs_;
    BoundsGrid grid_, changed_grid_;
    bool changed_grid_built_ = false;  // changed_grid_ holds this step's changed triggers
    BoundsScan scan_, changed_scan_;
    ScanSharing sharing_;  // changed movers close together scan scan_ once
    std::vector<std::uint32_t> candidates_;
    // Tests of a mover against a trigger that is itself a later mover,
    // answered again when that mover meets this one's trigger: per later
    // mover, (trigger index, answer) in increasing trigger order.
    struct Mirrored {
        std::uint32_t trigger;
        bool overlap;
    };
    std::vector<std::vector<Mirrored>> mirrored_;
    std::vector<std::size_t> mirrored_cursor_;
    std::vector<Obstacle> obstacles_;
    std::int64_t obstacles_frame_ = -1;
    std::size_t obstacles_version_ = 0;  // bumps when the set of volumes changes
    std::size_t version_ = 0;
    // Takes obstacles_ again for this frame.
    void take_obstacles(std::int64_t frame);
    // take_obstacles() for the same obstacles as at the last take;
    // `none_moved`: no obstacle's object has moved since.
    void retake_obstacle_shapes(bool none_moved);
    std::uint64_t obstacles_switches_ = 0;  // TriggerSwitch::changes() at the last take
    std::uint64_t obstacles_on_body_ = 0;   // on_body_refreshes_ at the last take
    std::uint64_t obstacles_taken_ = 0;  // counts takes
    int obstacles_asked_ = 0;            // obstacle_grid_ready() calls since the last take
    static constexpr int kAsksBeforeGrid = 3;  // answered false after each take
    // The obstacles' footprints, and a grid over them while it is valid: it
    // is checked against each take and built after two takes that agree.
    std::vector<OrientedBox> obstacle_footprints_;
    ObstacleGrid obstacle_grid_;
    bool obstacle_grid_valid_ = false;
    std::uint64_t obstacle_grid_checked_ = 0;  // obstacles_taken_ when last checked
    // The shape generation of each of obstacles_, side by side: a take keeps
    // the entries whose volumes are still the same obstacles with the same
    // shapes, and counts as a take only when the list changed.
    std::vector<std::uint64_t> obstacle_generations_;
    // Beside them, which kind of volume each is (Box, Sphere or Other), and
    // World::watched_transform_changes() at the last take: the obstacles'
    // objects are watched, so while that count stays none of them has moved.
    std::vector<Collider::Shape> obstacle_shapes_;
    std::uint64_t obstacles_watched_ = 0;
    bool obstacles_kept_ = false;  // a take kept the list since the last check
};

}  // namespace gb
