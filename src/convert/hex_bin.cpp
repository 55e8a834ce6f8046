// Hexadecimal and binary text of huge integers, and the hexadecimal byte-pair
// reader.
//
// Both forms show the whole limbs most significant first with fixed-width
// digits, so the text is simply the register's whole-limb bytes in reverse
// order, each byte as two hexadecimal (or eight binary) digits. Writers go
// byte by byte through a table. Readers fill the result from the last digit
// backwards: first in one straight pass that assumes the text holds nothing
// but digits and checks that on the way; when it does not, they count the
// digits (which fixes the limb count) and fill again, skipping the rest.
#include <array>
#include <cstring>

#include "convert/convert.h"
#include "convert/text_out.h"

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

namespace {

// The whole-limb bytes of n in reverse order, each as the W table characters
// of its value: the text of both writers.
template <size_t W>
void write_digits(BytesView n, Bytes& t, const std::array<std::array<char, W>, 256>& table) {
    const size_t len = whole_limb_bytes(n);
    write_text(n, t, W * len, [&](char* o) {
        o += W * len;
        for (size_t i = 0; i < len; ++i) {
            o -= W;
            std::memcpy(o, table[byte_at(n, i)].data(), W);
        }
    });
}

}  // namespace

void z_Huge2Hex(BytesView n, Bytes& t) { write_digits(n, t, kHexPairs); }

void z_Huge2Bin(BytesView n, Bytes& t) { write_digits(n, t, kBinOctets); }

namespace {

// Digits-only text (the usual case): byte k of the result is the pair ending
// 2k characters before the end, a lone first digit the last byte. Returns
// false, with o partly written, when some character is not a digit.
bool read_hex_digits(BytesView s, unsigned char* o) noexcept {
    const size_t n = s.size();
    unsigned seen = 0;  // OR of every table value: kNotDigit shows in the top bits
    size_t k = 0;
    for (; 2 * k + 2 <= n; ++k) {
        const unsigned hi = hex_value(s[n - 2 * k - 2]), lo = hex_value(s[n - 2 * k - 1]);
        seen |= hi | lo;
        o[k] = static_cast<unsigned char>(hi << 4 | lo);
    }
    if (n & 1) {
        seen |= hex_value(s[0]);
        o[k] = hex_value(s[0]);
    }
    return seen < 16;
}

// Any text: digit j from the end is nibble j of the zero-filled result.
void read_hex_filtered(BytesView s, unsigned char* o) noexcept {
    size_t j = 0;
    for (size_t i = s.size(); i-- > 0;) {
        const unsigned char v = hex_value(s[i]);
        if (v == kNotDigit) continue;
        o[j >> 1] = static_cast<unsigned char>(o[j >> 1] | v << (4 * (j & 1)));
        ++j;
    }
}

// The binary counterparts, eight characters a byte.
bool read_bin_digits(BytesView s, unsigned char* o) noexcept {
    const size_t n = s.size();
    uint64_t stray = 0;  // bits other than the low one that differ from '0'
    size_t k = 0;
    for (; 8 * k + 8 <= n; ++k) {
        const char* p = s.data() + n - 8 * k - 8;
        uint64_t x = 0;
        std::memcpy(&x, p, 8);
        stray |= (x ^ 0x3030303030303030u) & ~0x0101010101010101u;
        o[k] = octet_value(p);
    }
    unsigned v = 0;
    for (size_t i = 0; i < n % 8; ++i) {
        stray |= (static_cast<unsigned char>(s[i]) ^ 0x30u) & ~1u;
        v = v << 1 | (s[i] & 1u);
    }
    if (n % 8) o[k] = static_cast<unsigned char>(v);
    return stray == 0;
}

void read_bin_filtered(BytesView s, unsigned char* o) noexcept {
    size_t j = 0;
    for (size_t i = s.size(); i-- > 0;) {
        if (!is_bin_digit(s[i])) continue;
        o[j >> 3] = static_cast<unsigned char>(o[j >> 3] | (s[i] & 1u) << (j & 7));
        ++j;
    }
}

// The reader of both bases. The result has ceil(digits / per_limb) limbs
// (missing leading digits are zeros, so it starts zero-filled). A text of
// digits only goes through `straight` alone; otherwise the digits are
// counted and `filtered` fills a result of the right size.
template <bool (*Straight)(BytesView, unsigned char*), void (*Filtered)(BytesView, unsigned char*),
          class IsDigit>
void read_limbs(BytesView s, Bytes& r, size_t per_limb, IsDigit is_digit) {
    auto limb_bytes = [&](size_t digits) { return (digits + per_limb - 1) / per_limb * 4; };
    Bytes out(limb_bytes(s.size()), '\0');
    if (!Straight(s, reinterpret_cast<unsigned char*>(out.data()))) {
        size_t digits = 0;
        for (char c : s) digits += is_digit(c);
        out.assign(limb_bytes(digits), '\0');
        Filtered(s, reinterpret_cast<unsigned char*>(out.data()));
    }
    r = std::move(out);
}

}  // namespace

void z_Hex2Huge(BytesView s, Bytes& r) {
    read_limbs<read_hex_digits, read_hex_filtered>(s, r, 8, [](char c) { return hex_value(c) != kNotDigit; });
}

void z_Bin2Huge(BytesView s, Bytes& r) {
    read_limbs<read_bin_digits, read_bin_filtered>(s, r, 32, is_bin_digit);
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
