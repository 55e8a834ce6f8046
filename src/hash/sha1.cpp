// SHA-1, FIPS 180-4 6.1. Like SHA-256, complete blocks are compressed where
// they lie and only the padded tail is copied, so memory does not grow with
// the message. The schedule is kept as a rolling window of 16 words.
#include <cstring>

#include "hash/hash.h"
#include "hash/sha_rounds.h"

namespace zelph {

namespace {

using hash_detail::sha_rotl;

void blocks(uint32_t state[5], const unsigned char* p, size_t n) noexcept {
#if defined(__i386__) || defined(__x86_64__)
    if (hash_engines().sha1 == HashEngine::x86) return hash_detail::sha1_blocks_x86(state, p, n);
    if (hash_engines().sha1 == HashEngine::avx) return hash_detail::sha1_blocks_avx(state, p, n);
    if (hash_engines().sha1 == HashEngine::ssse3) return hash_detail::sha1_blocks_ssse3(state, p, n);
#endif
    hash_detail::sha1_blocks_portable(state, p, n);
}

}  // namespace

namespace hash_detail {

// W[t] = ROTL1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) in a window of 16 words.
#define SHA1_W(t) \
    (w[(t)&15] = sha_rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1))
#define SHA1_W0(t) w[t]

// K[t] + W[t] of each quarter: the first 16 words come from the block.
#define SHA1_KW1_0(t) (k1 + SHA1_W0(t))
#define SHA1_KW1(t) (k1 + SHA1_W(t))
#define SHA1_KW2(t) (k2 + SHA1_W(t))
#define SHA1_KW3(t) (k3 + SHA1_W(t))
#define SHA1_KW4(t) (k4 + SHA1_W(t))

void sha1_blocks_portable(uint32_t state[5], const unsigned char* p, size_t n) noexcept {
    constexpr uint32_t k1 = 0x5a827999, k2 = 0x6ed9eba1, k3 = 0x8f1bbcdc, k4 = 0xca62c1d6;
    for (; n > 0; --n, p += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(reinterpret_cast<const char*>(p) + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        SHA1_FIVE(0, SHA1_CH, SHA1_KW1_0);
        SHA1_FIVE(5, SHA1_CH, SHA1_KW1_0);
        SHA1_FIVE(10, SHA1_CH, SHA1_KW1_0);
        SHA1_STEP(a, b, c, d, e, SHA1_CH(b, c, d), k1 + w[15]);
        SHA1_STEP(e, a, b, c, d, SHA1_CH(a, b, c), SHA1_KW1(16));
        SHA1_STEP(d, e, a, b, c, SHA1_CH(e, a, b), SHA1_KW1(17));
        SHA1_STEP(c, d, e, a, b, SHA1_CH(d, e, a), SHA1_KW1(18));
        SHA1_STEP(b, c, d, e, a, SHA1_CH(c, d, e), SHA1_KW1(19));
        SHA1_FIVE(20, SHA1_PARITY, SHA1_KW2);
        SHA1_FIVE(25, SHA1_PARITY, SHA1_KW2);
        SHA1_FIVE(30, SHA1_PARITY, SHA1_KW2);
        SHA1_FIVE(35, SHA1_PARITY, SHA1_KW2);
        SHA1_FIVE(40, SHA1_MAJ, SHA1_KW3);
        SHA1_FIVE(45, SHA1_MAJ, SHA1_KW3);
        SHA1_FIVE(50, SHA1_MAJ, SHA1_KW3);
        SHA1_FIVE(55, SHA1_MAJ, SHA1_KW3);
        SHA1_FIVE(60, SHA1_PARITY, SHA1_KW4);
        SHA1_FIVE(65, SHA1_PARITY, SHA1_KW4);
        SHA1_FIVE(70, SHA1_PARITY, SHA1_KW4);
        SHA1_FIVE(75, SHA1_PARITY, SHA1_KW4);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#undef SHA1_W
#undef SHA1_W0
#undef SHA1_KW1_0
#undef SHA1_KW1
#undef SHA1_KW2
#undef SHA1_KW3
#undef SHA1_KW4

}  // namespace hash_detail

Bytes z_SHA1(BytesView data) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    blocks(h, in, n / 64);
    unsigned char tail[128];
    blocks(h, tail, hash_detail::padded_tail(in + (n - n % 64), n, tail) / 64);
    Bytes digest(20, '\0');
    for (int i = 0; i < 5; ++i) store_be32(digest.data() + 4 * i, h[i]);
    return digest;
}

}  // namespace zelph
