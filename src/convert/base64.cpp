// Base64 text of register bytes (standard alphabet, "=" padding, no line
// breaks), and its lenient decoder.
//
// The decoder keeps letters, digits, "+", "/" and "=" and skips everything
// else. "=" is the value 255 in the group arithmetic wherever it stands; only
// in the third or fourth place of a group does it also cut the group short
// and end the decoding. Clean groups of four alphabet characters go through a
// fast path; anything else (skipped characters, padding) goes through the
// character-by-character path, which gives the same bytes. The output buffer
// is allocated once, at the most the text can give, and cut to what was
// written.
#include <array>
#include <cstring>

#include "convert/convert.h"
#include "convert/text_out.h"

namespace zelph {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr unsigned char kPad = 0x40;   // "="
constexpr unsigned char kSkip = 0x80;  // not a Base64 character
constexpr unsigned kPadValue = 255;    // what "=" contributes to a group's bytes

// Value 0-63 of every alphabet character, kPad for "=", kSkip for the rest.
constexpr std::array<unsigned char, 256> kValue = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kSkip;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    t['='] = kPad;
    return t;
}();

unsigned char value_of(char c) noexcept { return kValue[static_cast<unsigned char>(c)]; }

size_t kept_count(BytesView s) noexcept {
    size_t kept = 0;
    for (char c : s) kept += value_of(c) != kSkip;
    return kept;
}

// The three bytes of a group of four values 0-63.
void put_group(unsigned char* o, unsigned a, unsigned b, unsigned c, unsigned d) noexcept {
    o[0] = static_cast<unsigned char>(a << 2 | b >> 4);
    o[1] = static_cast<unsigned char>(b << 4 | c >> 2);
    o[2] = static_cast<unsigned char>(c << 6 | d);
}

// Decodes from character i of s on, with w bytes already in o, the general
// way; returns the number of characters read, as z_Base642Huge does.
size_t decode_from(BytesView s, size_t i, size_t& w, unsigned char* o) noexcept {
    const size_t n = s.size();
    for (;;) {
        // Clean groups of four alphabet characters.
        for (; i + 4 <= n; i += 4) {
            const unsigned a = value_of(s[i]), b = value_of(s[i + 1]);
            const unsigned c = value_of(s[i + 2]), d = value_of(s[i + 3]);
            if ((a | b | c | d) & (kPad | kSkip)) break;
            put_group(o + w, a, b, c, d);
            w += 3;
        }
        // One group the slow way: collect four kept characters.
        std::array<unsigned, 4> g{};
        size_t got = 0;
        for (; got < 4 && i < n; ++i) {
            const unsigned char v = value_of(s[i]);
            if (v == kSkip) continue;
            g[got++] = v;
        }
        if (got < 4) return i;  // a final group of 1 to 3 characters gives nothing
        const bool cut2 = g[2] == kPad, cut3 = g[3] == kPad;
        for (auto& v : g)
            if (v == kPad) v = kPadValue;
        o[w++] = static_cast<unsigned char>(g[0] << 2 | g[1] >> 4);
        if (cut2) return i;
        o[w++] = static_cast<unsigned char>(g[1] << 4 | g[2] >> 2);
        if (cut3) return i;
        o[w++] = static_cast<unsigned char>(g[2] << 6 | g[3]);
    }
}

// Every group but the last in one straight pass, assuming they are clean
// alphabet characters (the usual case) and checking that on the way. Returns
// the number of characters known clean and decoded into o: all of them, or 0.
size_t decode_clean_prefix(BytesView s, unsigned char* o) noexcept {
    const size_t groups = s.size() / 4 == 0 ? 0 : s.size() / 4 - 1;
    unsigned seen = 0;  // OR of every value: kPad or kSkip shows in the top bits
    for (size_t k = 0; k < groups; ++k) {
        const char* p = s.data() + 4 * k;
        const unsigned a = value_of(p[0]), b = value_of(p[1]), c = value_of(p[2]), d = value_of(p[3]);
        seen |= a | b | c | d;
        put_group(o + 3 * k, a, b, c, d);
    }
    return seen & (kPad | kSkip) ? 0 : 4 * groups;
}

struct Decoded {
    size_t read;  // characters read before stopping
    size_t kept;  // alphabet and padding characters in the whole text
};

// r := the bytes decoded from s, where no zero byte ends the text.
Decoded decode(BytesView s, Bytes& r) {
    // Three bytes at most per four characters; cut to the bytes written.
    Bytes out(s.size() / 4 * 3, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const size_t clean = decode_clean_prefix(s, o);
    size_t w = clean / 4 * 3;
    const size_t read = decode_from(s, clean, w, o);
    const size_t kept = clean + kept_count(s.substr(clean));
    out.resize(w);
    r = std::move(out);
    return {read, kept};
}

}  // namespace

void z_Huge2Base64(BytesView src, Bytes& t) {
    const size_t len = src.size();
    write_text(src, t, (len + 2) / 3 * 4, [&](char* o) {
        size_t i = 0;
        for (; i + 3 <= len; i += 3, o += 4) {
            const uint32_t v =
                uint32_t(byte_at(src, i)) << 16 | uint32_t(byte_at(src, i + 1)) << 8 | byte_at(src, i + 2);
            o[0] = kAlphabet[v >> 18];
            o[1] = kAlphabet[v >> 12 & 63];
            o[2] = kAlphabet[v >> 6 & 63];
            o[3] = kAlphabet[v & 63];
        }
        if (len - i == 1) {
            const unsigned b0 = byte_at(src, i);
            o[0] = kAlphabet[b0 >> 2];
            o[1] = kAlphabet[(b0 & 3) << 4];
            o[2] = o[3] = '=';
        } else if (len - i == 2) {
            const unsigned b0 = byte_at(src, i), b1 = byte_at(src, i + 1);
            o[0] = kAlphabet[b0 >> 2];
            o[1] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
            o[2] = kAlphabet[(b1 & 15) << 2];
            o[3] = '=';
        }
    });
}

size_t z_Base642Huge(BytesView p, Bytes& r) {
    const void* nul = p.empty() ? nullptr : std::memchr(p.data(), 0, p.size());
    if (nul != nullptr) p = p.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - p.data()));
    return decode(p, r).read;
}

bool base64_decode_kept(BytesView s, Bytes& r) { return decode(s, r).kept % 4 == 0; }

}  // namespace zelph
