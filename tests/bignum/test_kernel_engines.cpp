// Every kernel engine this machine has, against GMP, through the dispatched
// entry points (the linear kernels, and the schoolbook product, square and
// division built on them); and the engine the library loads with.
#include <gtest/gtest.h>

#include <algorithm>

#include "arith_oracle.h"
#include "bignum/kernels_select.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "frame/cpu.h"

using namespace zelph;
using namespace zelph::limbs;
using namespace zelph::testing;

namespace {

constexpr limb_t kMax = ~limb_t(0);

void expect_value(const Limbs& a, mpz_srcptr want, const char* what, size_t n) {
    Mpz got;
    mpz_of_limbs(got, a.data(), a.size());
    ASSERT_EQ(mpz_cmp(got, want), 0) << what << " on engine " << static_cast<int>(current_engine())
                                     << ", n = " << n << ": got " << hex(got) << " want " << hex(want);
}

// add_n, sub_n and the single-limb products of the active engine at every
// length up to 40 (both sides of the assembly threshold, every remainder of
// the unrolled loops), with all-ones operands for the longest carries.
void check_active_engine(OperandSource& src) {
    for (size_t n = 0; n <= 40; ++n) {
        for (int rep = 0; rep < 4; ++rep) {
            Limbs a = src.machine_limbs(n), b = src.machine_limbs(n);
            if (rep == 0) std::fill(a.begin(), a.end(), kMax);
            if (rep == 1) std::fill(b.begin(), b.end(), kMax);
            const limb_t picks[] = {0, 1, kMax, static_cast<limb_t>(src.next())};
            const limb_t v = picks[rep];
            Mpz za, zb, zv, mod, want;
            mpz_of_limbs(za, a.data(), n);
            mpz_of_limbs(zb, b.data(), n);
            mpz_of_limbs(zv, &v, 1);
            mpz_set_ui(mod, 0);
            mpz_setbit(mod, kLimbBits * n);

            Limbs r(n + 1);
            r[n] = add_n(r.data(), a.data(), b.data(), n);
            mpz_add(want, za, zb);
            expect_value(r, want, "add_n", n);

            // a - b + borrow * B^n
            r[n] = 0;
            const limb_t borrow = sub_n(r.data(), a.data(), b.data(), n);
            ASSERT_EQ(borrow, mpz_cmp(za, zb) < 0 ? 1u : 0u) << "sub_n borrow, n = " << n;
            mpz_sub(want, za, zb);
            if (borrow != 0) mpz_add(want, want, mod);
            expect_value(r, want, "sub_n", n);

            r[n] = mul_1(r.data(), a.data(), n, v);
            mpz_mul(want, za, zv);
            expect_value(r, want, "mul_1", n);

            std::copy(b.begin(), b.end(), r.begin());
            r[n] = addmul_1(r.data(), a.data(), n, v);
            mpz_set(want, zb);
            mpz_addmul(want, za, zv);
            expect_value(r, want, "addmul_1", n);

            // b - a v = low part - borrow B^n
            std::copy(b.begin(), b.end(), r.begin());
            const limb_t c = submul_1(r.data(), a.data(), n, v);
            r[n] = 0;
            Mpz zc;
            mpz_of_limbs(zc, &c, 1);
            mpz_set(want, zb);
            mpz_submul(want, za, zv);
            mpz_addmul(want, zc, mod);
            expect_value(r, want, "submul_1", n);
        }
    }
}

// Operand lengths of the schoolbook checks: every short length (each
// remainder of the two- and four-lane vectors), the sizes around the method
// thresholds, and both sides of the longest operand the column kernels take
// (512 limbs; longer ones are cut into pieces or run as rows).
std::vector<size_t> schoolbook_lengths() {
    std::vector<size_t> n;
    for (size_t i = 1; i <= 24; ++i) n.push_back(i);
    for (const size_t i : {31, 32, 33, 39, 40, 41, 63, 64, 65, 70}) n.push_back(i);
    return n;
}

// all_ones: every limb of a all ones, and of b too unless only_a. a_ones:
// a[first .. last) all ones on top of that (none by default).
struct LimbRange {
    size_t first = 0, last = 0;
};
void check_product(OperandSource& src, size_t an, size_t bn, bool all_ones, bool only_a = false,
                   LimbRange a_ones = {}) {
    Limbs a = src.machine_limbs(an), b = src.machine_limbs(bn);
    if (all_ones) {
        std::fill(a.begin(), a.end(), kMax);
        if (!only_a) std::fill(b.begin(), b.end(), kMax);
    }
    std::fill(a.begin() + std::min(a_ones.first, an), a.begin() + std::min(a_ones.last, an), kMax);
    Mpz za, zb, want;
    mpz_of_limbs(za, a.data(), an);
    mpz_of_limbs(zb, b.data(), bn);
    mpz_mul(want, za, zb);
    Limbs r(an + bn, 0x5A5A5A5A);
    mul_basecase(r.data(), a.data(), an, b.data(), bn);
    expect_value(r, want, "mul_basecase", an * 1000 + bn);
    if (an != bn) return;
    std::fill(r.begin(), r.end(), 0x5A5A5A5A);
    sqr_basecase(r.data(), a.data(), an);
    mpz_mul(want, za, za);
    expect_value(r, want, "sqr_basecase", an);
}

// Schoolbook products and squares of the active engine (fused column kernels
// where it has them) on ragged operands and on all-ones ones (the largest
// column sums and carries).
void check_active_schoolbook(OperandSource& src) {
    const std::vector<size_t> lengths = schoolbook_lengths();
    for (const size_t an : lengths)
        for (const size_t bn : lengths)
            if (bn <= an)
                for (const bool ones : {false, true}) check_product(src, an, bn, ones);
    const struct {
        size_t an, bn;
    } big[] = {{511, 511}, {512, 512}, {513, 513},  {1100, 3},
               {1100, 5},  {1100, 40}, {1030, 512}, {1030, 513}};
    for (const auto& s : big)
        for (const bool ones : {false, true}) check_product(src, s.an, s.bn, ones);
    // The balanced products with kernels of their own (8, 16 and 24 limbs on
    // x86-64 with ADX) and their neighbours, many ragged operands each, one
    // operand all ones against a ragged one, and a ragged one whose lower or
    // upper eight limbs are all ones (the kernels add the limbs of one block
    // of eight rows back after the next, carrying into the last window).
    const LimbRange blocks[] = {{0, 8}, {8, 16}, {8, 24}, {16, 24}};
    for (const size_t n : {7, 8, 9, 15, 16, 17, 23, 24, 25})
        for (int rep = 0; rep < 40; ++rep) {
            check_product(src, n, n, rep % 4 == 3, true);
            check_product(src, n, n, false, false, blocks[rep % 4]);
        }
}

// Products and squares through the size dispatch at the sizes where an
// engine has fixed Karatsuba code (32 and 64 limbs on x86-64 with ADX, and
// the sizes of 96 and 128 limbs built on them) and their neighbours: ragged,
// run-heavy operands, and operands whose halves are equal or differ in the
// lowest limb only, either way round (the halves' differences and the sign
// of their product).
void check_active_fixed_products(OperandSource& src) {
    for (const size_t n : {31, 32, 33, 63, 64, 65, 96, 128}) {
        for (int rep = 0; rep < 60; ++rep) {
            Limbs a = src.machine_limbs(n), b = src.machine_limbs(n);
            const size_t h = n / 2;
            if (rep % 6 == 4) {
                std::copy(a.begin(), a.begin() + h, a.begin() + (n - h));
                std::copy(b.begin() + (n - h), b.end(), b.begin());
                a[0] += rep % 12 == 4 ? 1 : 0;
                b[n - h] -= 1;
            }
            if (rep % 6 == 5) std::fill(a.begin(), a.end(), kMax);
            Mpz za, zb, want;
            mpz_of_limbs(za, a.data(), n);
            mpz_of_limbs(zb, b.data(), n);
            mpz_mul(want, za, zb);
            Limbs r(2 * n);
            mul(r.data(), a.data(), n, b.data(), n);
            expect_value(r, want, "mul", n);
            sqr(r.data(), a.data(), n);
            mpz_mul(want, za, za);
            expect_value(r, want, "sqr", n);
        }
    }
}

// Montgomery products x y / B^n mod m of the active engine (its REDC), for
// random odd moduli and the all-ones modulus B^n - 1 with x = y = m - 1.
void check_active_redc(OperandSource& src) {
    std::vector<size_t> lengths = schoolbook_lengths();
    for (const size_t i : {128, 512, 513}) lengths.push_back(i);
    for (const size_t n : lengths) {
        for (int rep = 0; rep < 3; ++rep) {
            Limbs m = src.machine_limbs(n);
            m[0] |= 1;
            m[n - 1] |= limb_t(1) << (kLimbBits - 1);
            if (rep == 0) std::fill(m.begin(), m.end(), kMax);
            Mpz zm, zx, zy, rinv, want;
            mpz_of_limbs(zm, m.data(), n);
            Limbs x = src.machine_limbs(n), y = src.machine_limbs(n);
            mpz_of_limbs(zx, x.data(), n);
            mpz_of_limbs(zy, y.data(), n);
            if (rep == 0) {
                mpz_sub_ui(zx, zm, 1);
                mpz_set(zy, zx);
            }
            mpz_mod(zx, zx, zm);
            mpz_mod(zy, zy, zm);
            std::fill(x.begin(), x.end(), 0);
            std::fill(y.begin(), y.end(), 0);
            mpz_export(x.data(), nullptr, -1, sizeof(limb_t), 0, 0, zx);
            mpz_export(y.data(), nullptr, -1, sizeof(limb_t), 0, 0, zy);
            mpz_set_ui(rinv, 0);
            mpz_setbit(rinv, kLimbBits * n);
            ASSERT_NE(mpz_invert(rinv, rinv, zm), 0);

            Montgomery ctx(Natural(m.data(), n));
            Limbs r(n);
            ctx.mul(r.data(), x.data(), y.data());
            mpz_mul(want, zx, zy);
            mpz_mul(want, want, rinv);
            mpz_mod(want, want, zm);
            expect_value(r, want, "Montgomery mul", n);
            ctx.sqr(r.data(), x.data());
            mpz_mul(want, zx, zx);
            mpz_mul(want, want, rinv);
            mpz_mod(want, want, zm);
            expect_value(r, want, "Montgomery sqr", n);
        }
    }
}

// The schoolbook product and square of the active engine: every length up to
// 40 against every length up to 9, random, all-ones and sparse operands
// (the doubled cross products of a square carry furthest when every limb is
// all ones), and operands whose lower or upper eight-limb blocks alone are all
// ones (the square kernels' later blocks add onto what the first one wrote),
// and the same for the lower or upper sixteen limbs (the squares built from
// the squares of their halves and twice the halves' product).
void check_active_basecase(OperandSource& src) {
    for (size_t an = 1; an <= 40; ++an) {
        for (int kind = 0; kind < 7; ++kind) {
            Limbs a = src.machine_limbs(an);
            if (kind == 1) std::fill(a.begin(), a.end(), kMax);
            if (kind == 2)
                for (size_t i = 0; i < an; ++i) a[i] = i % 3 == 0 ? 0 : (i % 3 == 1 ? kMax : a[i]);
            if (kind == 3) std::fill(a.begin(), a.begin() + std::min<size_t>(an, 8), kMax);
            if (kind == 4 && an > 8) std::fill(a.begin() + 8, a.end(), kMax);
            if (kind == 5) std::fill(a.begin(), a.begin() + std::min<size_t>(an, 16), kMax);
            if (kind == 6 && an > 16) std::fill(a.begin() + 16, a.end(), kMax);
            Mpz za, zb, want;
            mpz_of_limbs(za, a.data(), an);

            Limbs r(2 * an);
            sqr_basecase(r.data(), a.data(), an);
            mpz_mul(want, za, za);
            expect_value(r, want, "sqr_basecase", an);

            for (size_t bn = 1; bn <= std::min<size_t>(an, 9); ++bn) {
                Limbs b = src.machine_limbs(bn);
                if (kind == 1) std::fill(b.begin(), b.end(), kMax);
                mpz_of_limbs(zb, b.data(), bn);
                Limbs p(an + bn);
                mul_basecase(p.data(), a.data(), an, b.data(), bn);
                mpz_mul(want, za, zb);
                expect_value(p, want, "mul_basecase", an);
            }
        }
    }
}

// The schoolbook division of the active engine (its multiply-subtract rows):
// divisors of 2 to 12 limbs, random and with a top limb pattern that makes
// the quotient estimate B - 1 and the add-back likely.
void check_active_division(OperandSource& src) {
    for (size_t bn = 2; bn <= 12; ++bn) {
        for (size_t an = bn; an <= bn + 14; ++an) {
            for (int kind = 0; kind < 2; ++kind) {
                Limbs a = src.machine_limbs(an), b = src.machine_limbs(bn);
                b[bn - 1] |= limb_t(1) << (kLimbBits - 1 - an % 5);
                if (kind == 1) {
                    std::fill(b.begin(), b.end() - 1, limb_t(0));
                    for (size_t i = 0; i < an; ++i) a[i] = i % 2 == 0 ? kMax : 0;
                    std::copy(b.end() - 1, b.end(), a.end() - 1);
                }
                Limbs q(an - bn + 1), r(bn);
                divrem(q.data(), r.data(), a.data(), an, b.data(), bn);
                Mpz za, zb, wq, wr;
                mpz_of_limbs(za, a.data(), an);
                mpz_of_limbs(zb, b.data(), bn);
                mpz_tdiv_qr(wq, wr, za, zb);
                expect_value(q, wq, "divrem quotient", an);
                expect_value(r, wr, "divrem remainder", an);
            }
        }
    }
}

constexpr Engine kEngines[] = {Engine::portable, Engine::x86_64, Engine::x86_64_adx, Engine::x86_32_sse2,
                               Engine::x86_32_avx2};

}  // namespace

TEST(KernelEngines, LoadsWithTheFastestEngineTheProcessorHas) {
    const CpuFeatures& f = cpu_features();
#if defined(__x86_64__) && !defined(ZELPH_LIMB32)
    const Engine want = f.bmi2 && f.adx ? Engine::x86_64_adx : Engine::x86_64;
#elif defined(__i386__) || defined(__x86_64__)
    const Engine want = f.avx2 ? Engine::x86_32_avx2 : f.sse2 ? Engine::x86_32_sse2 : Engine::portable;
#else
    (void)f;
    const Engine want = Engine::portable;
#endif
    EXPECT_EQ(current_engine(), want);
    EXPECT_EQ(best_engine(), want);
}

TEST(KernelEngines, EveryAvailableEngineAgainstGmp) {
    OperandSource src(test_seed());
    int ran = 0;
    for (const Engine e : kEngines) {
        if (!select_engine(e)) {
            std::printf("engine %d not available here\n", static_cast<int>(e));
            continue;
        }
        ASSERT_EQ(current_engine(), e);
        ++ran;
        check_active_engine(src);
        check_active_basecase(src);
        check_active_division(src);
    }
    EXPECT_GE(ran, 1);  // the portable loops always
    select_engine(best_engine());
}

TEST(KernelEngines, SchoolbookAndMontgomeryOfEveryAvailableEngineAgainstGmp) {
    OperandSource src(test_seed());
    for (const Engine e : kEngines) {
        if (!select_engine(e)) continue;
        SCOPED_TRACE(static_cast<int>(e));
        check_active_schoolbook(src);
        check_active_fixed_products(src);
        check_active_redc(src);
    }
    select_engine(best_engine());
}
