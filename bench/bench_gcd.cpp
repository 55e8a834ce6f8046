// Greatest common divisor and modular inverse against GMP's mpz_gcd and
// mpz_invert, through the ZP_GCD and ZP_MODINV exports (register copies in
// and out included). Row arguments: operand size in bits; 2097152 bits are
// two 256 KiB operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>

#include "bench_util.h"
#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

// Odd full-size operands.
Bytes random_bytes(size_t bits, uint64_t seed) { return random_number(bits, seed, Low::odd); }

void BM_GcdExport(benchmark::State& st) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, random_bytes(bits, 1));
    put(1, random_bytes(bits, 2));
    const int32_t a = 0, b = 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_GCD(&a, &b, &r));
}

void BM_ModInvExport(benchmark::State& st) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, random_bytes(bits - 8, 1));
    put(1, random_bytes(bits, 2));
    const int32_t a = 0, m = 1, r = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_MODINV(&a, &m, &r));
}

void gmp_run(benchmark::State& st, bool inverse) {
    const size_t bits = static_cast<size_t>(st.range(0));
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    set_mpz(a, random_bytes(inverse ? bits - 8 : bits, 1));
    set_mpz(b, random_bytes(bits, 2));
    for (auto _ : st) {
        if (inverse) {
            mpz_invert(r, a, b);
        } else {
            mpz_gcd(r, a, b);
        }
        benchmark::ClobberMemory();
    }
    mpz_clears(a, b, r, nullptr);
}

void BM_GcdGmp(benchmark::State& st) { gmp_run(st, false); }
void BM_ModInvGmp(benchmark::State& st) { gmp_run(st, true); }

void sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t bits : {256, 1024, 2048, 4096, 8192, 16384, 65536, 262144, 2097152}) b->Arg(bits);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_GcdExport)->Name("gcd/ZP_GCD")->Apply(sizes);
BENCHMARK(BM_GcdGmp)->Name("gcd/gmp")->Apply(sizes);
BENCHMARK(BM_ModInvExport)->Name("modinv/ZP_MODINV")->Apply(sizes);
BENCHMARK(BM_ModInvGmp)->Name("modinv/gmp")->Apply(sizes);
