// Greatest common divisor and modular inverse against GMP's mpz_gcd and
// mpz_invert, through the ZP_GCD and ZP_MODINV exports (register copies in
// and out included). Row arguments: operand size in bits.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>

#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;

Bytes random_bytes(size_t bits, uint64_t seed) {
    std::mt19937_64 rng(seed);
    Bytes s(bits / 8, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    s.back() = static_cast<char>(s.back() | 0x80);
    s[0] = static_cast<char>(s[0] | 1);
    return s;
}

void put(int32_t r, const Bytes& v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    ZP_PUTREGADD(&p, &n, &r);
}

void set_mpz(mpz_t z, const Bytes& s) { mpz_import(z, s.size(), -1, 1, 0, 0, s.data()); }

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
    for (const int64_t bits : {256, 1024, 2048, 4096, 16384, 65536}) b->Arg(bits);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_GcdExport)->Name("gcd/ZP_GCD")->Apply(sizes);
BENCHMARK(BM_GcdGmp)->Name("gcd/gmp")->Apply(sizes);
BENCHMARK(BM_ModInvExport)->Name("modinv/ZP_MODINV")->Apply(sizes);
BENCHMARK(BM_ModInvGmp)->Name("modinv/gmp")->Apply(sizes);
