// The natural-number type, the Montgomery context and the modular power on
// naturals, against GMP.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "arith_oracle.h"
#include "bignum/kernels_select.h"
#include "bignum/montgomery.h"
#include "bignum/natural.h"

using namespace zelph;
using namespace zelph::testing;
using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

namespace {

void mpz_of_natural(mpz_ptr out, const Natural& x) { mpz_of_limbs(out, x.data(), x.size()); }

// Rounds the bit length up to limbs and adds one spare. mpz_export writes just the limbs in use,
// lowest first, and the rest stay zero: with 64-bit limbs 2^64 has 65 bits, so 3 limbs are
// allotted and 2 used. Zero counts as one bit and still gets storage.
Natural natural_of(mpz_srcptr z) {
    Limbs v((mpz_sizeinbase(z, 2) + kLimbBits - 1) / kLimbBits + 1, 0);
    size_t count = 0;
    mpz_export(v.data(), &count, -1, sizeof(limb_t), 0, 0, z);
    return Natural(v.data(), v.size());
}

// The result can have fewer than n significant limbs and can be zero, so callers that use it as a
// modulus test for zero first.
Natural random_natural(OperandSource& src, size_t n) {
    const Limbs v = src.machine_limbs(n);
    return Natural(v.data(), v.size());
}

// An odd modulus of n limbs: random, or one of the shapes where carries and
// the final subtraction of REDC are most likely (all ones, top bit alone).
Natural odd_modulus(OperandSource& src, size_t n) {
    Limbs v = src.machine_limbs(n);
    // Half of the draws keep the random limbs; the two special shapes get a quarter each.
    switch (src.below(4)) {
        case 0:
            std::fill(v.begin(), v.end(), ~limb_t(0));
            break;
        case 1:
            std::fill(v.begin(), v.end(), limb_t(0));
            v.back() = limb_t(1) << (kLimbBits - 1);
            break;
        default:
            break;
    }
    // Montgomery rejects even moduli, hence the low bit. The line after it keeps the top limb
    // non-zero, so that the modulus really has n limbs and the context has the size the caller
    // asked for.
    v[0] |= 1;
    if (v.back() == 0) v.back() = 1;
    return Natural(v.data(), n);
}

void expect_equal(const Natural& got, mpz_srcptr want, const char* what) {
    Mpz g;
    mpz_of_natural(g, got);
    ASSERT_EQ(mpz_cmp(g, want), 0) << what << ": got " << hex(g) << " want " << hex(want);
    // Normalised: no zero limb on top.
    if (got.size() != 0) {
        ASSERT_NE(got[got.size() - 1], 0u) << what;
    }
}

// A residue fills n limbs and may have zeros on top. Making a Natural of it drops them, which the
// check for a normalised value in expect_equal depends on.
void expect_residue(const limb_t* r, size_t n, mpz_srcptr want, const char* what) {
    expect_equal(Natural(r, n), want, what);
}

}  // namespace

TEST(Natural, RegisterBytesAndSharedOperationsAgainstGmp) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 1500; ++iter) {
        const Bytes ab = src.operand(src.size(120));
        const Bytes mb = src.operand(src.size(60));
        const Natural a = Natural::from_register(ab);
        const Natural m = Natural::from_register(mb);
        Mpz za, zm, want, want_q;
        mpz_of(za, ab);
        mpz_of(zm, mb);
        expect_equal(a, za, "from_register");
        ASSERT_EQ(a.to_register(), trimmed_bytes_of(za));
        // mpz_sizeinbase reports 1 for zero, while bit_length has to be 0 there.
        ASSERT_EQ(a.bit_length(), mpz_sgn(za.z) == 0 ? 0 : mpz_sizeinbase(za, 2));
        ASSERT_EQ(a.is_odd(), mpz_tstbit(za, 0) != 0);
        const int c = mpz_cmp(za, zm);
        ASSERT_EQ(compare(a, m), c < 0 ? -1 : c > 0 ? 1 : 0);

        mpz_mul(want, za, zm);
        expect_equal(a * m, want, "product");
        expect_equal(m * a, want, "product, other order");
        if (m.is_zero()) {
            EXPECT_THROW((void)(a % m), std::invalid_argument);
            // GMP's division below would abort on a zero divisor, so the iteration ends once the
            // exception has been seen.
            continue;
        }
        mpz_tdiv_qr(want_q, want, za, zm);
        expect_equal(a % m, want, "remainder");
        Natural q, r;
        divmod(a, m, q, r);
        expect_equal(q, want_q, "quotient");
        expect_equal(r, want, "divmod remainder");
    }
}

TEST(Natural, ReduceBelowIntoCallerStorage) {
    // Below m: a copy, zero-extended to m's size; otherwise the remainder,
    // single-limb and long moduli alike.
    OperandSource src(test_seed());
    for (int iter = 0; iter < 600; ++iter) {
        const Natural x = random_natural(src, src.size(80));
        const Natural m = random_natural(src, src.size(iter % 3 == 0 ? 1 : 40));
        if (m.is_zero()) continue;
        // Filled with ones so that limbs reduce_below leaves alone are noticed: the comparison
        // covers all of m's size, not just the rn limbs it reports.
        Limbs r(m.size(), ~limb_t(0));
        const size_t rn = reduce_below(r.data(), x.data(), x.size(), m.data(), m.size());
        Mpz zx, zm, want;
        mpz_of_natural(zx, x);
        mpz_of_natural(zm, m);
        mpz_mod(want, zx, zm);
        expect_residue(r.data(), r.size(), want, "reduce_below");
        ASSERT_EQ(rn, limbs::normalized_size(r.data(), r.size()));
    }
}

TEST(Montgomery, ContextAgainstGmp) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 400; ++iter) {
        const size_t n = src.size(iter % 8 == 0 ? 120 : 24);
        const Natural m = odd_modulus(src, n);
        Montgomery ctx(m);
        ASSERT_EQ(ctx.size(), m.size());
        Mpz zm, R, want;
        mpz_of_natural(zm, m);
        mpz_set_ui(R, 0);
        mpz_setbit(R, kLimbBits * ctx.size());
        // With R = B^size, the form of x is x R mod m, and one() is the form of 1. For m = 7 and
        // 64-bit limbs R mod 7 is 2, so one() is 2 and the form of 3 is 6.
        mpz_mod(want, R, zm);
        expect_residue(ctx.one(), ctx.size(), want, "one");

        // One context, several operations: operands above m are reduced by
        // to_form.
        for (int k = 0; k < 3; ++k) {
            // x may have up to twice as many limbs as m, so to_form has to divide and not just
            // subtract once. For the same reason from_form is expected to give x mod m, not x.
            const Natural x = random_natural(src, 1 + src.below(2 * n));
            const Natural y = random_natural(src, 1 + src.below(n));
            Mpz zx, zy;
            mpz_of_natural(zx, x);
            mpz_of_natural(zy, y);
            Limbs fx = ctx.to_form(x);
            const Limbs fy = ctx.to_form(y);
            mpz_mul(want, zx, R);
            mpz_mod(want, want, zm);
            expect_residue(fx.data(), fx.size(), want, "to_form");
            mpz_mod(want, zx, zm);
            expect_equal(ctx.from_form(fx.data()), want, "from_form");

            Limbs r(ctx.size());
            // mul yields fx fy / R mod m, which is again in form. Continuing with m = 7 and R = 2:
            // the form 6 of 3 times itself is 36, which is 1 mod 7; divided by 2 that is 4, and
            // from_form turns 4 into 2, which is 9 mod 7.
            ctx.mul(r.data(), fx.data(), fy.data());
            mpz_mul(want, zx, zy);
            mpz_mod(want, want, zm);
            expect_equal(ctx.from_form(r.data()), want, "mul");
            // The destination may be an operand.
            Limbs alias = fx;
            // r still holds the product written to separate storage, so the aliased results are
            // compared with it limb by limb. This must come before sqr reuses r.
            ctx.mul(alias.data(), alias.data(), fy.data());
            ASSERT_EQ(alias, r) << "mul into x";
            alias = fy;
            ctx.mul(alias.data(), fx.data(), alias.data());
            ASSERT_EQ(alias, r) << "mul into y";

            ctx.sqr(r.data(), fx.data());
            mpz_mul(want, zx, zx);
            mpz_mod(want, want, zm);
            expect_equal(ctx.from_form(r.data()), want, "sqr");
            // All three pointers are the same here. Comparing limbs with the result of sqr asks
            // for more than equal residues: both must be fully reduced, as a result too large by m
            // would differ.
            ctx.mul(fx.data(), fx.data(), fx.data());
            ASSERT_EQ(fx, r) << "mul of x by itself into x";
        }

        const Natural x = random_natural(src, 1 + src.below(n + 2));
        // One iteration in ten has exponent 0, for which the context's pow has to agree with
        // mpz_powm: 1 mod m, which is 0 when m is 1.
        const Natural e = iter % 10 == 0 ? Natural() : random_natural(src, 1 + src.below(3));
        Mpz zx, ze;
        mpz_of_natural(zx, x);
        mpz_of_natural(ze, e);
        mpz_powm(want, zx, ze, zm);
        expect_equal(ctx.pow(x, e), want, "pow");
        const Limbs fx = ctx.to_form(x);
        Limbs fr(ctx.size());
        // This overload takes its base in form and leaves its result in form, so the conversions
        // are the caller's; the one above does both itself.
        ctx.pow(fr.data(), fx.data(), e);
        expect_equal(ctx.from_form(fr.data()), want, "pow in form");
    }
}

TEST(Montgomery, ResiduesOfProductsDivisibleByMStayBelowM) {
    // x y = 0 modulo m with x, y not: the last step of REDC must give 0,
    // never m itself. m = p q with x = p s, y = q t for products; m = p p
    // with x = p s for squares.
    OperandSource src(test_seed());
    // Looks at the raw limbs: m and 0 are the same residue, so a comparison modulo m could not
    // tell them apart.
    const auto is_zero = [](const Limbs& r) { return limbs::normalized_size(r.data(), r.size()) == 0; };
    for (int iter = 0; iter < 300; ++iter) {
        const Natural p = odd_modulus(src, src.size(12));
        const Natural q = odd_modulus(src, src.size(12));
        const Natural x = p * random_natural(src, src.size(4));
        {
            // The product of two odd numbers is odd, so the context accepts it. Neither x nor y
            // need be divisible by p q, yet their product is.
            Montgomery ctx(p * q);
            const Limbs fx = ctx.to_form(x), fy = ctx.to_form(q * random_natural(src, src.size(4)));
            Limbs r(ctx.size(), ~limb_t(0));
            ctx.mul(r.data(), fx.data(), fy.data());
            ASSERT_TRUE(is_zero(r)) << "mul, iteration " << iter;
        }
        {
            Montgomery ctx(p * p);
            const Limbs fx = ctx.to_form(x);
            Limbs r(ctx.size(), ~limb_t(0));
            ctx.sqr(r.data(), fx.data());
            ASSERT_TRUE(is_zero(r)) << "sqr, iteration " << iter;
        }
    }
}

TEST(Montgomery, ModulusOneAndRejectedModuli) {
    // R mod 1 is 0, so the form of 1 is itself 0 and even the power with exponent 0 comes out as
    // 0. The free powmod differs: it gives 1 for exponent 0.
    Montgomery one(Natural(1));
    EXPECT_TRUE(one.pow(Natural(5), Natural(0)).is_zero());  // everything is 0 modulo 1
    EXPECT_TRUE(one.pow(Natural(5), Natural(3)).is_zero());
    EXPECT_EQ(one.one()[0], 0u);
    // REDC needs the inverse of m modulo B, a power of two, and an even number has none. Zero is
    // refused with the same exception.
    EXPECT_THROW(Montgomery{Natural(10)}, std::invalid_argument);
    EXPECT_THROW(Montgomery{Natural()}, std::invalid_argument);
}

TEST(Montgomery, PowmodOnNaturalsAgainstGmp) {
    // Odd, even, powers of two and the small moduli where the even split
    // degenerates (odd part 1, 2^k with k < kLimbBits).
    OperandSource src(test_seed());
    for (int iter = 0; iter < 800; ++iter) {
        Natural m;
        const size_t n = src.size(30);
        switch (iter % 4) {
            case 0:
                m = odd_modulus(src, n);
                break;
            case 1: {
                Mpz z;
                mpz_set_ui(z, 0);
                // The exponent is at least 1 and at most n kLimbBits, so m is 2 or more and can
                // take one limb more than n.
                mpz_setbit(z, src.below(n * kLimbBits) + 1);
                m = natural_of(z);
                break;
            }
            default:
                m = random_natural(src, n);
                break;
        }
        // A zero modulus makes powmod throw and mpz_powm divide by zero, so the rare zero draw is
        // replaced.
        if (m.is_zero()) m = Natural(2);
        const Natural a = random_natural(src, 1 + src.below(n + 3));
        const Natural e = iter % 16 == 0 ? Natural(1) : random_natural(src, 1 + src.below(3));
        Mpz za, ze, zm, want;
        mpz_of_natural(za, a);
        mpz_of_natural(ze, e);
        mpz_of_natural(zm, m);
        // A random exponent can be zero. mpz_powm would then give 0 for m = 1, where powmod gives
        // 1, so the expected value is set by hand.
        if (e.is_zero()) {
            mpz_set_ui(want, 1);  // 1 for e = 0 whatever m is
        } else {
            mpz_powm(want, za, ze, zm);
        }
        expect_equal(powmod(a, e, m), want, "powmod");
    }
}

TEST(Montgomery, PowmodConventionsOfTheExports) {
    const Natural zero, one(1), seven(7);
    EXPECT_TRUE(powmod(seven, zero, one).is_one());  // e = 0 gives 1, also modulo 1
    // Exponent 0 takes precedence over the zero modulus, so this gives 1 and does not throw; with
    // exponent 1 the same modulus is refused in the last line.
    EXPECT_TRUE(powmod(seven, zero, zero).is_one());
    EXPECT_TRUE(powmod(seven, Natural(3), one).is_zero());
    EXPECT_TRUE(powmod(Natural(14), Natural(3), seven).is_zero());
    EXPECT_THROW(powmod(seven, one, zero), std::invalid_argument);
}

namespace {

// Moduli of n limbs where the unrolled kernels' carries and final
// subtraction are most exposed.
enum class Shape { random, all_ones, top_ones, above_power_of_two, top_bit_and_one };

Natural shaped_modulus(OperandSource& src, size_t n, Shape shape) {
    Limbs v = src.machine_limbs(n);
    switch (shape) {
        case Shape::random:
            break;
        case Shape::all_ones:
            std::fill(v.begin(), v.end(), ~limb_t(0));
            break;
        case Shape::top_ones:  // the top two limbs all ones
            v[n - 1] = ~limb_t(0);
            if (n > 1) v[n - 2] = ~limb_t(0);
            break;
        case Shape::above_power_of_two:  // B^(n - 1) + 3, and 3 itself
            std::fill(v.begin(), v.end(), limb_t(0));
            v[0] = 3;
            // Or and not plain assignment: for n = 1 this is the limb just set to 3, and the
            // modulus must stay 3. The top bit in the next shape is added in the same way, so as
            // not to lose the 1 below it.
            v[n - 1] |= 1;
            break;
        case Shape::top_bit_and_one:  // 2^(n B - 1) + 1
            std::fill(v.begin(), v.end(), limb_t(0));
            v[0] = 1;
            v[n - 1] |= limb_t(1) << (kLimbBits - 1);
            break;
    }
    v[0] |= 1;
    if (v[n - 1] == 0) v[n - 1] = 1;
    return Natural(v.data(), n);
}

// Sets the listed bits, so {0, 150} is 2^150 + 1; a bit given twice counts once.
Natural natural_of_bits(std::initializer_list<size_t> bits) {
    Mpz z;
    mpz_set_ui(z, 0);
    for (const size_t b : bits) mpz_setbit(z, b);
    return natural_of(z);
}

// Products, squares and powers of one context at n limbs against GMP: bases
// 0, 1, m - 1, random below m and above it; exponents 0, 1, all ones, a
// long run of zeros, random.
void check_context_at(OperandSource& src, size_t n, Shape shape) {
    const Natural m = shaped_modulus(src, n, shape);
    Montgomery ctx(m);
    Mpz zm;
    mpz_of_natural(zm, m);
    Natural m_minus_1 = m;
    m_minus_1.data()[0] -= 1;  // m is odd
    const Natural below = random_natural(src, n) % m;
    // The table of powers below picks its bases by their position here. The last one has up to 2 n
    // limbs, so it is usually far above m and goes through the reduction in to_form.
    const Natural bases[] = {Natural(), Natural(1), m_minus_1, below, random_natural(src, 2 * n)};
    const auto where = [&](const char* what) {
        return ::testing::Message() << what << ", n = " << n << ", shape " << static_cast<int>(shape)
                                    << ", m = " << hex(zm);
    };

    for (const Natural& x : bases) {
        const Limbs fx = ctx.to_form(x);
        Mpz zx, want;
        mpz_of_natural(zx, x);
        // n limbs are enough because shaped_modulus keeps the top limb non-zero, which makes the
        // context's size exactly n.
        Limbs r(n);
        ctx.sqr(r.data(), fx.data());
        mpz_mul(want, zx, zx);
        mpz_mod(want, want, zm);
        ASSERT_NO_FATAL_FAILURE(expect_equal(ctx.from_form(r.data()), want, "sqr")) << where("sqr");
        // Every ordered pair is run, so both operand orders are covered, and each base also meets
        // itself through mul with the operands in separate buffers.
        for (const Natural& y : bases) {
            const Limbs fy = ctx.to_form(y);
            Mpz zy;
            mpz_of_natural(zy, y);
            ctx.mul(r.data(), fx.data(), fy.data());
            mpz_mul(want, zx, zy);
            mpz_mod(want, want, zm);
            ASSERT_NO_FATAL_FAILURE(expect_equal(ctx.from_form(r.data()), want, "mul")) << where("mul");
        }
    }

    const Limbs ones(2, ~limb_t(0));
    const struct {
        // Refers into bases, which outlives this table; the exponents are temporaries and are
        // stored by value.
        const Natural& base;
        Natural e;
    } powers[] = {
        {bases[0], random_natural(src, 2)},
        {bases[1], Natural(ones.data(), ones.size())},
        {bases[2], natural_of_bits({0, 1, 130})},  // odd: m - 1
        {bases[2], natural_of_bits({1, 131})},     // even: 1
        {bases[3], Natural()},
        {bases[3], Natural(1)},
        {bases[3], Natural(ones.data(), ones.size())},
        {bases[3], natural_of_bits({0, 150})},  // 149 zero bits between the two windows
        {bases[3], random_natural(src, 2)},
        {bases[4], random_natural(src, 2)},
    };
    for (const auto& p : powers) {
        Mpz zx, ze, want;
        mpz_of_natural(zx, p.base);
        mpz_of_natural(ze, p.e);
        mpz_powm(want, zx, ze, zm);
        ASSERT_NO_FATAL_FAILURE(expect_equal(ctx.pow(p.base, p.e), want, "pow"))
            << where("pow") << ", e = " << hex(ze) << ", x = " << hex(zx);
    }
}

}  // namespace

TEST(Montgomery, EverySizeOfTheUnrolledKernelsOnEveryEngine) {
    // The x86-64 MULX/ADX engine has unrolled kernels for 4 to 64 limbs in
    // steps of 4 and for 128 limbs: each of them and both its neighbours (and
    // 1 and 2 limbs), on that engine and on the portable one.
    OperandSource src(test_seed());
    int ran = 0;
    for (const limbs::Engine e : {limbs::Engine::portable, limbs::Engine::x86_64_adx}) {
        if (!limbs::select_engine(e)) continue;
        ++ran;
        std::vector<size_t> sizes;
        // Leaves out the sizes midway between two multiples of 4, apart from 2 itself: 3, 4, 5, 7,
        // 8 and 9 stay, 6 and 10 go. The loop ends at 65, the upper neighbour of 64.
        for (size_t n = 1; n <= 65; ++n)
            if (n <= 2 || n % 4 != 2) sizes.push_back(n);
        sizes.insert(sizes.end(), {127, 128, 129});
        for (const size_t n : sizes) {
            for (const Shape shape : {Shape::random, Shape::all_ones, Shape::top_ones,
                                      Shape::above_power_of_two, Shape::top_bit_and_one}) {
                // The helper's own ASSERTs would only leave the helper; this wrapper ends the test
                // at the first failing size and shape and names the engine.
                ASSERT_NO_FATAL_FAILURE(check_context_at(src, n, shape)) << "engine " << static_cast<int>(e);
            }
        }
    }
    // The selected engine stays in force after the loop, so the fastest one is put back for
    // whatever runs next.
    limbs::select_engine(limbs::best_engine());
    EXPECT_GE(ran, 1);
}
