// CRC-32 of ISO-HDLC / zlib: reflected polynomial 0xEDB88320, register
// preset to all ones, result complemented. The portable engine is the table
// method read eight bytes at a time ("slicing-by-8"): table k maps a byte to
// its contribution k bytes further on, so eight look-ups replace eight
// dependent steps.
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

}  // namespace

namespace hash_detail {

uint32_t crc32_portable(uint32_t c, const unsigned char* p, size_t n) noexcept {
    const auto& t = kTables;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo = c ^ load_le32(reinterpret_cast<const char*>(p));
        const uint32_t hi = load_le32(reinterpret_cast<const char*>(p + 4));
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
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
