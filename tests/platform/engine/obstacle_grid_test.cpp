// The obstacle grid lists, for any area, every entry whose footprint meets
// the area's, in increasing order: checked against a plain reckoning over
// generated footprints and areas, small and wide, with negative halves and
// values that are not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/engine/obstacle_grid.hpp"

namespace gb {
namespace {

OrientedBox box(float x, float z, float hx, float hz) {
    OrientedBox b;
    b.center = {x, 0, z};
    b.half = {hx, 1, hz};
    return b;
}

// Whether the footprints meet, in doubles, halves taken at their size; an
// entry that is not finite meets everything.
bool meets(const OrientedBox& entry, const OrientedBox& area) {
    const double values[] = {entry.center.x, entry.center.z, entry.half.x, entry.half.z};
    for (double v : values)
        if (!std::isfinite(v)) return true;
    return std::abs(static_cast<double>(entry.center.x) - area.center.x) <=
               std::abs(static_cast<double>(entry.half.x)) + area.half.x &&
           std::abs(static_cast<double>(entry.center.z) - area.center.z) <=
               std::abs(static_cast<double>(entry.half.z)) + area.half.z;
}

TEST(ObstacleGrid, ListsEveryEntryMeetingTheAreaInIncreasingOrder) {
    struct Set {
        int entries;
        float extent;  // half the side of the ground they stand on
        float size;    // largest half
        float odd;     // share with a negative half, or not finite
    };
    const Set sets[] = {{0, 10, 1, 0},       {1, 10, 1, 0},      {40, 20, 3, 0},
                        {120, 60, 8, 0.02f}, {300, 30, 0.3f, 0}, {300, 500, 40, 0.05f},
                        {1000, 15, 0.2f, 0}, {200, 1e5f, 2, 0}};
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    int asked = 0, from_a_cell_list = 0;
    for (const Set& set : sets) {
        for (int round = 0; round < 6; ++round) {
            std::vector<OrientedBox> entries;
            for (int i = 0; i < set.entries; ++i) {
                OrientedBox b =
                    box(uniform(-set.extent, set.extent), uniform(-set.extent, set.extent),
                        uniform(0, set.size), uniform(0, set.size));
                if (uniform(0, 1) < 0.05f) b.half.x = uniform(20, 200);  // a long wall
                if (uniform(0, 1) < set.odd) b.half.z = -b.half.z;
                if (uniform(0, 1) < set.odd / 4) b.center.x = NAN;
                entries.push_back(b);
            }
            ObstacleGrid grid;
            grid.build(entries);
            for (int q = 0; q < 400; ++q) {
                // Mostly the size of a move's area, some wider, some odd.
                const float half = q % 10 == 0 ? uniform(3, 60) : uniform(0, 1.6f);
                OrientedBox area =
                    box(uniform(-set.extent * 1.2f, set.extent * 1.2f),
                        uniform(-set.extent * 1.2f, set.extent * 1.2f), half, uniform(0, 1.6f));
                if (q % 97 == 0) area.center.z = INFINITY;
                const auto listed = grid.near(area);
                ++asked;
                std::vector<bool> in(entries.size(), false);
                for (std::size_t k = 0; k < listed.size(); ++k) {
                    ASSERT_LT(listed[k], entries.size());
                    if (k > 0) {
                        ASSERT_LT(listed[k - 1], listed[k]) << "not increasing";
                    }
                    in[listed[k]] = true;
                }
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (std::isfinite(area.center.z) && !meets(entries[i], area)) continue;
                    ASSERT_TRUE(in[i]) << "entry " << i << " at (" << entries[i].center.x << ", "
                                       << entries[i].center.z << ") half (" << entries[i].half.x
                                       << ", " << entries[i].half.z << ") missed for the area at ("
                                       << area.center.x << ", " << area.center.z << ") half ("
                                       << area.half.x << ", " << area.half.z << ")";
                }
                if (listed.size() < entries.size() / 4) ++from_a_cell_list;
            }
        }
    }
    // Most answers are short lists, not everything.
    EXPECT_GT(from_a_cell_list, asked / 2);
}

// An area on a cell's edge, an entry just within reach across it: the list
// of the cell the area is answered from holds it.
TEST(ObstacleGrid, EntriesJustAcrossACellEdgeAreListed) {
    std::vector<OrientedBox> entries;
    for (int i = 0; i < 60; ++i) entries.push_back(box(static_cast<float>(i), 0, 0.1f, 0.1f));
    ObstacleGrid grid;
    grid.build(entries);
    for (float x = 0; x < 59; x += 0.01f) {
        const OrientedBox area = box(x, 0, 0.5f, 0.5f);
        const auto listed = grid.near(area);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!meets(entries[i], area)) continue;
            bool found = false;
            for (auto k : listed) found = found || k == i;
            ASSERT_TRUE(found) << "entry " << i << " for the area at " << x;
        }
    }
}

}  // namespace
}  // namespace gb
