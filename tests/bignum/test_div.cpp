// Division: the limb kernels against GMP (schoolbook and divide-and-conquer
// sizes, the rare correction paths), z_DivMod and z_Mod against the
// bit-serial reference byte for byte, and the ZP_DIV / ZP_MOD exports.
#include <gmp.h>
#include <gtest/gtest.h>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"
#include "frame/state.h"
#include "reference_arith.h"
#include "support/address_limit.h"
#include "support/registers.h"
#include "zelph.h"

using namespace zelph;
using namespace zelph::testing;
using namespace zelph::regio;
using limbs::limb_t;
using limbs::Limbs;

namespace {

constexpr limb_t kTopBit = limb_t(1) << (limbs::kLimbBits - 1);

using DivremFn = void (*)(limb_t*, limb_t*, const limb_t*, size_t, const limb_t*, size_t);

// Checks divrem(a, b) (or another division of its contract) against GMP's
// quotient and remainder.
void check_divrem(const Limbs& a, const Limbs& b, DivremFn divrem = limbs::divrem) {
    const size_t an = a.size(), bn = b.size();
    Limbs q(an - bn + 1), r(bn);
    divrem(q.data(), r.data(), a.data(), an, b.data(), bn);
    Mpz x, y, eq, er, gq, gr;
    mpz_of_limbs(x, a.data(), an);
    mpz_of_limbs(y, b.data(), bn);
    mpz_tdiv_qr(eq, er, x, y);
    mpz_of_limbs(gq, q.data(), q.size());
    mpz_of_limbs(gr, r.data(), r.size());
    ASSERT_EQ(mpz_cmp(gq, eq), 0) << "an=" << an << " bn=" << bn << " a=" << hex(x) << " b=" << hex(y);
    ASSERT_EQ(mpz_cmp(gr, er), 0) << "an=" << an << " bn=" << bn << " a=" << hex(x) << " b=" << hex(y);
}

Limbs nonzero_top(OperandSource& src, size_t n) {
    Limbs v = src.machine_limbs(n);
    if (v[n - 1] == 0) v[n - 1] = 1 + static_cast<limb_t>(src.next() % 1000);
    return v;
}

}  // namespace

TEST(Div, ReciprocalsAndQuotientSteps) {
    // The constant-evaluated reciprocal (the runtime one is checked below):
    // floor((B^2 - 1) / d) - B is B - 1 for d = B / 2 and 1 for d = B - 1.
    static_assert(limbs::reciprocal_2by1(kTopBit) == ~limb_t(0));
    static_assert(limbs::reciprocal_2by1(~limb_t(0)) == 1);
    OperandSource src(test_seed());
    const limb_t ones = ~limb_t(0);
    const limb_t edges[][2] = {{kTopBit, 0}, {kTopBit, ones}, {ones, ones}, {ones, 0}, {kTopBit + 1, 1}};
    for (int round = 0; round < 20000; ++round) {
        limb_t d1, d0;
        if (round < 5) {
            d1 = edges[round][0];
            d0 = edges[round][1];
        } else {
            const Limbs r = src.machine_limbs(2);
            d1 = r[1] | kTopBit;
            d0 = r[0];
        }
        // v = floor((B^3 - 1) / <d1, d0>) - B and floor((B^2 - 1) / d1) - B.
        const Limbs d{d0, d1};
        Mpz num, den, want, got, b;
        mpz_set_ui(b, 1);
        mpz_mul_2exp(b, b, limbs::kLimbBits);
        mpz_ui_pow_ui(num, 2, 3 * limbs::kLimbBits);
        mpz_sub_ui(num, num, 1);
        mpz_of_limbs(den, d.data(), 2);
        mpz_fdiv_q(want, num, den);
        mpz_sub(want, want, b);
        const limb_t v3 = limbs::reciprocal_3by2(d1, d0);
        mpz_of_limbs(got, &v3, 1);
        ASSERT_EQ(mpz_cmp(got, want), 0) << hex(den);
        mpz_ui_pow_ui(num, 2, 2 * limbs::kLimbBits);
        mpz_sub_ui(num, num, 1);
        mpz_of_limbs(den, &d1, 1);
        mpz_fdiv_q(want, num, den);
        mpz_sub(want, want, b);
        const limb_t v2 = limbs::reciprocal_2by1(d1);
        mpz_of_limbs(got, &v2, 1);
        ASSERT_EQ(mpz_cmp(got, want), 0) << hex(den);
        // One 3-by-2 and one 2-by-1 step on a numerator just below the limit.
        Limbs n = src.machine_limbs(3);
        if (n[2] > d1 || (n[2] == d1 && n[1] >= d0)) {  // <n2, n1> must be below <d1, d0>
            if (d0 != 0) {
                n[2] = d1;
                n[1] = d0 - 1;
            } else {
                n[2] = d1 - 1;
            }
        }
        limb_t r1, r0;
        const limb_t q3 = limbs::div_3by2(r1, r0, n[2], n[1], n[0], d1, d0, v3);
        Mpz nn, qq, rr;
        mpz_of_limbs(nn, n.data(), 3);
        mpz_of_limbs(den, d.data(), 2);
        mpz_tdiv_qr(qq, rr, nn, den);
        mpz_of_limbs(got, &q3, 1);
        ASSERT_EQ(mpz_cmp(got, qq), 0);
        const Limbs rem{r0, r1};
        mpz_of_limbs(got, rem.data(), 2);
        ASSERT_EQ(mpz_cmp(got, rr), 0);
        // Every fourth round the largest numerator, <d1 - 1, B - 1>: the
        // step's double-limb sum carries in both limbs.
        const limb_t hi = round % 4 == 0 ? d1 - 1 : n[2] < d1 ? n[2] : d1 - 1;
        const limb_t lo = round % 4 == 0 ? ones : n[1];
        limb_t r;
        const limb_t q2 = limbs::div_2by1(r, hi, lo, d1, v2);
        const Limbs two{lo, hi};
        mpz_of_limbs(nn, two.data(), 2);
        mpz_of_limbs(den, &d1, 1);
        mpz_tdiv_qr(qq, rr, nn, den);
        mpz_of_limbs(got, &q2, 1);
        ASSERT_EQ(mpz_cmp(got, qq), 0);
        mpz_of_limbs(got, &r, 1);
        ASSERT_EQ(mpz_cmp(got, rr), 0);
    }
}

TEST(Div, DivremOneAgainstGmp) {
    OperandSource src(test_seed());
    const limb_t divisors[] = {
        1, 2, 3, 10, kTopBit, kTopBit + 1, ~limb_t(0), ~limb_t(0) - 1, limb_t(1) << 17};
    for (int round = 0; round < 400; ++round) {
        const size_t n = src.size(60);
        const Limbs a = src.machine_limbs(n);
        limb_t d = round < 90 ? divisors[round % 9] : src.machine_limbs(1)[0];
        if (d == 0) d = 7;
        Limbs q(n);
        const limb_t rem = limbs::divrem_1(q.data(), a.data(), n, d);
        Limbs inplace = a;
        const limb_t rem2 = limbs::divrem_1(inplace.data(), inplace.data(), n, d);
        EXPECT_EQ(rem, rem2);
        EXPECT_EQ(q, inplace);
        EXPECT_EQ(limbs::mod_1(a.data(), n, limbs::Divisor1(d)), rem) << "n " << n << " d " << d;
        Mpz x, y, eq, er, gq;
        mpz_of_limbs(x, a.data(), n);
        mpz_of_limbs(y, &d, 1);
        mpz_tdiv_qr(eq, er, x, y);
        mpz_of_limbs(gq, q.data(), n);
        ASSERT_EQ(mpz_cmp(gq, eq), 0) << hex(x) << " / " << hex(y);
        Limbs rr{rem};
        Mpz gr;
        mpz_of_limbs(gr, rr.data(), 1);
        ASSERT_EQ(mpz_cmp(gr, er), 0) << hex(x) << " / " << hex(y);
    }
}

TEST(Div, DivremAgainstGmp) {
    OperandSource src(test_seed());
    // Small and medium sizes: every normalisation shift, long runs of ones
    // and zeros in both operands.
    for (int round = 0; round < 3000; ++round) {
        const size_t bn = src.size(30);
        const size_t an = bn + src.below(40);
        check_divrem(nonzero_top(src, an), nonzero_top(src, bn));
        if (HasFatalFailure()) return;
    }
    // Divisor and quotient sizes on both sides of the divide-and-conquer
    // threshold, balanced and unbalanced.
    const size_t sizes[][2] = {{64, 32},   {65, 32},   {70, 33},   {100, 40},  {160, 80},
                               {161, 80},  {300, 150}, {400, 100}, {500, 240}, {700, 260},
                               {260, 200}, {330, 170}, {900, 300}, {1000, 81}, {2000, 700}};
    for (const auto& s : sizes) {
        for (int k = 0; k < 3; ++k) {
            check_divrem(nonzero_top(src, s[0]), nonzero_top(src, s[1]));
            if (HasFatalFailure()) return;
        }
    }
    // The same at the threshold this build has: the recursion's halves and
    // quarters on both sides of it.
    const size_t t = limbs::kDcDivThreshold;
    const size_t around[][2] = {
        {2 * t - 1, t - 1},     {2 * t, t},     {2 * t + 1, t},         {3 * t, t + 1},
        {4 * t - 2, 2 * t - 1}, {4 * t, 2 * t}, {4 * t + 3, 2 * t + 1}, {8 * t, 4 * t + 1}};
    for (const auto& s : around) {
        for (int k = 0; k < 3; ++k) {
            Limbs a = nonzero_top(src, s[0]), b = nonzero_top(src, s[1]);
            if (k == 2) {  // all-ones operands: every estimate at its largest
                std::fill(a.begin(), a.end(), ~limb_t(0));
                std::fill(b.begin(), b.end(), ~limb_t(0));
            }
            check_divrem(a, b);
            if (HasFatalFailure()) return;
        }
    }
}

// The Newton division, called directly from sizes where its reciprocal is
// one long division up to quotients longer than the divisor (blocks), and
// through divrem at its threshold. Divisors with top limb 1 (the largest
// shift) and all ones (reciprocal B^n + 1), run-heavy operands, and
// dividends q b + r with r = 0 and r = b - 1, where the correction steps
// run in both directions.
TEST(Div, NewtonAgainstGmp) {
    OperandSource src(test_seed());
    const size_t t = limbs::kDivNewtonThreshold;
    struct Shape {
        size_t an, bn;
        DivremFn fn;
    };
    const Shape shapes[] = {{130, 64, limbs::divrem_newton},           {131, 65, limbs::divrem_newton},
                            {200, 120, limbs::divrem_newton},          {300, 120, limbs::divrem_newton},
                            {1000, 129, limbs::divrem_newton},         {1200, 700, limbs::divrem_newton},
                            {2000, 1999, limbs::divrem_newton},        {5000, 1100, limbs::divrem_newton},
                            {t / 3 + t - 1, t / 3, limbs::divrem},     {t / 3 + t, t / 3, limbs::divrem},
                            {t / 3 + t + 1, t / 3 - 1, limbs::divrem}, {2 * t + 7, t + 3, limbs::divrem}};
    for (const Shape& sh : shapes) {
        for (int kind = 0; kind < 6; ++kind) {
            Limbs a = nonzero_top(src, sh.an), b = nonzero_top(src, sh.bn);
            if (kind == 1) b.back() = 1;
            if (kind == 2) std::fill(b.begin(), b.end(), ~limb_t(0));
            if (kind >= 4) {
                // a := q b + r, q of an - bn limbs, r = 0 or b - 1.
                const Limbs q = nonzero_top(src, sh.an - sh.bn);
                Mpz x, y, z;
                mpz_of_limbs(y, b.data(), b.size());
                mpz_of_limbs(z, q.data(), q.size());
                mpz_mul(x, y, z);
                if (kind == 5) {
                    mpz_add(x, x, y);
                    mpz_sub_ui(x, x, 1);
                }
                a.assign(sh.an + 1, 0);
                size_t count = 0;
                mpz_export(a.data(), &count, -1, sizeof(limb_t), 0, 0, x);
                a.resize(count);
            }
            check_divrem(a, b, sh.fn);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Div, DivremCorrectionPaths) {
    OperandSource src(test_seed());
    for (int round = 0; round < 2000; ++round) {
        const size_t bn = 2 + src.below(round < 1500 ? 8 : 200);
        // Divisor with its top bit set and all-ones low limbs; dividend the
        // top two divisor limbs times a limb q, then zeros. The 3-by-2
        // estimate is q, the true quotient limb q - 1: the add-back path.
        Limbs b(bn, ~limb_t(0));
        b[bn - 1] = src.machine_limbs(1)[0] | kTopBit;
        b[bn - 2] = src.machine_limbs(1)[0];
        const limb_t qd = src.machine_limbs(1)[0] | 1;
        Limbs a(bn + 1, 0);
        const limbs::dlimb_t lo = limbs::dlimb_t(b[bn - 2]) * qd;
        const limbs::dlimb_t hi = limbs::dlimb_t(b[bn - 1]) * qd + (lo >> limbs::kLimbBits);
        a[bn - 2] = static_cast<limb_t>(lo);
        a[bn - 1] = static_cast<limb_t>(hi);
        a[bn] = static_cast<limb_t>(hi >> limbs::kLimbBits);
        check_divrem(a, b);
        // The same with limbs below: the steps after the add-back go on
        // from the corrected remainder.
        Limbs below = src.machine_limbs(1 + src.below(4));
        below.insert(below.end(), a.begin(), a.end());
        check_divrem(below, b);
        // Dividend whose top limbs equal the divisor's: the quotient limb
        // B - 1 that the 3-by-2 step cannot produce.
        Limbs c = src.machine_limbs(bn + 1 + src.below(3));
        const size_t cn = c.size();
        const Limbs d = nonzero_top(src, bn);
        c[cn - 1] = d[bn - 1];
        c[cn - 2] = d[bn - 2];
        check_divrem(c, d);
        // That case at a later step: (q1 e + e - 1) B^m + low, m >= 2, whose
        // step with quotient q1 leaves the remainder e - 1 (top limbs those
        // of e, whose low limbs are not all zero). Plain random limbs, so
        // the remainder differs from the dividend's limbs it replaces.
        {
            Limbs f(bn);
            for (limb_t& l : f) l = static_cast<limb_t>(src.next()) | 1;
            Mpz x, y, t;
            mpz_of_limbs(y, f.data(), bn);
            const limb_t q1 = static_cast<limb_t>(src.next());
            mpz_of_limbs(t, &q1, 1);
            mpz_mul(x, y, t);
            mpz_add(x, x, y);
            mpz_sub_ui(x, x, 1);
            Limbs low(2 + src.below(3));
            for (limb_t& l : low) l = static_cast<limb_t>(src.next());
            mpz_mul_2exp(x, x, low.size() * limbs::kLimbBits);
            mpz_of_limbs(t, low.data(), low.size());
            mpz_add(x, x, t);
            Limbs e((mpz_sizeinbase(x, 2) + limbs::kLimbBits - 1) / limbs::kLimbBits, 0);
            size_t count = 0;
            mpz_export(e.data(), &count, -1, sizeof(limb_t), 0, 0, x);
            e.resize(count);
            check_divrem(e, f);
        }
        if (HasFatalFailure()) return;
    }
}

TEST(Div, DivModMatchesBitSerialReference) {
    OperandSource src(test_seed());
    for (int round = 0; round < 4000; ++round) {
        // Every fourth dividend long enough for the two-limb remainder loop.
        const Bytes a = src.operand(src.below(round % 4 == 1 ? 40 : 14));
        Bytes b = src.operand(1 + src.below(round % 3 == 0 ? 14 : 5));
        if (z_IsZero(b)) b = one_limb(static_cast<uint32_t>(1 + src.below(9)));
        reference::Words rq, rr;
        reference::divmod(reference::words_of(a), reference::words_of(b), rq, rr);
        Bytes q = "unwritten", r = "unwritten";
        z_DivMod(a, b, q, r);
        ASSERT_EQ(q, reference::bytes_of(rq)) << "round " << round;
        ASSERT_EQ(r, reference::bytes_of(rr)) << "round " << round;
        Bytes m;
        z_Mod(a, b, m);
        ASSERT_EQ(m, r);
        // One destination for both: the remainder when a < b, else the quotient.
        Bytes both;
        z_DivMod(a, b, both, both);
        ASSERT_EQ(both, reference::is_less(reference::words_of(a), reference::words_of(b)) ? r : q);
    }
}

TEST(Div, DivModCases) {
    struct Case {
        const char* what;
        Bytes a, b, q, r;
    };
    const Case cases[] = {
        {"dividend below divisor keeps its limbs", limbs_le({5, 0}), limbs_le({7}), limbs_le({0}),
         limbs_le({5, 0})},
        {"zero of three limbs", limbs_le({0, 0, 0}), limbs_le({7}), limbs_le({0}), limbs_le({0, 0, 0})},
        {"equal values", limbs_le({5, 0}), limbs_le({5}), limbs_le({1}), limbs_le({0})},
        {"divisor one", limbs_le({9, 0, 0}), limbs_le({1}), limbs_le({9}), limbs_le({0})},
        {"2^64 by 3", limbs_le({0, 0, 1}), limbs_le({3}), limbs_le({0x55555555, 0x55555555}), limbs_le({1})},
        {"divisor with high zero limbs", limbs_le({20, 0}), limbs_le({7, 0, 0, 0}), limbs_le({2}),
         limbs_le({6})},
        {"ragged dividend below divisor: whole limbs only", limbs_le({5}) + "\xAA", limbs_le({7}),
         limbs_le({0}), limbs_le({5})},
        {"dividend without a whole limb", Bytes("\x01\x02\x03", 3), limbs_le({7}), limbs_le({0}),
         limbs_le({0})},
        {"empty dividend", Bytes(), limbs_le({7}), limbs_le({0}), limbs_le({0})},
        {"ragged divisor", limbs_le({20}), limbs_le({7}) + "\x01\x02", limbs_le({2}), limbs_le({6})},
        {"remainder trimmed", limbs_le({3, 0, 1}), limbs_le({0, 0, 1}), limbs_le({1}), limbs_le({3})},
        {"top limbs all ones", limbs_le({~0u, ~0u, ~0u, ~0u}), limbs_le({~0u, ~0u}), limbs_le({1, 0, 1}),
         limbs_le({0})},
        // Divisors of at most one machine limb, divided from the register's
        // bytes: dividends of an odd word count (a half top limb), a
        // normalised divisor and one with a shift.
        {"odd words by a shifted divisor", limbs_le({1, 2, 3}), limbs_le({7}), limbs_le({0, 0x6db6db6e}),
         limbs_le({1})},
        {"odd words of ones by two words of ones", limbs_le({~0u, ~0u, ~0u}), limbs_le({~0u, ~0u}),
         limbs_le({0, 1}), limbs_le({~0u})},
        {"odd words by a divisor with its top bit set", limbs_le({5, 0, 0x80000000}),
         limbs_le({~0u, 0x80000001}), limbs_le({0xfffffffc}), limbs_le({1, 9})},
    };
    for (const Case& c : cases) {
        Bytes q, r;
        z_DivMod(c.a, c.b, q, r);
        EXPECT_EQ(q, c.q) << c.what;
        EXPECT_EQ(r, c.r) << c.what;
        Bytes m;
        z_Mod(c.a, c.b, m);
        EXPECT_EQ(m, c.r) << c.what;
    }
    // A zero divisor is outside the contract: nothing is written.
    Bytes q = "keep", r = "keep";
    z_DivMod(limbs_le({5}), limbs_le({0, 0}), q, r);
    z_Mod(limbs_le({5}), Bytes(), r);
    EXPECT_EQ(q, "keep");
    EXPECT_EQ(r, "keep");
}

TEST(Div, Exports) {
    const int32_t a = 0, b = 1, q = 2, r = 3;
    // Zero divisors of every form: bit 0x1, result 1, nothing written.
    const Bytes zeros[] = {Bytes(), limbs_le({0}), limbs_le({0, 0, 0}), Bytes("\x05\x00", 2)};
    for (const Bytes& z : zeros) {
        put(a, limbs_le({9}));
        put(b, z);
        put(q, "q");
        put(r, "r");
        error_word();
        EXPECT_EQ(ZP_DIV(&a, &b, &q, &r), 1);
        EXPECT_EQ(error_word(), kErrDivByZero);
        EXPECT_EQ(get(q), "q");
        EXPECT_EQ(get(r), "r");
        EXPECT_EQ(ZP_MOD(&a, &b, &r), 1);
        EXPECT_EQ(error_word(), 0u);
        EXPECT_EQ(get(r), "r");
    }
    // 100 = 7 * 14 + 2.
    put(a, limbs_le({100, 0}));
    put(b, limbs_le({7}));
    EXPECT_EQ(ZP_DIV(&a, &b, &q, &r), 0);
    EXPECT_EQ(get(q), limbs_le({14}));
    EXPECT_EQ(get(r), limbs_le({2}));
    EXPECT_EQ(ZP_MOD(&a, &b, &r), 0);
    EXPECT_EQ(get(r), limbs_le({2}));
    EXPECT_EQ(error_word(), 0u);
    // Quotient and remainder in one register: the quotient is written last.
    EXPECT_EQ(ZP_DIV(&a, &b, &q, &q), 0);
    EXPECT_EQ(get(q), limbs_le({14}));
    // ... except on the early path, whose remainder comes last.
    put(a, limbs_le({5, 0}));
    EXPECT_EQ(ZP_DIV(&a, &b, &q, &q), 0);
    EXPECT_EQ(get(q), limbs_le({5, 0}));
    // Destinations that are the sources.
    put(a, limbs_le({100}));
    EXPECT_EQ(ZP_DIV(&a, &b, &a, &b), 0);
    EXPECT_EQ(get(a), limbs_le({14}));
    EXPECT_EQ(get(b), limbs_le({2}));
    put(a, limbs_le({100}));
    put(b, limbs_le({7}));
    EXPECT_EQ(ZP_DIV(&a, &b, &b, &a), 0);
    EXPECT_EQ(get(b), limbs_le({14}));
    EXPECT_EQ(get(a), limbs_le({2}));
    put(a, limbs_le({5, 0}));
    put(b, limbs_le({7}));
    EXPECT_EQ(ZP_DIV(&a, &b, &a, &b), 0);  // early path into the sources
    EXPECT_EQ(get(a), limbs_le({0}));
    EXPECT_EQ(get(b), limbs_le({5, 0}));
    put(a, limbs_le({5, 0}));
    put(b, limbs_le({7}));
    EXPECT_EQ(ZP_DIV(&a, &b, &b, &a), 0);
    EXPECT_EQ(get(b), limbs_le({0}));
    EXPECT_EQ(get(a), limbs_le({5, 0}));
    put(a, limbs_le({100}));
    put(b, limbs_le({7}));
    EXPECT_EQ(ZP_MOD(&a, &b, &b), 0);
    EXPECT_EQ(get(b), limbs_le({2}));
    // Bad register indices: nothing happens.
    const int32_t bad = 1000;
    EXPECT_EQ(ZP_DIV(&a, &b, &bad, &r), -1);
    EXPECT_EQ(ZP_MOD(&bad, &b, &r), -1);
}

// Destinations that already hold storage: the results go into it when it
// has the room (up to twice the size), else into new strings; both with the
// destination naming a source, and quotient and remainder in one register.
// The quotient is computed in its register's storage where that has the
// room of all its limbs and the remainder's register the room of the
// divisor; a normalised divisor is read from its register's bytes, which a
// quotient into that register must then not overwrite.
TEST(Div, ExportsIntoRegistersThatHoldStorage) {
    OperandSource src(test_seed());
    const int32_t a = 0, b = 1, q = 2, r = 3;
    // Dividend and divisor words; the stale contents of q and r as a multiple
    // of the result's size in percent (below, equal, within twice, beyond,
    // and the two apart). Operands up to 2 KiB in all divide in the registers
    // under the lock, larger ones on copies: {400, 200} and {520, 3} take the
    // second path. {33, 1} and {64, 2}: divisors of one machine limb (the
    // dividend read from its register throughout). {48, 32}: a quotient short
    // enough for the divisor's register.
    const size_t shapes[][2] = {{64, 32}, {128, 64}, {130, 17}, {40, 3},    {300, 150},
                                {33, 1},  {64, 2},   {48, 32},  {400, 200}, {520, 3}};
    const size_t stale[][2] = {{50, 50},   {100, 100}, {150, 150}, {200, 200},
                               {450, 450}, {150, 450}, {150, 50}};
    for (const auto& shape : shapes) {
        for (const auto& pct : stale) {
            for (const bool normalised : {false, true}) {
                Bytes x = src.operand(shape[0]), y = src.operand(shape[1]);
                x.resize(4 * shape[0]);
                y.resize(4 * shape[1]);
                x[4 * shape[0] - 1] |= 0x40;  // x > y, the divisor not zero
                y[4 * shape[1] - 1] |= 0x01;
                if (normalised) {
                    x[4 * shape[0] - 1] |= char(0x80);
                    y[4 * shape[1] - 1] |= char(0x80);
                }
                Mpz mx, my, mq, mr;
                mpz_of(mx, x);
                mpz_of(my, y);
                mpz_tdiv_qr(mq, mr, mx, my);
                const Bytes wq = trimmed_bytes_of(mq), wr = trimmed_bytes_of(mr);
                const auto stale_of = [&](const Bytes& want, size_t p) {
                    return Bytes(want.size() * p / 100 + 1, '\x5A');
                };
                const std::string what = std::to_string(shape[0]) + "/" + std::to_string(shape[1]) +
                                         " stale " + std::to_string(pct[0]) + "/" + std::to_string(pct[1]) +
                                         (normalised ? " normalised" : "");

                put(a, x);
                put(b, y);
                put(q, stale_of(wq, pct[0]));
                put(r, stale_of(wr, pct[1]));
                ASSERT_EQ(ZP_DIV(&a, &b, &q, &r), 0);
                EXPECT_EQ(get(q), wq) << what;
                EXPECT_EQ(get(r), wr) << what;
                ASSERT_EQ(ZP_DIV(&a, &b, &q, &r), 0);  // into the storage of the previous results
                EXPECT_EQ(get(q), wq) << what;
                EXPECT_EQ(get(r), wr) << what;
                put(r, stale_of(wr, pct[1]));
                ASSERT_EQ(ZP_MOD(&a, &b, &r), 0);
                EXPECT_EQ(get(r), wr) << what;
                put(q, stale_of(wq, pct[0]));
                ASSERT_EQ(ZP_DIV(&a, &b, &q, &q), 0);  // the quotient is written last
                EXPECT_EQ(get(q), wq) << what;
                ASSERT_EQ(ZP_DIV(&a, &b, &a, &b), 0);  // into the sources
                EXPECT_EQ(get(a), wq) << what;
                EXPECT_EQ(get(b), wr) << what;
                put(a, x);
                put(b, y);
                ASSERT_EQ(ZP_DIV(&a, &b, &b, &a), 0);  // the quotient into the divisor's register
                EXPECT_EQ(get(b), wq) << what;
                EXPECT_EQ(get(a), wr) << what;
                put(a, x);
                put(b, y);
                ASSERT_EQ(ZP_MOD(&a, &b, &a), 0);
                EXPECT_EQ(get(a), wr) << what;
                if (HasFailure()) return;
            }
        }
    }
}

TEST(Div, LargeOperands) {
    OperandSource src(test_seed());
    // Far above the divide-and-conquer threshold, through z_DivMod.
    const size_t sizes[][2] = {{12000, 5000}, {9000, 4500}, {20000, 300}, {262144, 131072}};
    for (const auto& s : sizes) {
        const Bytes a = src.operand(s[0]) + one_limb(0x9E3779B9);
        const Bytes b = src.operand(s[1]) + one_limb(0x7F4A7C15);
        Bytes q, r;
        z_DivMod(a, b, q, r);
        Mpz x, y, eq, er, gq, gr;
        mpz_of(x, a);
        mpz_of(y, b);
        mpz_tdiv_qr(eq, er, x, y);
        EXPECT_EQ(q, trimmed_bytes_of(eq));
        EXPECT_EQ(r, trimmed_bytes_of(er));
    }
}

TEST(ModularExports, ExhaustedStorageWritesNothing) {
#if !defined(ZELPH_TEST_ADDRESS_LIMIT)
    GTEST_SKIP() << "needs an address-space limit (Linux, no sanitizer)";
#else
    OperandSource src(test_seed());
    const Bytes a = src.operand((size_t(2) << 20) / 4) + one_limb(1);
    const Bytes b = src.operand((size_t(1) << 20) / 4) + one_limb(3);
    const int32_t ra = 0, rb = 1, re = 2, rq = 3, rr = 4;
    put(ra, a);
    put(rb, b);
    put(re, limbs_le({65537}));
    put(rq, "q");
    put(rr, "r");
    int32_t rcs[6] = {};
    // Room for small things, not for a copy of the divisor or the modulus.
    ASSERT_NO_FATAL_FAILURE(test::with_address_limit(size_t(512) << 10, [&] {
        rcs[0] = ZP_DIV(&ra, &rb, &rq, &rr);
        rcs[1] = ZP_MOD(&ra, &rb, &rr);
        rcs[2] = ZP_POWMOD(&ra, &re, &rb, &rr);
        rcs[3] = ZP_POW(&ra, &re, &rr);
        rcs[4] = ZP_GCD(&ra, &rb, &rr);
        rcs[5] = ZP_MODINV(&ra, &rb, &rr);
    }));
    for (const int32_t rc : rcs) EXPECT_EQ(rc, -1);
    EXPECT_EQ(get(ra), a);
    EXPECT_EQ(get(rb), b);
    EXPECT_EQ(get(rq), "q");
    EXPECT_EQ(get(rr), "r");
    EXPECT_EQ(error_word(), 0u);
    // With the storage back the same call works.
    EXPECT_EQ(ZP_DIV(&ra, &rb, &rq, &rr), 0);
    Mpz x, y, eq, er;
    mpz_of(x, a);
    mpz_of(y, b);
    mpz_tdiv_qr(eq, er, x, y);
    EXPECT_EQ(get(rq), trimmed_bytes_of(eq));
    EXPECT_EQ(get(rr), trimmed_bytes_of(er));
#endif
}
