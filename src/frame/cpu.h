// Processor features, read once by CPUID. The faster engines (assembly
// loops, AES-NI, SHA extensions, carry-less multiplication) are chosen from
// these at start-up; every feature is false on other processors.
#pragma once

namespace zelph {

struct CpuFeatures {
    bool sse2 = false, ssse3 = false, sse41 = false, avx = false, avx2 = false;
    bool bmi2 = false, adx = false;
    bool aesni = false, pclmul = false, sha = false;
    // A word division (DIV) of a dozen cycles or so for small quotients:
    // AMD from family 19h (Zen 3), Intel's large cores from Ice Lake. By
    // vendor and model, as CPUID has no bit for it.
    bool fast_divide = false;
};

// The features of this processor (and of this operating system: AVX and AVX2
// only when the system saves the YMM registers).
const CpuFeatures& cpu_features() noexcept;

}  // namespace zelph
