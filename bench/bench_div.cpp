// Division against GMP's mpz_tdiv_qr and mpz_tdiv_r, through the ZP_DIV and
// ZP_MOD exports (register copies in and out included). Row arguments:
// dividend and divisor sizes in bits.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>

#include "bench_util.h"
#include "bignum/limbs.h"
#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

// Quotient and remainder go to registers 2 and 3, so the operands in 0 and 1 survive and every
// iteration divides the same numbers.
void BM_DivExport(benchmark::State& st) {
    put(0, random_number(static_cast<size_t>(st.range(0)), 1));
    put(1, random_number(static_cast<size_t>(st.range(1)), 2));
    const int32_t a = 0, b = 1, q = 2, r = 3;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_DIV(&a, &b, &q, &r));
}

void BM_ModExport(benchmark::State& st) {
    put(0, random_number(static_cast<size_t>(st.range(0)), 1));
    // Same sizes and second arguments as in the other benchmarks here, so that the rows divide
    // like operands.
    put(1, random_number(static_cast<size_t>(st.range(1)), 2));
    const int32_t a = 0, b = 1, r = 3;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_MOD(&a, &b, &r));
}

// The limb kernel alone: no registers, no conversion.
void BM_DivKernel(benchmark::State& st) {
    const limbs::Limbs a = limbs::from_bytes(random_number(static_cast<size_t>(st.range(0)), 1));
    const limbs::Limbs b = limbs::from_bytes(random_number(static_cast<size_t>(st.range(1)), 2));
    // The quotient has at most this many limbs, the remainder no more than the divisor. The
    // dividend must not have fewer limbs than the divisor; every row in sizes has the longer
    // dividend.
    limbs::Limbs q(a.size() - b.size() + 1), r(b.size());
    for (auto _ : st) {
        limbs::divrem(q.data(), r.data(), a.data(), a.size(), b.data(), b.size());
        benchmark::ClobberMemory();
    }
}

void gmp_div(benchmark::State& st, bool quotient) {
    mpz_t a, b, q, r;
    mpz_inits(a, b, q, r, nullptr);
    set_mpz(a, random_number(static_cast<size_t>(st.range(0)), 1));
    set_mpz(b, random_number(static_cast<size_t>(st.range(1)), 2));
    // An untimed first division lets q and r grow to their final size, so the loop does not time
    // that allocation.
    mpz_tdiv_qr(q, r, a, b);
    for (auto _ : st) {
        // The flag is constant during a run. Both calls round the quotient toward zero.
        if (quotient)
            mpz_tdiv_qr(q, r, a, b);
        else
            mpz_tdiv_r(r, a, b);
        benchmark::ClobberMemory();
    }
    mpz_clears(a, b, q, r, nullptr);
}

void BM_DivGmp(benchmark::State& st) { gmp_div(st, true); }
void BM_ModGmp(benchmark::State& st) { gmp_div(st, false); }

void sizes(benchmark::internal::Benchmark* b) {
    // Mostly two-to-one divisions, then very short divisors (32 and 64 bits) and lopsided cases up
    // to 128 to 1.
    const int64_t rows[][2] = {{4096, 2048},   {2048, 1024},      {8192, 4096},   {16384, 8192},
                               {32768, 16384}, {4096, 32},        {4096, 64},     {4096, 1024},
                               {65536, 32768}, {1048576, 524288}, {1048576, 8192}};
    for (const auto& r : rows) b->Args({r[0], r[1]});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_DivExport)->Name("div/ZP_DIV")->Apply(sizes);
// Set against the row above, this shows what register copies and conversion add to the bare
// division.
BENCHMARK(BM_DivKernel)->Name("div/kernel")->Apply(sizes);
BENCHMARK(BM_DivGmp)->Name("div/gmp")->Apply(sizes);
BENCHMARK(BM_ModExport)->Name("mod/ZP_MOD")->Apply(sizes);
BENCHMARK(BM_ModGmp)->Name("mod/gmp")->Apply(sizes);
