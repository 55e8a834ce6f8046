// Primality tests, random numbers, bit generators, prime generation, RSA and
// Diffie-Hellman as exports. Each body resolves its registers and counts,
// calls the routine of src/numtheory (which reads its inputs first and
// writes its destinations last) and ORs in the error bit of a refusal.
#include "numtheory/numtheory.h"

#include "exports/guard.h"
#include "exports/rollback.h"
#include "zelph.h"

using namespace zelph;

namespace {

// The export's result for a bit generator's status.
int32_t bits_result(BitsStatus s) {
    switch (s) {
        case BitsStatus::kDone:
        case BitsStatus::kNotInitialised:
            return 0;
        case BitsStatus::kZeroModulus:
            return 1;
        case BitsStatus::kTooLong:
            break;
    }
    return -1;
}

// Encryption and decryption: register r := x^e mod n, or the refusal's code
// and error bit.
int32_t rsa_power(const int32_t* x, const int32_t* e, const int32_t* n, const int32_t* r, uint32_t bit) {
    const Bytes& input = reg(x);
    const Bytes& exponent = reg(e);
    const Bytes& modulus = reg(n);
    Bytes& dest = reg(r);
    const int code = z_RsaPower(input, exponent, modulus, dest);
    if (code != 0) raise_error(bit);
    return code;
}

// A probabilistic primality test: the round count first, then the register.
template <class Test>
int32_t probabilistic(const int32_t* rounds, const int32_t* a, Test test) {
    return guarded([&] {
        const int32_t count = arg(rounds);
        return static_cast<int32_t>(test(reg(a), count));
    });
}

// The two parameter generators: registers p and g, both or neither.
template <class Generate>
int32_t dh_params(const int32_t* bits, const int32_t* p, const int32_t* g, Generate generate) {
    return guarded([&] {
        const int32_t count = arg(bits);
        Bytes& P = reg(p);
        Bytes& gen = reg(g);
        return all_or_none({&P, &gen}, [&] { return static_cast<int32_t>(generate(count, P, gen)); });
    });
}

int32_t dh_result(int code) {
    if (code != 0) raise_error(kErrDhRange);
    return code;
}

}  // namespace

extern "C" {

// ---- Primality tests ---------------------------------------------------------

int32_t ZP_API ZP_ISPRIME_DIV(const int32_t* a) {
    return guarded([&] { return z_IsPrimeDiv(reg(a)); });
}

int32_t ZP_API ZP_ISPRIME_SLOW(const int32_t* a) {
    return guarded([&] { return z_IsPrimeSlow(reg(a)); });
}

int32_t ZP_API ZP_ISPRIME_F(const int32_t* rounds, const int32_t* a) {
    return probabilistic(rounds, a, z_IsPrimeF);
}

int32_t ZP_API ZP_ISPRIME_RB(const int32_t* rounds, const int32_t* a) {
    return probabilistic(rounds, a, z_IsPrimeRB);
}

int32_t ZP_API ZP_ISPRIME_RB_TEST(const int32_t* rounds, const int32_t* a) {
    return probabilistic(rounds, a, z_IsPrimeRBTest);
}

int32_t ZP_API ZP_ISRELPRIME(const int32_t* a, const int32_t* b) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        return z_IsRelPrime(x, y);
    });
}

// ---- Random numbers, bit generators and prime generation ---------------------

int32_t ZP_API ZP_GENERATERANDOM(const int32_t* bits, const int32_t* r) {
    return guarded([&] {
        const int32_t count = arg(bits);
        Bytes& dest = reg(r);
        dest = z_GenerateRandom(count);
        return 0;
    });
}

int32_t ZP_API ZP_GENERATEPRIME(const int32_t* bits, const int32_t* rounds, const int32_t* r) {
    return guarded([&] {
        const int32_t count = arg(bits);
        const int32_t tests = arg(rounds);
        Bytes& dest = reg(r);
        dest = z_GeneratePrime(count, tests);
        return 0;
    });
}

int32_t ZP_API ZP_INITBBS(const int32_t* bits, const int32_t* rounds, const int32_t* n, const int32_t* seed) {
    return guarded([&] {
        const int32_t count = arg(bits);
        const int32_t tests = arg(rounds);
        Bytes& modulus = reg(n);
        Bytes& s = reg(seed);
        return all_or_none({&modulus, &s}, [&] {
            z_InitBBS(count, tests, modulus, s);
            return 0;
        });
    });
}

int32_t ZP_API ZP_GENERATEBBSRANDOMBITS(const int32_t* bytes, const int32_t* mode, const int32_t* seed,
                                        const int32_t* n, const int32_t* out, const int32_t* state) {
    return guarded([&] {
        const int32_t count = arg(bytes);
        const int32_t m = arg(mode);
        const Bytes& s = reg(seed);
        const Bytes& modulus = reg(n);
        Bytes& o = reg(out);
        Bytes& st = reg(state);
        return all_or_none({&o, &st},
                           [&] { return bits_result(z_GenerateBBSRandomBits(count, m, s, modulus, o, st)); });
    });
}

int32_t ZP_API ZP_GENERATERSARANDOMBITS(const int32_t* bytes, const int32_t* seed, const int32_t* e,
                                        const int32_t* n, const int32_t* out, const int32_t* state) {
    return guarded([&] {
        const int32_t count = arg(bytes);
        const Bytes& s = reg(seed);
        const Bytes& exponent = reg(e);
        const Bytes& modulus = reg(n);
        Bytes& o = reg(out);
        Bytes& st = reg(state);
        return all_or_none({&o, &st}, [&] {
            return bits_result(z_GenerateRSARandomBits(count, s, exponent, modulus, o, st));
        });
    });
}

// ---- RSA -----------------------------------------------------------------------

int32_t ZP_API ZP_GENERATERSAKEYS(int32_t* bits, const int32_t* rounds, const int32_t* e, const int32_t* d,
                                  const int32_t* n) {
    return guarded([&] {
        int32_t size = arg(bits);
        const int32_t tests = arg(rounds);
        Bytes& pub = reg(e);
        Bytes& priv = reg(d);
        Bytes& modulus = reg(n);
        int32_t result = 0;
        // Sizes that are not a positive multiple of 8 are rounded down to
        // one, the smallest being 8.
        if (size % 8 != 0 || size <= 0) {
            size = size <= 8 ? 8 : size & ~int32_t{7};
            result = 1;
        }
        all_or_none({&pub, &priv, &modulus}, [&] {
            z_GenerateRSAKeys(size, tests, pub, priv, modulus);
            return 0;
        });
        if (result != 0) {
            *bits = size;
            raise_error(kErrRsaKeyBits);
        }
        return result;
    });
}

int32_t ZP_API ZP_ENCRYPT_RSA(const int32_t* m, const int32_t* e, const int32_t* n, const int32_t* c) {
    return guarded([&] { return rsa_power(m, e, n, c, kErrEncryptRsa); });
}

int32_t ZP_API ZP_DECRYPT_RSA(const int32_t* c, const int32_t* d, const int32_t* n, const int32_t* m) {
    return guarded([&] { return rsa_power(c, d, n, m, kErrDecryptRsa); });
}

// ---- Diffie-Hellman --------------------------------------------------------------

int32_t ZP_API ZP_DH_GENPARAMS(const int32_t* bits, const int32_t* p, const int32_t* g) {
    return dh_params(bits, p, g, z_DhGenParams);
}

int32_t ZP_API ZP_DH_GENPARAMS_V1(const int32_t* bits, const int32_t* p, const int32_t* g) {
    return dh_params(bits, p, g, z_DhGenParamsV1);
}

int32_t ZP_API ZP_DH_STEP1(const int32_t* p, const int32_t* g, const int32_t* x, const int32_t* y) {
    return guarded([&] {
        const Bytes& P = reg(p);
        const Bytes& gen = reg(g);
        Bytes& priv = reg(x);
        Bytes& pub = reg(y);
        return dh_result(all_or_none({&priv, &pub}, [&] { return z_DhStep1(P, gen, priv, pub); }));
    });
}

int32_t ZP_API ZP_DH_STEP2(const int32_t* p, const int32_t* y, const int32_t* x, const int32_t* k) {
    return guarded([&] {
        const Bytes& P = reg(p);
        const Bytes& pub = reg(y);
        const Bytes& priv = reg(x);
        Bytes& shared = reg(k);
        return dh_result(z_DhStep2(P, pub, priv, shared));
    });
}

}  // extern "C"
