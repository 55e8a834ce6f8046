// Powers and modular powers: byte-exact against right-to-left
// square-and-multiply with a full division after every product, values
// against GMP on sizes where the window, Montgomery and the even-modulus
// reduction all matter, and the ZP_POW / ZP_POWMOD exports.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>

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

// These tests feed little-endian 32-bit limb strings to z_PowMod and z_Pow and compare the exact
// stored bytes with fixed tables, with slow reference arithmetic or with GMP. Random operands come
// from a generator seeded by test_seed(), and failure messages name the round. The two helpers
// convert operands for each oracle and return bytes that can be compared directly. The export
// tests load numbered registers with put, pass pointers to those numbers and read the result with
// get, so operands and destination may share a register. Destinations preloaded with "keep" show
// that a refused call writes nothing.
Bytes ref_powmod(const Bytes& a, const Bytes& e, const Bytes& m) {
    return reference::bytes_of(
        reference::powmod(reference::words_of(a), reference::words_of(e), reference::words_of(m)));
}

// The modulus must not be zero, since mpz_powm would divide by it; callers build m with a set bit
// before coming here. The output is trimmed because z_PowMod also stores its result without high
// zero limbs.
Bytes gmp_powmod(const Bytes& a, const Bytes& e, const Bytes& m) {
    Mpz x, y, z, out;
    mpz_of(x, a);
    mpz_of(y, e);
    mpz_of(z, m);
    mpz_powm(out, x, y, z);
    return trimmed_bytes_of(out);
}

}  // namespace

TEST(PowMod, Cases) {
    struct Case {
        const char* what;
        Bytes a, e, m, r;
    };
    // An exponent of zero is decided before the modulus is looked at, so even m = 1 and m = 0 give
    // 1 there. In the ragged row the bytes past the last whole limb do not count: the operands are
    // 3, 5 and 7, and 243 - 34 * 7 = 5.
    const Case cases[] = {
        {"e = 0 gives one", limbs_le({5}), limbs_le({0}), limbs_le({7}), limbs_le({1})},
        {"e = 0 with m = 1", limbs_le({5}), limbs_le({0, 0}), limbs_le({1}), limbs_le({1})},
        {"e = 0 with m = 0", limbs_le({5}), Bytes(), limbs_le({0}), limbs_le({1})},
        {"e = 0 with a = 0", limbs_le({0}), limbs_le({0}), limbs_le({7, 0}), limbs_le({1})},
        {"m = 1 gives zero", limbs_le({5}), limbs_le({3}), limbs_le({1, 0}), limbs_le({0})},
        {"a = 0", limbs_le({0, 0}), limbs_le({3}), limbs_le({7}), limbs_le({0})},
        {"base above the modulus", limbs_le({12}), limbs_le({2}), limbs_le({7}), limbs_le({4})},
        {"base a multiple of the modulus", limbs_le({14, 0}), limbs_le({5}), limbs_le({7}), limbs_le({0})},
        {"result trimmed", limbs_le({3, 0, 0}), limbs_le({4, 0}), limbs_le({1000, 0, 0}), limbs_le({81})},
        {"even modulus", limbs_le({3}), limbs_le({5}), limbs_le({100}), limbs_le({43})},
        {"power of two modulus", limbs_le({3}), limbs_le({5}), limbs_le({0, 1}), limbs_le({243})},
        {"ragged operands", limbs_le({3}) + "\x09", limbs_le({5}) + "\x01\x02", limbs_le({7}) + "\x05",
         limbs_le({5})},
        {"two-limb modulus", limbs_le({2}), limbs_le({64}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF}),
         limbs_le({1})},
        // 2^(p-1) = 1 mod p for the prime 2^61 - 1.
        {"Fermat", limbs_le({2}), limbs_le({0xFFFFFFFE, 0x1FFFFFFF}), limbs_le({0xFFFFFFFF, 0x1FFFFFFF}),
         limbs_le({1})},
    };
    for (const Case& c : cases) {
        // The filler text makes a call that returns without storing anything fail, even where the
        // expected value is zero.
        Bytes r = "unwritten";
        z_PowMod(c.a, c.e, c.m, r);
        EXPECT_EQ(r, c.r) << c.what;
    }
    // A zero modulus with e > 0 is outside the contract: nothing is written.
    Bytes r = "keep";
    z_PowMod(limbs_le({3}), limbs_le({2}), limbs_le({0, 0}), r);
    EXPECT_EQ(r, "keep");
}

TEST(PowMod, MatchesSquareAndMultiplyReference) {
    OperandSource src(test_seed());
    for (int round = 0; round < 1500; ++round) {
        const Bytes a = src.operand(src.below(7));
        // Every fourth round allows a longer exponent. The others keep it short, because the
        // reference does a full division after each product.
        const Bytes e = src.operand(src.below(round % 4 == 0 ? 4 : 2));
        Bytes m = src.operand(1 + src.below(5));
        // A zero modulus with a positive exponent leaves r unwritten, so there would be no result
        // to compare. It is replaced by a small value from 1 to 5, which also brings the modulus 1
        // into play.
        if (z_IsZero(m)) m = one_limb(static_cast<uint32_t>(1 + src.below(5)));
        Bytes r;
        z_PowMod(a, e, m, r);
        ASSERT_EQ(r, ref_powmod(a, e, m)) << "round " << round;
    }
}

TEST(PowMod, AgainstGmp) {
    OperandSource src(test_seed());
    for (int round = 0; round < 300; ++round) {
        const size_t mw = 1 + src.below(round < 200 ? 40 : 140);
        // Setting bit 0 of the appended top limb keeps that limb nonzero. The changes to the low
        // limb below therefore cannot turn the modulus into zero, nor shorten it.
        Bytes m = src.operand(mw) + one_limb(static_cast<uint32_t>(src.next()) | 1);
        // Odd, even, 2^k times odd, and pure powers of two.
        switch (round % 4) {
            case 0:
                m[0] = static_cast<char>(m[0] | 1);
                break;
            case 1:
                m[0] = static_cast<char>(m[0] & ~1);
                break;
            case 2:
                // Clearing the four low bytes makes the modulus a multiple of 2^32, so a whole
                // limb of factors of two has to be split off.
                m.replace(0, 4, Bytes(4, '\0'));
                break;
            default:
                // The single set bit lies in limb mw: with mw = 2 and a shift of 5 the modulus is
                // 2^69. No odd part other than 1 remains.
                m = Bytes(4 * mw, '\0') + one_limb(1u << (src.next() % 32));
                break;
        }
        const Bytes a = src.operand(1 + src.below(2 * mw + 2));
        // The exponent grows with the modulus but its length is capped, which bounds the number of
        // squarings in the rounds with moduli beyond 40 limbs.
        const Bytes e = src.operand(1 + src.below(std::min<size_t>(mw + 1, 40)));
        Bytes r;
        z_PowMod(a, e, m, r);
        ASSERT_EQ(r, gmp_powmod(a, e, m)) << "round " << round;
    }
}

TEST(PowMod, EvenModuliAgainstGmp) {
    // m = 2^k mo: every split of the two parts, bases with few and many
    // factors of two, exponents around k and far beyond it.
    OperandSource src(test_seed());
    // The values sit on and beside the limb boundaries at 32 and 64 bits, where masks and shifts
    // of the power-of-two part change from partial to whole limbs.
    const size_t ks[] = {1, 2, 3, 4, 31, 32, 33, 63, 64, 65, 127, 200};
    const size_t odd_words[] = {0, 1, 3, 30};
    for (const size_t k : ks) {
        for (const size_t ow : odd_words) {
            Mpz mo, m;
            if (ow == 0) {
                mpz_set_ui(mo, 1);
            } else {
                mpz_of(mo, src.operand(ow) + one_limb(static_cast<uint32_t>(src.next()) | 1));
                // The odd part must really be odd, otherwise m would hold more than k factors of
                // two and the cases around k would miss their boundary.
                mpz_setbit(mo, 0);
            }
            mpz_mul_2exp(m, mo, k);
            const Bytes mb = trimmed_bytes_of(m);
            for (int round = 0; round < 12; ++round) {
                Mpz a, e, want;
                mpz_of(a, src.operand(1 + src.below(mb.size() / 4 + 2)));
                switch (round % 4) {
                    case 0:
                        mpz_setbit(a, 0);
                        break;  // odd
                    case 1:
                        // The shift runs from 1 to k + 2, so some bases are already divisible by
                        // 2^k and their first power vanishes in that part of the modulus.
                        mpz_mul_2exp(a, a, 1 + src.below(k + 2));
                        break;  // 2^v u
                    case 2:
                        // A multiple of mo leaves zero modulo the odd part for every positive
                        // exponent, so the answer comes from the 2^k part alone.
                        mpz_mul(a, a, mo);
                        break;  // 0 mod mo
                    default:
                        break;
                }
                if (round < 6) {
                    // Each pick meets one kind of base, as both follow the round: round 4 pairs e
                    // = k with an odd base, round 5 pairs e = k + 1 with an even one, whose power
                    // is then 0 mod 2^k. For k = 1 the fourth pick is e = 0 and the answer is 1,
                    // as m is at least 2.
                    const unsigned long picks[] = {1, 2, 3, k - 1, k, k + 1};
                    mpz_set_ui(e, picks[round % 6]);
                } else {
                    mpz_of(e, src.operand(1 + src.below(8)));
                    // A random zero exponent would reduce the round to the answer 1, so 5 stands
                    // in for it.
                    if (mpz_sgn(e.z) == 0) mpz_set_ui(e, 5);
                }
                mpz_powm(want, a, e, m);
                Bytes r;
                z_PowMod(trimmed_bytes_of(a), trimmed_bytes_of(e), mb, r);
                ASSERT_EQ(r, trimmed_bytes_of(want))
                    << "k=" << k << " odd words=" << ow << " round " << round;
            }
        }
    }
}

TEST(Pow, MatchesReferenceAndGmp) {
    OperandSource src(test_seed());
    for (int round = 0; round < 400; ++round) {
        Bytes a = src.operand(src.below(5));
        // Rounds divisible by 6 get the base 0 and the other multiples of 3 get 1. High zero limbs
        // and a stray 0x33 byte must not hide that the value is so small.
        if (round % 3 == 0) {  // 0 or 1, stored in several forms
            a = Bytes(4 * (1 + src.below(3)), '\0');
            if (round % 2 != 0) a[0] = 1;
            if (src.below(3) == 0) a += "\x33";
        }
        const reference::Words aw = reference::words_of(a);
        const size_t at = reference::top_words(aw);
        // Any exponent for the bases 0 and 1; small ones, stored with high
        // zero limbs or ragged bytes now and then, for the others.
        Bytes e = src.operand(src.below(4));
        // A base above 1 gets an exponent below 40, because the power grows with it and a
        // multi-limb exponent could never be stored. An added zero limb or up to two 0x5A bytes
        // change the stored form but not the value.
        if (at > 1 || (at == 1 && aw[0] > 1))
            e = one_limb(static_cast<uint32_t>(src.below(40))) + Bytes(4 * src.below(2), '\0') +
                Bytes(src.below(3), '\x5A');
        Bytes r;
        z_Pow(a, e, r);
        ASSERT_EQ(r, reference::bytes_of(reference::pow(reference::words_of(a), reference::words_of(e))))
            << "round " << round;
    }
    for (int round = 0; round < 40; ++round) {
        const Bytes a = src.operand(1 + src.below(30));
        const unsigned long e = static_cast<unsigned long>(src.below(round < 30 ? 200 : 3000));
        Bytes r;
        z_Pow(a, one_limb(static_cast<uint32_t>(e)), r);
        Mpz x, out;
        mpz_of(x, a);
        mpz_pow_ui(out, x, e);
        ASSERT_EQ(r, trimmed_bytes_of(out)) << "round " << round;
    }
    // The rows with factors of two check where the bits land: {0, 2, 0} is 2^33, and its fifth
    // power 2^165 is bit 5 of limb 5, hence 32. The last row's exponent has no whole limb, so it
    // counts as 0 and gives 1.
    const struct {
        Bytes a, e, r;
    } cases[] = {
        {limbs_le({0}), limbs_le({0}), limbs_le({1})},
        {limbs_le({0, 0}), limbs_le({5}), limbs_le({0})},
        {limbs_le({1, 0, 0}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 7}), limbs_le({1})},
        {limbs_le({0}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 7}), limbs_le({0})},
        {limbs_le({2}), limbs_le({64}), limbs_le({0, 0, 1})},
        {limbs_le({0, 2, 0}), limbs_le({5}), limbs_le({0, 0, 0, 0, 0, 32})},
        {limbs_le({0x80000000}), limbs_le({3, 0}), limbs_le({0, 0, 0x20000000})},
        {limbs_le({0x80000000, 1}), limbs_le({2}), limbs_le({0, 0x40000000, 2})},
        {limbs_le({0xFFFFFFFF}), limbs_le({2, 0}), limbs_le({1, 0xFFFFFFFE})},
        {Bytes(), limbs_le({3}), limbs_le({0})},
        {limbs_le({7}), Bytes("\x01", 1), limbs_le({1})},
    };
    for (const auto& c : cases) {
        Bytes r;
        z_Pow(c.a, c.e, r);
        EXPECT_EQ(r, c.r);
    }
}

TEST(Pow, ResultTooLargeForARegister) {
    // 3^(2^40) has far more than 2^31 bytes: refused before any work.
    Bytes r = "keep";
    EXPECT_THROW(z_Pow(limbs_le({3}), limbs_le({0, 0x100}), r), std::bad_alloc);
    // The exponent 2^64 has two zero low limbs. Code that read only 64 bits of it would take it
    // for 0 and return 1 instead of throwing.
    EXPECT_THROW(z_Pow(limbs_le({3}), limbs_le({0, 0, 1}), r), std::bad_alloc);
    EXPECT_THROW(z_Pow(limbs_le({2}), limbs_le({0, 8}), r), std::bad_alloc);  // 2^(2^35): 4 GiB
    // Bases whose bit count undersells their size: the lower bound
    // (bits - 1) e passes, the true size does not. 0xFFFFFFFF^554,000,000 is
    // about 2.2 GB, 3^(1.1e10) about 2.2 GB as well.
    EXPECT_THROW(z_Pow(limbs_le({0xFFFFFFFF}), limbs_le({554000000}), r), std::bad_alloc);
    EXPECT_THROW(z_Pow(limbs_le({3}), limbs_le({0x8FA6AE00, 2}), r), std::bad_alloc);  // e = 11e9
    // The base has 96 bits, so the lower bound is 95 * 180,000,000 / 8 = 2,137,500,000 bytes, just
    // under 2^31. The true size is about 2,160,000,000 bytes, just over it.
    EXPECT_THROW(z_Pow(limbs_le({0x12345678, 0x9ABCDEF0, 0xFFFFFFFF}), limbs_le({180000000}), r),
                 std::bad_alloc);
    EXPECT_EQ(r, "keep");
    const int32_t a = 0, e = 1, d = 2;
    put(a, limbs_le({3}));
    put(e, limbs_le({0, 0x100}));
    put(d, "keep");
    // The export turns the exception into the return value -1 and leaves the destination register
    // as it was.
    EXPECT_EQ(ZP_POW(&a, &e, &d), -1);
    EXPECT_EQ(get(d), "keep");
}

TEST(PowMod, Exports) {
    const int32_t a = 0, e = 1, m = 2, r = 3;
    const Bytes zeros[] = {Bytes(), limbs_le({0}), limbs_le({0, 0}), Bytes("\x07", 1)};
    for (const Bytes& z : zeros) {
        // The exponent 0 is refused here too, although z_PowMod itself answers 1 for e = 0 with m
        // = 0. The export thus tests the modulus first and returns 1 as a status, not as a result.
        for (const Bytes& ex : {limbs_le({0}), limbs_le({3})}) {
            put(a, limbs_le({3}));
            put(e, ex);
            put(m, z);
            put(r, "keep");
            EXPECT_EQ(ZP_POWMOD(&a, &e, &m, &r), 1);
            EXPECT_EQ(get(r), "keep");
            EXPECT_EQ(error_word(), 0u);
        }
    }
    // 3^5 mod 7 = 5 into every register of the call.
    const int32_t* dests[] = {&a, &e, &m, &r};
    // All three operands are stored again on each pass, because the previous pass may have
    // overwritten one of them with the result.
    for (const int32_t* d : dests) {
        put(a, limbs_le({3}));
        put(e, limbs_le({5}));
        put(m, limbs_le({7}));
        EXPECT_EQ(ZP_POWMOD(&a, &e, &m, d), 0);
        EXPECT_EQ(get(*d), limbs_le({5}));
    }
    put(a, limbs_le({3}));
    put(e, limbs_le({0}));
    put(m, limbs_le({1}));
    EXPECT_EQ(ZP_POWMOD(&a, &e, &m, &r), 0);
    EXPECT_EQ(get(r), limbs_le({1}));
    // ZP_POW: 3^5 = 243, also in place.
    put(a, limbs_le({3, 0}));
    put(e, limbs_le({5}));
    EXPECT_EQ(ZP_POW(&a, &e, &a), 0);
    EXPECT_EQ(get(a), limbs_le({243}));
    // This call depends on the one before it, which left 243 in the register. Base, exponent and
    // destination are now the same register, so both operands must be read before the result is
    // stored.
    EXPECT_EQ(ZP_POW(&a, &a, &a), 0);  // 243^243 has 1926 bits
    Mpz x;
    mpz_ui_pow_ui(x, 243, 243);
    EXPECT_EQ(get(a), trimmed_bytes_of(x));
    EXPECT_EQ(error_word(), 0u);
}

TEST(PowMod, LargeModuli) {
    OperandSource src(test_seed());
    for (const size_t words : {300, 1024}) {
        for (const bool odd : {true, false}) {
            // The top limb has its highest bit set, so the modulus fills its full length and stays
            // nonzero whatever the parity step does to the low byte.
            Bytes m = src.operand(words) + one_limb(0x80000001);
            m[0] = static_cast<char>(odd ? (m[0] | 1) : (m[0] & ~1));
            const Bytes a = src.operand(2 * words);
            // A short exponent keeps the number of products small while each product is large.
            const Bytes e = src.operand(2);
            Bytes r;
            z_PowMod(a, e, m, r);
            EXPECT_EQ(r, gmp_powmod(a, e, m)) << words << (odd ? " odd" : " even");
        }
    }
}
