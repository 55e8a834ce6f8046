// Modular exponentiation against GMP's mpz_powm, through the ZP_POWMOD export
// (register copies in and out included). Row arguments: modulus size in bits;
// the base and the exponent are full-size numbers of the same length.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>

#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;

Bytes random_bytes(size_t bits, uint64_t seed, bool odd) {
    std::mt19937_64 rng(seed);
    Bytes s(bits / 8, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    s.back() = static_cast<char>(s.back() | 0x80);  // full size
    if (odd)
        s[0] = static_cast<char>(s[0] | 1);
    else
        s[0] = static_cast<char>(s[0] & ~1);
    return s;
}

void put(int32_t r, const Bytes& v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    ZP_PUTREGADD(&p, &n, &r);
}

void set_mpz(mpz_t z, const Bytes& s) { mpz_import(z, s.size(), -1, 1, 0, 0, s.data()); }

// The base is below the modulus: its top bit is cleared.
Bytes base_bytes(size_t bits) {
    Bytes a = random_bytes(bits, 11, true);
    a.back() = static_cast<char>(a.back() & 0x3F);
    return a;
}

void export_powmod(benchmark::State& st, bool odd) {
    const size_t bits = static_cast<size_t>(st.range(0));
    put(0, base_bytes(bits));
    put(1, random_bytes(bits, 12, true));
    put(2, random_bytes(bits, 13, odd));
    const int32_t a = 0, e = 1, m = 2, r = 3;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_POWMOD(&a, &e, &m, &r));
}

void gmp_powmod(benchmark::State& st, bool odd) {
    const size_t bits = static_cast<size_t>(st.range(0));
    mpz_t a, e, m, r;
    mpz_inits(a, e, m, r, nullptr);
    set_mpz(a, base_bytes(bits));
    set_mpz(e, random_bytes(bits, 12, true));
    set_mpz(m, random_bytes(bits, 13, odd));
    mpz_powm(r, a, e, m);
    for (auto _ : st) {
        mpz_powm(r, a, e, m);
        benchmark::ClobberMemory();
    }
    mpz_clears(a, e, m, r, nullptr);
}

void BM_PowModExport(benchmark::State& st) { export_powmod(st, true); }
void BM_PowModGmp(benchmark::State& st) { gmp_powmod(st, true); }
void BM_PowModEvenExport(benchmark::State& st) { export_powmod(st, false); }
void BM_PowModEvenGmp(benchmark::State& st) { gmp_powmod(st, false); }

void sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t bits : {256, 512, 1024, 2048, 4096, 8192}) b->Arg(bits);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_PowModExport)->Name("powmod/ZP_POWMOD")->Apply(sizes);
BENCHMARK(BM_PowModGmp)->Name("powmod/gmp")->Apply(sizes);
BENCHMARK(BM_PowModEvenExport)->Name("powmod_even/ZP_POWMOD")->Apply(sizes);
BENCHMARK(BM_PowModEvenGmp)->Name("powmod_even/gmp")->Apply(sizes);
