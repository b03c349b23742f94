#pragma once
// Movers close together share one scan of the triggers. Those whose bounds'
// centres fall in one cell of a coarse grid over the level form a group; a
// box that covers all their bounds is scanned once, when the group's first
// mover asks, and each of its movers then tests only the triggers listed.
// In a crowd most movers have others beside them, and a scan of every
// trigger costs far more than testing the few near a group again.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/bounds_scan.hpp"

namespace gb {

// A box that covers others: every entry that overlaps one of them, as
// bounds_overlap() answers with its rounding, overlaps the cover too.
class BoundsCover {
public:
    BoundsCover() { clear(); }
    void clear();
    // Adds a box to those covered. False, and nothing added, for a box
    // whose centre or half sizes are not finite or whose half sizes are
    // negative.
    bool add(const OrientedBox& box);
    int boxes() const { return boxes_; }
    // The cover, for entries whose finite half sizes are at most
    // `largest_half`; false when there is none that is safe to use.
    bool cover(float largest_half, OrientedBox& out) const;

private:
    // Each axis's ends (lanes x, y, z, unused), each rounded once.
    alignas(16) float lo_[4], hi_[4];
    int boxes_ = 0;
};

class ScanSharing {
public:
    // Sorts the movers into groups by their bounds; those marked in `skip`
    // are not scanned this step and join none.
    void group(std::span<const OrientedBox> bounds, std::span<const char> skip);
    struct Listed {
        std::span<const std::uint32_t> entries;  // increasing
        bool exact;  // just those that overlap; otherwise the caller tests each
    };
    // Entries of `scan` among which are all that overlap mover m's bounds
    // (as given to group()): its group's list, or exactly those that
    // overlap from a scan of its own, into `own`.
    Listed candidates(const BoundsScan& scan, std::size_t m, const OrientedBox& bounds,
                      std::vector<std::uint32_t>& own) {
        std::span<const std::uint32_t> shared;
        if (m < group_of_.size() && group_of_[m] >= 0 && shared_scan(scan, group_of_[m], shared))
            return {shared, false};
        scan.overlapping(bounds, own);
        return {own, true};
    }

private:
    // Fewer movers than this each scan for themselves: grouping them would
    // cost more than the scans it saves.
    static constexpr std::size_t kShareFrom = 32;
    // A cell's side, in metres: about a crowded enemy and its weapon.
    static constexpr float kCell = 2.0f;
    // Movers further out than this from the origin scan alone (their cell
    // would not fit the key).
    static constexpr float kFar = 1e6f;
    struct Slot {
        std::uint64_t cell = 0;
        std::uint32_t stamp = 0;  // the slot is taken at the step of this stamp
        std::int32_t group = -1;
    };
    struct Group {
        BoundsCover cover;
        std::vector<std::uint32_t> entries;  // those the cover meets
        signed char taken = 0;  // 0: not scanned yet; 1: scanned; -1: each mover scans
    };
    Group& group_of_cell(std::uint64_t cell, std::int32_t& index);
    // The group's list into `out`, scanned when first asked; false when
    // each of its movers is to scan for itself.
    bool shared_scan(const BoundsScan& scan, std::int32_t index, std::span<const std::uint32_t>& out);
    std::vector<Slot> slots_;  // by cell, open addressing
    std::uint32_t stamp_ = 0;
    std::vector<Group> groups_;  // the first used_ are this step's
    std::size_t used_ = 0;
    std::vector<std::int32_t> group_of_;  // per mover; -1: a scan of its own
};

}  // namespace gb
