// The primality tests: the edge cases where the byte rules and the round
// counts show, GMP as the oracle of primality and of table divisibility,
// and the number of uniform draws each test takes.
#include <random>
#include <vector>

#include "support.h"
#include "support/seed.h"

using namespace zelph;
using namespace zelph::nt;

namespace {

Bytes of_u64(uint64_t v) { return limbs_le({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }

Bytes bytes_of_mpz(const Mpz& v) { return trimmed_bytes_of(v); }

uint32_t lcg_after(uint32_t s, int draws) {
    for (int i = 0; i < draws; ++i) s = s * 134775813u + 1u;
    return s;
}

// Random odd number of `bits` bits with the top bit set.
void random_odd(Mpz& out, gmp_randstate_t rs, unsigned bits) {
    mpz_urandomb(out, rs, bits);
    mpz_setbit(out, bits - 1);
    mpz_setbit(out, 0);
}

struct GmpRandom {
    gmp_randstate_t s;
    explicit GmpRandom(uint64_t seed) {
        gmp_randinit_default(s);
        gmp_randseed_ui(s, static_cast<unsigned long>(seed));
    }
    ~GmpRandom() { gmp_randclear(s); }
};

}  // namespace

TEST(IsPrimeDiv, Cases) {
    ZP_VERSION();
    struct Case {
        const char* what;
        Bytes n;
        int want;
    };
    const Case cases[] = {
        {"0", limbs_le({0}), 0},
        {"1", limbs_le({1}), 0},
        {"2", limbs_le({2}), 1},
        {"4", limbs_le({4}), 0},
        {"last default entry", limbs_le({12553}), 1},
        {"both factors above the table", of_u64(12569ull * 12577ull), 1},
        {"7 with a high zero limb", limbs_le({7, 0}), 0},
        {"7 with a ragged byte", limbs_le({7}) + "\x01", 0},
        {"empty", "", 0},
        {"above the table, prime", limbs_le({12569}), 1},
        {"above the table, 3 * 4219", limbs_le({3 * 4219}), 0},
        {"two limbs, even", of_u64(1ull << 40), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(z_IsPrimeDiv(c.n), c.want) << c.what;

    // With 1502 entries the factor 12569 is in the table.
    int32_t count = 1502;
    z_ReadPrimes(count);
    EXPECT_EQ(z_IsPrimeDiv(of_u64(12569ull * 12577ull)), 0);
}

TEST(IsPrimeDiv, SmallTableIsReloaded) {
    int32_t one = 1;
    EXPECT_EQ(ZP_READPRIMES(&one), 1500);
    put(0, limbs_le({9}));
    EXPECT_EQ(call1(ZP_ISPRIME_DIV, 0), 0);
    int32_t size = 0;
    const int32_t option = 1;
    ZP_GETOPTION(&option, &size);
    EXPECT_EQ(size, 1500);
}

// Against the definition: exact primality up to the last entry, above it
// "no entry divides n", for numbers around the table's end and of many limbs.
TEST(IsPrimeDiv, AgainstGmp) {
    ZP_VERSION();
    GmpRandom rs(test::test_seed());
    Mpz n;
    for (int i = 0; i < 3000; ++i) {
        const unsigned bits = i < 1000 ? 15 : 32 + static_cast<unsigned>(i % 400);
        mpz_urandomb(n, rs.s, bits);
        if (i % 3 == 0) mpz_setbit(n, 0);
        bool want;
        if (mpz_cmp_ui(n.z, 12553) <= 0) {
            want = mpz_probab_prime_p(n, 30) != 0;
        } else {
            want = true;
            for (int32_t k = 1; k <= 1500 && want; ++k) want = mpz_divisible_ui_p(n, prime_value(k)) == 0;
        }
        EXPECT_EQ(z_IsPrimeDiv(bytes_of_mpz(n)), want ? 1 : 0) << mpz_get_str(nullptr, 10, n);
    }
}

TEST(IsPrimeSlow, Cases) {
    ZP_VERSION();
    struct Case {
        Bytes n;
        int want;
    };
    const Case cases[] = {
        {limbs_le({0}), 0},
        {limbs_le({1}), 1},
        {limbs_le({2}), 0},
        {limbs_le({3}), 1},
        {limbs_le({9}), 0},
        {limbs_le({25}), 0},
        {"", 0},
        {limbs_le({3, 0, 0}), 1},
        // Registers without a whole limb are zero, whatever their first byte.
        {Bytes("\x03", 1), 0},
        {Bytes("\x07\x00\x00", 3), 0},
        // Strong pseudoprimes to several small bases, and a square of a prime.
        {of_u64(3215031751ull), 0},
        {of_u64(3825123056546413051ull), 0},
        {of_u64(4294967291ull * 4294967291ull), 0},
        {of_u64(18446744073709551557ull), 1},  // the largest prime below 2^64
        // Above 2^64 with a small factor: ends at once.
        {limbs_le({15, 0, 1}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(z_IsPrimeSlow(c.n), c.want) << hex(c.n);
}

TEST(IsPrimeSlow, AgainstGmpBelow2To64) {
    ZP_VERSION();
    GmpRandom rs(test::test_seed());
    Mpz n;
    for (int i = 0; i < 20000; ++i) {
        mpz_urandomb(n, rs.s, 2 + static_cast<unsigned>(i % 63));
        if (i % 2 == 0) mpz_setbit(n, 0);
        const int want =
            mpz_odd_p(n.z) && (mpz_cmp_ui(n.z, 1) == 0 || mpz_probab_prime_p(n, 40) != 0) ? 1 : 0;
        EXPECT_EQ(z_IsPrimeSlow(bytes_of_mpz(n)), want) << mpz_get_str(nullptr, 10, n);
    }
}

TEST(IsPrimeF, Cases) {
    ZP_VERSION();
    EXPECT_EQ(z_IsPrimeF(limbs_le({561}), 50), 1);  // Carmichael
    EXPECT_EQ(z_IsPrimeF(limbs_le({10}), 50), 0);
    EXPECT_EQ(z_IsPrimeF(limbs_le({0}), 5), 0);
    EXPECT_EQ(z_IsPrimeF(limbs_le({15}), 0), 1);
    EXPECT_EQ(z_IsPrimeF(limbs_le({15}), -3), 1);
    EXPECT_EQ(z_IsPrimeF(limbs_le({15}), 30), 0);
    EXPECT_EQ(z_IsPrimeF("", 5), 0);
    // No whole limb: zero, even, although ZP_ISODD reports the odd first byte.
    EXPECT_EQ(z_IsPrimeF(Bytes("\x01", 1), 0), 0);
    EXPECT_EQ(z_IsPrimeF(Bytes("\x03\x00", 2), 3), 0);
    // n = 1: bases from 0 to 2, only 0 passes.
    for (uint32_t s = 0; s < 40; ++s) {
        uniform_set_state(s * 7919u);
        const int64_t base = uniform_draw(0, 2);
        uniform_set_state(s * 7919u);
        EXPECT_EQ(z_IsPrimeF(limbs_le({1}), 1), base == 0 ? 1 : 0) << s;
    }
}

// n = 2 in Rabin-Miller: bases from 1 to 2, base 1 passes and base 2 fails.
TEST(IsPrimeRB, TwoDependsOnTheBase) {
    ZP_VERSION();
    int seen[3] = {};
    for (uint32_t s = 0; s < 40; ++s) {
        uniform_set_state(s * 104729u);
        const int64_t base = uniform_draw(1, 2);
        ++seen[base];
        uniform_set_state(s * 104729u);
        EXPECT_EQ(z_IsPrimeRB(limbs_le({2}), 2), base == 1 ? 1 : 0) << s;
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(IsPrimeRB, Cases) {
    ZP_VERSION();
    struct Case {
        const char* what;
        Bytes n;
        int32_t rounds;
        int rb, rbtest;
    };
    const Case cases[] = {
        {"0", limbs_le({0}), 20, 0, 0},
        {"1", limbs_le({1}), 20, 0, 0},
        {"1 with no rounds", limbs_le({1}), 1, 0, 0},
        {"empty", "", 5, 0, 0},
        // 2^20: its bases 2 .. 8000 are no strong liars (only -1 and 1 are), so
        // the one round of RB_TEST fails whatever is drawn; for 1000 one base
        // in about twenty passes.
        {"even, no rounds", limbs_le({1u << 20}), 1, 1, 0},
        {"even, rounds", limbs_le({1000}), 20, 0, 0},
        {"3, RB_TEST with 0 rounds", limbs_le({3}), 0, 1, 1},
        {"Carmichael 561", limbs_le({561}), 30, 0, 0},
        {"prime stored in three limbs", limbs_le({7919, 0, 0}), 20, 1, 1},
        {"4 = 2^2: gcd check", limbs_le({4}), 20, 0, 0},
        {"2^61 - 1", of_u64((1ull << 61) - 1), 20, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(z_IsPrimeRB(c.n, c.rounds), c.rb) << c.what;
        EXPECT_EQ(z_IsPrimeRBTest(c.n, c.rounds), c.rbtest) << c.what;
    }
}

// Primes pass every round of every test; composites of two large primes fail.
TEST(IsPrimeRB, AgainstGmp) {
    ZP_VERSION();
    GmpRandom rs(test::test_seed());
    Mpz n, p, q;
    for (int i = 0; i < 60; ++i) {
        const unsigned bits = 16 + static_cast<unsigned>(i * 17);
        random_odd(n, rs.s, bits);
        mpz_nextprime(p, n);
        const Bytes bp = bytes_of_mpz(p);
        EXPECT_EQ(z_IsPrimeRB(bp, 6), 1) << bits;
        EXPECT_EQ(z_IsPrimeRBTest(bp, 6), 1) << bits;
        EXPECT_EQ(z_IsPrimeF(bp, 6), 1) << bits;
        random_odd(n, rs.s, bits);
        mpz_nextprime(q, n);
        mpz_mul(n, p, q);
        const Bytes bn = bytes_of_mpz(n);
        EXPECT_EQ(z_IsPrimeRB(bn, 3), 0) << bits;
        EXPECT_EQ(z_IsPrimeRBTest(bn, 2), 0) << bits;
        EXPECT_EQ(z_IsPrimeF(bn, 2), 0) << bits;
    }
}

// Each round takes one draw: c rounds for the Fermat test, c - 1 for
// Rabin-Miller, max(1, c) for the variant (on primes, where every round runs).
TEST(IsPrimeRB, DrawsPerRound) {
    ZP_VERSION();
    const Bytes prime = of_u64((1ull << 61) - 1);
    for (const int32_t c : {-2, 0, 1, 2, 7}) {
        uniform_set_state(0x1234);
        z_IsPrimeF(prime, c);
        EXPECT_EQ(uniform_state(), lcg_after(0x1234, c > 0 ? c : 0)) << c;
        uniform_set_state(0x1234);
        z_IsPrimeRB(prime, c);
        EXPECT_EQ(uniform_state(), lcg_after(0x1234, c > 1 ? c - 1 : 0)) << c;
        uniform_set_state(0x1234);
        z_IsPrimeRBTest(prime, c);
        EXPECT_EQ(uniform_state(), lcg_after(0x1234, c > 1 ? c : 1)) << c;
    }
}

TEST(IsRelPrime, Cases) {
    ZP_VERSION();
    struct Case {
        Bytes a, b;
        int want;
    };
    const Case cases[] = {
        {limbs_le({0}), limbs_le({1}), 1},    {limbs_le({0}), limbs_le({5}), 0},
        {limbs_le({1}), limbs_le({1}), 1},    {limbs_le({6}), limbs_le({6}), 0},
        {limbs_le({9}), limbs_le({28}), 1},   {limbs_le({12}), limbs_le({18}), 0},
        {limbs_le({0}), limbs_le({1, 0}), 0},  // gcd is the second operand as stored
    };
    for (const Case& c : cases) EXPECT_EQ(z_IsRelPrime(c.a, c.b), c.want) << hex(c.a) << " " << hex(c.b);
}

// The exports read only copies: registers and the error word stay as they
// were, and the argument order (rounds first) holds.
TEST(PrimalityExports, ReadOnlyAndArgumentOrder) {
    ZP_VERSION();
    put(3, limbs_le({7919, 0}));
    put(4, limbs_le({7919}));
    EXPECT_EQ(call1(ZP_ISPRIME_DIV, 3), 0);
    EXPECT_EQ(call1(ZP_ISPRIME_DIV, 4), 1);
    EXPECT_EQ(call1(ZP_ISPRIME_SLOW, 3), 1);
    EXPECT_EQ(call2(ZP_ISPRIME_F, 10, 3), 1);
    EXPECT_EQ(call2(ZP_ISPRIME_RB, 10, 3), 1);
    EXPECT_EQ(call2(ZP_ISPRIME_RB_TEST, 10, 3), 1);
    EXPECT_EQ(call2(ZP_ISRELPRIME, 3, 4), 0);
    EXPECT_EQ(call2(ZP_ISPRIME_RB, 10, 99), -1);
    EXPECT_EQ(get(3), limbs_le({7919, 0}));
    EXPECT_EQ(error_word(), 0u);
}
