// Greatest common divisor and modular inverse against GMP's mpz_gcd and
// mpz_invert, through the ZP_GCD and ZP_MODINV exports (register copies in
// and out included). Row arguments: operand size in bits; 2097152 bits are
// two 256 KiB operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <vector>

#include "bench_util.h"
#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

// Odd full-size operands.
Bytes random_bytes(size_t bits, uint64_t seed) { return random_number(bits, seed, Low::odd); }

// Up to 16384 bits every row cycles through 64 operand pairs, one call each in
// turn: with one pair the branch predictor learns the whole run of Euclid's
// quotients of that one call, and code that branches on the data looks
// faster than it runs on the fresh operands a host sends. Larger rows take
// long enough per call for one pair.
size_t pair_count(size_t bits) { return bits <= 16384 ? 64 : 1; }

// Pair k: a (bits, or 8 bits fewer for an inverse, so a < m) and b.
Bytes first_of(size_t bits, size_t k, bool inverse) {
    return random_bytes(inverse ? bits - 8 : bits, 2 * k + 1);
}
Bytes second_of(size_t bits, size_t k) { return random_bytes(bits, 2 * k + 2); }

// The pairs in registers 3 + 2k and 4 + 2k; results into register 2.
void export_run(benchmark::State& st, bool inverse) {
    const size_t bits = static_cast<size_t>(st.range(0));
    const size_t pairs = pair_count(bits);
    const int32_t option = 2;
    int32_t upper = static_cast<int32_t>(4 + 2 * pairs);
    ZP_SETOPTION(&option, &upper);
    for (size_t k = 0; k < pairs; ++k) {
        put(static_cast<int32_t>(3 + 2 * k), first_of(bits, k, inverse));
        put(static_cast<int32_t>(4 + 2 * k), second_of(bits, k));
    }
    const int32_t r = 2;
    size_t k = 0;
    for (auto _ : st) {
        const auto a = static_cast<int32_t>(3 + 2 * k), b = static_cast<int32_t>(4 + 2 * k);
        benchmark::DoNotOptimize(inverse ? ZP_MODINV(&a, &b, &r) : ZP_GCD(&a, &b, &r));
        if (++k == pairs) k = 0;
    }
}

void BM_GcdExport(benchmark::State& st) { export_run(st, false); }
void BM_ModInvExport(benchmark::State& st) { export_run(st, true); }

void gmp_run(benchmark::State& st, bool inverse) {
    const size_t bits = static_cast<size_t>(st.range(0));
    const size_t pairs = pair_count(bits);
    std::vector<__mpz_struct> a(pairs), b(pairs);  // mpz_t is an array type
    mpz_t r;
    mpz_init(r);
    for (size_t k = 0; k < pairs; ++k) {
        mpz_inits(&a[k], &b[k], nullptr);
        set_mpz(&a[k], first_of(bits, k, inverse));
        set_mpz(&b[k], second_of(bits, k));
    }
    size_t k = 0;
    for (auto _ : st) {
        if (inverse) {
            mpz_invert(r, &a[k], &b[k]);
        } else {
            mpz_gcd(r, &a[k], &b[k]);
        }
        benchmark::ClobberMemory();
        if (++k == pairs) k = 0;
    }
    for (size_t j = 0; j < pairs; ++j) mpz_clears(&a[j], &b[j], nullptr);
    mpz_clear(r);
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
