// The digest engines in use, chosen once from CPUID, and the test-only
// switch between them.
#include "frame/cpu.h"
#include "hash/hash.h"

namespace zelph {

namespace {

HashEngines detect() noexcept {
    HashEngines e{HashEngine::portable, HashEngine::portable, HashEngine::portable};
#if defined(__i386__) || defined(__x86_64__)
    const CpuFeatures& f = cpu_features();
    if (f.pclmul && f.sse41) e.crc32 = HashEngine::x86;
    if (f.sha && f.ssse3 && f.sse41) e.sha1 = e.sha256 = HashEngine::x86;
#endif
    return e;
}

HashEngines& current() noexcept {
    static HashEngines e = detect();
    return e;
}

}  // namespace

const HashEngines& hash_engines() noexcept { return current(); }

namespace hash_testing {

HashEngines available_engines() noexcept { return detect(); }

bool use_engines(const HashEngines& e) noexcept {
    const HashEngines have = detect();
    const auto ok = [](HashEngine want, HashEngine best) {
        return want == HashEngine::portable || want == best;
    };
    if (!ok(e.crc32, have.crc32) || !ok(e.sha1, have.sha1) || !ok(e.sha256, have.sha256)) return false;
    current() = e;
    return true;
}

}  // namespace hash_testing

}  // namespace zelph
