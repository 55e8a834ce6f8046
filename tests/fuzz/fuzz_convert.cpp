// Text conversions on arbitrary bytes: the readers against decoders written
// out here from the header's rules, the writers against GMP and a plain
// encoder, and every write-then-read round trip.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "support/gmp.h"

namespace {

using namespace zelph::fuzz;
using zelph::test::Mpz;
using zelph::test::mpz_of;
using zelph::test::mpz_text;
using zelph::test::trimmed_bytes_of;

// Feeds fuzzed bytes to the decimal, hex, binary and base64 conversions and compares the results
// with GMP or with the reference coders below. The low bit of a mode byte picks the direction: the
// input is either a number to write out and read back, or text for the readers. Both paths go
// through run(), which also repeats a conversion in place. The registers are shared and
// overwritten by each check, so a check loads its input before it converts.
constexpr int32_t kS = 1, kR = 2, kT = 3;

bool is_dec(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
    if (is_dec(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads digits of 2^bits_per_digit, `per_limb` a limb, the last ones being
// limb 0; padded with zeros in front; no digit gives an empty register.
std::string reference_limbs(const std::string& s, int base, size_t per_limb) {
    std::string digits;
    for (char c : s) {
        const int v = hex_value(c);
        // Digits too large for the base are skipped like punctuation: in base 2, "1021" is read as
        // 101. Values are stored here, not characters.
        if (v >= 0 && v < base) digits.push_back(static_cast<char>(v));
    }
    if (digits.empty()) return {};
    // The outer remainder keeps a whole number of limbs from gaining another: 9 hex digits get 7
    // zeros, 8 get none.
    digits.insert(0, (per_limb - digits.size() % per_limb) % per_limb, '\0');
    const int shift = base == 16 ? 4 : 1;
    std::string out;
    // Walks from the back because limb 0 comes first in the register: hex "123456789" gives the
    // limbs 23456789 and 00000001.
    for (size_t end = digits.size(); end > 0; end -= per_limb) {
        uint32_t limb = 0;
        for (size_t k = end - per_limb; k < end; ++k) limb = (limb << shift) | uint8_t(digits[k]);
        out += one_limb(limb);
    }
    return out;
}

std::string reference_write_limbs(const std::string& a, int base) {
    const char* digit = "0123456789ABCDEF";
    const int shift = base == 16 ? 4 : 1;
    const int count = 32 / shift;
    std::string out;
    // Highest limb first, with leading zeros kept. One to three bytes past the last whole limb are
    // not written, so an operand shorter than four bytes gives empty text.
    for (size_t i = a.size() / 4; i-- > 0;) {
        uint32_t limb = 0;
        // Bytes within a limb are lowest first: 01 02 00 00 is the limb 0x201, written in hex as
        // "00000201".
        for (int k = 3; k >= 0; --k) limb = (limb << 8) | uint8_t(a[4 * i + k]);
        for (int d = count - 1; d >= 0; --d) out.push_back(digit[(limb >> (d * shift)) & (base - 1)]);
    }
    return out;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64_value(char c) {
    // Stops at 64 to leave out the array's terminating zero, which would otherwise turn a NUL byte
    // into a kept character.
    for (int i = 0; i < 64; ++i)
        if (kAlphabet[i] == c) return i;
    return c == '=' ? 255 : -1;
}

// Groups of four kept characters; "=" third or fourth ends the decoding
// after one or two bytes; "=" first or second is the value 255, cut to 8
// bits in the bytes; a short last group gives nothing.
std::string reference_base64(const std::string& s, bool* whole) {
    std::string kept;
    for (char c : s)
        if (b64_value(c) >= 0) kept.push_back(c);
    *whole = kept.size() % 4 == 0;
    std::string out;
    for (size_t i = 0; i + 4 <= kept.size(); i += 4) {
        const unsigned v0 = b64_value(kept[i]), v1 = b64_value(kept[i + 1]);
        // The mask matters when "=" stands first: "=AAA" has v0 = 255, and 255 << 2 is cut to the
        // byte FC.
        out.push_back(static_cast<char>(((v0 << 2) | (v1 >> 4)) & 0xFF));
        if (kept[i + 2] == '=') break;
        const unsigned v2 = b64_value(kept[i + 2]);
        out.push_back(static_cast<char>(((v1 << 4) | (v2 >> 2)) & 0xFF));
        if (kept[i + 3] == '=') break;
        const unsigned v3 = b64_value(kept[i + 3]);
        out.push_back(static_cast<char>(((v2 << 6) | v3) & 0xFF));
    }
    return out;
}

std::string reference_encode64(const std::string& a) {
    std::string out;
    for (size_t i = 0; i < a.size(); i += 3) {
        const size_t n = std::min<size_t>(3, a.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? uint8_t(a[i + k]) : 0u);
        // n bytes give n + 1 characters, then padding: the single byte 41 becomes v = 0x410000 and
        // is written as "QQ==".
        for (size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

// text -> register via `read`, then back via `write`.
std::string run(int32_t (*op)(const int32_t*, const int32_t*), const std::string& in, int32_t* ret) {
    put(kS, in);
    // Old contents in the destination expose a conversion that returns without storing its result.
    put(kR, "stale");
    error_word();
    *ret = op(&kS, &kR);
    const std::string out = get(kR);
    // Source and destination are now one register, so a conversion that overwrites input it has
    // yet to read gives a different text.
    put(kT, in);
    FUZZ_CHECK(op(&kT, &kT) == *ret && get(kT) == out);
    return out;
}

void check_decimal(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (is_dec(c)) digits.push_back(c);
    int32_t ret = 0;
    const std::string got = run(ZP_DEC2HUGE, text, &ret);
    FUZZ_CHECK(ret == 0);
    // Zero has two stored lengths. Empty text, text without digits and exactly "0" give one limb,
    // while other all-zero input such as "00" or "0x" gives two.
    if (text.empty() || text == "0" || digits.empty()) {
        FUZZ_CHECK(got == one_limb(0));
    } else if (digits.find_first_not_of('0') == std::string::npos) {
        FUZZ_CHECK(got == std::string(8, '\0'));
    } else {
        Mpz want;
        FUZZ_CHECK(mpz_set_str(want, digits.c_str(), 10) == 0);
        FUZZ_CHECK(got == trimmed_bytes_of(want));
    }
}

void check_number_out(const std::string& a) {
    Mpz A;
    mpz_of(A, a);
    int32_t ret = 0;
    const std::string dec = run(ZP_HUGE2DEC, a, &ret);
    FUZZ_CHECK(ret == 0 && dec == mpz_text(A, 10));
    const std::string back = run(ZP_DEC2HUGE, dec, &ret);
    FUZZ_CHECK(ret == 0 && back == trimmed_bytes_of(A));

    // Hex and binary carry whole limbs only, so 7 bytes come back as 4. Base64 below must return
    // all the bytes, and decimal loses high zero limbs.
    const std::string whole = a.substr(0, a.size() / 4 * 4);
    const std::string hex = run(ZP_HUGE2HEX, a, &ret);
    FUZZ_CHECK(ret == 0 && hex == reference_write_limbs(a, 16));
    FUZZ_CHECK(run(ZP_HEX2HUGE, hex, &ret) == whole && ret == 0);
    const std::string bin = run(ZP_HUGE2BIN, a, &ret);
    FUZZ_CHECK(ret == 0 && bin == reference_write_limbs(a, 2));
    FUZZ_CHECK(run(ZP_BIN2HUGE, bin, &ret) == whole && ret == 0);

    const std::string b64 = run(ZP_HUGE2BASE64, a, &ret);
    FUZZ_CHECK(ret == 0 && b64 == reference_encode64(a));
    FUZZ_CHECK(run(ZP_BASE642HUGE, b64, &ret) == a && ret == 0);
}

void check_readers(const std::string& text) {
    int32_t ret = 0;
    FUZZ_CHECK(run(ZP_HEX2HUGE, text, &ret) == reference_limbs(text, 16, 8) && ret == 0);
    FUZZ_CHECK(run(ZP_BIN2HUGE, text, &ret) == reference_limbs(text, 2, 32) && ret == 0);
    bool whole = false;
    const std::string want = reference_base64(text, &whole);
    const std::string got = run(ZP_BASE642HUGE, text, &ret);
    FUZZ_CHECK(got == want);
    // The result code depends on the count of kept characters, "=" and anything after it included:
    // "QQ==A" keeps five, so it returns 1 although its first group still decodes.
    FUZZ_CHECK(ret == (whole ? 0 : 1));
    put(kS, text);
    error_word();
    // Converts once more on its own, because run() converts twice and does not return the error
    // word.
    FUZZ_CHECK(ZP_BASE642HUGE(&kS, &kR) == ret);
    FUZZ_CHECK(error_word() == (whole ? 0u : 0x1000u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // FuzzedDataProvider takes integers from the end of the data, so the text is the input without
    // its last byte. Empty input gives mode 0 and tests the readers on empty text.
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    const std::string text = in.ConsumeRemainingBytesAsString();
    if (mode & 1) {
        check_number_out(text);
    } else {
        check_decimal(text);
        check_readers(text);
    }
    return 0;
}
