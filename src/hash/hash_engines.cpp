// The digest engines in use, chosen once from CPUID, and the test-only
// switch between them.
#include "frame/cpu.h"
#include "hash/hash.h"

namespace zelph {

namespace {

using E = HashEngine;

// CRC-32 comes only as portable and x86, so bmi2, ssse3 and avx end at the final false, as x86
// itself does on other processors.
bool crc32_runs(E e) noexcept {
    if (e == E::portable) return true;
#if defined(__i386__) || defined(__x86_64__)
    const CpuFeatures& f = cpu_features();
    if (e == E::x86) return f.pclmul && f.sse41;
#endif
    return false;
}

// SHA-1 has no BMI2 build: its rounds gain nothing from RORX.
bool sha_runs(E e, bool sha256) noexcept {
    if (e == E::portable) return true;
#if defined(__i386__) || defined(__x86_64__)
    const CpuFeatures& f = cpu_features();
    if (e == E::bmi2) return sha256 && f.bmi2;
    if (e == E::ssse3) return f.ssse3;
    if (e == E::avx) return f.ssse3 && f.avx && f.bmi2;
    if (e == E::x86) return f.sha && f.ssse3 && f.sse41;
#endif
    return false;
}

HashEngines detect() noexcept {
    HashEngines best{E::portable, E::portable, E::portable};
    if (crc32_runs(E::x86)) best.crc32 = E::x86;
    // Both lists run from slower to faster and the last engine that runs wins, so their order is
    // the ranking. With SSSE3 and AVX but no BMI2, avx is refused and ssse3 stays.
    for (const E e : {E::ssse3, E::avx, E::x86})
        if (sha_runs(e, false)) best.sha1 = e;
    for (const E e : {E::bmi2, E::ssse3, E::avx, E::x86})
        if (sha_runs(e, true)) best.sha256 = e;
    return best;
}

HashEngines& current() noexcept {
    static HashEngines e = detect();
    return e;
}

}  // namespace

const HashEngines& hash_engines() noexcept { return current(); }

namespace hash_testing {

HashEngines available_engines() noexcept { return detect(); }

std::vector<HashEngines> engine_sets() {
    std::vector<HashEngines> sets{{E::portable, E::portable, E::portable}};
    if (sha_runs(E::bmi2, true)) sets.push_back({E::portable, E::portable, E::bmi2});
    for (const E e : {E::ssse3, E::avx})
        if (sha_runs(e, false)) sets.push_back({E::portable, e, e});
    const HashEngines best = detect();
    // This refers into the vector, so it must not be read after the push_back below, which may
    // reallocate.
    const HashEngines& last = sets.back();
    // The best set is added only if it is new: without PCLMULQDQ and SHA extensions it equals the
    // last one pushed.
    if (best.crc32 != last.crc32 || best.sha1 != last.sha1 || best.sha256 != last.sha256)
        sets.push_back(best);
    return sets;
}

bool use_engines(const HashEngines& e) noexcept {
    // All three choices are checked before the assignment, so a refused set changes nothing.
    if (!crc32_runs(e.crc32) || !sha_runs(e.sha1, false) || !sha_runs(e.sha256, true)) return false;
    current() = e;
    return true;
}

}  // namespace hash_testing

}  // namespace zelph
