// The grid of bounds lists every entry a box may overlap, in increasing
// order and once each, whatever the sizes, places and odd values involved;
// the scan lists exactly the entries that overlap, and a scan shared by
// nearby boxes lists at least those.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "platform/engine/bounds_grid.hpp"
#include "platform/engine/bounds_scan.hpp"
#include "platform/engine/scan_sharing.hpp"

namespace gb {
namespace {

OrientedBox box_at(float x, float y, float z, float hx, float hy, float hz) {
    OrientedBox b;
    b.center = {x, y, z};
    b.half = {hx, hy, hz};
    return b;
}

bool overlap(const OrientedBox& a, const OrientedBox& b) {
    return std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
           std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y &&
           std::abs(a.center.z - b.center.z) <= a.half.z + b.half.z;
}

// Whether the grid's candidates for `query` come increasing and once each
// and hold every entry that overlaps it; counts those in `overlapping`.
::testing::AssertionResult lists_every_overlap(BoundsGrid& grid,
                                               const std::vector<OrientedBox>& entries,
                                               const OrientedBox& query, std::size_t& overlapping) {
    std::vector<std::uint32_t> listed;
    grid.candidates(query, listed);
    for (std::size_t k = 1; k < listed.size(); ++k)
        if (!(listed[k - 1] < listed[k])) return ::testing::AssertionFailure() << "out of order or twice";
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!overlap(query, entries[i])) continue;
        ++overlapping;
        if (!std::binary_search(listed.begin(), listed.end(), i))
            return ::testing::AssertionFailure() << "entry " << i << " overlaps but is missing";
    }
    return ::testing::AssertionSuccess();
}

struct Case {
    const char* name;
    std::function<OrientedBox(std::mt19937&)> entry, query;
};

std::vector<Case> entries_and_queries() {
    const auto uniform = [](std::mt19937& r, float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(r);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"a crowd of small boxes",
         [&](std::mt19937& r) {
             return box_at(uniform(r, -10, 10), 0, uniform(r, -10, 10), 0.4f, 1, 0.4f);
         },
         [&](std::mt19937& r) {
             return box_at(uniform(r, -11, 11), 0, uniform(r, -11, 11), 0.5f, 1, 0.5f);
         }},
        {"mixed sizes, some spanning the whole field",
         [&](std::mt19937& r) {
             const float h = uniform(r, 0, 1) < 0.1f ? uniform(r, 5, 40) : uniform(r, 0, 1);
             return box_at(uniform(r, -30, 30), 0, uniform(r, -30, 30), h, h, h);
         },
         [&](std::mt19937& r) {
             const float h = uniform(r, 0, 1) < 0.1f ? uniform(r, 10, 60) : uniform(r, 0, 2);
             return box_at(uniform(r, -40, 40), 0, uniform(r, -40, 40), h, 1, h);
         }},
        {"touching edges exactly (rounding at cell borders)",
         [&](std::mt19937& r) {
             const float x = std::floor(uniform(r, -8, 8)) + 0.5f;
             return box_at(x, 0, std::floor(uniform(r, -8, 8)) + 0.5f, 0.5f, 0.5f, 0.5f);
         },
         [&](std::mt19937& r) {
             return box_at(std::floor(uniform(r, -9, 9)), 0, std::floor(uniform(r, -9, 9)), 0.5f,
                           0.5f, 0.5f);
         }},
        {"far from the origin", [&](std::mt19937& r) {
             return box_at(1e5f + uniform(r, 0, 50), 0, -2e5f + uniform(r, 0, 50), 0.3f, 1, 0.3f);
         },
         [&](std::mt19937& r) {
             return box_at(1e5f + uniform(r, -5, 55), 0, -2e5f + uniform(r, -5, 55), 0.6f, 1,
                           0.6f);
         }},
        {"not finite values among them", [&](std::mt19937& r) {
             const float pick = uniform(r, 0, 1);
             if (pick < 0.05f) return box_at(nan, 0, 0, 1, 1, 1);
             if (pick < 0.1f) return box_at(0, 0, 0, inf, 1, inf);
             if (pick < 0.15f) return box_at(3e38f, 0, -3e38f, 1, 1, 1);
             return box_at(uniform(r, -5, 5), 0, uniform(r, -5, 5), 0.5f, 1, 0.5f);
         },
         [&](std::mt19937& r) {
             const float pick = uniform(r, 0, 1);
             if (pick < 0.1f) return box_at(0, 0, 0, inf, 1, inf);
             if (pick < 0.2f) return box_at(0, 0, nan, 1, 1, 1);
             return box_at(uniform(r, -6, 6), 0, uniform(r, -6, 6), 0.5f, 1, 0.5f);
         }},
        {"signed zeros and exact touching", [&](std::mt19937& r) {
             const float x = std::round(uniform(r, -3, 3));
             return box_at(x == 0 ? -0.0f : x, 0, std::round(uniform(r, -3, 3)), 0.5f, 0.5f, 0);
         },
         [&](std::mt19937& r) {
             return box_at(std::round(uniform(r, -4, 4)) + 0.5f, 0.5f, -0.0f, 0, 0, 0.5f);
         }},
    };
}

// `count` entries drawn from a case.
std::vector<OrientedBox> entries_of(const Case& c, std::mt19937& random, std::size_t count) {
    std::vector<OrientedBox> entries(count);
    for (auto& e : entries) e = c.entry(random);
    return entries;
}

TEST(BoundsGridTest, ListsEveryOverlappingEntryInOrderOnce) {
    for (const Case& c : entries_and_queries()) {
        std::mt19937 random(7);
        std::vector<OrientedBox> entries = entries_of(c, random, 400);
        BoundsGrid grid;
        grid.build(entries);
        std::size_t overlapping = 0;
        for (int q = 0; q < 300; ++q)
            EXPECT_TRUE(lists_every_overlap(grid, entries, c.query(random), overlapping))
                << c.name << ", query " << q;
        EXPECT_GT(overlapping, 0u) << c.name;  // the case does test something
    }
}

TEST(BoundsGridTest, AQueryClearOfTheMarkedCellsMeetsNoMarkedEntry) {
    // Some entries are marked; a box that overlaps one of them must be told
    // it may meet a marked entry. Most boxes in a spread-out crowd are
    // told they do not.
    std::size_t all_clear = 0;
    for (const Case& c : entries_and_queries()) {
        std::mt19937 random(13);
        std::uniform_real_distribution<float> unit(0, 1);
        std::vector<OrientedBox> entries = entries_of(c, random, 300);
        BoundsGrid grid;
        grid.build(entries, 2);
        std::vector<std::uint32_t> marked;
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            if (unit(random) < 0.1f) marked.push_back(i);
        grid.mark_cells_of(marked);
        std::size_t meeting = 0;
        for (int q = 0; q < 300; ++q) {
            const OrientedBox query = c.query(random);
            BoundsGrid::Span span;
            if (!grid.span_of(query, span)) continue;
            bool meets = false;
            for (const std::uint32_t i : marked) meets = meets || overlap(query, entries[i]);
            meeting += meets;
            const bool may = grid.may_meet_marked(span);
            if (meets) {
                EXPECT_TRUE(may) << c.name << ", query " << q;
            }
            all_clear += !may;
        }
        EXPECT_GT(meeting, 0u) << c.name;
    }
    EXPECT_GT(all_clear, 100u);
}

TEST(BoundsGridTest, MarksLapseWhenAnEntryMovesOrTheGridIsBuilt) {
    std::vector<OrientedBox> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(box_at(i * 2.0f, 0, 0, 0.5f, 1, 0.5f));
    BoundsGrid grid;
    grid.build(entries, 2);
    const OrientedBox far_from_0 = box_at(60, 0, 0, 0.5f, 1, 0.5f);
    BoundsGrid::Span span;
    ASSERT_TRUE(grid.span_of(far_from_0, span));
    EXPECT_TRUE(grid.may_meet_marked(span));  // nothing marked yet: it cannot say
    const std::uint32_t first[] = {0};
    grid.mark_cells_of(first);
    EXPECT_FALSE(grid.may_meet_marked(span));
    // Entry 0 moves next to the box: until marked again, any box may meet it.
    entries[0].center.x = 60;
    ASSERT_TRUE(grid.move(0, entries[0]));
    EXPECT_TRUE(grid.may_meet_marked(span));
    grid.mark_cells_of(first);
    EXPECT_TRUE(grid.may_meet_marked(span));
    grid.mark_cells_of({});
    EXPECT_FALSE(grid.may_meet_marked(span));
    grid.build(entries, 2);
    ASSERT_TRUE(grid.span_of(far_from_0, span));
    EXPECT_TRUE(grid.may_meet_marked(span));
    // A marked entry listed everywhere (not finite) may meet any box.
    entries[5].half.x = std::numeric_limits<float>::infinity();
    grid.build(entries, 2);
    ASSERT_TRUE(grid.span_of(far_from_0, span));
    const std::uint32_t endless[] = {5};
    grid.mark_cells_of(endless);
    EXPECT_TRUE(grid.may_meet_marked(span));
}

TEST(BoundsGridTest, FollowsEntriesThatMoveAsIfBuiltAgain) {
    // Rounds of moves (mostly small steps, some jumps far out of the grid,
    // some growing or not finite), each followed by queries: the grid that
    // followed the moves must still list every overlapping entry, in order
    // and once. Where it says it cannot follow, it is built again.
    std::size_t all_followed = 0, all_refused = 0;
    for (const Case& c : entries_and_queries()) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0, 1), step(-0.3f, 0.3f);
        std::vector<OrientedBox> entries = entries_of(c, random, 300);
        BoundsGrid grid;
        grid.build(entries, 2);
        std::size_t followed = 0, refused = 0, overlapping = 0;
        for (int round = 0; round < 40; ++round) {
            bool built_again = false;
            for (std::uint32_t i = 0; i < entries.size(); ++i) {
                const float pick = unit(random);
                if (pick < 0.6f) continue;
                OrientedBox& e = entries[i];
                if (pick < 0.95f) {
                    e.center.x += step(random);
                    e.center.z += step(random);
                } else if (pick < 0.98f) {
                    e = c.entry(random);
                    e.center.x += 100;  // beyond what the grid was built over
                } else {
                    e = c.entry(random);
                    e.half.x *= 8;
                }
                if (built_again) continue;
                if (grid.move(i, e)) {
                    ++followed;
                } else {
                    ++refused;
                    built_again = true;
                }
            }
            if (built_again) grid.build(entries, 2);
            for (int q = 0; q < 40; ++q) {
                OrientedBox query = c.query(random);
                if (unit(random) < 0.1f) query.center.x += 100;
                ASSERT_TRUE(lists_every_overlap(grid, entries, query, overlapping))
                    << c.name << ", round " << round << ", query " << q;
            }
        }
        EXPECT_GT(followed + refused, 0u) << c.name;
        EXPECT_GT(overlapping, 0u) << c.name;
        all_followed += followed;
        all_refused += refused;
    }
    // Both ways are taken: moves followed, and the grid refusing (a cell
    // full, an entry grown too large or listed everywhere far from the origin).
    EXPECT_GT(all_followed, 5000u);
    EXPECT_GT(all_refused, 20u);
}

TEST(BoundsGridTest, FollowsAnEntryAcrossCellsAndBackWithoutRefusing) {
    // One entry walks across many cell borders and back among others that
    // stay: with room in each cell, every move is followed, and it is found
    // where it is and not where it was.
    std::vector<OrientedBox> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(box_at(i * 1.0f, 0, (i % 4) * 1.0f, 0.4f, 1, 0.4f));
    BoundsGrid grid;
    grid.build(entries, 2);
    std::vector<std::uint32_t> listed;
    const float steps[] = {0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.35f,
                           -0.35f, -0.35f, -0.35f, -0.35f, -0.35f, -0.35f, -0.35f, -0.35f};
    OrientedBox& walker = entries[5];
    for (int lap = 0; lap < 4; ++lap) {
        for (const float dx : steps) {
            walker.center.x += dx;
            walker.center.z = 8;  // clear of the others' row
            ASSERT_TRUE(grid.move(5, walker)) << "lap " << lap << ", at x " << walker.center.x;
            grid.candidates(box_at(walker.center.x, 0, 8, 0.1f, 1, 0.1f), listed);
            EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), 5u));
            grid.candidates(box_at(walker.center.x - 4, 0, 8, 0.1f, 1, 0.1f), listed);
            EXPECT_FALSE(std::binary_search(listed.begin(), listed.end(), 5u));
        }
    }
}

TEST(BoundsScanTest, ListsExactlyTheOverlappingEntriesInOrder) {
    // Counts around the scan's blocks of four and words of 64, and none.
    for (const std::size_t count : {0u, 1u, 3u, 4u, 5u, 63u, 64u, 65u, 130u, 403u}) {
        for (const Case& c : entries_and_queries()) {
            std::mt19937 random(static_cast<unsigned>(count) + 1);
            std::vector<OrientedBox> entries = entries_of(c, random, count);
            BoundsScan scan;
            scan.assign(entries);
            std::vector<std::uint32_t> listed, expected;
            for (int q = 0; q < 60; ++q) {
                const OrientedBox query = c.query(random);
                expected.clear();
                for (std::uint32_t i = 0; i < entries.size(); ++i)
                    if (overlap(query, entries[i])) expected.push_back(i);
                scan.overlapping(query, listed);
                ASSERT_EQ(listed, expected) << c.name << ", " << count << " entries, query " << q;
            }
        }
    }
}

TEST(BoundsGridTest, ListsEntriesThatOnlyJustTouch) {
    // Boxes placed against each other, where rounding decides whether they touch.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-50, 50), size(0.05f, 1.5f);
    std::vector<OrientedBox> entries(500);
    for (auto& e : entries) e = box_at(place(random), 0, place(random), size(random), 1, size(random));
    BoundsGrid grid;
    grid.build(entries);
    std::vector<std::uint32_t> listed;
    std::size_t touching = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const OrientedBox& e = entries[i];
        for (const float side : {-1.0f, 1.0f}) {
            const float hx = size(random), hz = size(random);
            const OrientedBox query =
                box_at(e.center.x + side * (e.half.x + hx), 0, e.center.z, hx, 1, hz);
            grid.candidates(query, listed);
            if (!overlap(query, e)) continue;
            ++touching;
            EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), i)) << "entry " << i;
        }
    }
    EXPECT_GT(touching, 100u);
}

TEST(BoundsGridTest, ListsFewOfManyFarEntries) {
    // The point of the grid: a small box in a large crowd gets a short list.
    std::vector<OrientedBox> entries;
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 40; ++z) entries.push_back(box_at(2.0f * x, 0, 2.0f * z, 0.5f, 1, 0.5f));
    BoundsGrid grid;
    grid.build(entries);
    std::vector<std::uint32_t> listed;
    grid.candidates(box_at(20, 0, 20, 0.5f, 1, 0.5f), listed);
    EXPECT_LE(listed.size(), 16u);
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), 10u * 40u + 10u));
}

TEST(BoundsGridTest, AnEmptyGridListsNothing) {
    BoundsGrid grid;
    grid.build({});
    std::vector<std::uint32_t> listed{1, 2};
    grid.candidates(box_at(0, 0, 0, 1, 1, 1), listed);
    EXPECT_TRUE(listed.empty());
}

TEST(BoundsCoverTest, MeetsEveryEntryThatACoveredBoxOnlyJustMeets) {
    // Entries placed against a box at every scale from millimetres to
    // far from the origin, where rounding decides whether they touch: each
    // one the box meets, the cover of it and another box meets too.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    std::size_t touching = 0;
    for (int round = 0; round < 4000; ++round) {
        const float scale = std::pow(10.0f, unit(random) * 9 - 3);  // 1e-3 .. 1e6
        const float far = unit(random) < 0.5f ? 0 : scale * 1e3f * (unit(random) - 0.5f);
        const OrientedBox box = box_at(far + scale * unit(random), far * 0.5f, -far + scale * unit(random),
                                       scale * unit(random), scale * unit(random), scale * unit(random));
        const OrientedBox other = box_at(box.center.x - scale * unit(random), box.center.y,
                                         box.center.z + scale * unit(random), scale * unit(random),
                                         scale * unit(random), scale * unit(random));
        const float eh = scale * unit(random) * (unit(random) < 0.1f ? 1e3f : 1);
        OrientedBox entry = box_at(0, box.center.y, box.center.z, eh, eh, eh);
        entry.center.x = box.center.x + box.half.x + eh;  // against it along x, as rounding has it
        if (unit(random) < 0.5f) entry.center.x = std::nextafter(entry.center.x, 0.0f);
        BoundsCover cover;
        ASSERT_TRUE(cover.add(box));
        ASSERT_TRUE(cover.add(other));
        OrientedBox covering;
        ASSERT_TRUE(cover.cover(eh, covering));
        if (!overlap(box, entry)) continue;
        ++touching;
        ASSERT_TRUE(overlap(covering, entry)) << "round " << round << ", scale " << scale;
    }
    EXPECT_GT(touching, 1000u);
}

TEST(BoundsCoverTest, BoxesItCannotCoverSafelyAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BoundsCover cover;
    for (const OrientedBox& odd : {box_at(nan, 0, 0, 1, 1, 1), box_at(0, inf, 0, 1, 1, 1),
                                   box_at(0, 0, 0, 1, -1, 1), box_at(0, 0, 0, 1, 1, nan),
                                   box_at(0, 0, 0, inf, 1, 1)}) {
        EXPECT_FALSE(cover.add(odd));
    }
    OrientedBox covering;
    EXPECT_FALSE(cover.cover(1, covering)) << "nothing added";
    ASSERT_TRUE(cover.add(box_at(1, 2, 3, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(cover.cover(1, covering));
    EXPECT_FALSE(cover.cover(1e37f, covering)) << "entries so large the margin could overflow";
    EXPECT_FALSE(cover.cover(nan, covering));
    cover.clear();
    ASSERT_TRUE(cover.add(box_at(3e38f, 0, 0, 3e38f, 1, 1)));  // its end overflows
    EXPECT_FALSE(cover.cover(1, covering));
}

TEST(ScanSharingTest, EveryMoverGetsEveryEntryItsBoundsOverlapInOrder) {
    // Movers in clumps and alone, some not scanned this step; each one's
    // candidates must come increasing and hold every entry it overlaps,
    // whether from its group's scan or its own.
    for (const Case& c : entries_and_queries()) {
        std::mt19937 random(17);
        std::uniform_real_distribution<float> unit(0, 1);
        std::vector<OrientedBox> entries = entries_of(c, random, 90);
        BoundsScan scan;
        scan.assign(entries);
        std::vector<OrientedBox> movers(200);
        std::vector<char> skip(movers.size());
        for (std::size_t m = 0; m < movers.size(); ++m) {
            movers[m] = c.query(random);
            if (m > 0 && unit(random) < 0.6f) {  // beside the one before
                movers[m].center = movers[m - 1].center;
                movers[m].center.x += 0.3f * (unit(random) - 0.5f);
            }
            skip[m] = unit(random) < 0.2f;
        }
        ScanSharing sharing;
        std::size_t shared = 0, overlapping = 0;
        for (int step = 0; step < 2; ++step) {
            if (step == 1) {  // the next step: the movers have moved, some entries too
                for (auto& m : movers) m.center.x += 0.7f;
                for (std::size_t e = 0; e < entries.size(); e += 3) scan.set(e, entries[e] = c.entry(random));
            }
            sharing.group(movers, skip);
            for (std::size_t m = 0; m < movers.size(); ++m) {
                if (skip[m]) continue;
                std::vector<std::uint32_t> own;
                const auto [listed, exact] = sharing.candidates(scan, m, movers[m], own);
                shared += !exact;
                ASSERT_TRUE(std::is_sorted(listed.begin(), listed.end()) &&
                            std::adjacent_find(listed.begin(), listed.end()) == listed.end())
                    << c.name << ", mover " << m;
                for (std::uint32_t e = 0; e < entries.size(); ++e) {
                    if (!overlap(movers[m], entries[e])) {
                        ASSERT_FALSE(exact && std::binary_search(listed.begin(), listed.end(), e))
                            << c.name << ", mover " << m << " is told of entry " << e;
                        continue;
                    }
                    ++overlapping;
                    ASSERT_TRUE(std::binary_search(listed.begin(), listed.end(), e))
                        << c.name << ", mover " << m << " misses entry " << e;
                }
            }
        }
        EXPECT_GT(shared, 50u) << c.name;  // the case does share scans
        EXPECT_GT(overlapping, 0u) << c.name;
    }
}

TEST(ScanSharingTest, AFewMoversEachScanForThemselves) {
    // Grouping a handful costs more than their scans: each gets its exact list.
    std::vector<OrientedBox> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(box_at(0.2f * i, 0, 0, 0.5f, 1, 0.5f));
    BoundsScan scan;
    scan.assign(entries);
    const std::vector<OrientedBox> movers(10, box_at(1, 0, 0, 0.5f, 1, 0.5f));
    ScanSharing sharing;
    sharing.group(movers, std::vector<char>(movers.size(), 0));
    std::vector<std::uint32_t> own, expected;
    scan.overlapping(movers[0], expected);
    for (std::size_t m = 0; m < movers.size(); ++m) {
        const auto [listed, exact] = sharing.candidates(scan, m, movers[m], own);
        EXPECT_TRUE(exact);
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), expected.begin(), expected.end()));
    }
}

}  // namespace
}  // namespace gb
