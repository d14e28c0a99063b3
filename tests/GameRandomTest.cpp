// The game's own random source: reproducible for a seed, in range, unbiased.
#include "core/GameRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon {
namespace {

TEST(GameRandom, SameSeedSameSequenceAndEveryDrawInRange) {
    TGameRandom a(99), b(99), c(100);
    bool differs = false;
    for (std::int32_t n : {1, 2, 3, 7, 100, 230, 1 << 30, INT32_MAX}) {
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t v = a.Random(n);
            ASSERT_EQ(v, b.Random(n));
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            differs |= v != c.Random(n);
        }
    }
    EXPECT_TRUE(differs);
    EXPECT_THROW(a.Random(0), std::invalid_argument);
}

TEST(GameRandom, DrawsAreUniformWithoutModuloBias) {
    // With n = 3 * 2^30, plain "v mod n" on 32 bits would make the lowest
    // 2^30 values half again as likely as the rest; rejection must not.
    TGameRandom r(7);
    const std::int32_t n = 3 << 29; // 1.5 * 2^30, so 2^32 mod n = 2^30
    const int draws = 300000;
    int low = 0;
    for (int i = 0; i < draws; ++i)
        if (r.Random(n) < (1 << 30)) ++low;
    // Unbiased: 2/3 of the draws fall below 2^30; biased it would be 3/4.
    EXPECT_NEAR(static_cast<double>(low) / draws, 2.0 / 3.0, 0.01);

    std::vector<int> counts(6);
    for (int i = 0; i < 60000; ++i)
        ++counts[static_cast<std::size_t>(r.Random(6))];
    for (int count : counts)
        EXPECT_NEAR(count, 10000, 500);
}

} // namespace
} // namespace mirelvon
