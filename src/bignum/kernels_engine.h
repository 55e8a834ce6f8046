// The engines of the limb kernels that depend on the processor.
//
// add_n, sub_n, mul_1, addmul_1 and submul_1 exist once per engine; the
// entry points of limbs.h call the set chosen at load time (kernels.cpp):
//
//   portable     plain C++ loops (kernels_portable.cpp), every machine
//   x86_64       ADC/SBB loops for add_n / sub_n (kernels_x86.cpp), the
//                portable product loops
//   x86_64_adx   as x86_64, and MULX/ADCX/ADOX product loops, on processors
//                with BMI2 and ADX
//
// Every engine gives the same limbs and carries for the same arguments.
#pragma once

#include <cstddef>

#include "bignum/limbs.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
#define ZELPH_KERNELS_X86_64 1
#endif

namespace zelph::limbs {

enum class Engine { portable, x86_64, x86_64_adx };

// The same contracts as the entry points of limbs.h.
namespace portable {
limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
}  // namespace portable

#ifdef ZELPH_KERNELS_X86_64
namespace x86 {
limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
// BMI2 and ADX required.
limb_t mul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t addmul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
limb_t submul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
}  // namespace x86
#endif

}  // namespace zelph::limbs
