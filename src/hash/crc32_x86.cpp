// CRC-32 by folding with carry-less multiplication (Gopal et al., "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction", Intel
// 2009), for the reflected polynomial 0xEDB88320. Four 128-bit lanes are
// folded 512 bits forward per step, then into one lane, which is reduced to
// 64 and 32 bits and finally by Barrett reduction. The constants are
// x^k mod P(x), bit-reflected and shifted left by one (the reflected product
// is one bit short):
//   k1 = x^(4*128+32) mod P, k2 = x^(4*128-32) mod P   (fold by 512 bits)
//   k3 = x^(128+32) mod P,   k4 = x^(128-32) mod P     (fold by 128 bits)
//   k5 = x^64 mod P                                     (128 -> 64 bits)
//   P' = P reflected with its x^32 term, u' = floor(x^64 / P) reflected.
#include "hash/hash.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

namespace zelph::hash_detail {

namespace {

#define ZELPH_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

ZELPH_CLMUL_TARGET inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x * x^k folded onto the next 128 bits: both 64-bit halves of x are
// multiplied by their constant (low half by the low, high by the high).
ZELPH_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         next);
}

}  // namespace

ZELPH_CLMUL_TARGET uint32_t crc32_x86(uint32_t crc, const unsigned char* p, size_t n) noexcept {
    if (n < 64) return crc32_portable(crc, p, n);

    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; n -= 64, p += 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; n >= 16; n -= 16, p += 16) x1 = fold(x1, k3k4, load(p));

    // 128 -> 64 bits: the low half times k4 onto the high half.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    // 64 -> 32 bits: the low 32 bits times k5 onto the rest.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    // Barrett reduction: q = (low 32 bits * u') mod x^32, crc = x ^ q * P'.
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    crc = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));

    return crc32_portable(crc, p, n);
}

#undef ZELPH_CLMUL_TARGET

}  // namespace zelph::hash_detail

#endif
