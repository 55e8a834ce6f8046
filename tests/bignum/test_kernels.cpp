// Limb kernels against GMP: conversions at the register boundary, carry
// chains, shifts, comparison and the single-limb products.
#include <gtest/gtest.h>

#include <algorithm>

#include "arith_oracle.h"
#include "bignum/kernels_select.h"
#include "bignum/limbs.h"

using namespace zelph;
using namespace zelph::limbs;
using namespace zelph::testing;

namespace {

constexpr limb_t kMax = ~limb_t(0);

// Reads a[0 .. n) as one number, lowest limb first, and compares it with GMP's. Callers that want
// a carry or out limb checked too store it at index n and pass n + 1. The ASSERT returns from this
// helper only, so the calling test runs on after a mismatch.
void expect_value(const limb_t* a, size_t n, mpz_srcptr want, const char* what) {
    Mpz got;
    mpz_of_limbs(got, a, n);
    ASSERT_EQ(mpz_cmp(got, want), 0) << what << ": got " << hex(got) << " want " << hex(want);
}

// 2^(bits) as an mpz.
void power_of_two(mpz_ptr out, size_t bits) {
    mpz_set_ui(out, 0);
    mpz_setbit(out, bits);
}

}  // namespace

TEST(Kernels, BytesRoundTripKeepsWholeLimbsOnly) {
    OperandSource src(test_seed());
    for (size_t bytes = 0; bytes < 64; ++bytes) {
        Bytes s(bytes, '\0');
        for (auto& c : s) c = static_cast<char>(src.next());
        // Starts at a value no length in this loop can give (63 bytes make 15 words), so a
        // from_bytes that failed to store the count would be noticed.
        size_t words = 99;
        const Limbs x = from_bytes(s, &words);
        ASSERT_EQ(words, bytes / 4);
        // Rounds up, as an odd word count leaves the last limb half used on 64-bit limbs: 15 bytes
        // hold 3 whole words, so 2 limbs, and the 3 bytes left over are dropped.
        ASSERT_EQ(x.size(), (words + kWordsPerLimb - 1) / kWordsPerLimb);
        Mpz want, got;
        mpz_of(want, s);
        mpz_of_limbs(got, x.data(), x.size());
        ASSERT_EQ(mpz_cmp(got, want), 0) << bytes;
        // Exactly the whole limbs back, zero-extended on request.
        EXPECT_EQ(to_bytes(x.data(), x.size(), words), s.substr(0, 4 * words));
        // Three extra words reach past the limbs that exist, not just into the unused half of the
        // top one. With 64-bit limbs, 8 bytes make one limb; asking for 5 words must give those 8
        // bytes and then 12 zeros.
        EXPECT_EQ(to_bytes(x.data(), x.size(), words + 3), s.substr(0, 4 * words) + Bytes(12, '\0'));
        EXPECT_EQ(to_bytes_trimmed(x.data(), x.size()), trimmed_bytes_of(want)) << bytes;
    }
}

TEST(Kernels, TrimmedBytesOfZeroAndOfOddWordCounts) {
    const Limbs zero(3, 0);
    // Zero trims to one 32-bit word of zeros, not to an empty string, and it makes no difference
    // whether it is held as three zero limbs or as none.
    EXPECT_EQ(to_bytes_trimmed(zero.data(), zero.size()), Bytes(4, '\0'));
    EXPECT_EQ(to_bytes_trimmed(zero.data(), 0), Bytes(4, '\0'));
    EXPECT_EQ(normalized_size(zero.data(), zero.size()), 0u);
    // One 32-bit limb in the low half of a machine limb, one in the high half.
    const Limbs low{5, 0};
    EXPECT_EQ(to_bytes_trimmed(low.data(), low.size()), Bytes("\x05\0\0\0", 4));
    Limbs high{0, 0};
    // Trimming works in 32-bit words, not limbs. With 64-bit limbs the 7 lands in the upper word,
    // so all 8 bytes must stay, with the 7 at byte 4; with 32-bit limbs the shift is 0 and the
    // result is 4 bytes.
    high[0] = limb_t(7) << (kLimbBits - 32);
    Bytes want(kWordsPerLimb * 4, '\0');
    want[want.size() - 4] = 7;
    EXPECT_EQ(to_bytes_trimmed(high.data(), high.size()), want);
}

TEST(Kernels, CarryChainsAgainstGmp) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 3000; ++iter) {
        const size_t an = src.size(300);
        // Keeps bn in 1 .. an, since add and sub are called with the longer operand first and
        // carry on through its upper limbs once b has run out.
        const size_t bn = 1 + src.below(an);
        const Limbs a = src.machine_limbs(an);
        const Limbs b = src.machine_limbs(bn);
        Mpz za, zb, want, mod;
        mpz_of_limbs(za, a.data(), an);
        mpz_of_limbs(zb, b.data(), bn);
        power_of_two(mod, kLimbBits * an);

        Limbs r(an);
        limb_t c = add(r.data(), a.data(), an, b.data(), bn);
        mpz_add(want, za, zb);
        // Both operands are below B^an, so the sum is below 2 B^an and the carry is 1 exactly when
        // the sum reaches B^an. The limbs then hold the sum modulo B^an.
        ASSERT_EQ(c, mpz_cmp(want, mod) >= 0 ? 1u : 0u);
        mpz_mod(want, want, mod);
        expect_value(r.data(), an, want, "add");

        c = sub(r.data(), a.data(), an, b.data(), bn);
        mpz_sub(want, za, zb);
        ASSERT_EQ(c, mpz_sgn(want.z) < 0 ? 1u : 0u);
        // mpz_mod gives a non-negative result even for a negative difference, which is the wrapped
        // value a - b + B^an that sub leaves behind when it borrows.
        mpz_mod(want, want, mod);
        expect_value(r.data(), an, want, "sub");

        // Same length, in place (r == a).
        Limbs x(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(bn));
        Mpz zx;
        mpz_of_limbs(zx, x.data(), bn);
        power_of_two(mod, kLimbBits * bn);
        c = add_n(x.data(), x.data(), b.data(), bn);
        mpz_add(want, zx, zb);
        ASSERT_EQ(c, mpz_cmp(want, mod) >= 0 ? 1u : 0u);
        mpz_mod(want, want, mod);
        expect_value(x.data(), bn, want, "add_n in place");
        // x now holds the reduced sum, so its value has to be read again. Subtracting b brings
        // back the first x, and it borrows exactly when the addition before it carried.
        mpz_of_limbs(zx, x.data(), bn);
        c = sub_n(x.data(), x.data(), b.data(), bn);
        mpz_sub(want, zx, zb);
        ASSERT_EQ(c, mpz_sgn(want.z) < 0 ? 1u : 0u);
        mpz_mod(want, want, mod);
        expect_value(x.data(), bn, want, "sub_n in place");

        // Single limb: 0, 1, all ones, random.
        const limb_t singles[] = {0, 1, kMax, static_cast<limb_t>(src.next())};
        // The in-place checks lowered mod to B^bn; the single-limb ones work on all an limbs of a
        // again.
        power_of_two(mod, kLimbBits * an);
        for (const limb_t v : singles) {
            Mpz zv;
            mpz_of_limbs(zv, &v, 1);
            c = add_1(r.data(), a.data(), an, v);
            mpz_add(want, za, zv);
            ASSERT_EQ(c, mpz_cmp(want, mod) >= 0 ? 1u : 0u);
            mpz_mod(want, want, mod);
            expect_value(r.data(), an, want, "add_1");
            c = sub_1(r.data(), a.data(), an, v);
            mpz_sub(want, za, zv);
            ASSERT_EQ(c, mpz_sgn(want.z) < 0 ? 1u : 0u);
            mpz_mod(want, want, mod);
            expect_value(r.data(), an, want, "sub_1");
        }
    }
}

TEST(Kernels, CarryRunsThroughEveryLimb) {
    for (size_t n = 1; n < 40; ++n) {
        const Limbs ones(n, kMax);
        const Limbs zeros(n, 0);
        // The filler shows up a limb that the first call leaves unwritten. After that the results
        // alternate between all zeros and all ones, so each call has to change every limb and a
        // carry that stops early leaves a stale one.
        Limbs r(n, 12345);
        EXPECT_EQ(add_1(r.data(), ones.data(), n, 1), 1u);
        EXPECT_EQ(r, zeros);
        EXPECT_EQ(sub_1(r.data(), zeros.data(), n, 1), 1u);
        EXPECT_EQ(r, ones);
        Limbs one(n, 0);
        one[0] = 1;
        EXPECT_EQ(add_n(r.data(), ones.data(), one.data(), n), 1u);
        EXPECT_EQ(r, zeros);
        EXPECT_EQ(sub_n(r.data(), zeros.data(), one.data(), n), 1u);
        EXPECT_EQ(r, ones);
        EXPECT_EQ(add(r.data(), ones.data(), n, one.data(), 1), 1u);
        EXPECT_EQ(r, zeros);
        EXPECT_EQ(sub(r.data(), zeros.data(), n, one.data(), 1), 1u);
        EXPECT_EQ(r, ones);
    }
    // With no limbs the incoming limb is handed straight back as the carry or borrow, and the null
    // pointers are not read.
    EXPECT_EQ(add_1(nullptr, nullptr, 0, 1), 1u);
    EXPECT_EQ(sub_1(nullptr, nullptr, 0, 0), 0u);
}

TEST(Kernels, ShiftsEveryCountAndOverlap) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 40; ++iter) {
        const size_t n = src.size(100);
        const Limbs a = src.machine_limbs(n);
        Mpz za, want, got;
        mpz_of_limbs(za, a.data(), n);
        // Counts run from 1 to kLimbBits - 1. Zero and a full limb are left out: the bits passed
        // between neighbours move by kLimbBits - cnt, which has to be a valid shift as well.
        for (unsigned cnt = 1; cnt < kLimbBits; ++cnt) {
            // Separate destination.
            Limbs r(n);
            limb_t out = lshift(r.data(), a.data(), n, cnt);
            mpz_mul_2exp(want, za, cnt);
            // With the bits shifted out as limb n, the result is the whole product a 2^cnt and
            // nothing is lost to wrapping.
            Limbs wide(r);
            wide.push_back(out);
            expect_value(wide.data(), n + 1, want, "lshift");
            out = rshift(r.data(), a.data(), n, cnt);
            mpz_fdiv_q_2exp(want, za, cnt);
            expect_value(r.data(), n, want, "rshift");
            Mpz low;
            mpz_fdiv_r_2exp(low, za, cnt);
            // rshift returns the bits that fell off at the top of a limb, not at the bottom. For
            // cnt = 3 and low bits 101 on 64-bit limbs, the returned limb is 5 shifted left by 61.
            mpz_mul_2exp(low, low, kLimbBits - cnt);
            expect_value(&out, 1, low, "rshift out");

            // In place and shifted by one limb in the allowed direction.
            Limbs buf(n + 1);
            std::copy(a.begin(), a.end(), buf.begin());
            // The destination lies one limb above the source, so writing result limb i overwrites
            // source limb i + 1. That one must have been read already, which calls for working
            // from the top limb down; rshift below needs the opposite order.
            out = lshift(buf.data() + 1, buf.data(), n, cnt);
            buf[0] = out;  // rotate the out-bits into the free slot
            mpz_mul_2exp(want, za, cnt);
            Limbs check(buf.begin() + 1, buf.end());
            check.push_back(out);
            expect_value(check.data(), n + 1, want, "lshift upward");
            std::copy(a.begin(), a.end(), buf.begin() + 1);
            rshift(buf.data(), buf.data() + 1, n, cnt);
            mpz_fdiv_q_2exp(want, za, cnt);
            expect_value(buf.data(), n, want, "rshift downward");
            Limbs same(a);
            lshift(same.data(), same.data(), n, cnt);
            mpz_mul_2exp(want, za, cnt);
            // The limb shifted out is ignored here, so only the product modulo B^n can be
            // compared.
            mpz_fdiv_r_2exp(want, want, kLimbBits * n);
            expect_value(same.data(), n, want, "lshift in place");
        }
    }
}

TEST(Kernels, CompareFindsTheHighestDifference) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 2000; ++iter) {
        const size_t n = src.size(50);
        const Limbs a = src.machine_limbs(n);
        Limbs b = a;
        // Two runs in three flip a single bit, so all other limbs are equal and cmp has to find
        // the one that differs wherever it is; the third run compares equal numbers.
        if (iter % 3 != 0) b[src.below(n)] ^= limb_t(1) << src.below(kLimbBits);
        Mpz za, zb;
        mpz_of_limbs(za, a.data(), n);
        mpz_of_limbs(zb, b.data(), n);
        const int want = mpz_cmp(za, zb);
        // mpz_cmp promises only a sign, while cmp is held to exactly -1, 0 or 1.
        EXPECT_EQ(cmp(a.data(), b.data(), n), want < 0 ? -1 : want > 0 ? 1 : 0);
    }
    EXPECT_EQ(cmp(nullptr, nullptr, 0), 0);
}

// Both the processor-specific and the portable product loops.
TEST(Kernels, SingleLimbProductsAgainstGmp) {
    OperandSource src(test_seed());
    for (int iter = 0; iter < 4000; ++iter) {
        select_product_loops(iter % 2 == 0);
        const size_t n = src.size(200);
        const Limbs a = src.machine_limbs(n);
        const Limbs r0 = src.machine_limbs(n);
        const limb_t picks[] = {0, 1, kMax, kMax - 1, static_cast<limb_t>(src.next())};
        const limb_t v = picks[src.below(5)];
        Mpz za, zr, zv, want, got;
        mpz_of_limbs(za, a.data(), n);
        mpz_of_limbs(zr, r0.data(), n);
        mpz_of_limbs(zv, &v, 1);

        Limbs r(n + 1);
        r[n] = mul_1(r.data(), a.data(), n, v);
        mpz_mul(want, za, zv);
        expect_value(r.data(), n + 1, want, "mul_1");

        std::copy(r0.begin(), r0.end(), r.begin());
        // The sum fits n + 1 limbs even at its largest: (B^n - 1)(B - 1) + (B^n - 1) = (B^n - 1)
        // B, which is below B^(n + 1). So the returned limb is the complete carry.
        r[n] = addmul_1(r.data(), a.data(), n, v);
        mpz_addmul(zr, za, zv);
        expect_value(r.data(), n + 1, zr, "addmul_1");

        // submul_1: r - a*v = low part - borrow * B^n.
        mpz_of_limbs(zr, r0.data(), n);
        std::copy(r0.begin(), r0.end(), r.begin());
        const limb_t borrow = submul_1(r.data(), a.data(), n, v);
        mpz_submul(zr, za, zv);  // may be negative
        Mpz zb, mod;
        mpz_of_limbs(zb, &borrow, 1);
        power_of_two(mod, kLimbBits * n);
        // Adding borrow B^n turns the signed difference into the limbs left in r. For n = 1, r =
        // 0, a = v = 1 the difference is -1, the borrow 1 and the limb B - 1. A wrong borrow shows
        // as a wrong value here.
        mpz_addmul(zr, zb, mod);
        expect_value(r.data(), n, zr, "submul_1");

        // In place: r == a.
        Limbs x(a);
        const limb_t hi = mul_1(x.data(), x.data(), n, v);
        x.push_back(hi);
        mpz_mul(want, za, zv);
        expect_value(x.data(), n + 1, want, "mul_1 in place");
    }
}
