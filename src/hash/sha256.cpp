// SHA-256, FIPS 180-4 6.2. Complete blocks are compressed where they lie;
// only the last (n mod 64) bytes are copied, into the one or two padded tail
// blocks. The message schedule and the working variables are locals of each
// compression, so one computation carries nothing into the next.
#include <cstring>

#include "hash/hash.h"
#include "hash/sha_rounds.h"

namespace zelph {

namespace hash_detail {

const uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

}  // namespace hash_detail

namespace {

using hash_detail::kSha256K;

constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using hash_detail::sha_rotr;

void blocks(uint32_t state[8], const unsigned char* p, size_t n) noexcept {
#if defined(__i386__) || defined(__x86_64__)
    if (hash_engines().sha256 == HashEngine::x86) return hash_detail::sha256_blocks_x86(state, p, n);
    if (hash_engines().sha256 == HashEngine::avx) return hash_detail::sha256_blocks_avx(state, p, n);
    if (hash_engines().sha256 == HashEngine::ssse3) return hash_detail::sha256_blocks_ssse3(state, p, n);
    if (hash_engines().sha256 == HashEngine::bmi2) return hash_detail::sha256_blocks_bmi2(state, p, n);
#endif
    hash_detail::sha256_blocks_portable(state, p, n);
}

}  // namespace

namespace hash_detail {

// W[t] for t >= 16, in place of W[t-16]; i = t mod 16.
#define SHA256_W(i)                                                                                       \
    (w[i] +=                                                                                              \
     (sha_rotr(w[((i) + 14) & 15], 17) ^ sha_rotr(w[((i) + 14) & 15], 19) ^ (w[((i) + 14) & 15] >> 10)) + \
     w[((i) + 9) & 15] +                                                                                  \
     (sha_rotr(w[((i) + 1) & 15], 7) ^ sha_rotr(w[((i) + 1) & 15], 18) ^ (w[((i) + 1) & 15] >> 3)))
#define SHA256_W0(i) w[i]

// K[t] + W[t]; the window index is t mod 16.
#define SHA256_KW0(t) (kSha256K[t] + SHA256_W0((t)&15))
#define SHA256_KW(t) (kSha256K[t] + SHA256_W((t)&15))
#define SHA256_SIGMA0 sha256_sigma0_nested
#define SHA256_SIGMA1 sha256_sigma1_nested

// The compression loop, inlined into the portable engine and into its
// build for processors with BMI2 (whose RORX rotates without a copy).
[[gnu::always_inline]] inline void sha256_blocks_c(uint32_t state[8], const unsigned char* p,
                                                   size_t n) noexcept {
    for (; n > 0; --n, p += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(reinterpret_cast<const char*>(p) + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint32_t bc = b ^ c;
        SHA256_EIGHT(0, SHA256_KW0);
        SHA256_EIGHT(8, SHA256_KW0);
        SHA256_EIGHT(16, SHA256_KW);
        SHA256_EIGHT(24, SHA256_KW);
        SHA256_EIGHT(32, SHA256_KW);
        SHA256_EIGHT(40, SHA256_KW);
        SHA256_EIGHT(48, SHA256_KW);
        SHA256_EIGHT(56, SHA256_KW);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void sha256_blocks_portable(uint32_t state[8], const unsigned char* p, size_t n) noexcept {
    sha256_blocks_c(state, p, n);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("bmi2"))) void sha256_blocks_bmi2(uint32_t state[8], const unsigned char* p,
                                                        size_t n) noexcept {
    sha256_blocks_c(state, p, n);
}
#endif

#undef SHA256_W
#undef SHA256_W0
#undef SHA256_KW0
#undef SHA256_KW
#undef SHA256_SIGMA0
#undef SHA256_SIGMA1

size_t padded_tail(const unsigned char* last, size_t n, unsigned char tail[128]) noexcept {
    const size_t rest = n % 64;
    std::memset(tail, 0, 128);
    if (rest > 0) std::memcpy(tail, last, rest);
    tail[rest] = 0x80;
    const size_t len = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t{n} << 3;
    store_be32(reinterpret_cast<char*>(tail) + len - 8, static_cast<uint32_t>(bits >> 32));
    store_be32(reinterpret_cast<char*>(tail) + len - 4, static_cast<uint32_t>(bits));
    return len;
}

}  // namespace hash_detail

void z_SHA256Compress(uint32_t state[8], const unsigned char* block) noexcept { blocks(state, block, 1); }

Bytes z_SHA256Tail(size_t n) {
    // The padding depends on the length only; zero bytes stand in for the
    // message's last n mod 64 bytes and are dropped.
    const Bytes zeros(n % 64, '\0');
    unsigned char tail[128];
    const size_t len =
        hash_detail::padded_tail(reinterpret_cast<const unsigned char*>(zeros.data()), n, tail);
    return Bytes(reinterpret_cast<const char*>(tail) + n % 64, len - n % 64);
}

void z_SHA256(const void* p, size_t n, unsigned char* digest) noexcept {
    const auto* in = static_cast<const unsigned char*>(p);
    uint32_t h[8];
    std::memcpy(h, kInit, sizeof h);
    blocks(h, in, n / 64);
    unsigned char tail[128];
    blocks(h, tail, hash_detail::padded_tail(in + (n - n % 64), n, tail) / 64);
    for (int i = 0; i < 8; ++i) store_be32(reinterpret_cast<char*>(digest) + 4 * i, h[i]);
}

Bytes sha256_of(BytesView data) {
    Bytes digest(32, '\0');
    z_SHA256(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

}  // namespace zelph
