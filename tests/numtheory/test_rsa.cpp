// RSA keys checked by recovering p and q from n, e and d (GMP), round trips
// on random messages, the size adjustment and the message checks.
#include <string>

#include "support.h"
#include "support/seed.h"

using namespace zelph;
using namespace zelph::nt;

namespace {

// Generates keys into fixed registers, reads them back as GMP integers and tests them with
// arithmetic done outside the library. Keys and messages pass from call to call through these
// registers: generate fills kE, kD and kN, encryption turns kM into kC, and decryption writes
// kBack or overwrites its own input. The error word holds a bit after an adjusted size or a
// refused message and zero after a plain success.
enum { kE = 0, kD = 1, kN = 2, kM = 3, kC = 4, kBack = 5 };

// bits goes in as the requested size and comes back as the size used; the result is 0 when they
// agree and 1 when it was adjusted.
int32_t generate(int32_t& bits, int32_t rounds) {
    const int32_t e = kE, d = kD, n = kN;
    return ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &n);
}

// Factors n from a multiple of phi (e d - 1), the textbook way: for random
// a, a^(k / 2^i) gives a nontrivial square root of 1 with high likelihood.
bool factor(const Mpz& n, const Mpz& e, const Mpz& d, Mpz& p, Mpz& q) {
    Mpz k, t, a, x, y;
    mpz_mul(k, e, d);
    mpz_sub_ui(k, k, 1);
    // Splits k into 2^s times an odd t: n = 55, e = 3, d = 27 give k = 80, t = 5, s = 4. The
    // product e d must exceed 1, since a zero t would stay even and the loop would not end.
    mpz_set(t, k);
    unsigned s = 0;
    while (mpz_even_p(t.z)) {
        mpz_fdiv_q_2exp(t, t, 1);
        ++s;
    }
    Mpz nm1;
    mpz_sub_ui(nm1, n, 1);
    for (unsigned long base = 2; base < 200; ++base) {
        mpz_set_ui(a, base);
        mpz_powm(x, a, t, n);
        // Squaring 1 or -1 yields only trivial roots of 1, so the next base is tried.
        if (mpz_cmp_ui(x.z, 1) == 0 || mpz_cmp(x, nm1) == 0) continue;
        for (unsigned i = 0; i < s; ++i) {
            mpz_powm_ui(y, x, 2, n);
            if (mpz_cmp_ui(y.z, 1) == 0) {  // x is a square root of 1 other than +-1
                // n divides (x - 1)(x + 1) but neither factor alone, so the gcd is a proper
                // divisor. For n = 55, base 2 gives 32, 34, 1; x = 34 and gcd(33, 55) = 11.
                mpz_sub_ui(x, x, 1);
                mpz_gcd(p, x, n);
                mpz_divexact(q, n, p);
                return true;
            }
            if (mpz_cmp(y, nm1) == 0) break;
            mpz_set(x, y);
        }
    }
    return false;
}

}  // namespace

TEST(RSAKeys, ValidKeysAndRoundTrips) {
    ZP_VERSION();
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, static_cast<unsigned long>(test::test_seed()));
    for (const int32_t size : {16, 64, 256, 512, 1024}) {
        int32_t bits = size;
        EXPECT_EQ(generate(bits, 10), 0);
        EXPECT_EQ(bits, size);
        RegValue e(kE), d(kD), n(kN);
        EXPECT_TRUE(mpz_odd_p(e.v.z)) << size;
        EXPECT_GT(mpz_cmp_ui(e.v.z, 1), 0) << size;
        EXPECT_LT(mpz_sizeinbase(e.v, 2), 25u) << size;
        if (size >= 64) {
            const size_t nbits = mpz_sizeinbase(n.v, 2);
            EXPECT_TRUE(nbits == static_cast<size_t>(size) || nbits + 1 == static_cast<size_t>(size)) << size;
        }
        Mpz p, q;
        ASSERT_TRUE(factor(n.v, e.v, d.v, p, q)) << size;
        EXPECT_NE(mpz_cmp(p, q), 0) << size;
        EXPECT_NE(mpz_probab_prime_p(p, 30), 0) << size;
        EXPECT_NE(mpz_probab_prime_p(q, 30), 0) << size;
        Mpz phi, t;
        mpz_sub_ui(phi, p, 1);
        mpz_sub_ui(t, q, 1);
        mpz_mul(phi, phi, t);
        mpz_mul(t, e.v, d.v);
        // Stricter than a round trip: for p = 5 and q = 11, e = 3 with d = 7 decrypts correctly,
        // as 21 = 1 mod 20, yet 21 mod 40 is not 1.
        mpz_mod(t, t, phi);
        EXPECT_EQ(mpz_cmp_ui(t.z, 1), 0) << size;  // e d = 1 mod (p - 1)(q - 1)
        for (int i = 0; i < 5; ++i) {
            Mpz m;
            mpz_urandomm(m, rs, n.v);
            put(kM, trimmed_bytes_of(m));
            EXPECT_EQ(call4(ZP_ENCRYPT_RSA, kM, kE, kN, kC), 0);
            EXPECT_EQ(call4(ZP_DECRYPT_RSA, kC, kD, kN, kBack), 0);
            EXPECT_EQ(get(kBack), trimmed_bytes_of(m)) << size;
        }
    }
    gmp_randclear(rs);
    EXPECT_EQ(error_word(), 0u);
}

TEST(RSAKeys, SizeAdjustment) {
    ZP_VERSION();
    struct Case {
        int32_t bits, used, result;
    };
    // Sizes round down to a multiple of 8 but not below 8: 1020 becomes 1016, while 5 and -16
    // become 8.
    const Case cases[] = {{1020, 1016, 1}, {5, 8, 1},  {12, 8, 1}, {0, 8, 1},
                          {-16, 8, 1},     {-3, 8, 1}, {64, 64, 0}};
    for (const Case& c : cases) {
        int32_t bits = c.bits;
        EXPECT_EQ(generate(bits, 5), c.result) << c.bits;
        EXPECT_EQ(bits, c.used) << c.bits;
        EXPECT_EQ(error_word(), c.result != 0 ? 0x4u : 0u) << c.bits;
        RegValue n(kN);
        EXPECT_LE(mpz_sizeinbase(n.v, 2), static_cast<size_t>(c.used) + 2) << c.bits;
    }
}

// The smallest keys: p and q differ and e is not 1, so encryption is never
// the identity on every message.
TEST(RSAKeys, SmallestKeysInvert) {
    ZP_VERSION();
    for (int i = 0; i < 40; ++i) {
        int32_t bits = 8;
        EXPECT_EQ(generate(bits, 5), 0);
        RegValue e(kE), n(kN);
        EXPECT_NE(mpz_cmp_ui(e.v.z, 1), 0);
        const uint32_t modulus = static_cast<uint32_t>(mpz_get_ui(n.v));
        // 121, 169 and 289 are the squares of 11, 13 and 17, moduli that two equal primes would
        // give.
        EXPECT_NE(modulus, 121u);
        EXPECT_NE(modulus, 169u);
        EXPECT_NE(modulus, 289u);
        for (uint32_t m = 0; m < modulus; m += 7) {
            put(kM, limbs_le({m}));
            EXPECT_EQ(call4(ZP_ENCRYPT_RSA, kM, kE, kN, kC), 0);
            EXPECT_EQ(call4(ZP_DECRYPT_RSA, kC, kD, kN, kC), 0);
            EXPECT_EQ(get(kC), limbs_le({m}));
        }
    }
}

TEST(RSACrypt, Checks) {
    ZP_VERSION();
    using Fn = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*);
    struct Export {
        Fn fn;
        uint32_t bit;
    };
    for (const Export x : {Export{ZP_ENCRYPT_RSA, 0x10}, Export{ZP_DECRYPT_RSA, 0x20}}) {
        put(kE, limbs_le({3}));
        put(kN, limbs_le({55}));
        put(kC, "keep");
        struct Case {
            std::string m, n;
            int32_t result;
        };
        // Length is checked before value: the 5-byte message also exceeds 55, yet gives 1. The
        // message {55, 0} is longer than the modulus but equal in value, so it is refused with 2.
        const Case cases[] = {
            {limbs_le({4}) + "\x01", limbs_le({55}), 1},  // 5 bytes
            {limbs_le({56}), limbs_le({55}), 2},          // above the modulus
            {limbs_le({55, 0}), limbs_le({55}), 2},       // equal to it
            {limbs_le({0}), limbs_le({0}), 2},            // zero modulus
            {"", "", 2},
        };
        for (const Case& c : cases) {
            put(kM, c.m);
            put(kN, c.n);
            EXPECT_EQ(call4(x.fn, kM, kE, kN, kC), c.result) << hex(c.m);
            EXPECT_EQ(error_word(), x.bit);
            EXPECT_EQ(get(kC), "keep");
        }
        // 4^3 mod 55 = 9, into the message register itself.
        put(kM, limbs_le({4, 0}));
        // The last refused case left kN empty, so the modulus is put back before the call that
        // must succeed.
        put(kN, limbs_le({55}));
        EXPECT_EQ(call4(x.fn, kM, kE, kN, kM), 0);
        EXPECT_EQ(get(kM), limbs_le({9}));
        EXPECT_EQ(error_word(), 0u);
    }
}
