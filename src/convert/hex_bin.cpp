// Hexadecimal and binary text of huge integers, and the hexadecimal byte-pair
// reader.
//
// Both forms show the whole limbs most significant first with fixed-width
// digits, so the text is simply the register's whole-limb bytes in reverse
// order, each byte as two hexadecimal (or eight binary) digits. Writers go
// byte by byte through a table; readers count the kept digits first (that
// fixes the limb count), then fill the result from the last digit backwards,
// with a branch-free pass when the text holds nothing but digits.
#include <array>
#include <cstring>

#include "convert/convert.h"

namespace zelph {

namespace {

constexpr unsigned char kNotDigit = 0xFF;

// Digit value of every byte in base 16 (either case) or kNotDigit.
constexpr std::array<unsigned char, 256> kHexValue = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kNotDigit;
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<unsigned char>(10 + c);
        t['a' + c] = static_cast<unsigned char>(10 + c);
    }
    return t;
}();

// Two uppercase hexadecimal digits of every byte value.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = {digits[b >> 4], digits[b & 15]};
    return t;
}();

// Eight binary digits of every byte value, most significant bit first.
constexpr std::array<std::array<char, 8>, 256> kBinOctets = [] {
    std::array<std::array<char, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t[b][k] = (b >> (7 - k)) & 1 ? '1' : '0';
    return t;
}();

size_t whole_limb_bytes(BytesView n) noexcept { return n.size() / 4 * 4; }

unsigned char hex_value(char c) noexcept { return kHexValue[static_cast<unsigned char>(c)]; }

bool is_bin_digit(char c) noexcept { return c == '0' || c == '1'; }

// Eight characters '0'/'1' read as one byte, the first character the most
// significant bit. Loaded big-endian, character k sits in byte 7 - k; the
// multiplier gathers the low bit of byte j into bit 56 + j without carries
// (each partial product lands on a bit of its own).
unsigned char octet_value(const char* p) noexcept {
    uint64_t x = 0;
    for (int k = 0; k < 8; ++k) x = x << 8 | static_cast<unsigned char>(p[k]);
    return static_cast<unsigned char>(((x & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
}

}  // namespace

void z_Huge2Hex(BytesView n, Bytes& t) {
    const size_t len = whole_limb_bytes(n);
    Bytes out(2 * len, '\0');
    char* o = out.data() + out.size();
    for (size_t i = 0; i < len; ++i) {
        o -= 2;
        std::memcpy(o, kHexPairs[byte_at(n, i)].data(), 2);
    }
    t = std::move(out);
}

void z_Huge2Bin(BytesView n, Bytes& t) {
    const size_t len = whole_limb_bytes(n);
    Bytes out(8 * len, '\0');
    char* o = out.data() + out.size();
    for (size_t i = 0; i < len; ++i) {
        o -= 8;
        std::memcpy(o, kBinOctets[byte_at(n, i)].data(), 8);
    }
    t = std::move(out);
}

void z_Hex2Huge(BytesView s, Bytes& r) {
    size_t digits = 0;
    for (char c : s) digits += hex_value(c) != kNotDigit;
    // Missing leading digits are zeros: the result starts zero-filled.
    Bytes out((digits + 7) / 8 * 4, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const size_t n = s.size();
    if (digits == n) {
        // Digits only: byte k is the pair ending 2k characters before the end.
        size_t k = 0;
        for (; 2 * k + 2 <= n; ++k)
            o[k] = static_cast<unsigned char>(hex_value(s[n - 2 * k - 2]) << 4 | hex_value(s[n - 2 * k - 1]));
        if (n & 1) o[k] = hex_value(s[0]);
    } else {
        // Digit j from the end is nibble j of the result.
        size_t j = 0;
        for (size_t i = n; i-- > 0;) {
            const unsigned char v = hex_value(s[i]);
            if (v == kNotDigit) continue;
            o[j >> 1] = static_cast<unsigned char>(o[j >> 1] | v << (4 * (j & 1)));
            ++j;
        }
    }
    r = std::move(out);
}

void z_Bin2Huge(BytesView s, Bytes& r) {
    size_t digits = 0;
    for (char c : s) digits += is_bin_digit(c);
    Bytes out((digits + 31) / 32 * 4, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const size_t n = s.size();
    if (digits == n) {
        // Digits only: byte k is the octet ending 8k characters before the end;
        // the 0 to 7 characters at the start make the last, partial byte.
        size_t k = 0;
        for (; 8 * k + 8 <= n; ++k) o[k] = octet_value(s.data() + n - 8 * k - 8);
        unsigned v = 0;
        for (size_t i = 0; i < n % 8; ++i) v = v << 1 | (s[i] & 1u);
        if (n % 8) o[k] = static_cast<unsigned char>(v);
    } else {
        // Digit j from the end is bit j of the result.
        size_t j = 0;
        for (size_t i = n; i-- > 0;) {
            if (!is_bin_digit(s[i])) continue;
            o[j >> 3] = static_cast<unsigned char>(o[j >> 3] | (s[i] & 1u) << (j & 7));
            ++j;
        }
    }
    r = std::move(out);
}

Bytes z_HexToBytes(BytesView s) {
    Bytes out;
    out.reserve((s.size() + 1) / 2);
    size_t i = 0;
    for (; i + 2 <= s.size(); i += 2) {
        const unsigned char hi = hex_value(s[i]);
        const unsigned char lo = hex_value(s[i + 1]);
        unsigned v = 0;
        if (hi != kNotDigit) v = lo == kNotDigit ? hi : unsigned(hi) << 4 | lo;
        out.push_back(static_cast<char>(v));
    }
    if (i < s.size()) {
        const unsigned char v = hex_value(s[i]);
        out.push_back(static_cast<char>(v == kNotDigit ? 0 : v));
    }
    return out;
}

}  // namespace zelph
