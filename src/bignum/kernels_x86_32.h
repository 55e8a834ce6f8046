// Column-wise (product-scanning) schoolbook kernels for 32-bit limbs on x86,
// with PMULUDQ: SSE2 (two 32x32->64-bit products per instruction) and AVX2
// (four). Built for i386 and for x86-64 with 32-bit limbs.
//
// Each output column k of a product is the sum of the products x[i] y[k - i].
// The kernels copy one operand into 64-bit lanes in order and the other in
// reverse, so the products of a column are contiguous lanes of both copies
// (zero lanes padding the ends), and sum the low and the high 32 bits of the
// products in separate 64-bit lane accumulators, which cannot overflow. One
// horizontal sum and one scalar carry per column join them. Montgomery
// reduction (REDC) runs the same way column by column, in the order of the
// product-scanning method (Koc, Acar, Kaliski 1996, "FIPS"): each new
// quotient digit u_k comes from the finished low column k.
//
// Inline entry points for kernels.cpp only; the engines are chosen there.
#pragma once

#include "bignum/kernels_engine.h"

#ifdef ZELPH_KERNELS_X86_32

#include "bignum/limbs.h"

namespace zelph::limbs::x86_32 {

// Operand limbs the column kernels take (their lane copies live on the stack:
// 2 x 8 bytes per limb). Longer operands: callers cut them or use rows.
constexpr size_t kColumnMaxLimbs = 512;

namespace sse2 {
// mul_1, addmul_1, submul_1 of limbs.h with PMULUDQ: the product and the
// carry in one 64-bit lane, two dependent vector additions a limb.
limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
// r := a b, an + bn limbs, 1 <= bn <= an <= kColumnMaxLimbs; r overlaps no input.
void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
// r := a a, 2n limbs, 1 <= n <= kColumnMaxLimbs; r does not overlap a.
void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept;
// r := t / B^n mod m, fully reduced, for t < m B^n (2n limbs, read only), odd
// m of n limbs (1 <= n <= kColumnMaxLimbs), minv = -m^-1 mod B; r overlaps
// neither t nor m.
void redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept;
}  // namespace sse2

namespace avx2 {
void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept;
void redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept;
}  // namespace avx2

}  // namespace zelph::limbs::x86_32

#endif  // ZELPH_KERNELS_X86_32
