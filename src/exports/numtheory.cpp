// Primality tests, random numbers, bit generators, prime generation, RSA and
// Diffie-Hellman as exports. All are long: each body reads its counts, checks
// its register indices and copies its input registers under the export lock,
// runs the routine of src/numtheory on the copies into locals without the
// lock, and commits the locals with the lock again, all destinations or none
// (exports/guard.h). The error bit of a refusal is ORed in by the body.
#include "numtheory/numtheory.h"

#include "exports/guard.h"
#include "exports/shapes.h"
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
    return guarded([&](CallLock& call) {
        const Bytes input = reg(x), modulus = reg(n);
        Bytes exponent = reg(e);  // the private one when decrypting
        WipeBytesOnExit wipe{&exponent};
        const int32_t dest = index_of(r);
        Bytes out;
        const int code = call.unlocked([&] { return z_RsaPower(input, exponent, modulus, out); });
        if (code != 0) return reported(code, bit);
        commit({{dest, &out}});
        return 0;
    });
}

// A test of one register: its copy, tested without the lock.
template <class Test>
int32_t test_register(const int32_t* a, Test test) {
    return guarded([&](CallLock& call) {
        const Bytes x = reg(a);
        return static_cast<int32_t>(call.unlocked([&] { return test(x); }));
    });
}

// A probabilistic primality test: the round count first, then the register.
template <class Test>
int32_t probabilistic(const int32_t* rounds, const int32_t* a, Test test) {
    return guarded([&](CallLock& call) {
        const int32_t count = arg(rounds);
        const Bytes x = reg(a);
        return static_cast<int32_t>(call.unlocked([&] { return test(x, count); }));
    });
}

// The two parameter generators: registers p and g, both or neither.
template <class Generate>
int32_t dh_params(const int32_t* bits, const int32_t* p, const int32_t* g, Generate generate) {
    return guarded([&](CallLock& call) {
        const int32_t count = arg(bits);
        const int32_t pi = index_of(p), gi = index_of(g);
        Bytes P, gen;
        const int code = call.unlocked([&] { return generate(count, P, gen); });
        if (code == 0) commit({{pi, &P}, {gi, &gen}});
        return static_cast<int32_t>(code);
    });
}

// The two bit generators: registers out and state, both or neither.
template <class Generate>
int32_t bit_generator(const int32_t* out, const int32_t* state, Generate generate) {
    return guarded([&](CallLock& call) {
        const int32_t oi = index_of(out), si = index_of(state);
        Bytes o, st;
        // generate() copies its inputs here, with the lock, and returns the
        // work to run without it.
        auto work = generate();
        const BitsStatus status = call.unlocked([&] { return work(o, st); });
        if (status == BitsStatus::kDone) commit({{oi, &o}, {si, &st}});
        return bits_result(status);
    });
}

int32_t dh_result(int code) { return reported(code, kErrDhRange); }

}  // namespace

extern "C" {

// ---- Primality tests ---------------------------------------------------------

int32_t ZP_API ZP_ISPRIME_DIV(const int32_t* a) {
    return test_register(a, [](BytesView x) { return z_IsPrimeDiv(x); });
}

int32_t ZP_API ZP_ISPRIME_SLOW(const int32_t* a) {
    return test_register(a, [](BytesView x) { return z_IsPrimeSlow(x); });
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
    return guarded([&](CallLock& call) {
        const Bytes x = reg(a), y = reg(b);
        return static_cast<int32_t>(call.unlocked([&] { return z_IsRelPrime(x, y); }));
    });
}

// ---- Random numbers, bit generators and prime generation ---------------------

int32_t ZP_API ZP_GENERATERANDOM(const int32_t* bits, const int32_t* r) {
    return guarded([&](CallLock& call) {
        const int32_t count = arg(bits);
        const int32_t dest = index_of(r);
        Bytes out = call.unlocked([&] { return z_GenerateRandom(count); });
        commit({{dest, &out}});
        return 0;
    });
}

int32_t ZP_API ZP_GENERATEPRIME(const int32_t* bits, const int32_t* rounds, const int32_t* r) {
    return guarded([&](CallLock& call) {
        const int32_t count = arg(bits);
        const int32_t tests = arg(rounds);
        const int32_t dest = index_of(r);
        Bytes out = call.unlocked([&] { return z_GeneratePrime(count, tests); });
        commit({{dest, &out}});
        return 0;
    });
}

int32_t ZP_API ZP_INITBBS(const int32_t* bits, const int32_t* rounds, const int32_t* n, const int32_t* seed) {
    return guarded([&](CallLock& call) {
        const int32_t count = arg(bits);
        const int32_t tests = arg(rounds);
        const int32_t ni = index_of(n), si = index_of(seed);
        Bytes modulus, s;
        WipeBytesOnExit wipe{&modulus, &s};  // the seed is secret; so is whatever the swap leaves here
        call.unlocked([&] {
            z_InitBBS(count, tests, modulus, s);
            return 0;
        });
        commit({{ni, &modulus}, {si, &s}});
        return 0;
    });
}

int32_t ZP_API ZP_GENERATEBBSRANDOMBITS(const int32_t* bytes, const int32_t* mode, const int32_t* seed,
                                        const int32_t* n, const int32_t* out, const int32_t* state) {
    return bit_generator(out, state, [&] {
        const int32_t count = arg(bytes);
        const int32_t m = arg(mode);
        return [count, m, s = reg(seed), modulus = reg(n)](Bytes& o, Bytes& st) {
            return z_GenerateBBSRandomBits(count, m, s, modulus, o, st);
        };
    });
}

int32_t ZP_API ZP_GENERATERSARANDOMBITS(const int32_t* bytes, const int32_t* seed, const int32_t* e,
                                        const int32_t* n, const int32_t* out, const int32_t* state) {
    return bit_generator(out, state, [&] {
        const int32_t count = arg(bytes);
        return [count, s = reg(seed), exponent = reg(e), modulus = reg(n)](Bytes& o, Bytes& st) {
            return z_GenerateRSARandomBits(count, s, exponent, modulus, o, st);
        };
    });
}

// ---- RSA -----------------------------------------------------------------------

int32_t ZP_API ZP_GENERATERSAKEYS(int32_t* bits, const int32_t* rounds, const int32_t* e, const int32_t* d,
                                  const int32_t* n) {
    return guarded([&](CallLock& call) {
        int32_t size = arg(bits);
        const int32_t tests = arg(rounds);
        const int32_t ei = index_of(e), di = index_of(d), ni = index_of(n);
        int32_t result = 0;
        // Sizes that are not a positive multiple of 8 are rounded down to
        // one, the smallest being 8.
        if (size % 8 != 0 || size <= 0) {
            size = size <= 8 ? 8 : size & ~int32_t{7};
            result = 1;
        }
        Bytes pub, priv, modulus;
        WipeBytesOnExit wipe{&priv};  // the private exponent, or the old contents after the swap
        call.unlocked([&] {
            z_GenerateRSAKeys(size, tests, pub, priv, modulus);
            return 0;
        });
        // The routine writes n, e, d in that order.
        commit({{ni, &modulus}, {ei, &pub}, {di, &priv}});
        if (result != 0) {
            *bits = size;
            raise_error(kErrRsaKeyBits);
        }
        return result;
    });
}

int32_t ZP_API ZP_ENCRYPT_RSA(const int32_t* m, const int32_t* e, const int32_t* n, const int32_t* c) {
    return rsa_power(m, e, n, c, kErrEncryptRsa);
}

int32_t ZP_API ZP_DECRYPT_RSA(const int32_t* c, const int32_t* d, const int32_t* n, const int32_t* m) {
    return rsa_power(c, d, n, m, kErrDecryptRsa);
}

// ---- Diffie-Hellman --------------------------------------------------------------

int32_t ZP_API ZP_DH_GENPARAMS(const int32_t* bits, const int32_t* p, const int32_t* g) {
    return dh_params(bits, p, g, z_DhGenParams);
}

int32_t ZP_API ZP_DH_GENPARAMS_V1(const int32_t* bits, const int32_t* p, const int32_t* g) {
    return dh_params(bits, p, g, z_DhGenParamsV1);
}

int32_t ZP_API ZP_DH_STEP1(const int32_t* p, const int32_t* g, const int32_t* x, const int32_t* y) {
    return guarded([&](CallLock& call) {
        const int32_t pi = index_of(p), gi = index_of(g), xi = index_of(x), yi = index_of(y);
        // The routine replaces an out-of-range private value (code 3) before
        // it computes the public one, and a P or g register that is the x
        // register reads the new value: such a P or g is the private copy
        // itself, as the register would be.
        Bytes priv = reg_at(xi);
        WipeBytesOnExit wipe{&priv};
        Bytes p_copy, g_copy;
        if (pi != xi) p_copy = reg_at(pi);
        if (gi != xi) g_copy = reg_at(gi);
        const Bytes& P = pi == xi ? priv : p_copy;
        const Bytes& gen = gi == xi ? priv : g_copy;
        Bytes pub;
        const int code = call.unlocked([&] { return z_DhStep1(P, gen, priv, pub); });
        if (code == 3) {
            commit({{xi, &priv}, {yi, &pub}});
        } else if (code == 0) {
            commit({{yi, &pub}});
        }
        return dh_result(code);
    });
}

int32_t ZP_API ZP_DH_STEP2(const int32_t* p, const int32_t* y, const int32_t* x, const int32_t* k) {
    return guarded([&](CallLock& call) {
        const Bytes P = reg(p), pub = reg(y);
        Bytes priv = reg(x);
        WipeBytesOnExit wipe{&priv};
        const int32_t ki = index_of(k);
        Bytes shared;
        WipeBytesOnExit wipe_shared{&shared};
        const int code = call.unlocked([&] { return z_DhStep2(P, pub, priv, shared); });
        if (code == 0) commit({{ki, &shared}});
        return dh_result(code);
    });
}

}  // extern "C"
