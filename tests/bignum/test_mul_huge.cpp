// Toom-4 and the transform product against GMP: each on its own at small
// and ragged sizes (where every piece size, coefficient count, odd limb count
// and transform length shows up cheaply), through limbs::mul / limbs::sqr
// around their thresholds, on run-heavy operands (all-ones values drive every
// carry and the transform's coefficients to their bound), and at a few
// million bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"

using namespace zelph;
using namespace zelph::limbs;
using namespace zelph::testing;

namespace {

enum class Kind { random, ones, power_of_two, sparse };

Limbs make(OperandSource& src, size_t n, Kind kind) {
    Limbs a;
    switch (kind) {
        case Kind::random:
            a = src.machine_limbs(n);
            break;
        case Kind::ones:
            a.assign(n, ~limb_t(0));
            break;
        case Kind::power_of_two:
            a.assign(n, 0);
            a.back() = limb_t(1) << (kLimbBits - 1);
            break;
        case Kind::sparse:  // all-ones limbs between long zero runs
            a.assign(n, 0);
            for (size_t i = 0; i < n; i += 1 + src.below(97)) a[i] = ~limb_t(0);
            a.back() |= limb_t(1);
            break;
    }
    return a;
}

void expect_product(const Limbs& r, const Limbs& a, const Limbs& b, const char* what) {
    Mpz x, y, want, got;
    mpz_of_limbs(x, a.data(), a.size());
    mpz_of_limbs(y, b.data(), b.size());
    mpz_mul(want, x, y);
    mpz_of_limbs(got, r.data() + 1, a.size() + b.size());
    ASSERT_EQ(mpz_cmp(got, want), 0) << what << ' ' << a.size() << " x " << b.size();
}

// r := a * b through `product` into a guarded buffer; checks the guards.
template <class F>
Limbs guarded_product(size_t rn, F product) {
    Limbs r(rn + 2, 0x5A5A);
    product(r.data() + 1);
    EXPECT_EQ(r[0], limb_t(0x5A5A)) << "wrote below the product";
    EXPECT_EQ(r[rn + 1], limb_t(0x5A5A)) << "wrote above the product";
    return r;
}

void check_ntt(const Limbs& a, const Limbs& b) {
    const Limbs r = guarded_product(
        a.size() + b.size(), [&](limb_t* out) { mul_ntt(out, a.data(), a.size(), b.data(), b.size()); });
    expect_product(r, a, b, "mul_ntt");
}

void check_ntt_sqr(const Limbs& a) {
    const Limbs r =
        guarded_product(2 * a.size(), [&](limb_t* out) { mul_ntt(out, a.data(), a.size(), nullptr, 0); });
    expect_product(r, a, a, "mul_ntt square");
}

void check_toom4(const Limbs& a, const Limbs& b) {
    const Limbs r =
        guarded_product(2 * a.size(), [&](limb_t* out) { toom4_mul(out, a.data(), b.data(), a.size()); });
    expect_product(r, a, b, "toom4_mul");
}

void check_toom4_sqr(const Limbs& a) {
    const Limbs r = guarded_product(2 * a.size(), [&](limb_t* out) { toom4_sqr(out, a.data(), a.size()); });
    expect_product(r, a, a, "toom4_sqr");
}

void check_mul(const Limbs& a, const Limbs& b) {
    const Limbs r = guarded_product(a.size() + b.size(),
                                    [&](limb_t* out) { mul(out, a.data(), a.size(), b.data(), b.size()); });
    expect_product(r, a, b, "mul");
}

void check_sqr(const Limbs& a) {
    const Limbs r = guarded_product(2 * a.size(), [&](limb_t* out) { sqr(out, a.data(), a.size()); });
    expect_product(r, a, a, "sqr");
}

// r := a * b mod (B^rn - 1) by mul_ntt_wrap, against GMP's product reduced
// the same way (the representative B^rn - 1 of 0 allowed).
void check_ntt_wrap(const Limbs& a, const Limbs& b, size_t rn) {
    const Limbs r = guarded_product(
        rn, [&](limb_t* out) { mul_ntt_wrap(out, rn, a.data(), a.size(), b.data(), b.size()); });
    Mpz x, y, want, got, m;
    mpz_of_limbs(x, a.data(), a.size());
    mpz_of_limbs(y, b.data(), b.size());
    mpz_mul(want, x, y);
    mpz_set_ui(m, 1);
    mpz_mul_2exp(m, m, rn * kLimbBits);
    mpz_sub_ui(m, m, 1);
    mpz_mod(want, want, m);
    mpz_of_limbs(got, r.data() + 1, rn);
    mpz_mod(got, got, m);
    ASSERT_EQ(mpz_cmp(got, want), 0) << "mul_ntt_wrap " << a.size() << " x " << b.size() << " mod B^" << rn
                                     << " - 1";
}

constexpr Kind kKinds[] = {Kind::random, Kind::ones, Kind::power_of_two, Kind::sparse};

}  // namespace

TEST(Mul, ScratchAsSizedIsEnough) {
    // The products with caller's scratch get exactly mul_scratch_limbs /
    // sqr_scratch_limbs limbs, guarded above: a part of a Toom split may take
    // a method that needs more than the parts before it (quarters or thirds
    // of 256 limbs are a fixed Karatsuba, a top part of 253 Toom), and the
    // scratch must cover it. Sizes whose parts are 64, 128 and 256 limbs
    // with short top parts, and unequal shapes over such pieces.
    OperandSource src(test_seed());
    const std::pair<size_t, size_t> shapes[] = {
        {381, 381},  {383, 383},  {384, 384},  {509, 509},   {511, 511},   {512, 512},   {765, 765},
        {766, 766},  {767, 767},  {768, 768},  {1021, 1021}, {1022, 1022}, {1023, 1023}, {1024, 1024},
        {1021, 600}, {1530, 765}, {1200, 766}, {2045, 1022}, {3000, 767}};
    for (const auto& [an, bn] : shapes) {
        const Limbs a = make(src, an, Kind::random), b = make(src, bn, Kind::ones);
        const size_t sn = mul_scratch_limbs(an, bn);
        Limbs scratch(sn + 4, 0x5A5A);
        const Limbs r = guarded_product(
            an + bn, [&](limb_t* out) { mul(out, a.data(), an, b.data(), bn, scratch.data()); });
        expect_product(r, a, b, "mul on sized scratch");
        for (size_t i = sn; i < sn + 4; ++i) ASSERT_EQ(scratch[i], limb_t(0x5A5A)) << an << " x " << bn;
        if (an != bn) continue;
        const size_t qn = sqr_scratch_limbs(an);
        Limbs sq(qn + 4, 0x5A5A);
        const Limbs r2 = guarded_product(2 * an, [&](limb_t* out) { sqr(out, a.data(), an, sq.data()); });
        expect_product(r2, a, a, "sqr on sized scratch");
        for (size_t i = qn; i < qn + 4; ++i) ASSERT_EQ(sq[i], limb_t(0x5A5A)) << an << " squared";
    }
}

TEST(MulToom4, EverySplitOnItsOwn) {
    // Every residue of n mod 4 (top piece of k - 3 .. k limbs), pieces from
    // schoolbook size up to Toom-3's.
    OperandSource src(test_seed());
    for (const Kind kind : kKinds) {
        for (size_t n = 16; n <= 72; ++n) {
            const Limbs a = make(src, n, kind);
            check_toom4(a, make(src, n, kind));
            check_toom4_sqr(a);
        }
        check_toom4(make(src, 40, kind), make(src, 40, Kind::ones));
        for (const size_t n : {size_t(161), size_t(256), size_t(322), size_t(803), size_t(1202)}) {
            const Limbs a = make(src, n, kind);
            check_toom4(a, make(src, n, Kind::ones));
            check_toom4_sqr(a);
        }
    }
}

TEST(MulToom4, AroundTheThresholds) {
    OperandSource src(test_seed());
    const size_t t = kMulToom4Threshold;
    for (const size_t n : {t - 1, t, t + 1, t + 2, t + 3, 4 * t + 1}) {
        for (const Kind kind : kKinds) {
            const Limbs a = make(src, n, kind);
            check_mul(a, make(src, n, kind));
            check_mul(a, a);
            check_mul(make(src, n, kind), make(src, n - 1, kind));  // pieces of n - 1 limbs
        }
    }
    // Squares, below the transform: the quarters cross the threshold at 4 t.
    const size_t ts = kSqrToom4Threshold;
    for (const size_t n : {ts - 1, ts, ts + 1, ts + 2, ts + 3, 4 * ts + 1}) {
        if (n >= kSqrNttThreshold) continue;
        for (const Kind kind : kKinds) check_sqr(make(src, n, kind));
    }
}

TEST(MulNtt, SmallAndRaggedShapes) {
    // Every small transform length (powers of two and 3 2^k), odd limb counts
    // (half a coefficient with 32-bit limbs) and lopsided shapes, on the
    // portable butterflies and on AVX2 where the processor has it.
    OperandSource src(test_seed());
    for (const bool avx2 : {false, true}) {
        if (ntt_select_avx2(avx2) != avx2) continue;
        SCOPED_TRACE(avx2 ? "AVX2" : "portable");
        for (const Kind kind : kKinds) {
            for (size_t an = 1; an <= 70; ++an) {
                for (const size_t bn : {size_t(1), size_t(2), size_t(3), an / 2 + 1, an}) {
                    if (bn > an) continue;
                    check_ntt(make(src, an, kind), make(src, bn, kind));
                }
                check_ntt_sqr(make(src, an, kind));
            }
            // In 64-bit words. The small shapes above take every plan: 64-bit
            // coefficients, wider ones up to the widest the primes allow (92 bits
            // at 23 x 1), the length-M and short convolution (3 x 3, 8 x 7),
            // lengths 3M. Here: lengths 3M with 86-bit coefficients (513 x 1,
            // 129 x 127, 128 x 128 and its square, the top third zero; 257 x 257:
            // a square with log M odd), 84 bits (1000 x 7) and 67 bits (2000 x
            // 1200); powers of two with 68 to 88 bits (300 x 240, 320 x 320, 321 x
            // 321, 600 x 100), 66 bits (1100 x 1000), 82 bits at half the length
            // 64-bit coefficients take (2600 x 2600).
            for (const auto& [ac, bc] : {std::pair<size_t, size_t>{513, 1},
                                         {129, 127},
                                         {128, 128},
                                         {1000, 7},
                                         {257, 257},
                                         {258, 256},
                                         {300, 240},
                                         {320, 320},
                                         {321, 321},
                                         {600, 100},
                                         {1100, 1000},
                                         {2600, 2600},
                                         {2000, 1200}}) {
                constexpr size_t per = 64 / kLimbBits;
                for (size_t odd = 0; odd < per; ++odd) {  // half a coefficient on top
                    const size_t an = ac * per - odd, bn = bc * per - odd;
                    check_ntt(make(src, an, kind), make(src, bn, kind));
                    check_ntt(make(src, bn, kind), make(src, an, kind));
                    if (an == bn) check_ntt_sqr(make(src, an, kind));
                }
            }
        }
    }
}

// The wrap-around product at its own sizes (powers of two and 3 2^k, with the
// coefficient widths that fill them), full and partly filled operands, and
// at sizes that are not its own (the folded full product).
TEST(MulNtt, WrapAroundProduct) {
    OperandSource src(test_seed());
    for (const bool avx2 : {false, true}) {
        if (ntt_select_avx2(avx2) != avx2) continue;
        SCOPED_TRACE(avx2 ? "AVX2" : "portable");
        for (const Kind kind : kKinds) {
            for (const size_t m : {1, 7, 64, 65, 200, 383, 1000, 3001, 6000, 20000}) {
                const size_t rn = ntt_wrap_size(m);
                ASSERT_GE(rn, m);
                ASSERT_EQ(ntt_wrap_size(rn), rn);
                for (const auto& [an, bn] :
                     {std::pair<size_t, size_t>{rn, rn}, {rn, rn / 3 + 1}, {rn / 2, rn / 2}, {rn - 1, 1}})
                    check_ntt_wrap(make(src, an, kind), make(src, bn, kind), rn);
            }
            check_ntt_wrap(make(src, 100, kind), make(src, 90, kind), ntt_wrap_size(100) + 1);
        }
    }
}

TEST(MulNtt, EnginesAgree) {
    // The portable and the AVX2 butterflies give the same bytes: 2^20 bits
    // (64-bit coefficients, 2^15), 10^6 bits (82-bit ones, 3 2^13), a square.
    if (!ntt_select_avx2(true)) GTEST_SKIP() << "no AVX2 on this processor";
    OperandSource src(test_seed());
    const size_t n = (size_t(1) << 20) / kLimbBits, m = 1000000 / kLimbBits + 1;
    for (const auto& operands : {std::pair{make(src, n, Kind::random), make(src, n, Kind::ones)},
                                 std::pair{make(src, m, Kind::sparse), make(src, m, Kind::random)}}) {
        const Limbs& a = operands.first;
        const Limbs& b = operands.second;
        Limbs r[2];
        for (const bool avx2 : {false, true}) {
            ntt_select_avx2(avx2);
            r[avx2] = guarded_product(a.size() + b.size(), [&](limb_t* out) {
                mul_ntt(out, a.data(), a.size(), b.data(), b.size());
            });
        }
        EXPECT_EQ(r[0], r[1]) << a.size() << " x " << b.size();
        expect_product(r[1], a, b, "mul_ntt");
    }
    Limbs sq[2];
    const Limbs a = make(src, m, Kind::ones);
    for (const bool avx2 : {false, true}) {
        ntt_select_avx2(avx2);
        sq[avx2] = guarded_product(2 * m, [&](limb_t* out) { mul_ntt(out, a.data(), m, nullptr, 0); });
    }
    EXPECT_EQ(sq[0], sq[1]);
    expect_product(sq[1], a, a, "mul_ntt square");
}

// Sizes where limbs::mul switches: the threshold, the first size above it
// whose coefficients fill 7/8 of the transform, and twice the threshold.
std::vector<size_t> switch_sizes(size_t t) {
    size_t fill = t;
    while ((2 * fill) / (64 / kLimbBits) * 8 < ntt_length(fill, fill) * 7) ++fill;
    std::vector<size_t> sizes;
    for (const size_t c : {t, fill, 2 * t})
        for (const size_t n : {c - 1, c, c + 1}) sizes.push_back(n);
    return sizes;
}

TEST(MulNtt, AroundTheThreshold) {
    OperandSource src(test_seed());
    const std::vector<size_t> mul_sizes = switch_sizes(kMulNttThreshold);
    for (size_t i = 0; i < mul_sizes.size(); ++i) {
        const size_t n = mul_sizes[i];
        for (const Kind kind : kKinds) {
            const Limbs a = make(src, n, kind);
            check_mul(a, make(src, n, kind));
            if (i >= 3 || (kind != Kind::random && kind != Kind::ones)) continue;
            // Unbalanced at the threshold: the longer operand in chunks
            // below it, in one transform from it.
            check_mul(make(src, 5 * n + 3, kind), a);
            check_mul(make(src, 2 * n + 1, Kind::ones), make(src, n, kind));
        }
    }
    for (const size_t n : switch_sizes(kSqrNttThreshold))
        for (const Kind kind : kKinds) check_sqr(make(src, n, kind));
}

TEST(MulNtt, MillionsOfBits) {
    // Full carries through the recombination (all-ones squared), and random
    // operands across transform lengths 2^16 .. 2^18.
    OperandSource src(test_seed());
    const size_t n = (size_t(1) << 22) / kLimbBits;  // 2^22 bits
    check_sqr(make(src, n, Kind::ones));
    check_mul(make(src, n, Kind::ones), make(src, n - 1, Kind::ones));
    check_mul(make(src, n + 1, Kind::random), make(src, n / 3, Kind::random));
    check_sqr(make(src, 3 * n / 4, Kind::sparse));
    // 10^7 bits: 77-bit coefficients in one transform of 2^18; 3 2^20 bits:
    // 64-bit ones in a transform of 3 2^15. (n + 1 x n / 3 above: 85 bits,
    // the widest there, with the short convolution.)
    const size_t m = 10000000 / kLimbBits;
    check_sqr(make(src, m, Kind::ones));
    check_mul(make(src, m, Kind::random), make(src, m - 1, Kind::ones));
    check_mul(make(src, 3 * n / 4, Kind::ones), make(src, 3 * n / 4, Kind::random));
}
