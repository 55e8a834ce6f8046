#include "frame/cpu.h"

#include <algorithm>
#include <iterator>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zelph {

namespace {

#if defined(__i386__) || defined(__x86_64__)
// The divider of this processor, from its vendor (leaf 0) and its family
// and model (leaf 1 eax, with the extended fields).
bool fast_divider(unsigned leaf1_eax) noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    const bool amd = ebx == 0x68747541 && edx == 0x69746e65 && ecx == 0x444d4163;    // "AuthenticAMD"
    const bool intel = ebx == 0x756e6547 && edx == 0x49656e69 && ecx == 0x6c65746e;  // "GenuineIntel"
    unsigned family = (leaf1_eax >> 8) & 0xF;
    unsigned model = (leaf1_eax >> 4) & 0xF;
    if (family == 0xF) family += (leaf1_eax >> 20) & 0xFF;
    if (family == 0x6 || family == 0xF) model |= ((leaf1_eax >> 16) & 0xF) << 4;
    if (amd) return family >= 0x19;
    if (!intel || family != 6) return false;
    // Ice Lake, Tiger Lake, Rocket Lake, Alder Lake, Raptor Lake, Meteor
    // Lake, Arrow Lake, Lunar Lake, Sapphire/Emerald/Granite Rapids.
    constexpr unsigned kModels[] = {0x6A, 0x6C, 0x7D, 0x7E, 0x8C, 0x8D, 0xA7, 0x97, 0x9A, 0xB7, 0xBA,
                                    0xBF, 0xAA, 0xAC, 0xC5, 0xC6, 0xBD, 0x8F, 0xCF, 0xAD, 0xAE};
    return std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
}
#endif

CpuFeatures detect() noexcept {
    CpuFeatures f;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned max = __get_cpuid_max(0, nullptr);
    if (max < 1) return f;
    __cpuid(1, eax, ebx, ecx, edx);
    f.fast_divide = fast_divider(eax);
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
