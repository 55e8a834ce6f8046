// Modular exponentiation against GMP's mpz_powm and OpenSSL's BN_mod_exp,
// through the ZP_POWMOD export (register copies in and out included). Row
// arguments: modulus size in bits; the base and the exponent are full-size
// numbers of the same length.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <random>

#include "bench_util.h"
#include "frame/bytes.h"
#include "zelph.h"

namespace {

using namespace zelph;
using namespace zelph::bench;

// Full-size operands, odd or even.
Bytes random_bytes(size_t bits, uint64_t seed, bool odd) {
    return random_number(bits, seed, odd ? Low::odd : Low::even);
}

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

// BN_mod_exp with a context made once, as a caller doing many powers would.
void openssl_powmod(benchmark::State& st, bool odd) {
    const size_t bits = static_cast<size_t>(st.range(0));
    const auto bn = [](const Bytes& le) {
        const Bytes be(le.rbegin(), le.rend());
        return BN_bin2bn(reinterpret_cast<const unsigned char*>(be.data()), static_cast<int>(be.size()),
                         nullptr);
    };
    BIGNUM *a = bn(base_bytes(bits)), *e = bn(random_bytes(bits, 12, true)),
           *m = bn(random_bytes(bits, 13, odd));
    BIGNUM* r = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : st) benchmark::DoNotOptimize(BN_mod_exp(r, a, e, m, ctx));
    BN_CTX_free(ctx);
    BN_free(a);
    BN_free(e);
    BN_free(m);
    BN_free(r);
}

void BM_PowModExport(benchmark::State& st) { export_powmod(st, true); }
void BM_PowModGmp(benchmark::State& st) { gmp_powmod(st, true); }
void BM_PowModOpenssl(benchmark::State& st) { openssl_powmod(st, true); }
void BM_PowModEvenExport(benchmark::State& st) { export_powmod(st, false); }
void BM_PowModEvenGmp(benchmark::State& st) { gmp_powmod(st, false); }
void BM_PowModEvenOpenssl(benchmark::State& st) { openssl_powmod(st, false); }

void sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t bits : {256, 512, 1024, 2048, 4096, 8192}) b->Arg(bits);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_PowModExport)->Name("powmod/ZP_POWMOD")->Apply(sizes);
BENCHMARK(BM_PowModGmp)->Name("powmod/gmp")->Apply(sizes);
BENCHMARK(BM_PowModOpenssl)->Name("powmod/openssl")->Apply(sizes);
BENCHMARK(BM_PowModEvenExport)->Name("powmod_even/ZP_POWMOD")->Apply(sizes);
BENCHMARK(BM_PowModEvenGmp)->Name("powmod_even/gmp")->Apply(sizes);
BENCHMARK(BM_PowModEvenOpenssl)->Name("powmod_even/openssl")->Apply(sizes);
