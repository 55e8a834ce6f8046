// Montgomery products for moduli of a fixed limb count on x86-64 processors
// with BMI2 and ADX (montgomery_x86.cpp).
//
// Each size has its own product, square and REDC with the limb loops fully
// unrolled: every row is one MULX per limb on two carry chains (ADCX for the
// high halves, ADOX for the accumulation), with no loop counter inside a row.
// Sizes: multiples of 4 limbs from 4 to kFixedMontgomeryMaxLimbs, i.e. 256 to
// 4096 bits, and 128 limbs (8192 bits).
#pragma once

#include <cstddef>

#include "bignum/kernels_engine.h"
#include "bignum/limbs.h"

namespace zelph::limbs::x86 {

#ifdef ZELPH_KERNELS_X86_64

constexpr size_t kFixedMontgomeryMaxLimbs = 64;

// r := x y / B^n mod m and r := x x / B^n mod m for x, y below m (n limbs,
// m odd, minv = -m^-1 mod B). t is scratch of 3n limbs; r may equal x or y.
struct FixedMontgomery {
    void (*mul)(limb_t* r, const limb_t* x, const limb_t* y, const limb_t* m, limb_t minv,
                limb_t* t) noexcept;
    void (*sqr)(limb_t* r, const limb_t* x, const limb_t* m, limb_t minv, limb_t* t) noexcept;
};

// The kernels for n limbs, or null where there are none (n not a multiple
// of 4, or above kFixedMontgomeryMaxLimbs and not 128). They run MULX, ADCX and ADOX:
// call them only where cpu_features() reports BMI2 and ADX.
const FixedMontgomery* fixed_montgomery(size_t n) noexcept;

#endif

}  // namespace zelph::limbs::x86
