// SHA-1, FIPS 180-4 6.1. Like SHA-256, complete blocks are compressed where
// they lie and only the padded tail is copied, so memory does not grow with
// the message. The schedule is kept as a rolling window of 16 words.
#include <cstring>

#include "hash/hash.h"

namespace zelph {

namespace {

inline uint32_t rotl(uint32_t x, int s) noexcept { return (x << s) | (x >> (32 - s)); }

void blocks(uint32_t state[5], const unsigned char* p, size_t n) noexcept {
#if defined(__i386__) || defined(__x86_64__)
    if (hash_engines().sha1 == HashEngine::x86) return hash_detail::sha1_blocks_x86(state, p, n);
#endif
    hash_detail::sha1_blocks_portable(state, p, n);
}

}  // namespace

namespace hash_detail {

void sha1_blocks_portable(uint32_t state[5], const unsigned char* p, size_t n) noexcept {
    for (; n > 0; --n, p += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(reinterpret_cast<const char*>(p) + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                // W[t] = ROTL1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), indices mod 16.
                w[t & 15] = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
            }
            uint32_t f, k;
            if (t < 20) {
                f = d ^ (b & (c ^ d));  // Ch
                k = 0x5a827999;
            } else if (t < 40) {
                f = b ^ c ^ d;  // Parity
                k = 0x6ed9eba1;
            } else if (t < 60) {
                f = (b & c) | (d & (b | c));  // Maj
                k = 0x8f1bbcdc;
            } else {
                f = b ^ c ^ d;
                k = 0xca62c1d6;
            }
            const uint32_t tmp = rotl(a, 5) + f + e + k + w[t & 15];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = tmp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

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
