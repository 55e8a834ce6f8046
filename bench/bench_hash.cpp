// Digests through the exports against OpenSSL's EVP one-shot digest and
// zlib's crc32 on the same bytes, at 64 bytes and 1 MiB, and the digest
// self-tests.
//
// Rows "<digest>/zelph" use the engine the processor selects (SHA-NI,
// PCLMULQDQ), "<digest>/zelph_portable" the portable engine,
// "sha256/zelph_bmi2" its BMI2 build, "sha*/zelph_ssse3" the engine with
// the SSSE3 message schedule and "sha*/zelph_avx" its AVX and BMI2 build,
// through the internal test switch. For the portable comparison run
// OpenSSL on its portable path too: it reads OPENSSL_ia32cap when it loads, so
//   OPENSSL_ia32cap="~0x1000000000000000:~0x20000020" ./zelph_bench --benchmark_filter='^(sha|md5|crc)'
// clears AVX (CPUID.1:ECX bit 28) and SHA and AVX2 (CPUID.7:EBX bits 29, 5)
// for OpenSSL while this library's selection is unaffected.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>
#include <utility>

#include "bench_util.h"
#include "hash/hash.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

using Export = int32_t (*)(const int32_t*, const int32_t*);

// Runs the export under `engine` for every digest, or under the fastest
// engines when `engine` is null.
void run_export(benchmark::State& st, Export fn, const HashEngine* engine) {
    const auto n = static_cast<size_t>(st.range(0));
    put(0, random_fill(n, n));
    if (engine != nullptr) {
        // The BMI2 build exists for SHA-256 only, the SSSE3 and AVX engines
        // for SHA-1 and SHA-256; the others stay portable.
        const HashEngine sha1 = *engine == HashEngine::bmi2 ? HashEngine::portable : *engine;
        const HashEngine crc32 = *engine == HashEngine::x86 ? HashEngine::x86 : HashEngine::portable;
        if (!hash_testing::use_engines({crc32, sha1, *engine})) {
            st.SkipWithError("engine not available on this processor");
            return;
        }
    }
    const int32_t a = 0, r = 1;
    for (auto _ : st) benchmark::DoNotOptimize(fn(&a, &r));
    hash_testing::use_engines(hash_testing::available_engines());
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void run_openssl(benchmark::State& st, const char* name) {
    const auto n = static_cast<size_t>(st.range(0));
    const std::string data = random_fill(n, n);
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    for (auto _ : st) {
        EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void run_zlib(benchmark::State& st) {
    const auto n = static_cast<size_t>(st.range(0));
    const std::string data = random_fill(n, n);
    for (auto _ : st)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n)));
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void run_self_test(benchmark::State& st, int32_t (*fn)(), bool portable) {
    if (portable)
        hash_testing::use_engines({HashEngine::portable, HashEngine::portable, HashEngine::portable});
    for (auto _ : st) benchmark::DoNotOptimize(fn());
    hash_testing::use_engines(hash_testing::available_engines());
}

const bool registered = [] {
    struct Digest {
        const char* group;
        Export fn;
        const char* openssl;  // null for CRC-32 (zlib is its baseline)
    };
    const Digest digests[] = {
        {"crc32", ZP_HASH_CRC32, nullptr},
        {"md5", ZP_HASH_MD5, "MD5"},
        {"sha1", ZP_HASH_SHA_1, "SHA1"},
        {"sha256", ZP_HASH_SHA_256, "SHA256"},
    };
    for (const Digest& d : digests) {
        const std::string g = d.group;
        for (const int64_t n : {int64_t{64}, int64_t{1} << 20}) {
            static constexpr HashEngine portable = HashEngine::portable, bmi2 = HashEngine::bmi2,
                                        ssse3 = HashEngine::ssse3, avx = HashEngine::avx;
            benchmark::RegisterBenchmark((g + "/zelph").c_str(), run_export, d.fn, nullptr)->Arg(n);
            if (g != "md5")
                benchmark::RegisterBenchmark((g + "/zelph_portable").c_str(), run_export, d.fn, &portable)
                    ->Arg(n);
            if (g == "sha256")
                benchmark::RegisterBenchmark((g + "/zelph_bmi2").c_str(), run_export, d.fn, &bmi2)->Arg(n);
            if (g == "sha1" || g == "sha256") {
                benchmark::RegisterBenchmark((g + "/zelph_ssse3").c_str(), run_export, d.fn, &ssse3)->Arg(n);
                benchmark::RegisterBenchmark((g + "/zelph_avx").c_str(), run_export, d.fn, &avx)->Arg(n);
            }
            if (d.openssl != nullptr)
                benchmark::RegisterBenchmark((g + "/openssl").c_str(), run_openssl, d.openssl)->Arg(n);
            else
                benchmark::RegisterBenchmark((g + "/zlib").c_str(), run_zlib)->Arg(n);
        }
    }
    const std::pair<const char*, int32_t (*)()> self_tests[] = {
        {"md5", ZP_CHECKTESTVECTORS_MD5},
        {"sha1", ZP_CHECKTESTVECTORS_SHA_1},
        {"sha256", ZP_CHECKTESTVECTORS_SHA_256},
    };
    for (const auto& [name, fn] : self_tests) {
        const std::string impl = name;
        benchmark::RegisterBenchmark(("selftest/" + impl).c_str(), run_self_test, fn, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("selftest/" + impl + "_portable").c_str(), run_self_test, fn, true)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
