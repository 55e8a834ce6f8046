// RSA in its plain number-theoretic form: n = pq, e a random value below
// 2^24 prime to (p - 1)(q - 1), d = e^-1 modulo that product.
#include "bignum/bignum.h"
#include "numtheory/numtheory.h"

namespace zelph {

void z_GenerateRSAKeys(int32_t bits, int32_t rounds, Bytes& e, Bytes& d, Bytes& n) {
    if (bits < 8) bits = 8;
    const Bytes one = one_limb(1);
    Bytes p, q, pm1, qm1, phi, modulus, pub, inv;
    WipeBytesOnExit wipe{&p, &q, &pm1, &qm1, &phi, &inv};
    for (;;) {
        p = z_GeneratePrime(bits / 2, rounds);
        // n = p^2 would give exponents that do not invert each other.
        do {
            wipe_bytes(q);
            q = z_GeneratePrime(bits / 2, rounds);
        } while (q == p);
        z_Mul(p, q, modulus);
        z_Sub(p, one, pm1);
        z_Sub(q, one, qm1);
        z_Mul(pm1, qm1, phi);
        // e = 1 would make encryption the identity.
        do {
            pub = z_GenerateRandom(24);
        } while (z_IsRelPrime(pub, phi) == 0 || pub == one);
        int32_t found = 0;
        z_ModInv(pub, phi, inv, found);
        if (found != 0) break;
        wipe_bytes(p);
    }
    n = modulus;
    e = pub;
    d = inv;
}

int z_RsaPower(const Bytes& m, const Bytes& e, const Bytes& n, Bytes& dest) {
    if (m.size() % 4 != 0) return 1;
    // A message equal to the modulus would come back as 0: refused like a
    // larger one (so is every message when the modulus is zero).
    if (z_IsLess(m, n) == 0) return 2;
    Bytes r;
    z_PowMod(m, e, n, r);
    dest = std::move(r);
    return 0;
}

}  // namespace zelph
