#pragma once
// Contacts between collision volumes. Objects that move carry a Body; once
// every fixed step the physics finds the trigger volumes that a body's
// volumes have begun to overlap, and tells the components on both objects
// (on_trigger_enter). Volumes take part while they are enabled on an active
// object: switching a volume off forgets its contacts, so switching it on
// again while something stands inside reports a new entry.

#include <optional>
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

private:
    // A pair's key is its place in a step's order: the mover's position in
    // movers_ above, the trigger's in triggers_ below. While both lists stay
    // as they were, keys of the last step name the same pairs as now.
    static std::uint64_t pair_key(std::size_t mover_at, std::size_t trigger_at) {
        return (static_cast<std::uint64_t>(mover_at) << 32) | trigger_at;
    }
    struct Contact {
        Collider* trigger;
        Collider* other;
        std::uint64_t key = 0;
        bool operator==(const Contact& o) const { return trigger == o.trigger && other == o.other; }
    };
    static bool on_body(const Collider& collider);
    // Fills on_body_ again when volumes, parents or components have changed.
    void refresh_on_body();
    // Whether the pair is among contacts_ (the table is built when first needed).
    bool in_contact(const Contact& contact);
    // The same, while contacts_ still holds the last step's: pairs come in
    // the order they came then, so the next one in line is looked at first.
    bool was_in_contact(const Contact& contact);
    std::optional<std::size_t> contact_index(const Contact& contact);
    void report_enter(Collider& trigger, Collider& other);
    // trigger.overlaps(other), answered from the last step's test of the
    // pair while neither shape generation has changed since.
    bool overlap_of(Collider& trigger, std::uint64_t trigger_shape, Collider& other,
                    std::uint64_t other_shape, std::uint64_t key);
    std::optional<std::size_t> test_index(const Collider* trigger, const Collider* other,
                                          std::uint64_t key);

    World& world_;
    std::vector<Collider*> colliders_;  // a volume's trigger flag is read at each step
    // Whether colliders_[i] belongs to a body, as of the versions below.
    std::vector<char> on_body_;
    std::uint64_t on_body_hierarchy_ = 0;
    std::size_t on_body_version_ = 0;
    bool on_body_valid_ = false;
    // The contacts of the last step, and an open-addressed table of their
    // positions plus one (0: an empty slot), built when a lookup needs it.
    std::vector<Contact> contacts_;
    std::vector<std::uint32_t> contact_slots_;
    bool contact_slots_valid_ = false;
    std::size_t contact_cursor_ = 0;
    // Working lists of step(), kept to save allocating them at every step.
    std::vector<Collider*> movers_, triggers_;
    // The last step's lists; while they equal this step's, its pairs are
    // found by key, walking forward, with no table.
    std::vector<Collider*> movers_last_, triggers_last_;
    bool lists_same_ = false;
    std::uint64_t removals_ = 0;  // counts remove() calls that forgot contacts
    std::vector<OrientedBox> trigger_bounds_;
    std::vector<std::uint64_t> trigger_shapes_;  // their shape generations
    std::vector<Contact> now_, entered_;
    BoundsGrid grid_;
    std::vector<std::uint32_t> candidates_;
    // The exact tests of the last step and of this one; the last step's
    // are found as the contacts are (the next in line, else a table).
    struct Tested {
        Collider* trigger;
        Collider* other;
        std::uint64_t trigger_shape, other_shape;
        std::uint64_t key;
        bool overlap;
    };
    std::vector<Tested> tests_last_, tests_now_;
    std::vector<std::uint32_t> test_slots_;
    bool test_slots_valid_ = false;
    std::size_t test_cursor_ = 0;
    std::vector<Obstacle> obstacles_;
    std::int64_t obstacles_frame_ = -1;
    std::size_t obstacles_version_ = 0;  // bumps when the set of volumes changes
    std::size_t version_ = 0;
};

}  // namespace gb
