// Prime generation, the BBS set-up and the two bit generators: primes and
// sizes checked by GMP, bit outputs recomputed here from the same seed and
// modulus with GMP, and the edge cases of the counts and registers.
#include <string>
#include <vector>

#include "support.h"
#include "support/seed.h"

using namespace zelph;
using namespace zelph::nt;

namespace {

enum { kSeed = 0, kN = 1, kOut = 2, kState = 3, kE = 4 };

bool bit(const std::string& s, size_t i) {
    return ((static_cast<unsigned char>(s[i / 8]) >> (i % 8)) & 1) != 0;
}

// BBS output recomputed: x := seed^2, then per step x := x^2 mod n, taking
// the parity (mode 0) or the floor(log2(bit length)) low bits, at least one.
std::string bbs_reference(const std::string& seed, const std::string& n, size_t bytes, int mode, Mpz& x) {
    Mpz m;
    mpz_of(m, n);
    mpz_of(x, seed);
    mpz_powm_ui(x, x, 2, m);
    std::string out(bytes, '\0');
    const size_t count = 8 * bytes;
    size_t i = 0;
    do {
        mpz_powm_ui(x, x, 2, m);
        size_t take = 1;
        if (mode != 0) {
            const size_t len = mpz_sgn(x.z) == 0 ? 1 : mpz_sizeinbase(x, 2);
            take = 0;
            while ((size_t{2} << take) <= len) ++take;
            if (take == 0) take = 1;
        }
        for (size_t t = 0; t < take && i < count; ++t, ++i)
            if (mpz_tstbit(x, t)) out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
    } while (i < count);
    return out;
}

}  // namespace

TEST(GeneratePrime, SmallSizes) {
    ZP_VERSION();
    struct Case {
        int32_t bits;
        uint32_t want;
    };
    for (const Case c : {Case{1, 3}, Case{2, 5}, Case{0, 3}, Case{-7, 3}}) {
        EXPECT_EQ(call3(ZP_GENERATEPRIME, c.bits, 10, 0), 0);
        EXPECT_EQ(get(0), limbs_le({c.want})) << c.bits;
    }
}

TEST(GeneratePrime, PrimeOfTheStatedSize) {
    ZP_VERSION();
    for (const int32_t bits : {3, 17, 31, 32, 33, 64, 65, 100, 512, 1024}) {
        EXPECT_EQ(call3(ZP_GENERATEPRIME, bits, 10, 0), 0);
        RegValue v(0);
        EXPECT_NE(mpz_probab_prime_p(v.v, 30), 0) << bits;
        // Stepping by 2 from a random start just below 2^bits can pass it
        // (one start in 2^(bits - 2) or so): then one bit more.
        if (bits >= 5) {
            const size_t got = mpz_sizeinbase(v.v, 2);
            EXPECT_TRUE(got == static_cast<size_t>(bits) ||
                        (bits < 64 && got == static_cast<size_t>(bits) + 1))
                << bits;
        }
        EXPECT_EQ(call1(ZP_ISPRIME_DIV, 0), 1);
        const size_t limbs = (static_cast<size_t>(bits) + 31) / 32;
        EXPECT_TRUE(get(0).size() == 4 * limbs || get(0).size() == 4 * limbs + 4) << bits;
    }
}

TEST(InitBBS, ModulusAndSeed) {
    ZP_VERSION();
    for (const int32_t bits : {64, 200, 512}) {
        EXPECT_EQ(call4(ZP_INITBBS, bits, 10, kN, kSeed), 0);
        RegValue n(kN), s(kSeed);
        EXPECT_EQ(mpz_fdiv_ui(n.v, 4), 1u) << bits;  // (4a + 3)(4b + 3)
        EXPECT_LE(mpz_sizeinbase(n.v, 2), static_cast<size_t>(bits)) << bits;
        EXPECT_LE(mpz_sizeinbase(s.v, 2), static_cast<size_t>(bits / 2)) << bits;
        EXPECT_EQ(call2(ZP_ISRELPRIME, kN, kSeed), 1) << bits;
    }
    // Below 4 bits the smallest modulus: 3 * 3.
    EXPECT_EQ(call4(ZP_INITBBS, 1, 10, kN, kSeed), 0);
    EXPECT_EQ(get(kN), limbs_le({9}));
    EXPECT_EQ(call2(ZP_ISRELPRIME, kN, kSeed), 1);
    // One register for both: the seed is written last.
    EXPECT_EQ(call4(ZP_INITBBS, 64, 10, 5, 5), 0);
    RegValue s(5);
    EXPECT_LE(mpz_sizeinbase(s.v, 2), 32u);
}

TEST(BBSBits, AgainstRecomputation) {
    ZP_VERSION();
    EXPECT_EQ(call4(ZP_INITBBS, 256, 10, kN, kSeed), 0);
    for (const int mode : {0, 1, 7}) {
        for (const int32_t bytes : {1, 5, 8, 33}) {
            const std::string seed = get(kSeed), n = get(kN);
            EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, bytes, mode, kSeed, kN, kOut, kState), 0);
            Mpz x;
            const size_t rounded = (static_cast<size_t>(bytes) + 3) / 4 * 4;
            EXPECT_EQ(get(kOut), bbs_reference(seed, n, rounded, mode, x)) << mode << " " << bytes;
            EXPECT_EQ(get(kState), trimmed_bytes_of(x)) << mode << " " << bytes;
            // The host continues from the state.
            put(kSeed, get(kState));
        }
    }
}

TEST(BBSBits, EdgeCases) {
    ZP_VERSION();
    put(kN, limbs_le({7 * 11}));
    put(kSeed, limbs_le({5}));
    // bytes 0: empty output; mode 0 leaves s^2, other modes s^4 mod n.
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 0, 0, kSeed, kN, kOut, kState), 0);
    EXPECT_EQ(get(kOut), "");
    EXPECT_EQ(get(kState), limbs_le({25}));
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, -4, 3, kSeed, kN, kOut, kState), 0);
    EXPECT_EQ(get(kOut), "");
    EXPECT_EQ(get(kState), limbs_le({625 % 77}));
    // out and state naming one register: the state is written last.
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 4, 0, kSeed, kN, kOut, kOut), 0);
    Mpz x;
    bbs_reference(limbs_le({5}), limbs_le({77}), 4, 0, x);
    EXPECT_EQ(get(kOut), trimmed_bytes_of(x));
    // A seed of 0 or 1 in the second mode still ends, one bit a squaring.
    for (const uint32_t s : {0u, 1u, 77u}) {
        put(kSeed, limbs_le({s}));
        EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 3, 1, kSeed, kN, kOut, kState), 0);
        EXPECT_EQ(get(kOut), std::string(4, s == 1 ? '\xFF' : '\0')) << s;
    }
}

TEST(BBSBits, RefusalsWriteNothing) {
    ZP_VERSION();
    std::vector<std::pair<std::string, std::string>> shown;
    platform::set_message_hook([&](std::string_view text, std::string_view caption) {
        shown.emplace_back(std::string(text), std::string(caption));
    });
    put(kOut, "out");
    put(kState, "state");
    put(kSeed, "");
    put(kN, limbs_le({77}));
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 4, 0, kSeed, kN, kOut, kState), 0);
    put(kSeed, limbs_le({5}));
    put(kN, "");
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 4, 1, kSeed, kN, kOut, kState), 0);
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.first, "z_GenerateBBSRandomBits: Seed and modulus where not initialized! Bailing out...");
        EXPECT_EQ(m.second, "ZELPH");
    }
    // A zero modulus in any encoding: result 1, no message.
    for (const std::string& zero : {limbs_le({0}), limbs_le({0, 0}), std::string("\x05", 1)}) {
        put(kN, zero);
        EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 4, 0, kSeed, kN, kOut, kState), 1);
        put(kE, limbs_le({3}));
        EXPECT_EQ(call6(ZP_GENERATERSARANDOMBITS, 4, kSeed, kE, kN, kOut, kState), 1);
    }
    EXPECT_EQ(shown.size(), 2u);
    // An output that no register can hold.
    put(kN, limbs_le({77}));
    EXPECT_EQ(call6(ZP_GENERATEBBSRANDOMBITS, 0x7FFFFFFF, 0, kSeed, kN, kOut, kState), -1);
    EXPECT_EQ(get(kOut), "out");
    EXPECT_EQ(get(kState), "state");
    EXPECT_EQ(error_word(), 0u);
}

TEST(RSABits, AgainstRecomputation) {
    ZP_VERSION();
    test::test_seed();
    put(kE, limbs_le({65537}));
    EXPECT_EQ(call3(ZP_GENERATEPRIME, 128, 10, 6), 0);
    EXPECT_EQ(call3(ZP_GENERATEPRIME, 128, 10, 7), 0);
    const int32_t p = 6, q = 7, n = kN;
    EXPECT_EQ(call3(ZP_MUL, p, q, n), 0);
    EXPECT_EQ(call2(ZP_GENERATERANDOM, 200, kSeed), 0);
    for (const int32_t bytes : {1, 5, 8}) {
        const std::string seed = get(kSeed);
        EXPECT_EQ(call6(ZP_GENERATERSARANDOMBITS, bytes, kSeed, kE, kN, kOut, kState), 0);
        Mpz x, e, m;
        mpz_of(x, seed);
        mpz_of(e, get(kE));
        mpz_of(m, get(kN));
        const std::string out = get(kOut);
        ASSERT_EQ(out.size(), (static_cast<size_t>(bytes) + 3) / 4 * 4);
        for (size_t i = 0; i < 8 * out.size(); ++i) {
            if (i < 8 * static_cast<size_t>(bytes)) {
                mpz_powm(x, x, e, m);
                EXPECT_EQ(bit(out, i), mpz_odd_p(x.z) != 0) << bytes << " bit " << i;
            } else {
                EXPECT_FALSE(bit(out, i)) << "rounding bit " << i;
            }
        }
        EXPECT_EQ(get(kState), trimmed_bytes_of(x));
        put(kSeed, get(kState));
    }
    // No steps: the state is the seed as stored.
    put(kSeed, limbs_le({9, 0, 0}));
    EXPECT_EQ(call6(ZP_GENERATERSARANDOMBITS, 0, kSeed, kE, kN, kOut, kState), 0);
    EXPECT_EQ(get(kOut), "");
    EXPECT_EQ(get(kState), limbs_le({9, 0, 0}));
    // out naming the exponent: e as it was when the call started.
    put(kSeed, limbs_le({2}));
    put(8, limbs_le({3}));
    put(9, limbs_le({1000003}));
    EXPECT_EQ(call6(ZP_GENERATERSARANDOMBITS, 1, kSeed, 8, 9, 8, kState), 0);
    uint64_t x = 2;
    for (int i = 0; i < 8; ++i) x = x * x * x % 1000003;
    EXPECT_EQ(get(kState), limbs_le({static_cast<uint32_t>(x)}));
}
