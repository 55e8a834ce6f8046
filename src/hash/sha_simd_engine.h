// The body of the SHA-1 and SHA-256 engines with a vector message schedule,
// included by sha_ssse3.cpp once per instruction set: ZELPH_SHA_TARGET is
// the function attribute that selects it, ZELPH_SHA_ENGINE the namespace
// (inside hash_detail) of that build's sha1_blocks and sha256_blocks.
//
// The message schedule is computed four words at a time in SSE registers, a
// few groups of four rounds ahead of its use, and stored with the round
// constants already added; the rounds themselves are the scalar ones of the
// portable engines, in general registers. Vector and scalar work are
// independent within a block, so the processor overlaps them.
// No include guard: meant to be included more than once.

namespace zelph::hash_detail::ZELPH_SHA_ENGINE {

namespace {

// Four big-endian message words.
ZELPH_SHA_TARGET inline __m128i load_words(const unsigned char* p) {
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), swap);
}

// The rounds read the sums back from memory: without the barrier the
// compiler extracts them from the vector register, which costs more.
ZELPH_SHA_TARGET inline void store_words(uint32_t* wk, __m128i w, const uint32_t* k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wk),
                     _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k))));
    __asm__ volatile("" ::: "memory");
}

// ---- SHA-256 ----------------------------------------------------------------

// sigma0 = ROTR7 ^ ROTR18 ^ SHR3 and sigma1 = ROTR17 ^ ROTR19 ^ SHR10 in
// each lane, the rotations split into their two shifts.
ZELPH_SHA_TARGET inline __m128i sigma0(__m128i x) {
    const __m128i r = _mm_xor_si128(_mm_srli_epi32(x, 3), _mm_srli_epi32(x, 7));
    const __m128i l = _mm_xor_si128(_mm_slli_epi32(x, 25), _mm_slli_epi32(x, 14));
    return _mm_xor_si128(_mm_xor_si128(r, _mm_srli_epi32(x, 18)), l);
}

ZELPH_SHA_TARGET inline __m128i sigma1(__m128i x) {
    const __m128i r = _mm_xor_si128(_mm_srli_epi32(x, 10), _mm_srli_epi32(x, 17));
    const __m128i l = _mm_xor_si128(_mm_slli_epi32(x, 15), _mm_slli_epi32(x, 13));
    return _mm_xor_si128(_mm_xor_si128(r, _mm_srli_epi32(x, 19)), l);
}

// W[t..t+3] from W[t-16..t-1] in x0..x3 (x0 the oldest four):
// W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. The sigma1
// terms of W[t+2] and W[t+3] are W[t] and W[t+1] of this step, so they are
// added in a second half-step; sigma1(0) = 0 keeps the other lanes intact.
ZELPH_SHA_TARGET inline __m128i sha256_schedule(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    __m128i w =
        _mm_add_epi32(_mm_add_epi32(x0, sigma0(_mm_alignr_epi8(x1, x0, 4))), _mm_alignr_epi8(x3, x2, 4));
    w = _mm_add_epi32(w, sigma1(_mm_srli_si128(x3, 8)));
    return _mm_add_epi32(w, _mm_slli_si128(sigma1(w), 8));
}

// ---- SHA-1 ------------------------------------------------------------------

template <int s>
ZELPH_SHA_TARGET inline __m128i rotl_lanes(__m128i x) {
    return _mm_or_si128(_mm_slli_epi32(x, s), _mm_srli_epi32(x, 32 - s));
}

// W[t..t+3] from W[t-16..t-1] in x0..x3: W[t] = ROTL1(W[t-3] ^ W[t-8] ^
// W[t-14] ^ W[t-16]). W[t+3] needs W[t] of this step: its lane is computed
// with 0 in place of W[t], then ROTL1(W[t]) is xored in, since ROTL1
// distributes over xor.
ZELPH_SHA_TARGET inline __m128i sha1_schedule(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    const __m128i t = _mm_xor_si128(_mm_xor_si128(_mm_srli_si128(x3, 4), x2),
                                    _mm_xor_si128(_mm_alignr_epi8(x1, x0, 8), x0));
    const __m128i w = rotl_lanes<1>(t);
    return _mm_xor_si128(w, rotl_lanes<1>(_mm_slli_si128(w, 12)));
}

// From t = 32 on, W[t] = ROTL2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]) (the
// recurrence applied to itself once): no lane needs another of its own
// group, so the group takes no correction step. x0 holds W[t-32..t-29], x1
// W[t-28..], x4 W[t-16..], x6 and x7 W[t-8..t-1].
ZELPH_SHA_TARGET inline __m128i sha1_schedule32(__m128i x0, __m128i x1, __m128i x4, __m128i x6, __m128i x7) {
    const __m128i t = _mm_xor_si128(_mm_xor_si128(_mm_alignr_epi8(x7, x6, 8), x4), _mm_xor_si128(x1, x0));
    return rotl_lanes<2>(t);
}

alignas(16) constexpr uint32_t kSha1K[16] = {
    0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1,
    0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6,
};

}  // namespace

// x[g mod 4] holds the message words of group g (rounds 4g .. 4g+3) once
// the group is scheduled; wk[4g ..] their sums with the round constants.
#define SHA256_GROUP(g)                                                                             \
    do {                                                                                            \
        x[(g)&3] = sha256_schedule(x[(g)&3], x[((g) + 1) & 3], x[((g) + 2) & 3], x[((g) + 3) & 3]); \
        store_words(wk + 4 * (g), x[(g)&3], kSha256K + 4 * (g));                                    \
    } while (0)
#define SHA256_WK(t) wk[t]
#define SHA256_SIGMA0 sha256_sigma0_flat
#define SHA256_SIGMA1 sha256_sigma1_flat

ZELPH_SHA_TARGET void sha256_blocks(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; blocks > 0; --blocks, p += 64) {
        alignas(16) uint32_t wk[64];
        __m128i x[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = load_words(p + 16 * i);
            store_words(wk + 4 * i, x[i], kSha256K + 4 * i);
        }
        uint32_t bc = b ^ c;
        // Eight rounds take two groups; the schedule runs two groups ahead.
        SHA256_GROUP(4);
        SHA256_GROUP(5);
        SHA256_EIGHT(0, SHA256_WK);
        SHA256_GROUP(6);
        SHA256_GROUP(7);
        SHA256_EIGHT(8, SHA256_WK);
        SHA256_GROUP(8);
        SHA256_GROUP(9);
        SHA256_EIGHT(16, SHA256_WK);
        SHA256_GROUP(10);
        SHA256_GROUP(11);
        SHA256_EIGHT(24, SHA256_WK);
        SHA256_GROUP(12);
        SHA256_GROUP(13);
        SHA256_EIGHT(32, SHA256_WK);
        SHA256_GROUP(14);
        SHA256_GROUP(15);
        SHA256_EIGHT(40, SHA256_WK);
        SHA256_EIGHT(48, SHA256_WK);
        SHA256_EIGHT(56, SHA256_WK);
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        f = state[5] += f;
        g = state[6] += g;
        h = state[7] += h;
    }
}

#undef SHA256_GROUP
#undef SHA256_WK
#undef SHA256_SIGMA0
#undef SHA256_SIGMA1

// x[g mod 8] holds the message words of group g once it is scheduled, over
// the eight groups (32 words) the recurrence from t = 32 reaches back.
#define SHA1_GROUP(g)                                                                                       \
    do {                                                                                                    \
        __m128i& w = x[(g)&7];                                                                              \
        if ((g) < 8)                                                                                        \
            w = sha1_schedule(x[((g) + 4) & 7], x[((g) + 5) & 7], x[((g) + 6) & 7], x[((g) + 7) & 7]);      \
        else                                                                                                \
            w = sha1_schedule32(w, x[((g) + 1) & 7], x[((g) + 4) & 7], x[((g) + 6) & 7], x[((g) + 7) & 7]); \
        store_words(wk + 4 * (g), w, kSha1K + 4 * ((g) / 5));                                               \
    } while (0)
#define SHA1_WK(t) wk[t]

ZELPH_SHA_TARGET void sha1_blocks(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; blocks > 0; --blocks, p += 64) {
        alignas(16) uint32_t wk[80];
        __m128i x[8];
        for (int i = 0; i < 4; ++i) {
            x[i] = load_words(p + 16 * i);
            store_words(wk + 4 * i, x[i], kSha1K);
        }
        // One group is scheduled ahead of every five steps, four groups
        // ahead of the first step that reads it.
        SHA1_GROUP(4);
        SHA1_FIVE(0, SHA1_CH, SHA1_WK);
        SHA1_GROUP(5);
        SHA1_FIVE(5, SHA1_CH, SHA1_WK);
        SHA1_GROUP(6);
        SHA1_FIVE(10, SHA1_CH, SHA1_WK);
        SHA1_GROUP(7);
        SHA1_FIVE(15, SHA1_CH, SHA1_WK);
        SHA1_GROUP(8);
        SHA1_FIVE(20, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(9);
        SHA1_FIVE(25, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(10);
        SHA1_FIVE(30, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(11);
        SHA1_FIVE(35, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(12);
        SHA1_FIVE(40, SHA1_MAJ, SHA1_WK);
        SHA1_GROUP(13);
        SHA1_FIVE(45, SHA1_MAJ, SHA1_WK);
        SHA1_GROUP(14);
        SHA1_FIVE(50, SHA1_MAJ, SHA1_WK);
        SHA1_GROUP(15);
        SHA1_FIVE(55, SHA1_MAJ, SHA1_WK);
        SHA1_GROUP(16);
        SHA1_FIVE(60, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(17);
        SHA1_FIVE(65, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(18);
        SHA1_FIVE(70, SHA1_PARITY, SHA1_WK);
        SHA1_GROUP(19);
        SHA1_FIVE(75, SHA1_PARITY, SHA1_WK);
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
    }
}

#undef SHA1_GROUP
#undef SHA1_WK
}  // namespace zelph::hash_detail::ZELPH_SHA_ENGINE
