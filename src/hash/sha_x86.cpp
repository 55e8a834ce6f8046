// SHA-1 and SHA-256 with the x86 SHA extensions. The round instructions keep
// the state in the lane order they want (SHA-256: ABEF / CDGH; SHA-1: ABCD
// reversed, E in the top lane), so the state is shuffled into that order once
// per call and back at the end. The message schedule of each 4-round group
// is built with SHA*MSG1 / SHA*MSG2 a few groups ahead of its use; the
// groups are generated at compile time from their index, which fixes which
// of the four message registers each step reads and writes.
#include "hash/hash.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include <utility>

namespace zelph::hash_detail {

namespace {

#define ZELPH_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Byte order: message words are big-endian.
ZELPH_SHA_TARGET inline __m128i load_be_words(const unsigned char* p, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

// ---- SHA-256 ----------------------------------------------------------------

struct Sha256Lanes {
    __m128i abef, cdgh;
    __m128i m[4];  // message words of groups g, g+1, g+2, g+3 (mod 4)
};

// Rounds 4g .. 4g+3.
template <int g>
ZELPH_SHA_TARGET inline void sha256_group(Sha256Lanes& s, const unsigned char* p, __m128i mask) {
    __m128i& cur = s.m[g % 4];
    if constexpr (g < 4) cur = load_be_words(p + 16 * g, mask);
    __m128i wk = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * g)));
    s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
    if constexpr (g >= 3 && g <= 14) {
        // W of group g+1: finish it from the previous two groups.
        __m128i& next = s.m[(g + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(cur, s.m[(g + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, cur);
    }
    wk = _mm_shuffle_epi32(wk, 0x0E);
    s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, wk);
    if constexpr (g >= 1 && g <= 12) {
        __m128i& prev = s.m[(g + 3) % 4];
        prev = _mm_sha256msg1_epu32(prev, cur);
    }
}

template <int... g>
ZELPH_SHA_TARGET inline void sha256_rounds(Sha256Lanes& s, const unsigned char* p, __m128i mask,
                                           std::integer_sequence<int, g...>) {
    (sha256_group<g>(s, p, mask), ...);
}

// ---- SHA-1 ------------------------------------------------------------------

struct Sha1Lanes {
    __m128i abcd;
    __m128i e[2];  // E of the even and the odd groups
    __m128i m[4];
};

// Rounds 4g .. 4g+3; the function and constant change every five groups.
template <int g>
ZELPH_SHA_TARGET inline void sha1_group(Sha1Lanes& s, const unsigned char* p, __m128i mask) {
    __m128i& cur = s.m[g % 4];
    __m128i& e = s.e[g % 2];
    if constexpr (g < 4) cur = load_be_words(p + 16 * g, mask);
    if constexpr (g == 0) {
        e = _mm_add_epi32(e, cur);
    } else {
        e = _mm_sha1nexte_epu32(e, cur);
    }
    s.e[(g + 1) % 2] = s.abcd;
    if constexpr (g >= 3 && g <= 18) {
        __m128i& next = s.m[(g + 1) % 4];
        next = _mm_sha1msg2_epu32(next, cur);
    }
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, g / 5);
    if constexpr (g >= 1 && g <= 16) {
        __m128i& prev = s.m[(g + 3) % 4];
        prev = _mm_sha1msg1_epu32(prev, cur);
    }
    if constexpr (g >= 2 && g <= 17) {
        __m128i& two_back = s.m[(g + 2) % 4];
        two_back = _mm_xor_si128(two_back, cur);
    }
}

template <int... g>
ZELPH_SHA_TARGET inline void sha1_rounds(Sha1Lanes& s, const unsigned char* p, __m128i mask,
                                         std::integer_sequence<int, g...>) {
    (sha1_group<g>(s, p, mask), ...);
}

}  // namespace

ZELPH_SHA_TARGET void sha256_blocks_x86(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept {
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    Sha256Lanes s;
    s.abef = _mm_alignr_epi8(cdab, efgh, 8);
    s.cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, p += 64) {
        const __m128i abef0 = s.abef, cdgh0 = s.cdgh;
        sha256_rounds(s, p, mask, std::make_integer_sequence<int, 16>{});
        s.abef = _mm_add_epi32(s.abef, abef0);
        s.cdgh = _mm_add_epi32(s.cdgh, cdgh0);
    }
    const __m128i feba = _mm_shuffle_epi32(s.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(s.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

ZELPH_SHA_TARGET void sha1_blocks_x86(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept {
    const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    Sha1Lanes s;
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    s.e[0] = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, p += 64) {
        const __m128i abcd0 = s.abcd, e0 = s.e[0];
        sha1_rounds(s, p, mask, std::make_integer_sequence<int, 20>{});
        // After group 19, e[0] holds A..D as they were before it: the next E.
        s.e[0] = _mm_sha1nexte_epu32(s.e[0], e0);
        s.abcd = _mm_add_epi32(s.abcd, abcd0);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(s.e[0], 3));
}

#undef ZELPH_SHA_TARGET

}  // namespace zelph::hash_detail

#endif
