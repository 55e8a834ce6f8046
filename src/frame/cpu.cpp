#include "frame/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zelph {

namespace {

CpuFeatures detect() noexcept {
    CpuFeatures f;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned max = __get_cpuid_max(0, nullptr);
    if (max < 1) return f;
    __cpuid(1, eax, ebx, ecx, edx);
    f.sse2 = (edx >> 26) & 1;
    f.ssse3 = (ecx >> 9) & 1;
    f.sse41 = (ecx >> 19) & 1;
    f.pclmul = (ecx >> 1) & 1;
    f.aesni = (ecx >> 25) & 1;
    const bool osxsave = (ecx >> 27) & 1;
    bool ymm = false;
    if (osxsave) {
        unsigned lo, hi;
        __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymm = (lo & 6u) == 6u;  // XMM and YMM state saved by the system
    }
    f.avx = ymm && ((ecx >> 28) & 1);
    if (max >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        f.avx2 = f.avx && ((ebx >> 5) & 1);
        f.bmi2 = (ebx >> 8) & 1;
        f.adx = (ebx >> 19) & 1;
        f.sha = (ebx >> 29) & 1;
    }
#endif
    return f;
}

}  // namespace

const CpuFeatures& cpu_features() noexcept {
    static const CpuFeatures f = detect();
    return f;
}

}  // namespace zelph
