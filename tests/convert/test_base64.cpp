// Base64: the published vectors, the decoder's filtering and its handling of
// "=" in every place of a group, round trips of random and large data.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "convert/convert.h"
#include "convert/support.h"

using namespace zelph;
using namespace zelph::test;

namespace {

std::string encode(BytesView s) { return converted(z_Huge2Base64, s); }

// What the export stores, and whether the kept count was a multiple of 4.
struct Decoded {
    Bytes bytes;
    bool length_ok;
};

Decoded decode_kept(BytesView s) {
    Decoded d{"untouched", false};
    d.length_ok = base64_decode_kept(s, d.bytes);
    return d;
}

Bytes decode_text(BytesView s, size_t* read = nullptr) {
    Bytes r = "untouched";
    const size_t n = z_Base642Huge(s, r);
    if (read) *read = n;
    return r;
}

// RFC 4648, section 10.
struct Vector {
    const char* bytes;
    const char* text;
};
constexpr Vector kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

}  // namespace

TEST(Base64, PublishedVectorsBothWays) {
    for (const auto& v : kRfc4648) {
        EXPECT_EQ(encode(v.bytes), v.text);
        const Decoded d = decode_kept(v.text);
        EXPECT_EQ(d.bytes, v.bytes) << v.text;
        EXPECT_TRUE(d.length_ok) << v.text;
        EXPECT_EQ(decode_text(v.text), v.bytes) << v.text;
    }
    EXPECT_EQ(encode(one_limb(1)), "AQAAAA==");
    EXPECT_EQ(decode_kept("AQAAAA==").bytes, one_limb(1));
}

TEST(Base64, EncoderDestinationOfResultLengthAndDestinationHoldingTheSource) {
    Bytes t = "XXXX";
    z_Huge2Base64("foo", t);
    EXPECT_EQ(t, "Zm9v");
    t = "foobarXY";
    z_Huge2Base64(BytesView(t).substr(0, 6), t);
    EXPECT_EQ(t, "Zm9vYmFy");
}

TEST(Base64, DecoderCases) {
    struct Case {
        Bytes text;
        Bytes bytes;
        bool length_ok;
    };
    const Case cases[] = {
        {"AQAA\r\nAA==", one_limb(1), true},  // the line break is dropped
        {" Zm 9v\t", "foo", true},
        {"Zm9vY", "foo", false},    // five kept characters: the first group only
        {"Zm9vZg=", "foo", false},  // a final group of 1-3 characters gives nothing
        {"Zg==Zm9v", "f", true},    // a padded group ends the decoding
        {"Zm8=Zm9v", "fo", true},
        {"Zm9v====", "foo\xFF", true},             // "=" first and second: 255 in the arithmetic
        {"Zg=A", "f", true},                       // third place: one byte, whatever follows
        {Bytes("Zm9v\0Zm9v", 9), "foofoo", true},  // a zero byte is only a dropped character
        {Bytes(1, '\0'), "", true},
        {"", "", true},
        {"=", "", false},
    };
    for (const auto& c : cases) {
        const Decoded d = decode_kept(c.text);
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
        EXPECT_EQ(d.length_ok, c.length_ok) << c.text;
    }
}

TEST(Base64, TextRoutineEndsAtZeroByteAndCountsWhatItRead) {
    size_t read = 0;
    EXPECT_EQ(decode_text(Bytes("Zm9v\0Zm9v", 9), &read), "foo");
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(decode_text("Zg==Zm9v", &read), "f");
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(decode_text("Zm 9v Zm8= Zm", &read), "foofo");
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(decode_text("Zm9vZm", &read), "foo");
    EXPECT_EQ(read, 6u);
}

// Every byte value in the middle of a clean text: kept (so the count is off
// by one) exactly for letters, digits, "+", "/" and "=".
TEST(Base64, FilterKeepsExactlyTheAlphabetAndPadding) {
    for (int c = 0; c < 256; ++c) {
        const bool keep = (c < 128 && std::isalnum(c)) || c == '+' || c == '/' || c == '=';
        const Bytes text = Bytes("Zm9v") + static_cast<char>(c) + "YmFy";
        const Decoded d = decode_kept(text);
        EXPECT_EQ(d.length_ok, !keep) << "byte " << c;
        if (!keep) {
            EXPECT_EQ(d.bytes, "foobar") << "byte " << c;
        }
    }
}

// "=" put in place of each character of a padding-free text. In the third or
// fourth place of group g it cuts the output after byte 3g or 3g + 1; in the
// first or second place it stands for 255, which sets the bits that character
// carried and decoding goes on.
TEST(Base64, PaddingInEveryPosition) {
    auto rng = seeded_rng();
    const Bytes data = random_bytes(rng, 12);
    const std::string text = encode(data);
    ASSERT_EQ(text.size(), 16u);
    for (size_t p = 0; p < text.size(); ++p) {
        std::string padded = text;
        padded[p] = '=';
        const size_t g = p / 4;
        auto u = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
        Bytes want = data;
        switch (p % 4) {
            case 0:  // d0 = 255: the top six bits of byte 3g set
                want[3 * g] = static_cast<char>(0xFC | (u(3 * g) & 0x03));
                break;
            case 1:  // d1 = 255: the low four bits of byte 3g, the top four of 3g + 1
                want[3 * g] = static_cast<char>(u(3 * g) | 0x0F);
                want[3 * g + 1] = static_cast<char>(0xF0 | (u(3 * g + 1) & 0x0F));
                break;
            case 2:
                want.resize(3 * g + 1);
                break;
            case 3:
                want.resize(3 * g + 2);
                break;
        }
        const Decoded d = decode_kept(padded);
        EXPECT_EQ(d.bytes, want) << padded;
        EXPECT_TRUE(d.length_ok);
    }
}

namespace {

// The decoding rules applied one kept character at a time, with none of the
// decoder's fast paths: the reference for texts where "=" and dropped
// characters stand anywhere.
Decoded plain_decode(BytesView s) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<int> values;  // -1 for "="
    for (char c : s) {
        if (c == '=')
            values.push_back(-1);
        else if (c != '\0' && alphabet.find(c) != std::string::npos)
            values.push_back(int(alphabet.find(c)));
    }
    Decoded d{"", values.size() % 4 == 0};
    for (size_t g = 0; g + 4 <= values.size(); g += 4) {
        unsigned v[4];
        for (int k = 0; k < 4; ++k) v[k] = values[g + k] < 0 ? 255u : unsigned(values[g + k]);
        d.bytes += static_cast<char>((v[0] << 2 | v[1] >> 4) & 255);
        if (values[g + 2] < 0) break;
        d.bytes += static_cast<char>((v[1] << 4 | v[2] >> 2) & 255);
        if (values[g + 3] < 0) break;
        d.bytes += static_cast<char>((v[2] << 6 | v[3]) & 255);
    }
    return d;
}

}  // namespace

// Random texts over a few alphabet characters, "=" and dropped characters,
// short and long, so that every mix of the clean-prefix pass, the fast groups
// and the slow groups is met.
TEST(Base64, DecoderAgreesWithPlainRulesOnRandomTexts) {
    auto rng = seeded_rng();
    const Bytes specials("+/=\r\n \0*=", 9);
    for (int round = 0; round < 3000; ++round) {
        const size_t len = round % 100 == 0 ? rng() % 2000 : rng() % 40;
        Bytes text = random_text(rng, len, "QUJDZm9vYmFy+/");
        // A few specials, sometimes none.
        for (size_t k = rng() % 4; k-- > 0 && len != 0;)
            text[rng() % len] = specials[rng() % specials.size()];
        const Decoded want = plain_decode(text);
        const Decoded got = decode_kept(text);
        ASSERT_EQ(got.bytes, want.bytes) << text;
        ASSERT_EQ(got.length_ok, want.length_ok) << text;
        const size_t nul = text.find('\0');
        ASSERT_EQ(decode_text(text), plain_decode(text.substr(0, nul)).bytes) << text;
    }
}

TEST(Base64, RandomRoundTrips) {
    auto rng = seeded_rng();
    for (int round = 0; round < 500; ++round) {
        const Bytes data = random_bytes(rng, rng() % 200);
        const std::string text = encode(data);
        ASSERT_EQ(text.size(), (data.size() + 2) / 3 * 4);
        // Dropped characters sprinkled in change nothing.
        std::string noisy;
        for (char c : text) {
            if (rng() % 8 == 0) noisy += static_cast<char>("\r\n \t\0-.*"[rng() % 8]);
            noisy += c;
        }
        const Decoded d = decode_kept(noisy);
        ASSERT_EQ(d.bytes, data) << noisy;
        ASSERT_TRUE(d.length_ok);
    }
}

TEST(Base64, SixteenMebibytes) {
    auto rng = seeded_rng();
    constexpr size_t kSize = size_t{16} << 20;
    const Bytes data = random_bytes(rng, kSize - 1);  // ends in a padded group
    const std::string text = encode(data);
    Decoded d = decode_kept(text);
    EXPECT_TRUE(d.length_ok);
    EXPECT_TRUE(d.bytes == data);
    // Line breaks after every 76 characters, as in mail.
    std::string broken;
    for (size_t i = 0; i < text.size(); i += 76) broken.append(text, i, 76).append("\r\n");
    d = decode_kept(broken);
    EXPECT_TRUE(d.bytes == data);
    // Nothing but dropped characters.
    d = decode_kept(Bytes(kSize, '\0'));
    EXPECT_EQ(d.bytes, "");
    EXPECT_TRUE(d.length_ok);
}
