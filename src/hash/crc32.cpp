// CRC-32 of ISO-HDLC / zlib: reflected polynomial 0xEDB88320, register
// preset to all ones, result complemented. The portable engine is the table
// method read eight bytes at a time ("slicing-by-8"): table k maps a byte to
// its contribution k bytes further on, so eight look-ups replace eight
// dependent steps. Long inputs run three such chains at once over three
// adjacent stretches and join them: without the complements the CRC register
// is linear, reg(A || B, c) = shift_|B|(reg(A, c)) ^ reg(B, 0), where shift_n
// is the effect of n zero bytes, a linear map that four tables apply.
#include <array>

#include "hash/hash.h"

namespace zelph {

namespace {

using Table = std::array<uint32_t, 256>;

constexpr std::array<Table, 8> make_tables() {
    std::array<Table, 8> t{};
    for (uint32_t x = 0; x < 256; ++x) {
        uint32_t c = x;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        t[0][x] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (size_t x = 0; x < 256; ++x) t[k][x] = (t[k - 1][x] >> 8) ^ t[0][t[k - 1][x] & 0xFF];
    return t;
}

constexpr std::array<Table, 8> kTables = make_tables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du);

// Length of each of the three stretches (a multiple of 8).
constexpr size_t kStretch = 256;

// shift_kStretch: table k maps byte k of the register to its image.
constexpr std::array<std::array<uint32_t, 256>, 4> make_shift_tables() {
    uint32_t basis[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t c = uint32_t{1} << bit;
        for (size_t i = 0; i < kStretch; ++i) c = kTables[0][c & 0xFF] ^ (c >> 8);
        basis[bit] = c;
    }
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (int k = 0; k < 4; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            for (int bit = 0; bit < 8; ++bit)
                if ((b >> bit) & 1) t[k][b] ^= basis[8 * k + bit];
    return t;
}

constexpr std::array<std::array<uint32_t, 256>, 4> kShift = make_shift_tables();

inline uint32_t shift_stretch(uint32_t c) noexcept {
    return kShift[0][c & 0xFF] ^ kShift[1][(c >> 8) & 0xFF] ^ kShift[2][(c >> 16) & 0xFF] ^
           kShift[3][c >> 24];
}

// Eight bytes into the register.
inline uint32_t step8(uint32_t c, const unsigned char* p) noexcept {
    const auto& t = kTables;
    const uint32_t lo = c ^ load_le32(reinterpret_cast<const char*>(p));
    const uint32_t hi = load_le32(reinterpret_cast<const char*>(p + 4));
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

}  // namespace

namespace hash_detail {

uint32_t crc32_portable(uint32_t c, const unsigned char* p, size_t n) noexcept {
    for (; n >= 3 * kStretch; n -= 3 * kStretch, p += 3 * kStretch) {
        uint32_t c1 = 0, c2 = 0;
        for (size_t i = 0; i < kStretch; i += 8) {
            c = step8(c, p + i);
            c1 = step8(c1, p + kStretch + i);
            c2 = step8(c2, p + 2 * kStretch + i);
        }
        c = shift_stretch(shift_stretch(c) ^ c1) ^ c2;
    }
    for (; n >= 8; n -= 8, p += 8) c = step8(c, p);
    for (; n > 0; --n, ++p) c = kTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

}  // namespace hash_detail

uint32_t z_CRC32(const void* p, size_t n, uint32_t previous) noexcept {
    const auto* b = static_cast<const unsigned char*>(p);
    uint32_t c = ~previous;
#if defined(__i386__) || defined(__x86_64__)
    if (hash_engines().crc32 == HashEngine::x86) return ~hash_detail::crc32_x86(c, b, n);
#endif
    c = hash_detail::crc32_portable(c, b, n);
    return ~c;
}

}  // namespace zelph
