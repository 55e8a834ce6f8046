// Prime generation, RSA key generation and decryption, and Diffie-Hellman
// parameters, against OpenSSL (BN_generate_prime_ex, EVP RSA key generation,
// BN_mod_exp) and GMP (mpz_nextprime from a random start, mpz_powm) in the
// same run. Random work runs once per repetition, with many repetitions, so
// the medians are over single runs.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>

#include "bench_util.h"
#include "zelph.h"

namespace {

using namespace zelph::bench;

constexpr int kRandomRuns = 41;

void BM_PrimeExport(benchmark::State& st) {
    const int32_t bits = static_cast<int32_t>(st.range(0)), rounds = 20, r = 0;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_GENERATEPRIME(&bits, &rounds, &r));
}

void BM_PrimeOpenssl(benchmark::State& st) {
    BIGNUM* p = BN_new();
    for (auto _ : st)
        benchmark::DoNotOptimize(
            BN_generate_prime_ex(p, static_cast<int>(st.range(0)), 0, nullptr, nullptr, nullptr));
    BN_free(p);
}

void BM_PrimeGmp(benchmark::State& st) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 20261222);
    mpz_t x;
    mpz_init(x);
    const auto bits = static_cast<mp_bitcnt_t>(st.range(0));
    for (auto _ : st) {
        mpz_urandomb(x, rs, bits);
        mpz_setbit(x, bits - 1);
        mpz_nextprime(x, x);
        benchmark::ClobberMemory();
    }
    mpz_clear(x);
    gmp_randclear(rs);
}

void BM_RsaKeysExport(benchmark::State& st) {
    int32_t bits = static_cast<int32_t>(st.range(0));
    const int32_t rounds = 20, e = 0, d = 1, n = 2;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &n));
}

void BM_RsaKeysOpenssl(benchmark::State& st) {
    for (auto _ : st) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(st.range(0)));
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_free(key);
        EVP_PKEY_CTX_free(ctx);
    }
}

// Two primes of half the size, n, and e^-1 mod (p - 1)(q - 1) for e = 65537.
void BM_RsaKeysGmp(benchmark::State& st) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 20261222);
    mpz_t p, q, n, phi, t, e, d;
    mpz_inits(p, q, n, phi, t, e, d, nullptr);
    mpz_set_ui(e, 65537);
    const auto half = static_cast<mp_bitcnt_t>(st.range(0) / 2);
    for (auto _ : st) {
        do {
            for (mpz_ptr x : {p, q}) {
                mpz_urandomb(x, rs, half);
                mpz_setbit(x, half - 1);
                mpz_nextprime(x, x);
            }
            mpz_mul(n, p, q);
            mpz_sub_ui(phi, p, 1);
            mpz_sub_ui(t, q, 1);
            mpz_mul(phi, phi, t);
        } while (mpz_invert(d, e, phi) == 0);
        benchmark::ClobberMemory();
    }
    mpz_clears(p, q, n, phi, t, e, d, nullptr);
    gmp_randclear(rs);
}

// A 2048-bit key made once; c below n.
struct DecryptOperands {
    std::string c, d, n;
    DecryptOperands() {
        int32_t bits = 2048;
        const int32_t rounds = 20, e = 10, dr = 11, nr = 12;
        ZP_GENERATERSAKEYS(&bits, &rounds, &e, &dr, &nr);
        d = get(dr);
        n = get(nr);
        c = random_fill(n.size(), 7);
        c[c.size() - 1] = static_cast<char>(c[c.size() - 1] & 0x3F);
        c[c.size() - 2] = 0;
        if (static_cast<unsigned char>(n[n.size() - 1]) < 0x40) c[c.size() - 1] = 0;
    }
};

const DecryptOperands& decrypt_operands() {
    static const DecryptOperands ops;
    return ops;
}

// The export, or ZP_POWMOD on the same registers.
void decrypt_export(benchmark::State& st,
                    int32_t (*fn)(const int32_t*, const int32_t*, const int32_t*, const int32_t*)) {
    const DecryptOperands& o = decrypt_operands();
    put(0, o.c);
    put(1, o.d);
    put(2, o.n);
    const int32_t c = 0, d = 1, n = 2, m = 3;
    for (auto _ : st) benchmark::DoNotOptimize(fn(&c, &d, &n, &m));
}

void BM_DecryptExport(benchmark::State& st) { decrypt_export(st, ZP_DECRYPT_RSA); }
void BM_DecryptPowmod(benchmark::State& st) { decrypt_export(st, ZP_POWMOD); }

void BM_DecryptGmp(benchmark::State& st) {
    const DecryptOperands& o = decrypt_operands();
    mpz_t c, d, n, m;
    mpz_inits(c, d, n, m, nullptr);
    set_mpz(c, o.c);
    set_mpz(d, o.d);
    set_mpz(n, o.n);
    for (auto _ : st) {
        mpz_powm(m, c, d, n);
        benchmark::ClobberMemory();
    }
    mpz_clears(c, d, n, m, nullptr);
}

void BM_DecryptOpenssl(benchmark::State& st) {
    const DecryptOperands& o = decrypt_operands();
    auto bn = [](const std::string& le) {
        const std::string be(le.rbegin(), le.rend());
        return BN_bin2bn(reinterpret_cast<const unsigned char*>(be.data()), static_cast<int>(be.size()),
                         nullptr);
    };
    BIGNUM *c = bn(o.c), *d = bn(o.d), *n = bn(o.n), *m = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : st) benchmark::DoNotOptimize(BN_mod_exp(m, c, d, n, ctx));
    BN_CTX_free(ctx);
    BN_free(c);
    BN_free(d);
    BN_free(n);
    BN_free(m);
}

void BM_DhParams(benchmark::State& st) {
    const int32_t bits = static_cast<int32_t>(st.range(0)), p = 0, g = 1;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_DH_GENPARAMS(&bits, &p, &g));
}

void BM_DhParamsV1(benchmark::State& st) {
    const int32_t bits = static_cast<int32_t>(st.range(0)), p = 0, g = 1;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_DH_GENPARAMS_V1(&bits, &p, &g));
}

void random_runs(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(kRandomRuns)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_PrimeExport)->Name("primegen/ZP_GENERATEPRIME")->Arg(512)->Arg(1024)->Apply(random_runs);
BENCHMARK(BM_PrimeOpenssl)->Name("primegen/openssl")->Arg(512)->Arg(1024)->Apply(random_runs);
BENCHMARK(BM_PrimeGmp)->Name("primegen/gmp")->Arg(512)->Arg(1024)->Apply(random_runs);
BENCHMARK(BM_RsaKeysExport)->Name("rsakeys/ZP_GENERATERSAKEYS")->Arg(2048)->Apply(random_runs);
BENCHMARK(BM_RsaKeysOpenssl)->Name("rsakeys/openssl")->Arg(2048)->Apply(random_runs);
BENCHMARK(BM_RsaKeysGmp)->Name("rsakeys/gmp")->Arg(2048)->Apply(random_runs);
BENCHMARK(BM_DecryptExport)->Name("rsa_decrypt/ZP_DECRYPT_RSA")->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptPowmod)->Name("rsa_decrypt/ZP_POWMOD")->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptOpenssl)->Name("rsa_decrypt/openssl")->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptGmp)->Name("rsa_decrypt/gmp")->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DhParams)
    ->Name("dhparams/ZP_DH_GENPARAMS")
    ->Arg(512)
    ->Iterations(1)
    ->Repetitions(21)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DhParamsV1)
    ->Name("dhparams/ZP_DH_GENPARAMS_V1")
    ->Arg(512)
    ->Iterations(1)
    ->Repetitions(21)
    ->Unit(benchmark::kMillisecond);
