// Pools for objects and components: a freed block is reused for the next of
// its size, neighbours made in turn sit side by side, and a block may outlive
// the thread that made it (weak handles do, after a world on a worker ends).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <thread>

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
