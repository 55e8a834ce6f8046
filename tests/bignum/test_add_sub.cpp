// Comparison, tests, addition, subtraction, doubling and halving, through the
// exports and the z_ routines, against GMP with the exact representation
// (high zero limbs kept or trimmed, ragged bytes ignored).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "arith_oracle.h"
#include "bignum/bignum.h"
#include "support/registers.h"
#include "zelph.h"

using namespace zelph;
using namespace zelph::testing;
using namespace zelph::regio;

namespace {

// Expected results, from the value rules and GMP.
struct Expect {
    // The sum keeps the limb count of the longer operand and gains one limb when its value needs
    // it. Ragged bytes drop out of the count through the division by 4.
    static Bytes add(BytesView a, BytesView b) {
        const size_t m = std::max(a.size() / 4, b.size() / 4);
        if (m == 0) return one_limb(0);
        Mpz x, y, s;
        mpz_of(x, a);
        mpz_of(y, b);
        mpz_add(s, x, y);
        // The bit length decides on the extra limb: 0xFFFFFFFF + 1 has 33 bits against 32 * 1, so
        // two limbs. GMP gives zero a bit length of 1, so a zero sum stays at m limbs, as for {} +
        // {0, 0}.
        return bytes_of(s, mpz_sizeinbase(s, 2) > 32 * m ? m + 1 : m);
    }
    // a - b wrapped to max(limbs) limbs, trimmed.
    static Bytes sub(BytesView a, BytesView b) {
        const size_t m = std::max(a.size() / 4, b.size() / 4);
        Mpz x, y, d;
        mpz_of(x, a);
        mpz_of(y, b);
        mpz_sub(d, x, y);
        // The floor remainder is non-negative even for a negative difference, which gives the
        // wrapped value: 5 - 7 = -2 becomes 0xFFFFFFFE for m = 1.
        mpz_fdiv_r_2exp(d, d, 32 * m);
        return trimmed_bytes_of(d);
    }
    // The length follows the operand's limbs, not its value, so {3, 0} doubles to {6, 0} with the
    // zero limb kept.
    static Bytes mul_by_2(BytesView a) {
        const size_t n = a.size() / 4;
        if (n == 0) return one_limb(0);
        Mpz x;
        mpz_of(x, a);
        // Bit 31 of the highest whole limb is the bit that doubling pushes out: {0x80000000}
        // becomes {0, 1}, while {0x80000000, 0} stays at two limbs. The offset comes from n, so it
        // passes over ragged bytes.
        const bool top = (load_le32(a.data() + 4 * (n - 1)) >> 31) != 0;
        mpz_mul_2exp(x, x, 1);
        return bytes_of(x, top ? n + 1 : n);
    }
    // Unlike doubling, halving trims the result: {3, 0} gives {1}.
    static Bytes half(BytesView a) {
        Mpz x;
        mpz_of(x, a);
        mpz_fdiv_q_2exp(x, x, 1);
        return trimmed_bytes_of(x);
    }
    // The remainder of halving, as a one-limb number. Without a whole limb it is 0 whatever the
    // bytes are, which differs from ZP_ISODD: the two bytes FF FF leave remainder 0, yet a single
    // byte 07 counts as odd there.
    static Bytes parity(BytesView a) { return one_limb(a.size() >= 4 ? byte_at(a, 0) & 1 : 0); }
    // Compares values, so limb counts have no say: neither of {5} and {5, 0} is less than the
    // other.
    static int less(BytesView a, BytesView b) {
        Mpz x, y;
        mpz_of(x, a);
        mpz_of(y, b);
        return mpz_cmp(x, y) < 0 ? 1 : 0;
    }
    static int zero(BytesView a) {
        Mpz x;
        mpz_of(x, a);
        return mpz_sgn(x.z) == 0 ? 1 : 0;
    }
};

}  // namespace

// ---- Edge cases with known bytes ------------------------------------------------

TEST(AddSub, AdditionCases) {
    struct Case {
        Bytes a, b, want;
    };
    // The expected bytes fix the length as well as the value, so a result that is right in value
    // but trimmed or padded differently fails.
    const Case cases[] = {
        {limbs_le({0xFFFFFFFF}), limbs_le({1}), limbs_le({0, 1})},
        {limbs_le({1, 2, 3}), limbs_le({4}), limbs_le({5, 2, 3})},
        {limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), limbs_le({1}), limbs_le({0, 0, 0, 1})},
        {limbs_le({7, 0}), limbs_le({1}), limbs_le({8, 0})},           // high zero limb stays
        {limbs_le({1}), limbs_le({7, 0, 0}), limbs_le({8, 0, 0})},     // the longer one decides
        {limbs_le({0xFFFFFFFF, 0}), limbs_le({1}), limbs_le({0, 1})},  // carry into the zero limb
        {Bytes(), Bytes(), limbs_le({0})},                             // no limbs: the one-limb 0
        {Bytes("\x01\x02\x03", 3), Bytes(), limbs_le({0})},            // ragged bytes are no limb
        {Bytes(), limbs_le({0, 0}), limbs_le({0, 0})},
        {limbs_le({5}) + "\x01\x02", limbs_le({6}) + "\xFF", limbs_le({11})},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        put(1, c.b);
        const int32_t a = 0, b = 1, r = 2;
        EXPECT_EQ(ZP_ADD(&a, &b, &r), 0);
        EXPECT_EQ(get(2), c.want);
        // Checks the GMP helper on the same hand-written bytes, since the randomised test below
        // relies on it for its expected sums.
        EXPECT_EQ(Expect::add(c.a, c.b), c.want);
    }
    EXPECT_EQ(error_word(), 0u);
}

// ZP_SUB gives the trimmed magnitude and puts the sign in its return value: 5 - 7 gives {2} with
// 1, and 7 - 5 gives {2} with 0. Expect::sub is not compared here because it wraps instead.
TEST(AddSub, SubtractionCases) {
    struct Case {
        Bytes a, b, want;
        int32_t rc;
    };
    const Case cases[] = {
        {limbs_le({5}), limbs_le({7}), limbs_le({2}), 1},
        {limbs_le({7}), limbs_le({5}), limbs_le({2}), 0},
        {limbs_le({9, 4}), limbs_le({9, 4}), limbs_le({0}), 0},
        {limbs_le({0, 1}), limbs_le({1}), limbs_le({0xFFFFFFFF}), 0},
        {limbs_le({9}), limbs_le({9, 0}), limbs_le({0}), 0},
        {limbs_le({1, 0, 0, 0}), limbs_le({0}), limbs_le({1}), 0},
        {Bytes(), limbs_le({3}), limbs_le({3}), 1},
        {limbs_le({3}), Bytes("\x09", 1), limbs_le({3}), 0},
        {Bytes(), Bytes(), limbs_le({0}), 0},
        {limbs_le({0, 0, 1}), limbs_le({1, 0, 0, 0}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF}), 0},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        put(1, c.b);
        const int32_t a = 0, b = 1, r = 2;
        EXPECT_EQ(ZP_SUB(&a, &b, &r), c.rc);
        EXPECT_EQ(get(2), c.want);
        // A return of 1 goes with bit 0x8 in the error word. The next case may expect 0, so the
        // bit must not last from one case to the next.
        EXPECT_EQ(error_word(), c.rc ? 0x8u : 0u);
    }
}

// The two directions treat length differently. Incrementing keeps high zero limbs and grows on a
// carry out of the top, while decrementing trims, {5, 0} to {4}, except that zero wraps to all
// ones over its own limb count, with at least one limb.
TEST(AddSub, IncrementAndDecrement) {
    struct Case {
        Bytes a, incr, decr;
    };
    const Case cases[] = {
        {limbs_le({0xFFFFFFFF}), limbs_le({0, 1}), limbs_le({0xFFFFFFFE})},
        {limbs_le({0, 1}), limbs_le({1, 1}), limbs_le({0xFFFFFFFF})},
        {limbs_le({0}), limbs_le({1}), limbs_le({0xFFFFFFFF})},  // decrement of zero wraps
        {limbs_le({0, 0, 0}), limbs_le({1, 0, 0}), limbs_le({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF})},
        {Bytes(), limbs_le({1}), limbs_le({0xFFFFFFFF})},
        {Bytes("\0\0", 2), limbs_le({1}), limbs_le({0xFFFFFFFF})},
        {limbs_le({5, 0}), limbs_le({6, 0}), limbs_le({4})},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        const int32_t a = 0, r = 1;
        EXPECT_EQ(ZP_INCR(&a, &r), 0);
        EXPECT_EQ(get(1), c.incr);
        EXPECT_EQ(ZP_DECR(&a, &r), 0);
        EXPECT_EQ(get(1), c.decr);
    }
    // Wrapping below zero is no error for ZP_DECR: it returns 0 and leaves the word clear, where
    // ZP_SUB reports its borrow.
    EXPECT_EQ(error_word(), 0u);
}

TEST(AddSub, TestsAndComparison) {
    struct Case {
        Bytes a, b;
        // Ordering goes by value but equality by representation, so less_ab, less_ba and equal can
        // all be 0, as for {5} against {5, 0}. Code that takes "not less either way" to mean equal
        // would be wrong here.
        int32_t less_ab, less_ba, equal, zero_a, odd_a;
    };
    const Case cases[] = {
        {limbs_le({1, 1}), limbs_le({5, 0, 0}), 0, 1, 0, 0, 1},
        {Bytes(), limbs_le({0}), 0, 0, 0, 1, 1},  // empty: zero, and odd by the first-byte rule
        {Bytes(), limbs_le({3}), 1, 0, 0, 1, 1},
        {limbs_le({5}), limbs_le({5, 0}), 0, 0, 0, 0, 1},
        {limbs_le({4, 0}), limbs_le({4, 0}), 0, 0, 1, 0, 0},
        {limbs_le({0, 0, 0}), limbs_le({0}), 0, 0, 0, 1, 0},
        // No whole limb: zero to the arithmetic, but the parity is the first byte's.
        {Bytes("\x07", 1), limbs_le({0}), 0, 0, 0, 1, 1},
        {Bytes("\x02\x01", 2), limbs_le({0}), 0, 0, 0, 1, 0},
        {Bytes("\x01\x00\x00", 3), limbs_le({0}), 0, 0, 0, 1, 1},
        {limbs_le({0}) + "\x05", limbs_le({0}), 0, 0, 0, 1, 0},
        {limbs_le({2, 0x80000000}), limbs_le({1, 0x80000000}), 0, 1, 0, 0, 0},
        {limbs_le({0xFFFFFFFF, 7}), limbs_le({0, 8}), 1, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        put(1, c.b);
        const int32_t a = 0, b = 1;
        EXPECT_EQ(ZP_ISLESS(&a, &b), c.less_ab);
        EXPECT_EQ(ZP_ISLESS(&b, &a), c.less_ba);
        EXPECT_EQ(ZP_ISEQUAL(&a, &b), c.equal);
        EXPECT_EQ(ZP_ISNOTEQUAL(&a, &b), 1 - c.equal);
        EXPECT_EQ(ZP_ISZERO(&a), c.zero_a);
        EXPECT_EQ(ZP_ISODD(&a), c.odd_a);
        EXPECT_EQ(ZP_ISLESS(&a, &a), 0);
        EXPECT_EQ(ZP_ISEQUAL(&a, &a), 1);
    }
}

TEST(AddSub, DoublingAndHalvingCases) {
    struct Case {
        Bytes a, twice, quot, rem;
    };
    // The halving cases include a bit that crosses a limb boundary: {0, 1} is 2^32, whose half
    // 0x80000000 fits the lower limb, so the quotient loses its top limb.
    const Case cases[] = {
        {limbs_le({0x80000000}), limbs_le({0, 1}), limbs_le({0x40000000}), limbs_le({0})},
        {limbs_le({0x40000000}), limbs_le({0x80000000}), limbs_le({0x20000000}), limbs_le({0})},
        {Bytes(), limbs_le({0}), limbs_le({0}), limbs_le({0})},
        {limbs_le({7}), limbs_le({14}), limbs_le({3}), limbs_le({1})},
        {limbs_le({0, 1}), limbs_le({0, 2}), limbs_le({0x80000000}), limbs_le({0})},
        {limbs_le({1}), limbs_le({2}), limbs_le({0}), limbs_le({1})},
        {limbs_le({3, 0}), limbs_le({6, 0}), limbs_le({1}), limbs_le({1})},  // doubling keeps the zero limb
        {limbs_le({0xFFFFFFFF, 0xFFFFFFFF}), limbs_le({0xFFFFFFFE, 0xFFFFFFFF, 1}),
         limbs_le({0xFFFFFFFF, 0x7FFFFFFF}), limbs_le({1})},
        // Ragged bytes are no part of the operand: the top whole limb decides.
        {limbs_le({0x80000001}) + "\xFF", limbs_le({2, 1}), limbs_le({0x40000000}), limbs_le({1})},
        {Bytes("\xFF\xFF", 2), limbs_le({0}), limbs_le({0}), limbs_le({0})},
    };
    for (const auto& c : cases) {
        put(0, c.a);
        const int32_t a = 0, q = 1, r = 2;
        EXPECT_EQ(ZP_MULBY2(&a, &q), 0);
        EXPECT_EQ(get(1), c.twice);
        EXPECT_EQ(Expect::mul_by_2(c.a), c.twice);
        EXPECT_EQ(ZP_DIVBY2(&a, &q, &r), 0);
        EXPECT_EQ(get(1), c.quot);
        EXPECT_EQ(get(2), c.rem);
        // One register for both: the quotient is written last.
        EXPECT_EQ(ZP_DIVBY2(&a, &q, &q), 0);
        EXPECT_EQ(get(1), c.quot);
    }
}

// ---- Differential against GMP ----------------------------------------------------

TEST(AddSub, RandomisedAgainstGmp) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 3000; ++iter) {
        const size_t an = src.size(2000);
        // About one round in three gives both operands the same requested size, so that neither
        // has a tail of extra limbs to settle the comparison or absorb the borrow.
        const size_t bn = src.below(3) == 0 ? an : src.size(2000);
        const Bytes a = src.operand(an);
        const Bytes b = src.operand(bn);
        SCOPED_TRACE(::testing::Message()
                     << "iteration " << iter << ", " << a.size() << " and " << b.size() << " bytes");
        Bytes r;
        z_Add(a, b, r);
        ASSERT_EQ(r, Expect::add(a, b));
        // The routine wraps where the export returns a magnitude: for one-limb operands, 5 - 7 is
        // 0xFFFFFFFE here and 2 through ZP_SUB. The string r still holds the sum, so the old
        // contents must be replaced entirely.
        z_Sub(a, b, r);
        ASSERT_EQ(r, Expect::sub(a, b));
        z_MulBy2(a, r);
        ASSERT_EQ(r, Expect::mul_by_2(a));
        Bytes q;
        z_DivBy2(a, q, r);
        ASSERT_EQ(q, Expect::half(a));
        ASSERT_EQ(r, Expect::parity(a));
        ASSERT_EQ(z_IsLess(a, b), Expect::less(a, b));
        ASSERT_EQ(z_IsLess(b, a), Expect::less(b, a));
        ASSERT_EQ(z_IsZero(a), Expect::zero(a));
        // Below one whole limb the routine is expected to give 0, whereas ZP_ISODD goes by the
        // first byte, or gives 1 for an empty register.
        ASSERT_EQ(z_IsOdd(a), a.size() >= 4 ? byte_at(a, 0) & 1 : 0);

        // Through the exports: ZP_SUB gives the magnitude and reports a < b.
        put(0, a);
        put(1, b);
        const int32_t ra = 0, rb = 1, rr = 2;
        const int less = Expect::less(a, b);
        ASSERT_EQ(ZP_SUB(&ra, &rb, &rr), less);
        // The operands are swapped when a < b, so the wrapping helper never wraps and yields the
        // magnitude.
        ASSERT_EQ(get(2), less ? Expect::sub(b, a) : Expect::sub(a, b));
        ASSERT_EQ(error_word(), less ? 0x8u : 0u);
    }
}

// Every export with its destination naming each of its sources gives what it
// gives with a separate destination.
TEST(AddSub, DestinationMaySharePlaceWithASource) {
    OperandSource src(test_seed());
    using Export2 = int32_t (*)(const int32_t*, const int32_t*, const int32_t*);
    using Export1 = int32_t (*)(const int32_t*, const int32_t*);
    const Export2 two[] = {ZP_ADD, ZP_SUB};
    const Export1 one[] = {ZP_INCR, ZP_DECR, ZP_MULBY2};
    for (int iter = 0; iter < 200; ++iter) {
        const Bytes a = src.operand(src.size(300));
        const Bytes b = src.operand(src.size(300));
        const int32_t r0 = 0, r1 = 1, r2 = 2;
        for (const auto f : two) {
            put(0, a);
            put(1, b);
            // The return code is kept as a reference too, because for ZP_SUB it depends on whether
            // a < b.
            const int32_t rc = f(&r0, &r1, &r2);
            const Bytes want = get(2);
            // Both sources are loaded again before each call, since the previous one may have
            // overwritten either of them.
            for (const int32_t* dest : {&r0, &r1}) {
                put(0, a);
                put(1, b);
                ASSERT_EQ(f(&r0, &r1, dest), rc);
                ASSERT_EQ(get(*dest), want);
            }
            // Both sources and the destination one register.
            put(0, a);
            // Register 2 gets its own copy of a for the reference call, so register 0 is still
            // intact for the call that uses it as both sources and destination.
            put(2, a);
            const int32_t rc_same = f(&r2, &r2, &r1);
            const Bytes want_same = get(1);
            ASSERT_EQ(f(&r0, &r0, &r0), rc_same);
            ASSERT_EQ(get(0), want_same);
        }
        for (const auto f : one) {
            put(0, a);
            ASSERT_EQ(f(&r0, &r1), 0);
            const Bytes want = get(1);
            // No reload is needed: the first call wrote to register 1 and left the operand in
            // register 0.
            ASSERT_EQ(f(&r0, &r0), 0);
            ASSERT_EQ(get(0), want);
        }
        put(0, a);
        ASSERT_EQ(ZP_DIVBY2(&r0, &r1, &r2), 0);
        const Bytes q = get(1);
        const Bytes r = get(2);
        ASSERT_EQ(ZP_DIVBY2(&r0, &r0, &r2), 0);  // quotient over the source
        ASSERT_EQ(get(0), q);
        ASSERT_EQ(get(2), r);
        // The quotient has just replaced the operand in register 0, so it must be restored before
        // the remainder is tried there.
        put(0, a);
        ASSERT_EQ(ZP_DIVBY2(&r0, &r1, &r0), 0);  // remainder over the source
        ASSERT_EQ(get(0), r);
        ASSERT_EQ(get(1), q);
    }
    // The value is dropped: the subtractions above report 0x8 whenever a < b, and this test does
    // not check the word.
    error_word();
    put(0, limbs_le({0x80000001, 0xFFFFFFFF}));
    const int32_t r0 = 0;
    ASSERT_EQ(ZP_ADD(&r0, &r0, &r0), 0);  // doubles in place
    // The low limb doubles to 0x100000002, leaving 2 and a carry. The high limb gives 0x1FFFFFFFE
    // + 1, leaving 0xFFFFFFFF and a carry that becomes the third limb, so the result outgrows the
    // operand it replaces.
    EXPECT_EQ(get(0), limbs_le({2, 0xFFFFFFFF, 1}));
}

// A bad register index writes nothing and returns -1.
TEST(AddSub, BadRegisterIndexChangesNothing) {
    put(0, limbs_le({5}));
    // One index above the valid range and one below it. They are tried as a source and as a
    // destination.
    const int32_t r0 = 0, bad = 20, neg = -1;
    EXPECT_EQ(ZP_ADD(&r0, &bad, &r0), -1);
    EXPECT_EQ(ZP_SUB(&r0, &r0, &neg), -1);
    // The quotient's destination is valid and only the remainder's is bad, so the indices must be
    // checked before anything is written. Otherwise register 0 would end up holding 2, the half of
    // 5.
    EXPECT_EQ(ZP_DIVBY2(&r0, &r0, &bad), -1);
    // A null index pointer is answered with -1 like an index out of range.
    EXPECT_EQ(ZP_ISLESS(&r0, nullptr), -1);
    EXPECT_EQ(get(0), limbs_le({5}));
}
