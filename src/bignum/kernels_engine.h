// The engines of the limb kernels that depend on the processor.
//
// add_n, sub_n, mul_1, addmul_1 and submul_1 (and the schoolbook product and
// square built on them) exist once per engine; the entry points of limbs.h
// (kernels.cpp) branch on the engine chosen when the library loads:
//
//   portable     plain C++ loops (kernels_portable.h), every machine
//   x86_64       ADC/SBB loops for add_n / sub_n (kernels_x86.h), the
//                portable product loops
//   x86_64_adx   as x86_64, and MULX/ADCX/ADOX product loops, on processors
//                with BMI2 and ADX
//   x86_32_sse2  32-bit limbs on x86 (i386, or x86-64 with ZELPH_LIMB32):
//                the portable add_n / sub_n, PMULUDQ single-limb products,
//                and column-wise schoolbook product, square and Montgomery
//                reduction with PMULUDQ (kernels_x86_32.h), on processors
//                with SSE2
//   x86_32_avx2  as x86_32_sse2 with four-lane VPMULUDQ, where AVX2 is usable
//
// Every engine gives the same limbs and carries for the same arguments.
#pragma once

#include "bignum/limbs.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
#define ZELPH_KERNELS_X86_64 1
#endif
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__) && !defined(ZELPH_KERNELS_X86_64)
#define ZELPH_KERNELS_X86_32 1
#endif

namespace zelph::limbs {

enum class Engine { portable, x86_64, x86_64_adx, x86_32_sse2, x86_32_avx2 };

// The fused schoolbook kernels of the engines that have them: each returns
// false, with nothing written, when the engine in use has none or the sizes
// are outside its range; the caller then runs its own rows of the linear
// kernels. Arguments as mul_basecase / sqr_basecase (limbs.h) and as REDC:
// r := t / B^n mod m (fully reduced) for t < m B^n of 2n limbs (not
// changed), odd m of n limbs, minv = -m^-1 mod B, r apart from t and m.
#ifdef ZELPH_KERNELS_X86_32
bool engine_mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
bool engine_sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept;
bool engine_redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept;
#else
inline bool engine_mul_basecase(limb_t*, const limb_t*, size_t, const limb_t*, size_t) noexcept {
    return false;
}
inline bool engine_sqr_basecase(limb_t*, const limb_t*, size_t) noexcept { return false; }
inline bool engine_redc(limb_t*, const limb_t*, const limb_t*, size_t, limb_t) noexcept { return false; }
#endif

// The balanced products and squares that the engine in use has as code of a
// fixed size (on x86_64_adx the schoolbook kernels of mul_fixed_x86.h and
// above them Karatsuba of 32 and 64 limbs): r[0 .. 2n) := a * b or a^2, r
// apart from a and b; false, with nothing written, where it has none for n.
// engine_has_fixed_mul(n): whether engine_mul_fixed takes n limbs.
#ifdef ZELPH_KERNELS_X86_64
bool engine_mul_fixed(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
bool engine_sqr_fixed(limb_t* r, const limb_t* a, size_t n) noexcept;
bool engine_has_fixed_mul(size_t n) noexcept;
#else
inline bool engine_mul_fixed(limb_t*, const limb_t*, const limb_t*, size_t) noexcept { return false; }
inline bool engine_sqr_fixed(limb_t*, const limb_t*, size_t) noexcept { return false; }
inline bool engine_has_fixed_mul(size_t) noexcept { return false; }
#endif

}  // namespace zelph::limbs
