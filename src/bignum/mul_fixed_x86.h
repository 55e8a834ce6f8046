// Schoolbook products and squares of fixed limb counts on x86-64 processors
// with BMI2 and ADX (mul_fixed_x86.cpp).
//
// The product runs eight limbs of a against every limb of b at a time, with
// the eight output limbs of the current row kept in registers: each limb
// product is one MULX and two register additions (ADOX for the low half,
// ADCX for the high half), and each row loads one limb of b and stores one
// limb of r. Rows and limbs are fully unrolled.
#pragma once

#include <cstddef>

#include "bignum/kernels_engine.h"
#include "bignum/limbs.h"

namespace zelph::limbs::x86 {

#ifdef ZELPH_KERNELS_X86_64

// r[0 .. 2n) := a[0 .. n) * b[0 .. n); r overlaps neither input.
using FixedMul = void (*)(limb_t* r, const limb_t* a, const limb_t* b) noexcept;

// The kernel for n limbs, or null: 8, 16 or 24 as above; 32 by Karatsuba
// over the 16-limb kernel and 64 over that, the additions unrolled. It runs
// MULX, ADCX and ADOX: call it only where cpu_features() reports BMI2 and
// ADX.
FixedMul fixed_mul(size_t n) noexcept;

// r[0 .. 2n) := a[0 .. n)^2; r does not overlap a.
using FixedSqr = void (*)(limb_t* r, const limb_t* a) noexcept;

// The square for n limbs (8, 16, 17 to 20, 24, 32 or 64), or null. 8 and 16
// limbs: every cross product on the register window, rows of the triangle
// unrolled, and an unrolled doubling and diagonal pass; 17 to 20 and 24 by
// halves, a = a1 B^16 + a0: a0^2 and a1^2, then twice a0 a1 (on the window
// of fixed_mul for 24 limbs) added in one pass; 32 by Karatsuba over the
// 16-limb square, 64 over that.
// Same processor requirements as fixed_mul.
FixedSqr fixed_sqr(size_t n) noexcept;

#endif

}  // namespace zelph::limbs::x86
