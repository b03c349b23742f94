// Pools for objects and components: a freed block is reused for the next of
// its size, neighbours made in turn sit side by side, and a block may outlive
// the thread that made it (weak handles do, after a world on a worker ends).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/pool.hpp"

namespace gb {
namespace {

struct Small {
    std::array<char, 40> bytes{};
};
struct Large {
    std::array<char, 4000> bytes{};  // beyond the pooled sizes: the ordinary heap
};

TEST(Pool, FreedBlocksAreReusedAndNeighboursSitSideBySide) {
    if (!detail::kPooled) GTEST_SKIP() << "built with AddressSanitizer: no pools";
    auto a = make_pooled<Small>();
    auto b = make_pooled<Small>();
    const auto* pa = reinterpret_cast<const char*>(a.get());
    const auto* pb = reinterpret_cast<const char*>(b.get());
    EXPECT_LT(std::abs(pb - pa), 128) << "made in turn, placed in turn";
    const Small* freed = b.get();
    b.reset();
    auto c = make_pooled<Small>();
    EXPECT_EQ(c.get(), freed);
    auto big = make_pooled<Large>();
    big->bytes[3999] = 1;
    EXPECT_EQ(big->bytes[3999], 1);
}

// Two types of the same size made in turn, as an object's two components
// are: each type's blocks still follow one another.
struct Other {
    std::array<char, 40> bytes{};
};

TEST(Pool, EachTypeHasItsOwnBlocksInTurn) {
    if (!detail::kPooled) GTEST_SKIP() << "built with AddressSanitizer: no pools";
    std::vector<std::shared_ptr<Small>> smalls;
    std::vector<std::shared_ptr<Other>> others;
    for (int i = 0; i < 20; ++i) {
        smalls.push_back(make_pooled<Small>());
        others.push_back(make_pooled<Other>());
    }
    const auto address = [](const auto& p) { return reinterpret_cast<std::uintptr_t>(p.get()); };
    int in_turn = 0;
    for (std::size_t i = 1; i < smalls.size(); ++i) {
        const auto step = address(smalls[i]) - address(smalls[i - 1]);
        in_turn += step == address(others[i]) - address(others[i - 1]) && step < 128 ? 1 : 0;
        EXPECT_NE(address(smalls[i]), address(others[i]));
    }
    // A block holds the 40 bytes and the counts (64 bytes): blocks of the two
    // types taking turns would be 128 apart.
    EXPECT_GE(in_turn, 17) << "all but where a new slab starts";
}

TEST(Pool, ABlockMayOutliveTheThreadThatMadeIt) {
    std::shared_ptr<Small> kept;
    std::weak_ptr<Small> watched;
    std::thread worker([&] {
        kept = make_pooled<Small>();
        kept->bytes[0] = 7;
        auto gone = make_pooled<Small>();
        watched = gone;
    });
    worker.join();
    EXPECT_TRUE(watched.expired());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes[0], 7);
    kept.reset();  // freed on this thread, into this thread's pool
    auto next = make_pooled<Small>();
    EXPECT_EQ(next->bytes[0], 0);
}

}  // namespace
}  // namespace gb
