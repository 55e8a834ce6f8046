// Hexadecimal and binary text: fixed-width limbs, filtering, and GMP as the
// oracle for the value of every text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "convert/convert.h"
#include "convert/support.h"

using namespace zelph;
using namespace zelph::test;

namespace {

Bytes hex2huge(BytesView s) { return converted(z_Hex2Huge, s); }
Bytes bin2huge(BytesView s) { return converted(z_Bin2Huge, s); }
std::string huge2hex(BytesView n) { return converted(z_Huge2Hex, n); }
std::string huge2bin(BytesView n) { return converted(z_Huge2Bin, n); }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string left_pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

// GMP's digits of the value of s, padded to every limb's fixed width.
std::string expected_text(BytesView s, int base, size_t digits_per_limb) {
    const size_t words = s.size() / 4;
    if (words == 0) return "";
    return left_pad(upper(limbs_text(s, base)), words * digits_per_limb);
}

}  // namespace

TEST(HugeToText, WritesEveryWholeLimbWithFixedWidth) {
    struct Case {
        Bytes n;
        std::string hex;
        std::string bin;
    };
    const Case cases[] = {
        {"", "", ""},
        {"\x01\x02\x03", "", ""},  // no whole limb
        {one_limb(1), "00000001", std::string(31, '0') + "1"},
        {limbs_le({1, 0}), "0000000000000001", std::string(63, '0') + "1"},
        {limbs_le({0, 0}), "0000000000000000", std::string(64, '0')},
        {one_limb(1) + "\xFF", "00000001", std::string(31, '0') + "1"},  // ragged tail unread
        {limbs_le({0x12345678, 0x89ABCDEF}), "89ABCDEF12345678",
         "10001001101010111100110111101111"
         "00010010001101000101011001111000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(huge2hex(c.n), c.hex);
        EXPECT_EQ(huge2bin(c.n), c.bin);
    }
}

TEST(TextToHuge, KeepsEveryLimbAndFiltersTheText) {
    struct Case {
        std::string text;
        Bytes hex;  // z_Hex2Huge of text
        Bytes bin;  // z_Bin2Huge of text
    };
    const Case cases[] = {
        {"", "", ""},
        {"xyz", "", ""},
        {"0", limbs_le({0}), limbs_le({0})},
        {"1f", limbs_le({0x1F}), limbs_le({1})},
        {"1F", limbs_le({0x1F}), limbs_le({1})},
        {"&h1F", limbs_le({0x1F}), limbs_le({1})},
        {"101", limbs_le({0x101}), limbs_le({5})},
        {"0b101", limbs_le({0xB101}), limbs_le({5})},
        {"123456789", limbs_le({0x23456789, 1}), limbs_le({1})},
        {"0000000000", limbs_le({0, 0}), limbs_le({0})},
        {"00000000", limbs_le({0}), limbs_le({0})},
        {" de ad\r\nBE-EF ", limbs_le({0xDEADBEEF}), ""},
        {std::string(33, '1'), limbs_le({0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x1}),
         limbs_le({0xFFFFFFFF, 1})},
        {std::string(32, '0') + "1", limbs_le({1, 0, 0, 0, 0}), limbs_le({1, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex2huge(c.text), c.hex) << c.text;
        EXPECT_EQ(bin2huge(c.text), c.bin) << c.text;
    }
}

// Every byte value between two digits: kept exactly when it is a digit of
// the base (hexadecimal in either case), dropped otherwise, the zero byte
// included.
TEST(TextToHuge, FiltersKeepExactlyTheDigitsOfTheBase) {
    for (int c = 0; c < 256; ++c) {
        const std::string text = std::string("1") + static_cast<char>(c) + "1";
        const bool hex_digit = std::isxdigit(c) != 0;
        const bool bin_digit = c == '0' || c == '1';
        const uint32_t value = std::isdigit(c) ? uint32_t(c - '0') : uint32_t(std::tolower(c) - 'a' + 10);
        const uint32_t hex = hex_digit ? 0x101u + 16u * value : 0x11u;
        const uint32_t bin = bin_digit ? 5u + 2u * static_cast<uint32_t>(c - '0') : 3u;
        EXPECT_EQ(hex2huge(text), one_limb(hex)) << "byte " << c;
        EXPECT_EQ(bin2huge(text), one_limb(bin)) << "byte " << c;
    }
}

TEST(HugeToText, AgreesWithGmpOnRandomLimbs) {
    auto rng = seeded_rng();
    for (int round = 0; round < 400; ++round) {
        const Bytes n = random_limbs(rng, rng() % 40) + random_bytes(rng, rng() % 4);
        const std::string hex = huge2hex(n);
        const std::string bin = huge2bin(n);
        ASSERT_EQ(hex, expected_text(n, 16, 8));
        ASSERT_EQ(bin, expected_text(n, 2, 32));
        // Reading the text back gives every whole limb, zero limbs on top included.
        const Bytes whole(n.substr(0, n.size() / 4 * 4));
        ASSERT_EQ(hex2huge(hex), whole);
        ASSERT_EQ(bin2huge(bin), whole);
    }
}

// Random digit texts of any length, lowercase and leading zeros included,
// with characters of other kinds strewn in: the value is GMP's reading of the
// digits alone, the limb count the digit count rounded up.
TEST(TextToHuge, AgreesWithGmpOnNoisyText) {
    auto rng = seeded_rng();
    const std::string noise = " \r\n\t-+&hxXgG.,_\x80\xFF";
    for (int round = 0; round < 400; ++round) {
        for (const int base : {16, 2}) {
            const std::string digits =
                random_text(rng, rng() % 300, base == 16 ? "0123456789abcdefABCDEF" : "01");
            std::string text;
            for (char c : digits) {
                while (rng() % 4 == 0) text += noise[rng() % noise.size()];
                text += c;
            }
            const Bytes r = base == 16 ? hex2huge(text) : bin2huge(text);
            const size_t per_limb = base == 16 ? 8 : 32;
            ASSERT_EQ(r.size(), (digits.size() + per_limb - 1) / per_limb * 4) << text;
            if (digits.empty()) continue;
            Mpz want;
            ASSERT_EQ(mpz_set_str(want, digits.c_str(), base), 0);
            ASSERT_EQ(limbs_text(r, base), mpz_text(want, base)) << text;
        }
    }
}

TEST(TextToHuge, SixteenMebibyteTexts) {
    auto rng = seeded_rng();
    constexpr size_t kSize = size_t{16} << 20;
    // Digits only (the straight path), read and written back.
    const std::string hex = random_text(rng, kSize, "0123456789abcdefABCDEF");
    const Bytes n = hex2huge(hex);
    ASSERT_EQ(n.size(), kSize / 2);
    EXPECT_EQ(huge2hex(n), upper(hex));
    const std::string bin = random_text(rng, kSize, "01");
    const Bytes m = bin2huge(bin);
    ASSERT_EQ(m.size(), kSize / 8);
    EXPECT_EQ(huge2bin(m), bin);
    // The same digits with a line break after every 64 (the filtering path).
    std::string broken;
    for (size_t i = 0; i < kSize / 2; i += 64) broken.append(hex, i, 64).append("\r\n");
    EXPECT_EQ(hex2huge(broken), hex2huge(hex.substr(0, kSize / 2)));
    // Nothing but non-digits.
    EXPECT_EQ(hex2huge(std::string(kSize, 'z')), "");
    EXPECT_EQ(bin2huge(std::string(kSize, '2')), "");
}

TEST(HexToBytes, ReadsPairsFromTheStart) {
    struct Case {
        std::string text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"00ff", Bytes("\x00\xFF", 2)},
        {"aBcD", "\xAB\xCD"},
        {"0123456789abcdef", "\x01\x23\x45\x67\x89\xAB\xCD\xEF"},
        {"abc", "\xAB\x0C"},  // a lone last digit is a byte of its own
        {"7", "\x07"},
        {"1G", "\x01"},  // a pair is read up to its first non-digit
        {"G1", Bytes(1, '\0')},
        {"zz41", Bytes("\x00\x41", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(z_HexToBytes(c.text), c.bytes) << c.text;
}

// The writers reuse a destination of the result's length; one whose bytes
// the source looks at must still come out right.
TEST(HugeToText, DestinationOfResultLengthAndDestinationHoldingTheSource) {
    Bytes t = "XXXXXXXX";
    z_Huge2Hex(one_limb(0x1F), t);
    EXPECT_EQ(t, "0000001F");
    t = Bytes("\x78\x56\x34\x12") + "pad0";
    z_Huge2Hex(BytesView(t).substr(0, 4), t);
    EXPECT_EQ(t, "12345678");
    t = Bytes(32, 'X');
    z_Huge2Bin(one_limb(5), t);
    EXPECT_EQ(t, std::string(29, '0') + "101");
}
