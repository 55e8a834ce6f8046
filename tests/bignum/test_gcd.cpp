// Greatest common divisor and modular inverse: byte-exact against Euclid
// with remainders and the extended Euclid that carries the coefficient of a
// modulo m, values against GMP on larger operands, the inputs outside the
// inverse's contract, and the ZP_GCD / ZP_MODINV exports.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "bignum/hgcd.h"
#include "bignum/tuning.h"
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
    // Operands above the size the exports compute on with the lock held
    // (they work on copies there), in place too: a = 2^2400 + 3 modulo the
    // odd 2^2401 - 1.
    Mpz big_a, big_m, want;
    mpz_setbit(big_a, 2400);
    mpz_add_ui(big_a, big_a, 3);
    mpz_setbit(big_m, 2401);
    mpz_sub_ui(big_m, big_m, 1);
    ASSERT_NE(mpz_invert(want, big_a, big_m), 0);
    for (const int32_t dst : {a, m, r}) {
        put(a, trimmed_bytes_of(big_a));
        put(m, trimmed_bytes_of(big_m));
        EXPECT_EQ(ZP_MODINV(&a, &m, &dst), 0) << dst;
        EXPECT_EQ(get(dst), trimmed_bytes_of(want)) << dst;
    }
    put(a, trimmed_bytes_of(big_a));
    put(m, trimmed_bytes_of(big_m));
    mpz_gcd(want, big_a, big_m);
    EXPECT_EQ(ZP_GCD(&a, &m, &m), 0);
    EXPECT_EQ(get(m), trimmed_bytes_of(want));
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

namespace {

// Operand shapes for the half-gcd and the Lehmer steps: each gives a pair of
// values of about `words` register limbs (trimmed, so every result is
// trimmed too).
enum class Shape {
    random,         // run-heavy random operands
    common_factor,  // a gcd of half the length
    fibonacci,      // consecutive Fibonacci numbers: every quotient 1
    lopsided,       // the second an eighth as long: one huge quotient
    powers_of_two,  // 2^i u and 2^j v
    near_multiple,  // a = c q + small, b = a k + c: a huge quotient with a tiny remainder
    consecutive,    // b = a + 1
    run_quotients,  // continued fraction with long runs of 1 and of huge quotients
};

void shaped_pair(Shape shape, size_t words, OperandSource& src, mpz_ptr a, mpz_ptr b) {
    const auto random = [&](mpz_ptr out, size_t w) {
        mpz_of(out, src.operand(w));
        mpz_setbit(out, 32 * w - 1 - src.below(8));  // about w limbs long
    };
    switch (shape) {
        case Shape::random:
            random(a, words);
            random(b, words - src.below(2));
            break;
        case Shape::common_factor: {
            Mpz g;
            random(g, words / 2 + 1);
            random(a, words - words / 2);
            random(b, words - words / 2);
            mpz_mul(a, a, g);
            mpz_mul(b, b, g);
            break;
        }
        case Shape::fibonacci: {
            const unsigned long k = static_cast<unsigned long>(32 * words * 1.44);
            mpz_fib2_ui(a, b, k);
            break;
        }
        case Shape::lopsided:
            random(a, words);
            random(b, words / 8 + 1);
            break;
        case Shape::powers_of_two:
            random(a, words / 2 + 1);
            random(b, words / 2 + 1);
            mpz_mul_2exp(a, a, 32 * (words / 2) + src.below(40));
            mpz_mul_2exp(b, b, 32 * (words / 2) + src.below(40));
            break;
        case Shape::near_multiple: {
            // After the first division (b mod a = c) the pair is (a, c)
            // with a = c q + small and c a little over half as long as a:
            // the half-gcd's first step is that division, whose remainder
            // is below its bound.
            Mpz c, q, r;
            random(c, words / 2 + 8);
            random(q, words > 16 ? words - words / 2 - 8 : 1);
            random(r, 1 + src.below(3));
            mpz_mul(a, c, q);
            mpz_add(a, a, r);
            mpz_mul_ui(b, a, 1 + src.below(1000));
            mpz_add(b, b, c);
            break;
        }
        case Shape::consecutive:
            random(a, words);
            mpz_add_ui(b, a, 1);
            break;
        case Shape::run_quotients: {
            // Build from the bottom: (a, b) := (q a + b, a) with runs of
            // quotient 1 and single quotients of one to four limbs.
            mpz_set_ui(a, 1);
            mpz_set_ui(b, 0);
            Mpz q, t;
            while (mpz_sizeinbase(a, 2) < 32 * words) {
                if (src.below(3) == 0) {
                    random(q, 1 + src.below(4));
                } else {
                    mpz_set_ui(q, 1);
                }
                for (size_t run = src.below(2) == 0 ? 1 : 1 + src.below(50); run > 0; --run) {
                    mpz_mul(t, q, a);
                    mpz_add(t, t, b);
                    mpz_swap(b, a);
                    mpz_swap(a, t);
                }
            }
            break;
        }
    }
    if (src.below(2) == 0) mpz_swap(a, b);
}

const char* shape_name(Shape s) {
    static const char* const names[] = {"random",        "common factor", "fibonacci",   "lopsided",
                                        "powers of two", "near multiple", "consecutive", "run quotients"};
    return names[static_cast<int>(s)];
}

// Sizes in register limbs: the small paths, then both thresholds of
// tuning.h and their neighbours, and their doubles, where the recursion
// meets them one level down.
std::vector<size_t> threshold_sizes() {
    std::vector<size_t> out = {3, 4, 5, 7, 8, 9, 12, 17};
    for (const size_t t : {limbs::kHgcdThreshold, limbs::kGcdHgcdThreshold}) {
        for (const size_t limbs_n : {t - 1, t, t + 1, 2 * t - 1, 2 * t, 2 * t + 1, 4 * t + 3}) {
            out.push_back(limbs_n * limbs::kWordsPerLimb);
        }
    }
    // Where a Lehmer step's matrix leaves the one-pass row updates.
    for (const size_t limbs_n : {limbs::kFusedRowsLimit, limbs::kFusedRowsLimit + 1}) {
        out.push_back(limbs_n * limbs::kWordsPerLimb);
    }
    return out;
}

// The word-step methods of lehmer_step this processor has: subtraction
// always, the word division where it is fast.
std::vector<bool> word_step_methods() {
    std::vector<bool> out = {false};
    if (gcd::use_word_division(true)) out.push_back(true);
    gcd::use_word_division(false);
    return out;
}

}  // namespace

TEST(Gcd, ShapesAtThresholdsAgainstGmp) {
    // Through the exports, gcd and inverse of each shaped pair against
    // mpz_gcd and mpz_invert: the value, and for the inverse the error rule
    // (the one-limb 0, return 1, error bit 2) where there is none; with
    // each word-step method.
    OperandSource src(test_seed());
    const int32_t ra = 0, rb = 1, rr = 2;
    for (const bool divide : word_step_methods())
        for (const size_t words : threshold_sizes()) {
            ASSERT_TRUE(gcd::use_word_division(divide));
            for (int k = 0; k <= static_cast<int>(Shape::run_quotients); ++k) {
                const Shape shape = static_cast<Shape>(k);
                Mpz a, b, g, inv;
                shaped_pair(shape, words, src, a, b);
                const std::string what = std::string(shape_name(shape)) + ", " + std::to_string(words) +
                                         " words" + (divide ? ", word division" : "");
                put(ra, trimmed_bytes_of(a));
                put(rb, trimmed_bytes_of(b));
                ASSERT_EQ(ZP_GCD(&ra, &rb, &rr), 0) << what;
                mpz_gcd(g, a, b);
                ASSERT_EQ(get(rr), trimmed_bytes_of(g)) << what;
                if (mpz_cmp_ui(b.z, 1) <= 0) continue;
                error_word();
                const int32_t rc = ZP_MODINV(&ra, &rb, &rr);
                if (mpz_invert(inv, a, b) != 0) {
                    ASSERT_EQ(rc, 0) << what;
                    ASSERT_EQ(get(rr), trimmed_bytes_of(inv)) << what;
                } else {
                    ASSERT_EQ(rc, 1) << what;
                    ASSERT_EQ(get(rr), limbs_le({0})) << what;
                    ASSERT_EQ(error_word(), kErrModInv) << what;
                }
            }
        }
}

TEST(Gcd, LongOperandsAgainstGmp) {
    // Several levels of the half-gcd recursion: a common factor, and an
    // inverse modulo a prime-free odd modulus, at 10^5 to 4 10^5 bits.
    OperandSource src(test_seed());
    for (const size_t words : {3000, 12500}) {
        for (const Shape shape : {Shape::random, Shape::common_factor, Shape::run_quotients}) {
            Mpz a, b, g, inv;
            shaped_pair(shape, words, src, a, b);
            const std::string what = std::string(shape_name(shape)) + ", " + std::to_string(words) + " words";
            Bytes r;
            z_Gcd(trimmed_bytes_of(a), trimmed_bytes_of(b), r);
            mpz_gcd(g, a, b);
            ASSERT_EQ(r, trimmed_bytes_of(g)) << what;
            if (mpz_cmp_ui(b.z, 1) <= 0) continue;
            int32_t found = -1;
            z_ModInv(trimmed_bytes_of(a), trimmed_bytes_of(b), r, found);
            const bool ok = mpz_invert(inv, a, b) != 0;
            ASSERT_EQ(found, ok ? 1 : 0) << what;
            if (ok) {
                ASSERT_EQ(r, trimmed_bytes_of(inv)) << what;
            }
        }
    }
}

TEST(ModInv, CofactorCarry) {
    // Found by fuzz_arith: a above m, so the reduction starts on (m, a mod m);
    // the exact steps at the end have entries near B, and a cofactor times
    // one entry plus the other times the other carried out of limb n + 1.
    const char* const a_hex =
        "ffffffff0000000000000000ffffffffffffffffffffffffffffff00ffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffff7fffffff000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000";
    const char* const m_hex =
        "ffffffffffffffffffffffffffffbfffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "fefefefefefefefefefe656c617473fefefefededededededededededededededefefefefefefefefefeffbcfffffffffff"
        "f";
    Mpz a, m, want;
    ASSERT_EQ(mpz_set_str(a, a_hex, 16), 0);
    ASSERT_EQ(mpz_set_str(m, m_hex, 16), 0);
    ASSERT_NE(mpz_invert(want, a, m), 0);
    Bytes r;
    int32_t found = -1;
    z_ModInv(trimmed_bytes_of(a), trimmed_bytes_of(m), r, found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(r, trimmed_bytes_of(want));
}

namespace {

using limbs::limb_t;

std::vector<limb_t> row_of(OperandSource& src, size_t n) {
    const std::vector<uint32_t> w = src.words(n * limbs::kWordsPerLimb);
    std::vector<limb_t> out(n);
    for (size_t i = 0; i < w.size(); ++i) {
        out[i / limbs::kWordsPerLimb] |= limb_t(w[i]) << (32 * (i % limbs::kWordsPerLimb));
    }
    return out;
}

// w := x u + y v.
void combine(mpz_ptr w, mpz_srcptr x, limb_t u, mpz_srcptr y, limb_t v) {
    Mpz U, V, t;
    mpz_of_limbs(U, &u, 1);
    mpz_of_limbs(V, &v, 1);
    mpz_mul(w, x, U);
    mpz_mul(t, y, V);
    mpz_add(w, w, t);
}

size_t limb_count(mpz_srcptr z) {
    return mpz_sgn(z) == 0 ? 0 : (mpz_sizeinbase(z, 2) + limbs::kLimbBits - 1) / limbs::kLimbBits;
}

}  // namespace

TEST(Gcd, StepRowsAgainstGmp) {
    // The matrix of a Lehmer step applied to the cofactor row (sums, into
    // two more limbs) and to the pair (differences, exact in n limbs), on
    // both sides of the one-pass limit: against GMP, with entries at B - 1
    // and run-heavy rows that make every carry and borrow chain long.
    OperandSource src(test_seed());
    const limb_t top = ~limb_t(0);
    const size_t lim = limbs::kFusedRowsLimit;
    for (const size_t n : {size_t(1), size_t(2), size_t(3), size_t(9), lim - 1, lim, lim + 1, 2 * lim + 5}) {
        for (int round = 0; round < 12; ++round) {
            const std::string what = std::to_string(n) + " limbs, round " + std::to_string(round);
            gcd::Step m{top, top, top, top};
            if (round >= 4) {
                // A matrix of subtraction steps (determinant 1) from the
                // leading parts of two random values.
                const auto lead = row_of(src, 2);
                const auto other = row_of(src, 2);
                const limbs::dlimb_t A =
                    (limbs::dlimb_t(lead[1] | (top ^ (top >> 1))) << limbs::kLimbBits) | lead[0];
                const limbs::dlimb_t B =
                    (limbs::dlimb_t(other[1] | (top ^ (top >> 2))) << limbs::kLimbBits) | other[0];
                if (!gcd::lehmer_step(A, B, m)) continue;
            }
            // Sums: (r0, r1) = (x, y) M, r1 over y.
            std::vector<limb_t> x = row_of(src, n), y = row_of(src, n);
            if (round == 1) {
                std::fill(x.begin(), x.end(), top);
                std::fill(y.begin(), y.end(), top);
            }
            std::vector<limb_t> r0(n + 2, 0x5A), r1 = y;
            r1.resize(n + 2);
            gcd::mul_rows(r0.data(), r1.data(), x.data(), y.data(), m, n);
            Mpz X, Y, W, got;
            mpz_of_limbs(X, x.data(), n);
            mpz_of_limbs(Y, y.data(), n);
            combine(W, X, m.m11, Y, m.m21);
            mpz_of_limbs(got, r0.data(), n + 2);
            ASSERT_EQ(mpz_cmp(got, W), 0) << what;
            combine(W, X, m.m12, Y, m.m22);
            mpz_of_limbs(got, r1.data(), n + 2);
            ASSERT_EQ(mpz_cmp(got, W), 0) << what;
            if (round < 4 || n < 3) continue;
            // Differences: (a, b) = M (alpha, beta), below B^n for alpha and
            // beta below B^(n-1) / 4, and apply_step takes them back.
            std::vector<limb_t> alpha = row_of(src, n - 1), beta = row_of(src, n - 1);
            alpha[n - 2] >>= 2;
            beta[n - 2] >>= 2;
            alpha.push_back(0);
            beta.push_back(0);
            Mpz Al, Be, A, B;
            mpz_of_limbs(Al, alpha.data(), n);
            mpz_of_limbs(Be, beta.data(), n);
            combine(A, Al, m.m11, Be, m.m12);
            combine(B, Al, m.m21, Be, m.m22);
            ASSERT_LE(std::max(limb_count(A), limb_count(B)), n) << what;
            std::vector<limb_t> a(n, 0), b(n, 0), t(n, 0);
            mpz_export(a.data(), nullptr, -1, sizeof(limb_t), 0, 0, A);
            mpz_export(b.data(), nullptr, -1, sizeof(limb_t), 0, 0, B);
            const size_t nn = gcd::apply_step(m, a.data(), b.data(), n, t.data());
            mpz_of_limbs(got, t.data(), n);
            ASSERT_EQ(mpz_cmp(got, Al), 0) << what;
            mpz_of_limbs(got, b.data(), n);
            ASSERT_EQ(mpz_cmp(got, Be), 0) << what;
            ASSERT_EQ(nn, std::max(limb_count(Al), limb_count(Be))) << what;
        }
    }
}

TEST(Gcd, LehmerStepBounds) {
    // The Lehmer step on two-limb leading parts A, B (top bit of the larger
    // set): a matrix of determinant 1 whose inverse, applied to the whole
    // numbers A B^k + a0 and B B^k + b0 for the extreme low parts a0, b0 in
    // {0, B^k - 1} (k = 1), leaves both at or above 2^(w-1) B. Shapes where
    // the smaller part has a small top limb (down to the lower bound
    // 2^(w+1)), nearly equal parts, consecutive Fibonacci ratios, run-heavy
    // limbs, and values without the top bit (the gcd and the inverse take
    // Lehmer steps on whole two-limb values at the end). Where the word
    // division is there, it gives the same matrix as the subtraction loops.
    OperandSource src(test_seed());
    using limbs::dlimb_t;
    const unsigned w = limbs::kLimbBits;
    const dlimb_t top_bit = dlimb_t(1) << (2 * w - 1);
    const auto two = [&]() {
        const auto r = row_of(src, 2);
        return (dlimb_t(r[1]) << w) | r[0];
    };
    const bool divide_too = word_step_methods().size() == 2;
    int steps = 0;
    for (int round = 0; round < 4000; ++round) {
        dlimb_t A = two() | top_bit, B = two();
        switch (round % 6) {
            case 0:  // a small top limb: B below 2^(w + 1 + j)
                B = (B >> (w - 1 - src.below(w / 2 + 2))) | (dlimb_t(1) << (w + 1));
                break;
            case 1:  // nearly equal
                B = A - (two() >> (w + src.below(w - 1)));
                break;
            case 2: {  // a ratio near the golden one
                B = static_cast<dlimb_t>(static_cast<long double>(A) * 0.6180339887498949L) +
                    (two() >> (w + 8));
                break;
            }
            case 3:  // B at the bound
                B = (dlimb_t(1) << (w + 1)) + src.below(3);
                break;
            case 4:  // whole values of any length, as the end of the inverse uses them
                A >>= src.below(w - 1);
                B = (B >> src.below(w - 1)) | (dlimb_t(1) << (w + 1));
                break;
            default:
                B |= dlimb_t(1) << (w + 1);
                break;
        }
        if (src.below(2) == 0) std::swap(A, B);
        gcd::use_word_division(false);
        gcd::Step m;
        const bool any = gcd::lehmer_step(A, B, m);
        const std::string what = "round " + std::to_string(round);
        if (divide_too) {
            // The word division finds the same quotients.
            ASSERT_TRUE(gcd::use_word_division(true));
            gcd::Step d;
            ASSERT_EQ(gcd::lehmer_step(A, B, d), any) << what;
            if (any) {
                ASSERT_EQ(std::vector<limb_t>({d.m11, d.m12, d.m21, d.m22}),
                          std::vector<limb_t>({m.m11, m.m12, m.m21, m.m22}))
                    << what;
            }
        }
        if (!any) continue;
        ++steps;
        Mpz M11, M12, M21, M22, det, t;
        mpz_of_limbs(M11, &m.m11, 1);
        mpz_of_limbs(M12, &m.m12, 1);
        mpz_of_limbs(M21, &m.m21, 1);
        mpz_of_limbs(M22, &m.m22, 1);
        mpz_mul(det, M11, M22);
        mpz_mul(t, M12, M21);
        mpz_sub(det, det, t);
        ASSERT_EQ(mpz_cmp_ui(det.z, 1), 0) << what;
        const limb_t parts[2] = {static_cast<limb_t>(A), static_cast<limb_t>(A >> w)};
        const limb_t parts_b[2] = {static_cast<limb_t>(B), static_cast<limb_t>(B >> w)};
        Mpz whole_a, whole_b, lo, bound, alpha, beta;
        mpz_of_limbs(whole_a, parts, 2);
        mpz_of_limbs(whole_b, parts_b, 2);
        mpz_mul_2exp(whole_a, whole_a, w);
        mpz_mul_2exp(whole_b, whole_b, w);
        mpz_setbit(bound, 2 * w - 1);
        mpz_setbit(lo, w);
        mpz_sub_ui(lo, lo, 1);
        for (int corner = 0; corner < 4; ++corner) {
            Mpz x, y;
            mpz_set_ui(t, 0);
            mpz_add(x, whole_a, corner & 1 ? static_cast<mpz_srcptr>(lo) : t);
            mpz_add(y, whole_b, corner & 2 ? static_cast<mpz_srcptr>(lo) : t);
            // alpha = m22 x - m12 y, beta = m11 y - m21 x
            mpz_mul(alpha, M22, x);
            mpz_submul(alpha, M12, y);
            mpz_mul(beta, M11, y);
            mpz_submul(beta, M21, x);
            ASSERT_GE(mpz_cmp(alpha, bound), 0) << what << ", corner " << corner;
            ASSERT_GE(mpz_cmp(beta, bound), 0) << what << ", corner " << corner;
        }
    }
    EXPECT_GT(steps, 2000);
}

TEST(Gcd, WordEuclid) {
    // Euclid on single limbs to the end, with each word-step method: the
    // gcd, a matrix of determinant 1 that takes (g, 0) or (0, g) back to the
    // pair, the same matrix from both methods. Consecutive Fibonacci
    // numbers (the most quotients), neighbours at the top of the limb,
    // quotients of a whole limb, and run-heavy random limbs.
    OperandSource src(test_seed());
    const limb_t top = ~limb_t(0);
    std::vector<std::pair<limb_t, limb_t>> pairs = {{1, 1},     {top, top - 1}, {top, 1}, {1, top},
                                                    {top, top}, {top - 1, 2},   {6, 4},   {3, 7}};
    limb_t f0 = 1, f1 = 2;
    while (f1 <= top - f0) {
        const limb_t f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    pairs.push_back({f1, f0});
    pairs.push_back({f0, f1});
    for (int round = 0; round < 300; ++round) {
        const auto r = row_of(src, 2);
        pairs.push_back({r[0] | 1, r[1] >> src.below(limbs::kLimbBits)});
    }
    const std::vector<bool> methods = word_step_methods();
    for (const auto& [a, b] : pairs) {
        const std::string what = std::to_string(a) + ", " + std::to_string(b);
        std::vector<limb_t> first;
        for (const bool divide : methods) {
            ASSERT_TRUE(gcd::use_word_division(divide));
            limb_t x = a, y = b;
            gcd::Step m{};
            ASSERT_EQ(gcd::word_euclid(x, y, m), b != 0) << what;
            if (b == 0) continue;
            ASSERT_TRUE(x == 0 || y == 0) << what;
            Mpz A, B, g, X, Y, t;
            mpz_of_limbs(A, &a, 1);
            mpz_of_limbs(B, &b, 1);
            mpz_gcd(g, A, B);
            mpz_of_limbs(X, &x, 1);
            mpz_of_limbs(Y, &y, 1);
            mpz_add(t, X, Y);
            ASSERT_EQ(mpz_cmp(t, g), 0) << what;
            // (a; b) = M (x; y)
            combine(t, X, m.m11, Y, m.m12);
            ASSERT_EQ(mpz_cmp(t, A), 0) << what;
            combine(t, X, m.m21, Y, m.m22);
            ASSERT_EQ(mpz_cmp(t, B), 0) << what;
            const std::vector<limb_t> entries = {m.m11, m.m12, m.m21, m.m22, x, y};
            if (first.empty()) {
                first = entries;
            } else {
                ASSERT_EQ(entries, first) << what;
            }
        }
    }
    // Either operand zero: no step.
    for (const auto& [a, b] : {std::pair<limb_t, limb_t>{0, 5}, {5, 0}, {0, 0}}) {
        limb_t x = a, y = b;
        gcd::Step m{};
        EXPECT_FALSE(gcd::word_euclid(x, y, m));
        EXPECT_EQ(x, a);
        EXPECT_EQ(y, b);
    }
}
