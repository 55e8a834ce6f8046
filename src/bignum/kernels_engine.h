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
//
// Every engine gives the same limbs and carries for the same arguments.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
#define ZELPH_KERNELS_X86_64 1
#endif

namespace zelph::limbs {

enum class Engine { portable, x86_64, x86_64_adx };

}  // namespace zelph::limbs
