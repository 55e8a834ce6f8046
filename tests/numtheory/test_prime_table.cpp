// The built-in prime list and the table loader.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {
namespace {

// Checks the built-in list against primes found here by trial division, then uses that list as the
// reference for the table the loader fills. The table outlives a call: each z_ReadPrimes sets its
// size and contents anew, and release_state empties it. Trial division stops at the square root of
// n, so 104729 needs divisors only up to 323.
bool is_prime_by_trial(uint32_t n) {
    if (n < 2) return false;
    for (uint32_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

TEST(PrimeTable, BuiltinListIsTheFirstTenThousandPrimes) {
    const auto& list = builtin_primes();
    ASSERT_EQ(list.size(), 10000u);
    // Every number from 2 to the last entry is in the list exactly when it is
    // prime: no prime skipped, no composite taken, ascending.
    size_t next = 0;
    for (uint32_t n = 2; n <= 104729; ++n) {
        if (!is_prime_by_trial(n)) continue;
        // Keeps list[next] inside the list should the range hold more primes than entries; the
        // equality after the loop catches entries left over.
        ASSERT_LT(next, list.size()) << n;
        ASSERT_EQ(list[next], n) << "entry " << next + 1;
        ++next;
    }
    EXPECT_EQ(next, list.size());
    EXPECT_EQ(list.front(), 2u);
    EXPECT_EQ(list[1499], 12553u);
    EXPECT_EQ(list.back(), 104729u);
}

TEST(PrimeTable, LoaderAdjustsCountAndBuildsOneLimbEntries) {
    struct Case {
        int32_t asked, loaded;
        uint32_t last;
    };
    // A count of zero or less loads 1500 entries, 1 to 10000 is taken as asked, and anything
    // larger is cut to 10000.
    const Case cases[] = {
        {0, 1500, 12553},
        {-1, 1500, 12553},
        {INT32_MIN, 1500, 12553},
        {1, 1, 2},
        {2, 2, 3},
        {25, 25, 97},
        {1500, 1500, 12553},
        {9999, 9999, 104723},
        {10000, 10000, 104729},
        {10001, 10000, 104729},
        {INT32_MAX, 10000, 104729},
    };
    for (const Case& c : cases) {
        int32_t count = c.asked;
        z_ReadPrimes(count);
        EXPECT_EQ(count, c.loaded) << "asked " << c.asked;
        ASSERT_EQ(prime_table_size(), c.loaded) << "asked " << c.asked;
        EXPECT_EQ(prime_value(c.loaded), c.last) << "asked " << c.asked;
        const Bytes& last = prime_entry(c.loaded);
        ASSERT_EQ(last.size(), 4u);
        EXPECT_EQ(last, one_limb(c.last));
        EXPECT_EQ(prime_entry(1), one_limb(2));
        // 1-based: no entry 0 and none past the end.
        EXPECT_THROW(prime_entry(0), std::out_of_range);
        EXPECT_THROW(prime_entry(c.loaded + 1), std::out_of_range);
        EXPECT_THROW(prime_entry(-1), std::out_of_range);
    }
    int32_t all = 10000;
    z_ReadPrimes(all);
    const auto& list = builtin_primes();
    // The table counts from 1 and the list from 0, so entry 1 is matched with list[0].
    for (int32_t i = 1; i <= all; ++i) ASSERT_EQ(prime_entry(i), one_limb(list[static_cast<size_t>(i - 1)]));
    release_state();
    EXPECT_EQ(prime_table_size(), 0);
}

}  // namespace
}  // namespace zelph
