// The two number-theoretic bit generators: Blum-Blum-Shub (with its set-up of
// modulus and seed) and the RSA iteration x := x^e mod n. Bit i of an output
// is bit i % 8 of byte i / 8.
#include <cstdint>

#include "bignum/bignum.h"
#include "frame/length_limit.h"
#include "frame/platform.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

constexpr char kCaption[] = "ZELPH";
constexpr char kNotInitialised[] =
    "z_GenerateBBSRandomBits: Seed and modulus where not initialized! Bailing out...";

// Output bytes for a requested count: negative counts give none; false when
// the rounded count could not be held by a register.
bool output_bytes(int32_t bytes, size_t& out) {
    const int64_t n = bytes <= 0 ? 0 : (int64_t(bytes) + 3) / 4 * 4;
    if (static_cast<uint64_t>(n) > register_limit()) return false;
    out = static_cast<size_t>(n);
    return true;
}

void set_bit(Bytes& s, uint64_t i) {
    const size_t k = static_cast<size_t>(i / 8);
    s[k] = static_cast<char>(byte_at(s, k) | (1u << (i % 8)));
}

// x := x * x mod n.
void square_mod(Bytes& x, const Bytes& n, Bytes& scratch) {
    z_Mul(x, x, scratch);
    z_Mod(scratch, n, x);
}

// Position of the highest set bit plus 1; 1 for zero.
uint64_t bit_length(BytesView x) noexcept {
    const size_t w = significant_words(x);
    if (w == 0) return 1;
    uint32_t top = load_le32(x.data() + 4 * (w - 1));
    unsigned len = 0;
    while (top != 0) {
        top >>= 1;
        ++len;
    }
    return 32 * uint64_t(w - 1) + len;
}

// The 4r + 3 prime search of the BBS set-up.
Bytes blum_prime(int32_t k, int32_t rounds) {
    Bytes r = z_GenerateRandom(k);
    Bytes t;
    WipeBytesOnExit wipe{&r, &t};
    z_MulBy2(r, t);
    z_MulBy2(t, r);
    z_Add(r, one_limb(3), t);
    const Bytes four = one_limb(4);
    while (z_IsPrimeRB(t, rounds) == 0) {
        z_Add(t, four, r);
        t.swap(r);
    }
    Bytes p = t;
    return p;
}

}  // namespace

void z_InitBBS(int32_t bits, int32_t rounds, Bytes& n, Bytes& seed) {
    if (bits < 4) bits = 4;  // below 4 the primes would have negative sizes
    const int32_t k = bits / 2 - 2;
    Bytes p = blum_prime(k, rounds);
    Bytes q = blum_prime(k, rounds);
    Bytes modulus, s;
    WipeBytesOnExit wipe{&p, &q, &modulus, &s};
    z_Mul(p, q, modulus);
    do {
        wipe_bytes(s);
        s = z_GenerateRandom(bits / 2);
    } while (z_IsRelPrime(modulus, s) == 0);
    n = modulus;
    seed = s;
}

BitsStatus z_GenerateBBSRandomBits(int32_t bytes, int32_t mode, const Bytes& seed, const Bytes& n, Bytes& out,
                                   Bytes& state) {
    if (seed.empty() || n.empty()) {
        platform::message_box(kNotInitialised, kCaption);
        return BitsStatus::kNotInitialised;
    }
    if (z_IsZero(n)) return BitsStatus::kZeroModulus;
    size_t size = 0;
    if (!output_bytes(bytes, size)) return BitsStatus::kTooLong;
    const uint64_t count = 8 * uint64_t(size);
    Bytes bitsout(size, '\0');
    Bytes x, scratch;
    WipeBytesOnExit wipe{&x, &scratch};
    z_Mul(seed, seed, scratch);
    z_Mod(scratch, n, x);
    if (mode == 0) {
        for (uint64_t i = 0; i < count; ++i) {
            square_mod(x, n, scratch);
            if (z_IsOdd(x)) set_bit(bitsout, i);
        }
    } else {
        uint64_t i = 0;
        do {
            square_mod(x, n, scratch);
            const uint64_t len = bit_length(x);
            unsigned take = 0;  // floor(log2(len)), at least 1 so that 0 and 1 still move on
            while ((uint64_t{2} << take) <= len) ++take;
            if (take == 0) take = 1;
            if (take > 32) take = 32;
            const uint32_t w = x.size() >= 4 ? load_le32(x.data()) : 0;
            for (unsigned t = 0; t < take && i < count; ++t, ++i)
                if ((w >> t) & 1u) set_bit(bitsout, i);
        } while (i < count);
    }
    out = std::move(bitsout);
    state = x;
    return BitsStatus::kDone;
}

BitsStatus z_GenerateRSARandomBits(int32_t bytes, const Bytes& seed, const Bytes& e, const Bytes& n,
                                   Bytes& out, Bytes& state) {
    if (z_IsZero(n)) return BitsStatus::kZeroModulus;
    size_t size = 0;
    if (!output_bytes(bytes, size)) return BitsStatus::kTooLong;
    const uint64_t count = bytes <= 0 ? 0 : 8 * uint64_t(bytes);
    Bytes bitsout(size, '\0');
    Bytes x = seed;
    Bytes next;
    WipeBytesOnExit wipe{&x, &next};
    for (uint64_t i = 0; i < count; ++i) {
        z_PowMod(x, e, n, next);
        x.swap(next);
        if (z_IsOdd(x)) set_bit(bitsout, i);
    }
    out = std::move(bitsout);
    state = x;
    return BitsStatus::kDone;
}

}  // namespace zelph
