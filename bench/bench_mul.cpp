// Multiplication and squaring against GMP's mpz_mul: through the ZP_MUL
// export (register copies in and out included) and on the bare limb kernel.
// Row arguments are operand sizes in bits.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_util.h"
#include "bignum/limbs.h"
#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

void export_product(benchmark::State& st, bool square) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, random_number(bits, 1));
    put(1, random_number(bits, 2));
    const int32_t a = 0, b = square ? 0 : 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_MUL(&a, &b, &r));
}

void kernel_product(benchmark::State& st, bool square) {
    const size_t bits = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(bits, 1));
    const limbs::Limbs b = limbs::from_bytes(random_number(bits, 2));
    limbs::Limbs r(a.size() + b.size());
    for (auto _ : st) {
        if (square)
            limbs::sqr(r.data(), a.data(), a.size());
        else
            limbs::mul(r.data(), a.data(), a.size(), b.data(), b.size());
        benchmark::ClobberMemory();
    }
}

void gmp_product(benchmark::State& st, bool square) {
    const size_t bits = static_cast<size_t>(st.range(0));
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    set_mpz(a, random_number(bits, 1));
    set_mpz(b, random_number(bits, 2));
    mpz_mul(r, a, b);  // the result's storage exists before the loop
    for (auto _ : st) {
        mpz_mul(r, a, square ? a : b);
        benchmark::ClobberMemory();
    }
    mpz_clears(a, b, r, nullptr);
}

void BM_MulExport(benchmark::State& st) { export_product(st, false); }
void BM_MulKernel(benchmark::State& st) { kernel_product(st, false); }
void BM_MulGmp(benchmark::State& st) { gmp_product(st, false); }
void BM_SqrExport(benchmark::State& st) { export_product(st, true); }
void BM_SqrKernel(benchmark::State& st) { kernel_product(st, true); }
void BM_SqrGmp(benchmark::State& st) { gmp_product(st, true); }

// Unbalanced: a 65536-bit operand times one of st.range(0) bits.
void BM_UnbalancedExport(benchmark::State& st) {
    put(0, random_number(65536, 1));
    put(1, random_number(static_cast<size_t>(st.range(0)), 2));
    const int32_t a = 0, b = 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_MUL(&a, &b, &r));
}
void BM_UnbalancedGmp(benchmark::State& st) {
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    set_mpz(a, random_number(65536, 1));
    set_mpz(b, random_number(static_cast<size_t>(st.range(0)), 2));
    mpz_mul(r, a, b);
    for (auto _ : st) {
        mpz_mul(r, a, b);
        benchmark::ClobberMemory();
    }
    mpz_clears(a, b, r, nullptr);
}

// Addition and subtraction through the exports against mpz_add / mpz_sub.
void BM_AddExport(benchmark::State& st) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, random_number(bits, 1));
    put(1, random_number(bits, 2));
    const int32_t a = 0, b = 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_ADD(&a, &b, &r));
}
void BM_SubExport(benchmark::State& st) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, random_number(bits, 1));
    put(1, random_number(bits, 2));
    const int32_t a = 0, b = 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_SUB(&a, &b, &r));
    ZP_GETGLOBALERROR();
}
void gmp_add_sub(benchmark::State& st, bool add) {
    const size_t bits = static_cast<size_t>(st.range(0));
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    set_mpz(a, random_number(bits, 1));
    set_mpz(b, random_number(bits, 2));
    mpz_add(r, a, b);
    for (auto _ : st) {
        if (add)
            mpz_add(r, a, b);
        else
            mpz_sub(r, a, b);
        benchmark::ClobberMemory();
    }
    mpz_clears(a, b, r, nullptr);
}
void BM_AddGmp(benchmark::State& st) { gmp_add_sub(st, true); }
void BM_SubGmp(benchmark::State& st) { gmp_add_sub(st, false); }

void sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t bits :
         {256, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 262144, 1048576, 4194304, 10000000})
        b->Arg(bits);
}

// Schoolbook against the size dispatch, in machine limbs: where the
// dispatch stops winning over schoolbook is where a threshold belongs.
void BM_TuneSchoolbook(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(n * limbs::kLimbBits, 1));
    const limbs::Limbs b = limbs::from_bytes(random_number(n * limbs::kLimbBits, 2));
    limbs::Limbs r(2 * n);
    for (auto _ : st) {
        limbs::mul_basecase(r.data(), a.data(), n, b.data(), n);
        benchmark::ClobberMemory();
    }
}
void BM_TuneSqrSchoolbook(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(n * limbs::kLimbBits, 1));
    limbs::Limbs r(2 * n);
    for (auto _ : st) {
        limbs::sqr_basecase(r.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
}
void BM_TuneDispatch(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(n * limbs::kLimbBits, 1));
    const limbs::Limbs b = limbs::from_bytes(random_number(n * limbs::kLimbBits, 2));
    limbs::Limbs r(2 * n);
    for (auto _ : st) {
        limbs::mul(r.data(), a.data(), n, b.data(), n);
        benchmark::ClobberMemory();
    }
}
void BM_TuneSqrDispatch(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(n * limbs::kLimbBits, 1));
    limbs::Limbs r(2 * n);
    for (auto _ : st) {
        limbs::sqr(r.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
}
void tune_gmp(benchmark::State& st, bool square) {
    const size_t n = static_cast<size_t>(st.range(0));
    const Bytes x = random_number(n * limbs::kLimbBits, 1);
    const Bytes y = random_number(n * limbs::kLimbBits, 2);
    std::vector<mp_limb_t> a(x.size() / sizeof(mp_limb_t)), b(a.size()), r(2 * a.size());
    std::memcpy(a.data(), x.data(), x.size());
    std::memcpy(b.data(), y.data(), y.size());
    for (auto _ : st) {
        if (square)
            mpn_sqr(r.data(), a.data(), static_cast<mp_size_t>(a.size()));
        else
            mpn_mul_n(r.data(), a.data(), b.data(), static_cast<mp_size_t>(a.size()));
        benchmark::ClobberMemory();
    }
}
void BM_TuneGmp(benchmark::State& st) { tune_gmp(st, false); }
void BM_TuneSqrGmp(benchmark::State& st) { tune_gmp(st, true); }

// One n x n product of random operands by `product(r, a, b, n)` per
// iteration, for the tune rows of the methods above Toom-3.
template <class F>
void tune_method(benchmark::State& st, F product) {
    const size_t n = static_cast<size_t>(st.range(0));
    const limbs::Limbs a = limbs::from_bytes(random_number(n * limbs::kLimbBits, 1));
    const limbs::Limbs b = limbs::from_bytes(random_number(n * limbs::kLimbBits, 2));
    limbs::Limbs r(2 * n);
    for (auto _ : st) {
        product(r.data(), a.data(), b.data(), n);
        benchmark::ClobberMemory();
    }
}
// The transform product alone, at any size, and Toom-4 alone: their
// thresholds lie where they beat the dispatch rows run with those
// thresholds out of reach.
void BM_TuneTransform(benchmark::State& st) {
    tune_method(st, [](limbs::limb_t* r, const limbs::limb_t* a, const limbs::limb_t* b, size_t n) {
        limbs::mul_ntt(r, a, n, b, n);
    });
}
void BM_TuneSqrTransform(benchmark::State& st) {
    tune_method(st, [](limbs::limb_t* r, const limbs::limb_t* a, const limbs::limb_t*, size_t n) {
        limbs::mul_ntt(r, a, n, nullptr, n);
    });
}
void BM_TuneToom4(benchmark::State& st) {
    tune_method(st, [](limbs::limb_t* r, const limbs::limb_t* a, const limbs::limb_t* b, size_t n) {
        limbs::toom4_mul(r, a, b, n);
    });
}
void BM_TuneSqrToom4(benchmark::State& st) {
    tune_method(st, [](limbs::limb_t* r, const limbs::limb_t* a, const limbs::limb_t*, size_t n) {
        limbs::toom4_sqr(r, a, n);
    });
}

void tune_toom4_sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t n : {150, 200, 256, 300, 384, 400, 512, 600, 800, 1024, 1200, 1600, 2400, 3200})
        b->Arg(n);
}

void tune_ntt_sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t n : {1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 32768}) b->Arg(n);
}

void tune_sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t n : {4,  6,  8,  12,  16,  20,  24,  28,  32,  40,  48,  56,
                            64, 80, 96, 120, 160, 200, 256, 320, 400, 512, 768, 1024})
        b->Arg(n);
}

}  // namespace

BENCHMARK(BM_MulExport)->Name("mul/ZP_MUL")->Apply(sizes);
BENCHMARK(BM_MulKernel)->Name("mul/kernel")->Apply(sizes);
BENCHMARK(BM_MulGmp)->Name("mul/gmp")->Apply(sizes);
BENCHMARK(BM_SqrExport)->Name("sqr/ZP_MUL")->Apply(sizes);
BENCHMARK(BM_SqrKernel)->Name("sqr/kernel")->Apply(sizes);
BENCHMARK(BM_SqrGmp)->Name("sqr/gmp")->Apply(sizes);
BENCHMARK(BM_UnbalancedExport)->Name("mul65536x/ZP_MUL")->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_UnbalancedGmp)->Name("mul65536x/gmp")->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_AddExport)->Name("add/ZP_ADD")->Arg(4096)->Arg(65536);
BENCHMARK(BM_AddGmp)->Name("add/gmp")->Arg(4096)->Arg(65536);
BENCHMARK(BM_SubExport)->Name("sub/ZP_SUB")->Arg(4096)->Arg(65536);
BENCHMARK(BM_SubGmp)->Name("sub/gmp")->Arg(4096)->Arg(65536);
BENCHMARK(BM_TuneDispatch)->Name("tune_toom4_mul/dispatch")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneToom4)->Name("tune_toom4_mul/toom4")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneGmp)->Name("tune_toom4_mul/gmp")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneSqrDispatch)->Name("tune_toom4_sqr/dispatch")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneSqrToom4)->Name("tune_toom4_sqr/toom4")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneSqrGmp)->Name("tune_toom4_sqr/gmp")->Apply(tune_toom4_sizes);
BENCHMARK(BM_TuneDispatch)->Name("tune_ntt_mul/dispatch")->Apply(tune_ntt_sizes);
BENCHMARK(BM_TuneTransform)->Name("tune_ntt_mul/transform")->Apply(tune_ntt_sizes);
BENCHMARK(BM_TuneSqrDispatch)->Name("tune_ntt_sqr/dispatch")->Apply(tune_ntt_sizes);
BENCHMARK(BM_TuneSqrTransform)->Name("tune_ntt_sqr/transform")->Apply(tune_ntt_sizes);
BENCHMARK(BM_TuneSchoolbook)->Name("tune_mul/schoolbook")->Apply(tune_sizes);
BENCHMARK(BM_TuneDispatch)->Name("tune_mul/dispatch")->Apply(tune_sizes);
BENCHMARK(BM_TuneGmp)->Name("tune_mul/gmp")->Apply(tune_sizes);
BENCHMARK(BM_TuneSqrSchoolbook)->Name("tune_sqr/schoolbook")->Apply(tune_sizes);
BENCHMARK(BM_TuneSqrDispatch)->Name("tune_sqr/dispatch")->Apply(tune_sizes);
