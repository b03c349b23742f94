#pragma once
// Contacts between collision volumes. Objects that move carry a Body; once
// every fixed step the physics finds the trigger volumes that a body's
// volumes have begun to overlap, and tells the components on both objects
// (on_trigger_enter). Volumes take part while they are enabled on an active
// object: switching a volume off forgets its contacts, so switching it on
// again while something stands inside reports a new entry.

#include <cstdint>
#include <vector>

#include "platform/engine/bounds_grid.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"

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
    const std::vector<std::uint32_t>& obstacles_near(const OrientedBox& area);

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
        Collider* trigger;
        Collider* other;
        PairKey key;
    };
    static bool on_body(const Collider& collider);
    // Fills on_body_ again when volumes, parents or components have changed.
    void refresh_on_body();
    // Whether the pair is among contacts_ (a binary search by key).
    bool in_contact(const Contact& contact) const;
    // The same, while contacts_ still holds the last step's: asked in
    // increasing key order, so a cursor walks forward.
    bool was_in_contact(const PairKey& key);
    void report_enter(Collider& trigger, Collider& other);
    // trigger.overlaps(other), answered from the last step's test of the
    // pair while neither shape generation has changed since.
    // Sets overlapped_last to whether the last step's test of the pair found
    // an overlap (0 or 1), when the pair is one that is tested so.
    bool overlap_of(Collider& trigger, const ShapeView& trigger_shape, Collider& other,
                    const ShapeView& other_shape, const PairKey& key, int& overlapped_last);

    World& world_;
    std::vector<Collider*> colliders_;  // a volume's trigger flag is read at each step
    std::vector<std::uint64_t> numbers_;  // numbers_[i]: the number of colliders_[i]
    std::uint64_t next_number_ = 1;
    // Whether colliders_[i] belongs to a body, as of the versions below.
    std::vector<char> on_body_;
    std::uint64_t on_body_hierarchy_ = 0;
    std::size_t on_body_version_ = 0;
    bool on_body_valid_ = false;
    // The contacts of the last step, in increasing key order.
    std::vector<Contact> contacts_;
    std::size_t contact_cursor_ = 0;
    std::uint64_t removals_ = 0;  // counts remove() calls that forgot contacts
    std::uint64_t removals_settled_ = 0;  // removals_ at the end of the last step
    // Working lists of step(), kept to save allocating them at every step.
    std::vector<Collider*> movers_, triggers_;
    std::vector<std::uint64_t> mover_numbers_, trigger_numbers_;
    std::vector<OrientedBox> trigger_bounds_;
    std::vector<ShapeView> trigger_views_;  // their shapes, read once a step
    std::vector<Contact> now_, entered_;
    BoundsGrid grid_;
    std::vector<std::uint32_t> candidates_;
    // The exact tests of the last step and of this one, in increasing key order.
    struct Tested {
        PairKey key;
        std::uint64_t trigger_shape, other_shape;
        bool overlap;
    };
    std::vector<Tested> tests_last_, tests_now_;
    std::size_t test_cursor_ = 0;
    std::vector<Obstacle> obstacles_;
    std::int64_t obstacles_frame_ = -1;
    std::size_t obstacles_version_ = 0;  // bumps when the set of volumes changes
    std::size_t version_ = 0;
    // Takes obstacles_ again for this frame.
    void take_obstacles(std::int64_t frame);
    std::uint64_t obstacles_taken_ = 0;  // counts takes
    int obstacles_asked_ = 0;            // obstacle_grid_ready() calls since the last take
    static constexpr int kAsksBeforeGrid = 3;  // answered false after each take
    // The obstacles' footprints, and a grid over them while it is valid: it
    // is checked against each take and built after two takes that agree.
    std::vector<OrientedBox> obstacle_footprints_;
    BoundsGrid obstacle_grid_;
    bool obstacle_grid_valid_ = false;
    std::uint64_t obstacle_grid_checked_ = 0;  // obstacles_taken_ when last checked
    std::vector<std::uint32_t> obstacles_near_;
};

}  // namespace gb
