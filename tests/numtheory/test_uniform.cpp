// The uniform source: the LCG sequence, the exact rounding of a draw, the
// clamp into the bounds, and the seed taken from the time of day.
//
// The expected values in the tables were computed independently with exact
// rational arithmetic (Python's fractions and struct modules), not with this
// code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>

#include "frame/platform.h"
#include "numtheory/numtheory.h"
#include "support/seed.h"
#include "zelph.h"

namespace zelph {
namespace {

using test::test_seed;

struct Draw {
    int64_t a, b;
    uint32_t state_after;
    int64_t result;
};

// 48 consecutive draws from state 0x12345678, bounds in both orders, spans from
// 1 to 2^32.
const Draw kSequence[] = {
    {0, 255, 0xCB5B9059u, 203},
    {255, 0, 0x79FFB5BEu, 121},
    {2, 5, 0xD9A484B7u, 5},
    {5, 2, 0xF25CF394u, 5},
    {0, 2147483647, 0xE60911E5u, 1929677042},
    {0, 65535, 0xE28F6D7Au, 57999},
    {2, 2000, 0x9D100B63u, 1228},
    {2, 8000, 0xCA4744F0u, 6322},
    {-10, 10, 0x5A7018B1u, -3},
    {7, 7, 0xDE73BF76u, 7},
    {1, 1000003, 0xB2AB954Fu, 697933},
    {0, 4294967295, 0x18CEA68Cu, 416196236},
    {-2147483648, 2147483647, 0x9E4970BDu, 508129468},
    {3, 4000000001, 0x6378A7B2u, 1554239203},
    {-5, -1, 0xF5630E7Bu, -1},
    {100, -100, 0x2A3EB468u, -67},
    {0, 255, 0x0B7F2609u, 11},
    {255, 0, 0x4160622Eu, 65},
    {2, 5, 0x7AF1A2E7u, 3},
    {5, 2, 0x4DEF4A84u, 3},
    {0, 2147483647, 0x5C388495u, 773603914},
    {0, 65535, 0xBE1F6AEAu, 48671},
    {2, 2000, 0x910DBE93u, 1134},
    {2, 8000, 0x782084E0u, 3755},
    {-10, 10, 0x44261861u, -5},
    {7, 7, 0xC4587DE6u, 7},
    {1, 1000003, 0x95D50D7Fu, 585284},
    {0, 4294967295, 0x2C16BF7Cu, 739688316},
    {-2147483648, 2147483647, 0x730DAD6Du, -217207444},
    {3, 4000000001, 0x20189722u, 501500879},
    {-5, -1, 0x17787BABu, -5},
    {100, -100, 0xCA769658u, 58},
    {0, 255, 0x8C964FB9u, 140},
    {255, 0, 0x85D2F29Eu, 133},
    {2, 5, 0xE7283517u, 5},
    {5, 2, 0x9FE0E574u, 4},
    {0, 2147483647, 0xE1544B45u, 1890198946},
    {0, 65535, 0x5F9D0C5Au, 24477},
    {2, 2000, 0x0B3FA5C3u, 89},
    {2, 8000, 0x4FCEC8D0u, 2495},
    {-10, 10, 0xF5152C11u, 10},
    {7, 7, 0x9CAAA056u, 7},
    {1, 1000003, 0xBCB179AFu, 737086},
    {0, 4294967295, 0x77AD9C6Cu, 2007866476},
    {-2147483648, 2147483647, 0x1E6BBE1Du, -1637106148},
    {3, 4000000001, 0xFF09AA92u, 3984964985},
    {-5, -1, 0xDBB39CDBu, -1},
    {100, -100, 0xA63AFC48u, 30},
};

TEST(Uniform, SequenceFromKnownState) {
    uniform_set_state(0x12345678u);
    for (const Draw& d : kSequence) {
        const int64_t got = uniform_draw(d.a, d.b);
        EXPECT_EQ(uniform_state(), d.state_after) << "draw(" << d.a << ", " << d.b << ")";
        EXPECT_EQ(got, d.result) << "draw(" << d.a << ", " << d.b << ")";
        uniform_set_state(d.state_after);  // one miss does not cascade
    }
}

struct Single {
    uint32_t state_before;
    int64_t a, b, result;
    const char* why;
};

// Draws at the points where rounding decides: the lowest and highest u, exact
// ties (ties to even), and large spans where double arithmetic misrounds.
const Single kSingles[] = {
    // state becomes 0 or 1 (u = 0): lo - 0.5 is a tie; odd lo would round
    // to lo - 1 without the clamp.
    {0x26B05733u, 1, 10, 1, "u=0, lo odd"},
    {0x26B05733u, 3, 3, 3, "u=0, lo odd, one value"},
    {0x26B05733u, -1, 5, -1, "u=0, lo odd negative"},
    {0x26B05733u, 5, 1, 1, "u=0, bounds swapped"},
    {0x26B05733u, 2, 10, 2, "u=0, lo even"},
    {0x00000000u, 1, 10, 1, "state 1, lo odd"},
    {0x00000000u, -1, 5, -1, "state 1, lo odd negative"},
    {0x00000000u, 2, 10, 2, "state 1, lo even"},
    // Highest u.
    {0x74110599u, 0, 255, 255, "top u"},
    {0x74110599u, 1, 10, 10, "top u"},
    {0x74110599u, 0, 2147483647, 2147483646, "top u, span 2^31"},
    {0x74110599u, -7, -3, -3, "top u, negative"},
    {0x4D60AE66u, 0, 255, 255, "top u"},
    {0x4D60AE66u, 0, 2147483647, 2147483646, "top u, span 2^31"},
    // Exact ties: the even neighbour wins.
    {0xA6B05733u, 0, 1, 0, "tie 0.5"},
    {0x80000000u, 0, 1, 0, "tie 0.5"},
    {0xA6B05733u, 1, 2, 2, "tie 1.5"},
    {0x80000000u, 1, 2, 2, "tie 1.5"},
    {0x66B05733u, 0, 3, 0, "tie 0.5"},
    {0xA6B05733u, 0, 3, 2, "tie 1.5"},
    {0x40000000u, 1, 4, 2, "tie 1.5"},
    {0x80000000u, 1, 4, 2, "tie 2.5"},
    {0xF6B05733u, 2, 2001, 126, "tie"},
    {0xC6B05733u, 2, 2001, 252, "tie"},
    {0x5AB05733u, 3, 8002, 128, "tie"},
    {0x8EB05733u, 3, 8002, 252, "tie"},
    {0xC6B05733u, -4, 3, -4, "tie -4.5"},
    {0x66B05733u, -4, 3, -2, "tie -2.5"},
    {0xC6B05733u, -3, 4, -2, "tie -2.5"},
    {0x80000000u, 7, 8, 8, "tie 7.5"},
    // u * span just off an integer: the fraction is 1 or 2 units of 2^-31
    // from one half, which double arithmetic rounds away.
    {0x89310137u, 527858757, 2120834193, 1649800553, "near tie"},
    {0xDD96D096u, 639840853, 976676507, 740082651, "near tie"},
    {0xCB10FEBDu, -1088461400, 1246973712, 303563855, "near tie"},
    {0xFA47F336u, -474863119, -165918663, -389784627, "near tie"},
    {0x2E1CD8F4u, 2071982903, 2094328071, 2076002841, "near tie"},
    {0x9FDE13CAu, 540007073, 930137559, 759232491, "near tie"},
    {0x0464AF17u, -864195088, 687103866, -567473205, "near tie"},
    {0xF6229F77u, 1235826598, 1629014184, 1378079161, "near tie"},
};

TEST(Uniform, RoundingAndClampAtDecidingPoints) {
    for (const Single& c : kSingles) {
        uniform_set_state(c.state_before);
        EXPECT_EQ(uniform_draw(c.a, c.b), c.result) << c.why << ": state 0x" << std::hex << c.state_before
                                                    << std::dec << ", draw(" << c.a << ", " << c.b << ")";
    }
}

// For spans up to 2^22 every step of lo - 0.5 + u * span is exact in double
// precision, so nearbyint under the default rounding mode (ties to even) is an
// independent oracle there. Also: the bounds' order never matters, and the
// result always lies in [lo, hi], including for the widest int64 bounds.
TEST(Uniform, RandomSmallSpansMatchDoubleOracleAndStayInBounds) {
    std::mt19937_64 rng(test_seed());
    for (int i = 0; i < 200000; ++i) {
        const auto state = static_cast<uint32_t>(rng());
        const int64_t lo = static_cast<int64_t>(rng() % 2000001) - 1000000;
        const int64_t span = 1 + static_cast<int64_t>(rng() % (i % 2 ? 300 : (1 << 22)));
        const int64_t hi = lo + span - 1;
        const uint32_t next = state * 134775813u + 1u;
        const double u = static_cast<double>(next >> 1) / 2147483648.0;
        double want = std::nearbyint(static_cast<double>(lo) - 0.5 + u * static_cast<double>(span));
        if (want < static_cast<double>(lo)) want = static_cast<double>(lo);
        uniform_set_state(state);
        const int64_t got = uniform_draw(hi, lo);
        ASSERT_EQ(uniform_state(), next);
        ASSERT_EQ(static_cast<double>(got), want)
            << "state 0x" << std::hex << state << std::dec << " lo " << lo << " hi " << hi;
    }
    const int64_t wide[][2] = {
        {INT64_MIN, INT64_MAX}, {INT64_MIN, INT64_MIN + 2}, {INT64_MAX - 2, INT64_MAX}, {INT64_MIN, 0},
        {-1, INT64_MAX},        {0, int64_t{1} << 40}};
    for (const auto& w : wide) {
        for (int i = 0; i < 2000; ++i) {
            const auto state = static_cast<uint32_t>(rng());
            uniform_set_state(state);
            const int64_t x = uniform_draw(w[0], w[1]);
            uniform_set_state(state);
            const int64_t y = uniform_draw(w[1], w[0]);
            ASSERT_EQ(x, y);
            ASSERT_GE(x, w[0]);
            ASSERT_LE(x, w[1]);
        }
        for (uint32_t state : {0x26B05733u, 0x00000000u, 0x74110599u, 0x4D60AE66u}) {
            uniform_set_state(state);
            const int64_t x = uniform_draw(w[0], w[1]);
            EXPECT_GE(x, w[0]);
            EXPECT_LE(x, w[1]);
        }
    }
}

TEST(Uniform, TwoToFiveInEitherOrder) {
    uniform_set_state(0xDEADBEEFu);
    bool seen[4] = {};
    for (int i = 0; i < 200; ++i) {
        const int64_t x = uniform_draw(5, 2);
        const int64_t y = uniform_draw(2, 5);
        ASSERT_GE(x, 2);
        ASSERT_LE(x, 5);
        ASSERT_GE(y, 2);
        ASSERT_LE(y, 5);
        seen[x - 2] = seen[y - 2] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// Bit patterns of (h*3600000 + m*60000 + s*1000 + ms) / 1000 as IEEE single,
// from Python's struct module.
TEST(Uniform, SeedIsFloatPatternOfSecondsSinceMidnight) {
    struct Seed {
        int h, m, s, ms;
        uint32_t pattern;
    };
    const Seed seeds[] = {
        {0, 0, 0, 0, 0x00000000u},      {0, 0, 0, 1, 0x3A83126Fu},      {0, 0, 1, 0, 0x3F800000u},
        {12, 34, 56, 789, 0x4730F0CAu}, {23, 59, 59, 999, 0x47A8C000u}, {7, 5, 3, 250, 0x46C73E80u},
        {18, 15, 0, 125, 0x47805210u},  {1, 0, 0, 1, 0x45610004u},
    };
    for (const Seed& s : seeds) {
        uniform_seed_from_time(s.h, s.m, s.s, s.ms);
        EXPECT_EQ(uniform_state(), s.pattern) << s.h << ":" << s.m << ":" << s.s << "." << s.ms;
    }
}

double seconds_since_midnight(const platform::TimeOfDay& t) {
    return t.hours * 3600.0 + t.minutes * 60.0 + t.seconds + t.milliseconds / 1000.0;
}

// The first export call of the process seeds the source from the clock: the
// state read back as a float lies between the times taken around that call.
TEST(Uniform, StartUpSeedsFromTimeOfDay) {
    uniform_set_state(0x5A5A5A5Au);
    const platform::TimeOfDay before = platform::local_time_of_day();
    ASSERT_EQ(ZP_VERSION(), 103);
    const platform::TimeOfDay after = platform::local_time_of_day();
    const double seeded = std::bit_cast<float>(uniform_state());
    const double t0 = seconds_since_midnight(before), t1 = seconds_since_midnight(after);
    if (t1 < t0) GTEST_SKIP() << "midnight passed during the call";
    // A float near 86400 has a spacing of 1/128 s.
    EXPECT_GE(seeded, t0 - 0.01);
    EXPECT_LE(seeded, t1 + 0.01);
    // Later calls do not reseed.
    uniform_set_state(0x5A5A5A5Au);
    ASSERT_EQ(ZP_VERSION(), 103);
    EXPECT_EQ(uniform_state(), 0x5A5A5A5Au);
}

}  // namespace
}  // namespace zelph
