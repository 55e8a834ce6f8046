// Greatest common divisor and modular inverse: byte-exact against Euclid
// with remainders and the extended Euclid that carries the coefficient of a
// modulo m, values against GMP on larger operands, the inputs outside the
// inverse's contract, and the ZP_GCD / ZP_MODINV exports.
#include <gmp.h>
#include <gtest/gtest.h>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "frame/state.h"
#include "reference_arith.h"
#include "support/registers.h"
#include "zelph.h"

using namespace zelph;
using namespace zelph::testing;
using namespace zelph::regio;

namespace {

// Operands that share factors or divide one another as often as not.
struct Pair {
    Bytes a, b;
};

Pair related_pair(OperandSource& src, size_t max_words) {
    Bytes a = src.operand(src.below(max_words + 1));
    Bytes b = src.operand(src.below(max_words + 1));
    Bytes t;
    switch (src.below(5)) {
        case 0: {  // common factor
            const Bytes g = src.operand(1 + src.below(2));
            z_Mul(a, g, t);
            a = t + Bytes(4 * src.below(2), '\0');
            z_Mul(b, g, t);
            b = t;
            break;
        }
        case 1:  // b a multiple of a
            z_Mul(a, src.operand(1 + src.below(2)), t);
            b = t + Bytes(4 * src.below(2), '\0');
            break;
        case 2:  // equal values, stored differently
            b = reference::bytes_of(reference::trimmed(reference::words_of(a))) +
                Bytes(4 * src.below(2), '\0');
            break;
        default:
            break;
    }
    if (src.below(2) == 0) std::swap(a, b);
    return {a, b};
}

Bytes ref_gcd(const Bytes& a, const Bytes& b) {
    return reference::bytes_of(reference::gcd(reference::words_of(a), reference::words_of(b)));
}

}  // namespace

TEST(Gcd, Cases) {
    struct Case {
        const char* what;
        Bytes a, b, r;
    };
    const Case cases[] = {
        {"12 and 18", limbs_le({12}), limbs_le({18}), limbs_le({6})},
        {"second operand zero", limbs_le({9, 0}), limbs_le({0}), limbs_le({9, 0})},
        {"first operand zero", limbs_le({0, 0, 0}), limbs_le({9, 0}), limbs_le({9, 0})},
        {"both zero: the second as stored", limbs_le({0, 0, 0}), limbs_le({0}), limbs_le({0})},
        {"both zero, swapped", limbs_le({0}), limbs_le({0, 0, 0}), limbs_le({0, 0, 0})},
        {"equal values: the first as stored", limbs_le({6, 0}), limbs_le({6}), limbs_le({6, 0})},
        {"equal values, swapped", limbs_le({6}), limbs_le({6, 0}), limbs_le({6})},
        {"smaller divides larger", limbs_le({3, 0, 0}), limbs_le({12}), limbs_le({3, 0, 0})},
        {"smaller second divides", limbs_le({12}), limbs_le({3, 0}), limbs_le({3, 0})},
        {"result trimmed", limbs_le({10, 0}), limbs_le({4, 0}), limbs_le({2})},
        {"coprime", limbs_le({0, 1}), limbs_le({0xFFFFFFFF}), limbs_le({1})},
        {"empty operands", Bytes(), Bytes(), limbs_le({0})},
        {"ragged operand as stored: whole limbs", limbs_le({5}) + "\x01", limbs_le({10}), limbs_le({5})},
        {"no whole limb is zero", Bytes("\x07", 1), limbs_le({10, 0}), limbs_le({10, 0})},
    };
    for (const Case& c : cases) {
        Bytes r = "unwritten";
        z_Gcd(c.a, c.b, r);
        EXPECT_EQ(r, c.r) << c.what;
        EXPECT_EQ(r, ref_gcd(c.a, c.b)) << c.what;
    }
}

TEST(Gcd, MatchesEuclidReference) {
    OperandSource src(test_seed());
    for (int round = 0; round < 3000; ++round) {
        const Pair p = related_pair(src, 8);
        Bytes r;
        z_Gcd(p.a, p.b, r);
        ASSERT_EQ(r, ref_gcd(p.a, p.b)) << "round " << round;
    }
}

TEST(Gcd, AgainstGmp) {
    OperandSource src(test_seed());
    for (int round = 0; round < 200; ++round) {
        const Pair p = related_pair(src, round < 150 ? 60 : 400);
        Bytes r;
        z_Gcd(p.a, p.b, r);
        Mpz x, y, g, got;
        mpz_of(x, p.a);
        mpz_of(y, p.b);
        mpz_gcd(g, x, y);
        mpz_of(got, r);
        ASSERT_EQ(mpz_cmp(got, g), 0) << "round " << round;
    }
}

TEST(ModInv, MatchesExtendedEuclidReference) {
    OperandSource src(test_seed());
    int found_count = 0;
    for (int round = 0; round < 4000; ++round) {
        Pair p = related_pair(src, 6);
        if (round % 7 == 0) p.a = limbs_le({1}) + Bytes(4 * src.below(2), '\0');
        if (round % 11 == 0) p.b = limbs_le({1}) + Bytes(4 * src.below(2), '\0');
        if (z_IsZero(p.a) || z_IsZero(p.b)) continue;
        reference::Words want;
        const bool ok = reference::modinv(reference::words_of(p.a), reference::words_of(p.b), want);
        Bytes r = "unwritten";
        int32_t found = -1;
        z_ModInv(p.a, p.b, r, found);
        ASSERT_EQ(found, ok ? 1 : 0) << "round " << round;
        ASSERT_EQ(r, ok ? reference::bytes_of(want) : Bytes("unwritten")) << "round " << round;
        found_count += ok;
    }
    EXPECT_GT(found_count, 500);
}

TEST(ModInv, FoundExactlyWhenTheGcdIsOne) {
    // ZP_MODINV relies on this instead of computing the gcd first: zero
    // operands, ones and divisibility stored in every form included.
    OperandSource src(test_seed());
    for (int round = 0; round < 6000; ++round) {
        Pair p = related_pair(src, 6);
        if (round % 5 == 0)
            p.a = one_limb(static_cast<uint32_t>(src.below(3))) + Bytes(4 * src.below(2), '\0');
        if (round % 7 == 0)
            p.b = one_limb(static_cast<uint32_t>(src.below(3))) + Bytes(4 * src.below(2), '\0');
        Bytes g, r;
        z_Gcd(p.a, p.b, g);
        int32_t found = -1;
        z_ModInv(p.a, p.b, r, found);
        ASSERT_EQ(found, g == one_limb(1) ? 1 : 0) << "round " << round;
    }
}

TEST(ModInv, AgainstGmp) {
    OperandSource src(test_seed());
    for (int round = 0; round < 200; ++round) {
        const size_t words = 1 + src.below(round < 150 ? 40 : 200);
        const Bytes m = src.operand(words) + one_limb(static_cast<uint32_t>(src.next()) | 1);
        const Bytes a = src.operand(1 + src.below(words + 2));
        if (z_IsZero(a)) continue;
        Mpz x, y, inv;
        mpz_of(x, a);
        mpz_of(y, m);
        const bool ok = mpz_invert(inv, x, y) != 0;
        Bytes r;
        int32_t found = -1;
        z_ModInv(a, m, r, found);
        ASSERT_EQ(found, ok ? 1 : 0) << "round " << round;
        if (ok) {
            ASSERT_EQ(r, trimmed_bytes_of(inv)) << "round " << round;
        }
    }
}

TEST(ModInv, OutsideTheContract) {
    // a = 0 is invertible only modulo 1 (inverse 0); without a modulus only 1
    // is invertible (inverse 1). The gcd test stays byte for byte.
    struct Case {
        Bytes a, m;
        int32_t found;
        Bytes r;
    };
    const Case cases[] = {
        {limbs_le({0}), limbs_le({1}), 1, limbs_le({0})}, {Bytes(), limbs_le({1}), 1, limbs_le({0})},
        {limbs_le({0}), limbs_le({1, 0}), 0, Bytes()},    {limbs_le({0}), limbs_le({0}), 0, Bytes()},
        {limbs_le({0}), limbs_le({7}), 0, Bytes()},       {limbs_le({1}), limbs_le({0}), 1, limbs_le({1})},
        {limbs_le({1}), Bytes(), 1, limbs_le({1})},       {limbs_le({1, 0}), limbs_le({0}), 0, Bytes()},
        {limbs_le({5}), limbs_le({0, 0}), 0, Bytes()},
    };
    for (const Case& c : cases) {
        Bytes r;
        int32_t found = -1;
        z_ModInv(c.a, c.m, r, found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(r, c.r);
    }
}

TEST(ModInv, Exports) {
    const int32_t a = 0, m = 1, r = 2;
    struct Case {
        const char* what;
        Bytes a, m;
        int32_t rc;
        Bytes r;
    };
    const Case cases[] = {
        {"3 mod 7", limbs_le({3}), limbs_le({7}), 0, limbs_le({5})},
        {"2 mod 4", limbs_le({2}), limbs_le({4}), 1, limbs_le({0})},
        {"inverse trimmed", limbs_le({3, 0}), limbs_le({7, 0, 0}), 0, limbs_le({5})},
        {"a above m", limbs_le({10}), limbs_le({7}), 0, limbs_le({5})},
        {"one stored with a high zero limb is not one", limbs_le({1, 0}), limbs_le({7}), 1, limbs_le({0})},
        {"one", limbs_le({1}), limbs_le({7, 0}), 0, limbs_le({1})},
        {"modulus one", limbs_le({7}), limbs_le({1}), 0, limbs_le({0})},
        {"modulus one stored with a high zero limb", limbs_le({7}), limbs_le({1, 0}), 1, limbs_le({0})},
        {"a = 0, m = 1", limbs_le({0}), limbs_le({1}), 0, limbs_le({0})},
        {"a = 1, m = 0", limbs_le({1}), limbs_le({0}), 0, limbs_le({1})},
        {"a = 0, m = 0", limbs_le({0}), limbs_le({0}), 1, limbs_le({0})},
        {"a = 0, m = 7", Bytes(), limbs_le({7}), 1, limbs_le({0})},
        {"equal values", limbs_le({7}), limbs_le({7}), 1, limbs_le({0})},
    };
    for (const Case& c : cases) {
        put(a, c.a);
        put(m, c.m);
        put(r, "unwritten");
        error_word();
        EXPECT_EQ(ZP_MODINV(&a, &m, &r), c.rc) << c.what;
        EXPECT_EQ(get(r), c.r) << c.what;
        EXPECT_EQ(error_word(), c.rc == 1 ? kErrModInv : 0u) << c.what;
    }
    // The destination may be either operand.
    put(a, limbs_le({3}));
    put(m, limbs_le({7}));
    EXPECT_EQ(ZP_MODINV(&a, &m, &a), 0);
    EXPECT_EQ(get(a), limbs_le({5}));
    put(a, limbs_le({3}));
    EXPECT_EQ(ZP_MODINV(&a, &m, &m), 0);
    EXPECT_EQ(get(m), limbs_le({5}));
    // ZP_GCD, also in place.
    put(a, limbs_le({12, 0}));
    put(m, limbs_le({18}));
    EXPECT_EQ(ZP_GCD(&a, &m, &r), 0);
    EXPECT_EQ(get(r), limbs_le({6}));
    EXPECT_EQ(ZP_GCD(&a, &a, &a), 0);
    EXPECT_EQ(get(a), limbs_le({12, 0}));
    EXPECT_EQ(error_word(), 0u);
}

TEST(Gcd, LargeOperands) {
    OperandSource src(test_seed());
    // A common factor of a thousand limbs under operands of several
    // thousand: long Lehmer runs, then full divisions at the end.
    const Bytes g = src.operand(1000) + one_limb(0x12345679);
    Bytes a, b;
    z_Mul(src.operand(4000) + one_limb(3), g, a);
    z_Mul(src.operand(3500) + one_limb(5), g, b);
    Bytes r;
    z_Gcd(a, b, r);
    Mpz x, y, want, got;
    mpz_of(x, a);
    mpz_of(y, b);
    mpz_gcd(want, x, y);
    EXPECT_EQ(r, trimmed_bytes_of(want));
    // The inverse of a 3000-limb number modulo a 3000-limb odd modulus,
    // when it exists.
    const Bytes m = src.operand(3000) + one_limb(0xF00DF00D | 1);
    const Bytes c = src.operand(2999) + one_limb(7);
    int32_t found = -1;
    z_ModInv(c, m, r, found);
    mpz_of(x, c);
    mpz_of(y, m);
    const bool ok = mpz_invert(want, x, y) != 0;
    ASSERT_EQ(found, ok ? 1 : 0);
    if (ok) {
        EXPECT_EQ(r, trimmed_bytes_of(want));
    }
}
