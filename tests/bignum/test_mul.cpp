// Multiplication and squaring against GMP: every method boundary, unbalanced
// operands, high zero limbs, ragged lengths, and the export with its
// destination naming a source.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "bignum/kernels_select.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"
#include "support/address_limit.h"
#include "support/registers.h"
#include "zelph.h"

using namespace zelph;
using namespace zelph::limbs;
using namespace zelph::testing;
using namespace zelph::regio;

namespace {

Bytes product_of(BytesView a, BytesView b) {
    Mpz x, y, p;
    mpz_of(x, a);
    mpz_of(y, b);
    mpz_mul(p, x, y);
    return trimmed_bytes_of(p);
}

// Sizes around every method boundary, in machine limbs.
std::set<size_t> boundary_sizes() {
    std::set<size_t> sizes{1, 2, 3};
    std::vector<size_t> thresholds{kMulKaratsubaThreshold, kMulToom3Threshold,     kMulToom4Threshold,
                                   kSqrBasecaseThreshold,  kSqrKaratsubaThreshold, kSqrToom3Threshold};
    if (kSqrToom4Threshold < kSqrNttThreshold) thresholds.push_back(kSqrToom4Threshold);
    // Where Toom-3 and Toom-4 are chosen by whether their parts land on the
    // fixed 16- and 24-limb leaves: quarters of 64, thirds of 96, quarters of
    // 96 and 128, and the sizes next to them.
    for (const size_t n : {size_t(256), size_t(288), size_t(384), size_t(512)}) {
        sizes.insert(n - 1);
        sizes.insert(n);
        sizes.insert(n + 1);
    }
    for (const size_t t : thresholds) {
        // The recursions split near halves and thirds: their parts cross the
        // boundary at about 2t and 3t.
        for (const size_t m : {size_t(1), size_t(2), size_t(3)}) {
            for (const size_t d : {size_t(0), size_t(1), size_t(2)}) {
                sizes.insert(m * t - d);
                sizes.insert(m * t + d);
            }
        }
    }
    return sizes;
}

// Checks the kernel product of a (an limbs) and b (bn limbs), an >= bn.
void check_kernel_mul(const Limbs& a, const Limbs& b) {
    const size_t an = a.size(), bn = b.size();
    Limbs r(an + bn + 2, 0x5A5A);
    mul(r.data() + 1, a.data(), an, b.data(), bn);
    ASSERT_EQ(r[0], limb_t(0x5A5A)) << "wrote below the product";
    ASSERT_EQ(r[an + bn + 1], limb_t(0x5A5A)) << "wrote above the product";
    Mpz x, y, want, got;
    mpz_of_limbs(x, a.data(), an);
    mpz_of_limbs(y, b.data(), bn);
    mpz_mul(want, x, y);
    mpz_of_limbs(got, r.data() + 1, an + bn);
    ASSERT_EQ(mpz_cmp(got, want), 0) << an << " x " << bn;
}

void check_kernel_sqr(const Limbs& a) {
    const size_t n = a.size();
    Limbs r(2 * n + 2, 0x5A5A);
    sqr(r.data() + 1, a.data(), n);
    ASSERT_EQ(r[0], limb_t(0x5A5A));
    ASSERT_EQ(r[2 * n + 1], limb_t(0x5A5A));
    Mpz x, want, got;
    mpz_of_limbs(x, a.data(), n);
    mpz_mul(want, x, x);
    mpz_of_limbs(got, r.data() + 1, 2 * n);
    ASSERT_EQ(mpz_cmp(got, want), 0) << "square of " << n;
    // The product path with a and b the same array agrees.
    Limbs p(2 * n);
    mul(p.data(), a.data(), n, a.data(), n);
    ASSERT_TRUE(std::equal(p.begin(), p.end(), r.begin() + 1)) << n;
}

}  // namespace

TEST(Mul, Cases) {
    struct Case {
        Bytes a, b, want;
    };
    const Case cases[] = {
        {limbs_le({0xFFFFFFFF}), limbs_le({0xFFFFFFFF}), limbs_le({1, 0xFFFFFFFE})},
        {limbs_le({5, 0}), limbs_le({7}), limbs_le({35})},             // trimmed
        {limbs_le({0, 0, 0}), limbs_le({1, 2, 3, 4}), limbs_le({0})},  // zero of any length
        {limbs_le({1, 2, 3, 4}), limbs_le({0}), limbs_le({0})},
        {limbs_le({1, 2}) + "\x07\x07", limbs_le({3}) + "\x01", limbs_le({3, 6})},  // ragged bytes ignored
        {Bytes(), limbs_le({9}), limbs_le({0})},                                    // no whole limb: zero
        {Bytes("\x01\x02", 2), Bytes(), limbs_le({0})},
        {limbs_le({0, 1}), limbs_le({0, 1}), limbs_le({0, 0, 1})},
        {limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}),
         limbs_le({1, 0, 0, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF})},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        put(1, c.b);
        const int32_t a = 0, b = 1, r = 2;
        EXPECT_EQ(ZP_MUL(&a, &b, &r), 0);
        EXPECT_EQ(get(2), c.want);
        EXPECT_EQ(ZP_MUL(&b, &a, &r), 0);
        EXPECT_EQ(get(2), c.want);
        EXPECT_EQ(product_of(c.a, c.b), c.want);
    }
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

TEST(Mul, KernelAtEveryMethodBoundary) {
    OperandSource src(test_seed());
    const std::set<size_t> sizes = boundary_sizes();
    for (const size_t an : sizes) {
        // rep 2: every limb all ones (the sums of the middle coefficients
        // carry furthest); rep 3: the low half zero and the high half all
        // ones (the differences of the halves are largest).
        for (int rep = 0; rep < 4; ++rep) {
            select_product_loops(rep % 2 == 0);  // odd reps on the portable loops
            Limbs a = src.machine_limbs(an);
            if (rep == 0) a.back() |= limb_t(1) << (kLimbBits - 1);
            if (rep >= 2)
                for (size_t i = 0; i < an; ++i) a[i] = rep == 2 || 2 * i >= an ? ~limb_t(0) : 0;
            check_kernel_sqr(a);
            check_kernel_mul(a, a);
            // Balanced and nearly balanced, then every boundary size as the
            // smaller operand.
            for (const size_t bn : sizes) {
                if (bn > an) break;
                if (rep == 1 && bn + 3 < an && bn * 4 > an) continue;
                Limbs b = src.machine_limbs(bn);
                if (rep >= 2)
                    for (size_t i = 0; i < bn; ++i) b[i] = rep == 2 || 2 * i < bn ? ~limb_t(0) : 0;
                check_kernel_mul(a, b);
            }
        }
    }
}

// Unequal operands at the bounds of each shape rule: the balanced product
// and a piece below 5 : 4, Toom-3/2 to 7 : 4, Toom-4/2 to 2 : 1, pieces of
// twice the smaller operand above, each side of the thresholds of the
// smaller operand (128 and 160: exactly 2 : 1 with and without Toom-4/2);
// random, all-ones and half-zero operands, on the engine's loops and the
// portable ones.
TEST(Mul, KernelUnbalancedShapesAtEveryRuleBound) {
    OperandSource src(test_seed());
    std::set<size_t> smaller{89, 96, 128, 160, 177, 353, 706};
    for (const size_t t : {kMulToom32Threshold, kMulToom42Threshold, kMulToom3Threshold, kMulToom4Threshold})
        for (const size_t d : {size_t(0), size_t(1), size_t(2)}) {
            smaller.insert(t - d);
            smaller.insert(t + d);
        }
    for (const size_t bn : smaller) {
        std::set<size_t> longer;
        // Ratios in quarters: 5 : 4 and 7 : 4 are rule bounds, 2 : 1 the
        // top of Toom-4/2, 9 : 4 and above pieces of 2 bn with a last piece
        // of every kind.
        for (const size_t q : {size_t(5), size_t(6), size_t(7), size_t(8), size_t(9), size_t(10), size_t(13),
                               size_t(16), size_t(17)})
            for (const size_t d : {size_t(0), size_t(1)}) {
                longer.insert(q * bn / 4 - d);
                longer.insert(q * bn / 4 + d);
            }
        longer.insert(bn + 1);
        for (const size_t an : longer) {
            for (int rep = 0; rep < 3; ++rep) {
                select_product_loops(rep != 1);
                Limbs a = src.machine_limbs(an), b = src.machine_limbs(bn);
                if (rep == 2) {
                    std::fill(a.begin(), a.end(), ~limb_t(0));
                    for (size_t i = 0; i < bn; ++i) b[i] = 2 * i < bn ? ~limb_t(0) : 0;
                }
                check_kernel_mul(a, b);
                if (rep == 2) check_kernel_mul(a, Limbs(bn, ~limb_t(0)));
            }
        }
    }
    select_product_loops(true);
}

TEST(Mul, KernelTakesTheOperandsInEitherOrder) {
    OperandSource src(test_seed());
    for (const size_t bn : {size_t(5), kMulKaratsubaThreshold + 3, kMulToom3Threshold + 1}) {
        const Limbs a = src.machine_limbs(bn / 2 + 1);
        const Limbs b = src.machine_limbs(bn);
        Limbs r1(a.size() + b.size()), r2(r1.size());
        mul(r1.data(), a.data(), a.size(), b.data(), b.size());
        mul(r2.data(), b.data(), b.size(), a.data(), a.size());
        EXPECT_EQ(r1, r2);
    }
    Limbs r(3, 7);
    const Limbs a(3, 9);
    mul(r.data(), a.data(), 3, nullptr, 0);
    EXPECT_EQ(r, Limbs(3, 0));
}

TEST(Mul, KernelAllOnesAndPowersOfTwo) {
    // Maximal carries in every partial product and in the recombination.
    for (const size_t n : boundary_sizes()) {
        const Limbs ones(n, ~limb_t(0));
        check_kernel_sqr(ones);
        check_kernel_mul(ones, ones);
        check_kernel_mul(ones, Limbs(std::max<size_t>(1, n / 2), ~limb_t(0)));
        Limbs pow(n, 0);
        pow.back() = limb_t(1) << (kLimbBits - 1);
        check_kernel_sqr(pow);
        check_kernel_mul(pow, ones);
    }
}

TEST(Mul, KernelRandomShapes) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 300; ++iter) {
        select_product_loops(iter % 3 != 0);  // the portable loops too
        const size_t an = src.size(iter % 10 == 0 ? 1500 : 400);
        const size_t bn = 1 + src.below(an);
        Limbs a = src.machine_limbs(an);
        Limbs b = src.machine_limbs(bn);
        check_kernel_mul(a, b);
        if (iter % 4 == 0) check_kernel_sqr(a);
    }
}

TEST(Mul, ProductsAgainstGmpWithExactBytes) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 400; ++iter) {
        const size_t an = src.size(iter % 20 == 0 ? 3000 : 300);
        const size_t bn = src.below(4) == 0 ? an : src.size(iter % 20 == 0 ? 3000 : 300);
        const Bytes a = src.operand(an);
        const Bytes b = src.operand(bn);
        Bytes r = "junk";
        z_Mul(a, b, r);
        ASSERT_EQ(r, product_of(a, b)) << a.size() << " x " << b.size() << " bytes";
        // Squares: one register for both operands.
        z_Mul(a, a, r);
        ASSERT_EQ(r, product_of(a, a)) << a.size() << " bytes squared";
    }
}

TEST(Mul, OddAndEvenRegisterLimbCountsAtBoundaries) {
    // Register limb counts straddle the machine-limb boundaries: with 64-bit
    // machine limbs an odd count leaves half a machine limb empty. The
    // operands' bytes are read in place as machine limbs where they lie
    // aligned and their top machine limb is whole, and copied otherwise: each
    // operand also lies at an odd address, or with a zero limb above it
    // (which fills an odd count's half limb), with ragged bytes after that.
    // The fixed-size schoolbook kernels are called directly where the engine
    // in use has them; a quarter of the products run on the portable loops.
    struct Layout {
        size_t offset;  // from an allocation's aligned start
        Bytes above;
    };
    const Layout layouts[] = {
        {0, ""}, {0, Bytes(4, '\0')}, {0, Bytes("\0\0\0\0\x05", 5)},
        {3, ""}, {4, Bytes(4, '\0')}, {1, "\x09"},
    };
    const auto laid_out = [](Bytes& storage, const Bytes& v, const Layout& l) {
        storage = Bytes(l.offset, '\x77') + v + l.above;
        return BytesView(storage).substr(l.offset);
    };
    OperandSource src(test_seed());
    size_t k = 0;
    for (const size_t t : boundary_sizes()) {
        for (const size_t words : {kWordsPerLimb * t - 1, kWordsPerLimb * t, kWordsPerLimb * t + 1}) {
            if (words == 0) continue;
            select_product_loops(k % 4 != 3);  // the portable loops too
            Bytes sa, sb;
            const Layout& la = layouts[k++ % std::size(layouts)];
            const BytesView a = laid_out(sa, src.operand(words), la);
            const BytesView b = laid_out(sb, src.operand(words - src.below(std::min<size_t>(words, 3))),
                                         layouts[(k + src.below(3)) % std::size(layouts)]);
            Bytes r;
            z_Mul(a, b, r);
            ASSERT_EQ(r, product_of(a, b)) << words << " words, a at offset " << la.offset;
            z_Mul(a, a, r);
            ASSERT_EQ(r, product_of(a, a)) << words << " words, a at offset " << la.offset;
        }
    }
}

// Products below the transform's sizes are computed in the destination's own
// storage when it has the room: whatever the destination held and however
// much storage it has, the result is the trimmed product and nothing else.
TEST(Mul, DestinationStorageOfEveryKind) {
    OperandSource src(test_seed());
    // Every size of the schoolbook path, then Karatsuba and Toom sizes, whose
    // products are computed in the destination's storage too.
    std::vector<size_t> sizes;
    for (size_t words = 1; words <= 2 * 48 + 2; ++words) sizes.push_back(words);
    for (const size_t limbs : {kMulToom3Threshold - 1, kMulToom3Threshold, kMulToom4Threshold + 1})
        sizes.push_back(kWordsPerLimb * limbs - 1);
    for (const size_t words : sizes) {
        const Bytes a = src.operand(words);
        const Bytes b = src.operand(words - src.below(std::min<size_t>(words, 4)));
        for (const bool square : {false, true}) {
            const Bytes want = product_of(a, square ? a : b);
            for (int kind = 0; kind < 5; ++kind) {
                Bytes r;
                if (kind == 1) r = Bytes(want.size() + 8, '\x5A');  // longer than the product
                if (kind == 2) r.reserve(want.size());              // just the room
                if (kind == 3) r.reserve(4 * want.size() + 64);     // far more than the room
                if (kind == 4) r = Bytes(std::max<size_t>(want.size(), 8) - 7, '\xA5');  // shorter
                z_Mul(a, square ? a : b, r);
                ASSERT_EQ(r, want) << words << " words, destination kind " << kind
                                   << (square ? ", square" : "");
            }
        }
    }
}

TEST(Mul, DestinationMayNameASource) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 60; ++iter) {
        const Bytes a = src.operand(src.size(600));
        const Bytes b = src.operand(src.size(600));
        const int32_t r0 = 0, r1 = 1, r2 = 2;
        const Bytes ab = product_of(a, b);
        put(0, a);
        put(1, b);
        ASSERT_EQ(ZP_MUL(&r0, &r1, &r0), 0);
        ASSERT_EQ(get(0), ab);
        ASSERT_EQ(get(1), b);
        put(0, a);
        ASSERT_EQ(ZP_MUL(&r0, &r1, &r1), 0);
        ASSERT_EQ(get(1), ab);
        ASSERT_EQ(get(0), a);
        // Square into itself, and square from two registers with equal bytes.
        const Bytes aa = product_of(a, a);
        put(2, a);
        ASSERT_EQ(ZP_MUL(&r2, &r2, &r2), 0);
        ASSERT_EQ(get(2), aa);
        put(1, a);
        ASSERT_EQ(ZP_MUL(&r0, &r1, &r2), 0);
        ASSERT_EQ(get(2), aa);
    }
}

// z_Mul squares when the two operands hold one value, found by comparing
// their significant words: operands that are equal only up to zero words or
// trailing bytes on top must square, ones that differ in any significant byte
// must not. Sizes below and above the export's 2 KiB lock limit and the
// squaring thresholds.
TEST(Mul, OperandsEqualOrNearlyEqualInTwoStrings) {
    OperandSource src(test_seed());
    for (const size_t words : {size_t(1), size_t(7), size_t(32), size_t(300), size_t(700), size_t(2000)}) {
        Bytes a = src.operand(words);
        a[4 * words - 1] |= 1;  // a significant top word
        const auto changed = [&](size_t at) {
            Bytes c = a;
            c[at] ^= 0x10;
            return c;
        };
        const Bytes twins[] = {a,
                               a + Bytes(4, '\0'),
                               a + Bytes(12, '\0'),
                               a + "\x7f",
                               a + Bytes("\0\0\0\0\x01\x02", 6),
                               changed(0),
                               changed(4 * words / 2),
                               changed(4 * words - 1),
                               a.substr(0, 4 * words - 4)};
        for (const Bytes& b : twins) {
            Bytes r;
            const int32_t r0 = 0, r1 = 1, r2 = 2;
            z_Mul(a, b, r);
            ASSERT_EQ(r, product_of(a, b)) << words << " words, " << b.size() << " bytes";
            z_Mul(b, a, r);
            ASSERT_EQ(r, product_of(a, b)) << words << " words, " << b.size() << " bytes";
            put(0, a);
            put(1, b);
            ASSERT_EQ(ZP_MUL(&r0, &r1, &r2), 0);
            ASSERT_EQ(get(2), product_of(a, b)) << words << " words, " << b.size() << " bytes";
        }
    }
}

// A product of a few tens of megabytes: exercises the deepest recursion.
TEST(Mul, HugeOperands) {
    OperandSource src(test_seed());
    const size_t words = (std::size_t(3) << 20) / 4 + 3;  // about 3 MB each
    const Bytes a = src.operand(words);
    const Bytes b = src.operand(words - 5);
    Bytes r;
    z_Mul(a, b, r);
    ASSERT_EQ(r, product_of(a, b));
}

// A product whose storage cannot be had: -1, and every register as it was.
TEST(Mul, ExhaustedStorageWritesNothing) {
#if !defined(ZELPH_TEST_ADDRESS_LIMIT)
    GTEST_SKIP() << "needs an address-space limit (Linux, no sanitizer)";
#else
    OperandSource src(test_seed());
    const Bytes a = src.operand((size_t(2) << 20) / 4);
    const Bytes b = src.operand((size_t(2) << 20) / 4);
    put(0, a);
    put(1, b);
    put(2, "keep");
    const int32_t r0 = 0, r1 = 1, r2 = 2;
    int32_t rc = 0, rc_self = 0;
    // Room for the operand copies, not for the product and its scratch.
    ASSERT_NO_FATAL_FAILURE(test::with_address_limit(size_t(8) << 20, [&] {
        rc = ZP_MUL(&r0, &r1, &r2);
        rc_self = ZP_MUL(&r0, &r0, &r0);
    }));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(rc_self, -1);
    EXPECT_EQ(get(0), a);
    EXPECT_EQ(get(1), b);
    EXPECT_EQ(get(2), "keep");
    // With the storage back the same call works.
    EXPECT_EQ(ZP_MUL(&r0, &r1, &r2), 0);
    EXPECT_EQ(get(2), product_of(a, b));
#endif
}
