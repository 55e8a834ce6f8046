// The scalar SHA-1 and SHA-256 rounds (FIPS 180-4 6.1.2, 6.2.2), shared by
// the portable engines and the SSSE3 engines, which differ only in where the
// sum K[t] + W[t] of each round comes from. hash/*.cpp only.
#pragma once

#include <cstdint>

namespace zelph::hash_detail {

inline uint32_t sha_rotl(uint32_t x, int s) noexcept { return (x << s) | (x >> (32 - s)); }
inline uint32_t sha_rotr(uint32_t x, int s) noexcept { return (x >> s) | (x << (32 - s)); }

}  // namespace zelph::hash_detail

// ---- SHA-1 ------------------------------------------------------------------

// One step with the variables renamed instead of moved: e gets the new a
// and b its rotation; kw is K[t] + W[t].
#define SHA1_STEP(a, b, c, d, e, f, kw)            \
    do {                                           \
        e += (kw) + (f);                           \
        e += ::zelph::hash_detail::sha_rotl(a, 5); \
        b = ::zelph::hash_detail::sha_rotl(b, 30); \
    } while (0)

#define SHA1_CH(b, c, d) (d ^ (b & (c ^ d)))
#define SHA1_PARITY(b, c, d) (b ^ c ^ d)
#define SHA1_MAJ(b, c, d) ((b & c) + (d & (b ^ c)))

// Steps t .. t+4 on the variables a..e; KW(t) is K[t] + W[t].
#define SHA1_FIVE(t, F, KW)                            \
    SHA1_STEP(a, b, c, d, e, F(b, c, d), KW(t));       \
    SHA1_STEP(e, a, b, c, d, F(a, b, c), KW((t) + 1)); \
    SHA1_STEP(d, e, a, b, c, F(e, a, b), KW((t) + 2)); \
    SHA1_STEP(c, d, e, a, b, F(d, e, a), KW((t) + 3)); \
    SHA1_STEP(b, c, d, e, a, F(c, d, e), KW((t) + 4))

// ---- SHA-256 ----------------------------------------------------------------

// Ch(e,f,g) = g ^ (e & (f ^ g)); Maj(a,b,c) = b ^ ((a ^ b) & (b ^ c)), where
// b ^ c is the a ^ b of the round before (kept in bc). The variables are
// renamed from round to round instead of moved; kw is K[t] + W[t], and
// Sigma1(e) is added last, as e is the newest operand. The including file
// defines SHA256_SIGMA0(a) and SHA256_SIGMA1(e) as one of the forms below.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, kw)                               \
    do {                                                                       \
        const uint32_t t1 = h + (kw) + (g ^ (e & (f ^ g))) + SHA256_SIGMA1(e); \
        const uint32_t ab = a ^ b;                                             \
        d += t1;                                                               \
        h = t1 + ((b ^ (ab & bc)) + SHA256_SIGMA0(a));                         \
        bc = ab;                                                               \
    } while (0)

namespace zelph::hash_detail {

// ROTR2 ^ ROTR13 ^ ROTR22 and ROTR6 ^ ROTR11 ^ ROTR25 as nested rotations,
// ROTR2(a ^ ROTR11(a ^ ROTR9(a))): one copy of the operand instead of three,
// for processors whose rotations overwrite their operand.
inline uint32_t sha256_sigma0_nested(uint32_t a) noexcept {
    return sha_rotr(a ^ sha_rotr(a ^ sha_rotr(a, 9), 11), 2);
}
inline uint32_t sha256_sigma1_nested(uint32_t e) noexcept {
    return sha_rotr(e ^ sha_rotr(e ^ sha_rotr(e, 14), 5), 6);
}
// The same side by side: three independent rotations, a shorter chain.
inline uint32_t sha256_sigma0_flat(uint32_t a) noexcept {
    return sha_rotr(a, 2) ^ sha_rotr(a, 13) ^ sha_rotr(a, 22);
}
inline uint32_t sha256_sigma1_flat(uint32_t e) noexcept {
    return sha_rotr(e, 6) ^ sha_rotr(e, 11) ^ sha_rotr(e, 25);
}

}  // namespace zelph::hash_detail

// Rounds t .. t+7 (t a multiple of 8) on the variables a..h and bc; KW(t) is
// K[t] + W[t].
#define SHA256_EIGHT(t, KW)                            \
    SHA256_ROUND(a, b, c, d, e, f, g, h, KW(t));       \
    SHA256_ROUND(h, a, b, c, d, e, f, g, KW((t) + 1)); \
    SHA256_ROUND(g, h, a, b, c, d, e, f, KW((t) + 2)); \
    SHA256_ROUND(f, g, h, a, b, c, d, e, KW((t) + 3)); \
    SHA256_ROUND(e, f, g, h, a, b, c, d, KW((t) + 4)); \
    SHA256_ROUND(d, e, f, g, h, a, b, c, KW((t) + 5)); \
    SHA256_ROUND(c, d, e, f, g, h, a, b, KW((t) + 6)); \
    SHA256_ROUND(b, c, d, e, f, g, h, a, KW((t) + 7))
