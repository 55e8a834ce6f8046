// Diffie-Hellman over a safe prime P = 2q + 1: parameter generation (a
// sieved random search, or from a generated prime q), the generator search,
// and the two steps of the exchange with their range checks.
//
// The checks for 0 and 1 are by value, so a zero or a one stored with high
// zero limbs is caught like the one-limb form.
#include <limits>
#include <stdexcept>

#include "bignum/bignum.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

constexpr int32_t kSieveTableSize = 25;  // the primes up to 97
constexpr int32_t kRounds = 10;          // 9 Rabin-Miller rounds

// Position of the highest set bit plus 1 (v not zero).
size_t bit_length(BytesView v) noexcept {
    const size_t w = significant_words(v);
    uint32_t top = load_le32(v.data() + 4 * (w - 1));
    size_t len = 32 * (w - 1);
    for (; top != 0; top >>= 1) ++len;
    return len;
}

bool equal_value(BytesView a, BytesView b) noexcept { return z_IsLess(a, b) == 0 && z_IsLess(b, a) == 0; }

// 2v + 1, by two additions.
Bytes twice_plus_one(const Bytes& v) {
    Bytes t, r;
    z_Add(v, v, t);
    z_Add(t, one_limb(1), r);
    return r;
}

// The smallest g >= 2 with g^q != 1 and g^2 != 1 (mod P): for a safe prime,
// a generator of the whole group.
Bytes generator(const Bytes& q, const Bytes& p) {
    const Bytes one = one_limb(1);
    const Bytes two = one_limb(2);
    Bytes g = one, next, x;
    for (;;) {
        z_Add(g, one, next);
        g.swap(next);
        z_PowMod(g, q, p, x);
        if (x == one) continue;
        z_PowMod(g, two, p, x);
        if (x == one) continue;
        return g;
    }
}

}  // namespace

int z_DhGenParams(int32_t bits, Bytes& p, Bytes& g) {
    if (bits < 3) return 1;  // bits 2 makes every q equal to 1
    // The search sieves with a table of its own; the host's table is
    // neither changed nor seen by the search.
    ScopedPrimeTable sieve(kSieveTableSize);
    Bytes q, P;
    for (;;) {
        q = twice_plus_one(z_GenerateRandom(bits - 2));
        if (z_IsPrimeDiv(q) != 1) continue;
        P = twice_plus_one(q);
        if (z_IsPrimeDiv(P) != 1) continue;
        if (z_IsPrimeRB(q, kRounds) != 1) continue;
        if (z_IsPrimeRB(P, kRounds) != 1) continue;
        break;
    }
    sieve.end();
    Bytes gen = generator(q, P);
    p = P;
    g = gen;
    return 0;
}

int z_DhGenParamsV1(int32_t bits, Bytes& p, Bytes& g) {
    if (bits < 2) return 1;  // prime generation needs at least 1 bit for q
    Bytes q, P;
    for (;;) {
        q = z_GeneratePrime(bits - 1, kRounds);
        P = twice_plus_one(q);
        if (z_IsPrimeRB(P, kRounds) == 1) break;
    }
    Bytes gen = generator(q, P);
    p = P;
    g = gen;
    return 0;
}

int z_DhStep1(const Bytes& p, const Bytes& g, Bytes& x, Bytes& y) {
    // P = 1 or 2 leaves no private value 0 < x < P - 1 to choose.
    if (z_IsZero(p) || value_is(p, 1) || value_is(p, 2)) return 1;
    if (z_IsZero(g) || value_is(g, 1)) return 2;
    Bytes pm1;
    z_Sub(p, one_limb(1), pm1);
    int result = 0;
    Bytes t;
    WipeBytesOnExit wipe{&t};
    if (z_IsZero(x) || z_IsLess(x, pm1) == 0) {
        result = 3;
        // Candidates of the bit length of P - 1, not of its whole limbs:
        // the same random bytes a try and the same uniform x in 1 .. P - 2,
        // but fewer than two tries on average, where whole limbs would need
        // up to 2^32 tries when the top limb of P - 1 is small.
        if (pm1.size() > size_t(std::numeric_limits<int32_t>::max() / 8)) throw std::length_error("modulus");
        const auto bits = static_cast<int32_t>(bit_length(pm1));
        do {
            wipe_bytes(t);
            t = z_GenerateRandom(bits);
        } while (z_IsLess(t, pm1) == 0 || z_IsZero(t) == 1);
    }
    // The new private value is in register x before y is computed, so a g or
    // P register that is the x register reads it too.
    const bool fresh = result == 3;
    const BytesView xv = fresh ? BytesView(t) : BytesView(x);
    const BytesView gv = fresh && &g == &x ? BytesView(t) : BytesView(g);
    const BytesView pv = fresh && &p == &x ? BytesView(t) : BytesView(p);
    Bytes pub;
    z_PowMod(gv, xv, pv, pub);
    if (fresh) {
        wipe_bytes(x);
        x = t;
    }
    y = std::move(pub);
    return result;
}

int z_DhStep2(const Bytes& p, const Bytes& y, const Bytes& x, Bytes& k) {
    if (z_IsZero(p)) return 1;
    Bytes pm1;
    z_Sub(p, one_limb(1), pm1);
    // 1 and P - 1 confine the shared value to {1, P - 1}: refused.
    if (z_IsZero(y) || value_is(y, 1) || z_IsLess(y, p) == 0 || equal_value(y, pm1)) return 2;
    if (z_IsZero(x) || z_IsLess(x, pm1) == 0) return 3;
    Bytes shared;
    z_PowMod(y, x, p, shared);
    k = std::move(shared);
    return 0;
}

}  // namespace zelph
