// MD5, RFC 1321. Update and Final follow the reference MD5Update / MD5Final
// (3.4, A.3); complete blocks are compressed straight from the caller's bytes,
// only a partial block goes through the context's buffer.
#include <cstring>

#include "frame/secure.h"
#include "hash/hash.h"

namespace zelph {

namespace {

// s must lie in 1..31, since s = 0 would shift a 32-bit value by 32, which is undefined; the steps
// below use 4 to 23.
inline uint32_t rotl(uint32_t x, int s) noexcept { return (x << s) | (x >> (32 - s)); }

// The four round functions of RFC 1321 3.4, in forms with fewer operations:
// F = (x & y) | (~x & z) = z ^ (x & (y ^ z)); G's two terms never share a bit,
// so they can be added, which lets the additions start before both are known.
#define MD5_STEP_F(a, b, c, d, k, s, t) a = b + rotl(a + (d ^ (b & (c ^ d))) + x[k] + t, s)
#define MD5_STEP_G(a, b, c, d, k, s, t) a = b + rotl(a + (d & b) + (~d & c) + x[k] + t, s)
#define MD5_STEP_H(a, b, c, d, k, s, t) a = b + rotl(a + (b ^ c ^ d) + x[k] + t, s)
#define MD5_STEP_I(a, b, c, d, k, s, t) a = b + rotl(a + (c ^ (b | ~d)) + x[k] + t, s)

// Each step writes only its first argument. Rotating the names from call to call (a b c d, then d
// a b c) stands in for moving the four values, and after four steps the roles are back where they
// began.
void compress(uint32_t st[4], const unsigned char* block) noexcept {
    uint32_t x[16];
    // Words are read low byte first: the padded message "abc" starts 61 62 63 80, so x[0] is
    // 0x80636261.
    for (int i = 0; i < 16; ++i) x[i] = load_le32(reinterpret_cast<const char*>(block) + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];

    MD5_STEP_F(a, b, c, d, 0, 7, 0xd76aa478);
    MD5_STEP_F(d, a, b, c, 1, 12, 0xe8c7b756);
    MD5_STEP_F(c, d, a, b, 2, 17, 0x242070db);
    MD5_STEP_F(b, c, d, a, 3, 22, 0xc1bdceee);
    MD5_STEP_F(a, b, c, d, 4, 7, 0xf57c0faf);
    MD5_STEP_F(d, a, b, c, 5, 12, 0x4787c62a);
    MD5_STEP_F(c, d, a, b, 6, 17, 0xa8304613);
    MD5_STEP_F(b, c, d, a, 7, 22, 0xfd469501);
    MD5_STEP_F(a, b, c, d, 8, 7, 0x698098d8);
    MD5_STEP_F(d, a, b, c, 9, 12, 0x8b44f7af);
    MD5_STEP_F(c, d, a, b, 10, 17, 0xffff5bb1);
    MD5_STEP_F(b, c, d, a, 11, 22, 0x895cd7be);
    MD5_STEP_F(a, b, c, d, 12, 7, 0x6b901122);
    MD5_STEP_F(d, a, b, c, 13, 12, 0xfd987193);
    MD5_STEP_F(c, d, a, b, 14, 17, 0xa679438e);
    MD5_STEP_F(b, c, d, a, 15, 22, 0x49b40821);

    // From here the block's words are taken out of order: step i (0 to 15) of this round uses word
    // (5i + 1) mod 16, giving 1, 6, 11, 0.
    MD5_STEP_G(a, b, c, d, 1, 5, 0xf61e2562);
    MD5_STEP_G(d, a, b, c, 6, 9, 0xc040b340);
    MD5_STEP_G(c, d, a, b, 11, 14, 0x265e5a51);
    MD5_STEP_G(b, c, d, a, 0, 20, 0xe9b6c7aa);
    MD5_STEP_G(a, b, c, d, 5, 5, 0xd62f105d);
    MD5_STEP_G(d, a, b, c, 10, 9, 0x02441453);
    MD5_STEP_G(c, d, a, b, 15, 14, 0xd8a1e681);
    MD5_STEP_G(b, c, d, a, 4, 20, 0xe7d3fbc8);
    MD5_STEP_G(a, b, c, d, 9, 5, 0x21e1cde6);
    MD5_STEP_G(d, a, b, c, 14, 9, 0xc33707d6);
    MD5_STEP_G(c, d, a, b, 3, 14, 0xf4d50d87);
    MD5_STEP_G(b, c, d, a, 8, 20, 0x455a14ed);
    MD5_STEP_G(a, b, c, d, 13, 5, 0xa9e3e905);
    MD5_STEP_G(d, a, b, c, 2, 9, 0xfcefa3f8);
    MD5_STEP_G(c, d, a, b, 7, 14, 0x676f02d9);
    MD5_STEP_G(b, c, d, a, 12, 20, 0x8d2a4c8a);

    // Step i uses word (3i + 5) mod 16: 5, 8, 11, 14, 1.
    MD5_STEP_H(a, b, c, d, 5, 4, 0xfffa3942);
    MD5_STEP_H(d, a, b, c, 8, 11, 0x8771f681);
    MD5_STEP_H(c, d, a, b, 11, 16, 0x6d9d6122);
    MD5_STEP_H(b, c, d, a, 14, 23, 0xfde5380c);
    MD5_STEP_H(a, b, c, d, 1, 4, 0xa4beea44);
    MD5_STEP_H(d, a, b, c, 4, 11, 0x4bdecfa9);
    MD5_STEP_H(c, d, a, b, 7, 16, 0xf6bb4b60);
    MD5_STEP_H(b, c, d, a, 10, 23, 0xbebfbc70);
    MD5_STEP_H(a, b, c, d, 13, 4, 0x289b7ec6);
    MD5_STEP_H(d, a, b, c, 0, 11, 0xeaa127fa);
    MD5_STEP_H(c, d, a, b, 3, 16, 0xd4ef3085);
    MD5_STEP_H(b, c, d, a, 6, 23, 0x04881d05);
    MD5_STEP_H(a, b, c, d, 9, 4, 0xd9d4d039);
    MD5_STEP_H(d, a, b, c, 12, 11, 0xe6db99e5);
    MD5_STEP_H(c, d, a, b, 15, 16, 0x1fa27cf8);
    MD5_STEP_H(b, c, d, a, 2, 23, 0xc4ac5665);

    // Step i uses word 7i mod 16: 0, 7, 14, 5.
    MD5_STEP_I(a, b, c, d, 0, 6, 0xf4292244);
    MD5_STEP_I(d, a, b, c, 7, 10, 0x432aff97);
    MD5_STEP_I(c, d, a, b, 14, 15, 0xab9423a7);
    MD5_STEP_I(b, c, d, a, 5, 21, 0xfc93a039);
    MD5_STEP_I(a, b, c, d, 12, 6, 0x655b59c3);
    MD5_STEP_I(d, a, b, c, 3, 10, 0x8f0ccc92);
    MD5_STEP_I(c, d, a, b, 10, 15, 0xffeff47d);
    MD5_STEP_I(b, c, d, a, 1, 21, 0x85845dd1);
    MD5_STEP_I(a, b, c, d, 8, 6, 0x6fa87e4f);
    MD5_STEP_I(d, a, b, c, 15, 10, 0xfe2ce6e0);
    MD5_STEP_I(c, d, a, b, 6, 15, 0xa3014314);
    MD5_STEP_I(b, c, d, a, 13, 21, 0x4e0811a1);
    MD5_STEP_I(a, b, c, d, 4, 6, 0xf7537e82);
    MD5_STEP_I(d, a, b, c, 11, 10, 0xbd3af235);
    MD5_STEP_I(c, d, a, b, 2, 15, 0x2ad7d2bb);
    MD5_STEP_I(b, c, d, a, 9, 21, 0xeb86d391);

    // The old chaining words are added back modulo 2^32; without this the 64 steps could be undone
    // from their result.
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I

}  // namespace

// The buffer is left unset: a count of zero says that none of its bytes are in use.
void z_MD5Init(MD5_Context& ctx) noexcept {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = ctx.count[1] = 0;
}

// Only the chaining words change. A block passed here is not counted, so the length that
// z_MD5Final appends does not include it.
void z_MD5Transform(MD5_Context& ctx, const unsigned char* block) noexcept { compress(ctx.state, block); }

void z_MD5Update(MD5_Context& ctx, const void* p, size_t n) noexcept {
    if (n == 0) return;  // nothing to count or copy (p may then be null)
    const auto* in = static_cast<const unsigned char*>(p);
    // The fill level of the buffer is derived from the bit count, so it must be read before the
    // count is updated. After 70 bytes count[0] is 560, and 560 / 8 mod 64 = 6 bytes are waiting.
    size_t index = (ctx.count[0] >> 3) & 63;
    // The 64-bit bit count grows by 8n, modulo 2^64 (RFC 1321 keeps it so).
    const uint64_t bits = (uint64_t{ctx.count[1]} << 32 | ctx.count[0]) + (uint64_t{n} << 3);
    ctx.count[0] = static_cast<uint32_t>(bits);
    ctx.count[1] = static_cast<uint32_t>(bits >> 32);

    if (index > 0) {
        const size_t room = 64 - index;
        // Input that exactly fills the block goes on to be compressed, so the buffer never stays
        // full between calls. With 6 bytes waiting and n = 100, 58 complete the block and 42 are
        // left over.
        if (n < room) {
            std::memcpy(ctx.buffer + index, in, n);
            return;
        }
        std::memcpy(ctx.buffer + index, in, room);
        compress(ctx.state, ctx.buffer);
        in += room;
        n -= room;
    }
    for (; n >= 64; n -= 64, in += 64) compress(ctx.state, in);
    // The buffer is empty or already compressed by now, so the remainder, under 64 bytes, starts
    // at its front.
    if (n > 0) std::memcpy(ctx.buffer, in, n);
}

void z_MD5Final(unsigned char* digest, MD5_Context& ctx) noexcept {
    const size_t pos = (ctx.count[0] >> 3) & 63;
    // pos is at most 63, so the marker byte always fits.
    ctx.buffer[pos] = 0x80;
    // The length needs the last 8 bytes of a block, so one block is enough up to pos = 55. For
    // "abc", pos is 3 and 52 zeros fill bytes 4 to 55. At pos = 56, 7 zeros finish this block and
    // a second one carries 56 zeros and the length.
    if (63 - pos >= 8) {
        std::memset(ctx.buffer + pos + 1, 0, 55 - pos);
    } else {
        std::memset(ctx.buffer + pos + 1, 0, 63 - pos);
        compress(ctx.state, ctx.buffer);
        std::memset(ctx.buffer, 0, 56);
    }
    // The count is stored directly, not fed through z_MD5Update, so the padding never adds to it:
    // "abc" gives 24.
    store_le32(reinterpret_cast<char*>(ctx.buffer) + 56, ctx.count[0]);
    store_le32(reinterpret_cast<char*>(ctx.buffer) + 60, ctx.count[1]);
    compress(ctx.state, ctx.buffer);
    for (int i = 0; i < 4; ++i) store_le32(reinterpret_cast<char*>(digest) + 4 * i, ctx.state[i]);
    // This must follow the digest output, which reads the state. The context then needs z_MD5Init
    // before it can serve another message.
    secure_wipe_object(ctx);
}

Bytes md5_of(BytesView data) {
    Bytes digest(16, '\0');
    MD5_Context ctx;
    z_MD5Init(ctx);
    z_MD5Update(ctx, data.data(), data.size());
    z_MD5Final(reinterpret_cast<unsigned char*>(digest.data()), ctx);
    return digest;
}

}  // namespace zelph
