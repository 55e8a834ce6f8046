// Decimal text: the representation rules of the reader, and GMP as the
// oracle for values of every size the divide-and-conquer paths meet.
#include <gtest/gtest.h>

#include <vector>

#include "bignum/arith_oracle.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"
#include "convert/convert.h"
#include "convert/support.h"

using namespace zelph;
using namespace zelph::test;

namespace {

Bytes dec2huge(BytesView s) { return converted(z_Dec2Huge, s); }
std::string huge2dec(BytesView n) { return converted(z_Huge2Dec, n); }

// Checks both directions for the value v: writing its limbs (stored with
// `extra` zero limbs on top) gives GMP's text, reading that text gives the
// trimmed limbs.
void check_value(const mpz_t v, size_t extra = 0) {
    const std::string text = mpz_text(v, 10);
    const Bytes stored = trimmed_bytes_of(v) + Bytes(4 * extra, '\0');
    ASSERT_EQ(huge2dec(stored), text);
    if (mpz_sgn(v) != 0) {
        ASSERT_EQ(dec2huge(text), trimmed_bytes_of(v)) << text.size() << " digits";
    }
}

}  // namespace

TEST(DecToHuge, RepresentationOfZeroAndFiltering) {
    struct Case {
        std::string text;
        Bytes value;
    };
    const Case cases[] = {
        {"", limbs_le({0})},
        {"0", limbs_le({0})},
        {"abc", limbs_le({0})},     // no digit
        {"000", limbs_le({0, 0})},  // digits, all zero: the two-limb zero
        {"00", limbs_le({0, 0})},
        {" 0", limbs_le({0, 0})},  // not exactly "0"
        {"-0", limbs_le({0, 0})},
        {std::string(40, '0'), limbs_le({0, 0})},
        {"-1 2", limbs_le({12})},  // sign and space dropped
        {"7", limbs_le({7})},      // trimmed to one limb
        {"4294967295", limbs_le({0xFFFFFFFF})},
        {"4294967296", limbs_le({0, 1})},
        {"000000000000000000000000001", limbs_le({1})},
        {"123456789012345", limbs_le({0x860DDF79, 0x7048})},    // one 15-digit chunk
        {"1234567890123456", limbs_le({0x3C8ABAC0, 0x462D5})},  // two chunks
        {"18446744073709551616", limbs_le({0, 0, 1})},
        {"1,000,000", limbs_le({1000000})},
    };
    for (const auto& c : cases) EXPECT_EQ(dec2huge(c.text), c.value) << '"' << c.text << '"';
}

TEST(HugeToDec, ZeroOfEveryLengthAndRaggedTails) {
    struct Case {
        Bytes value;
        std::string text;
    };
    const Case cases[] = {
        {"", "0"},
        {"\x05\x00", "0"},  // no whole limb
        {limbs_le({0}), "0"},
        {limbs_le({0, 0, 0}), "0"},
        {limbs_le({5}) + "\xFF", "5"},  // bytes after the last whole limb are not read
        {limbs_le({0, 1}), "4294967296"},
        {limbs_le({1000000000}), "1000000000"},
        {limbs_le({999999999, 0, 0}), "999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(huge2dec(c.value), c.text);
}

TEST(DecToHuge, FilterKeepsExactlyTheDigits) {
    for (int c = 0; c < 256; ++c) {
        const std::string text = std::string("1") + static_cast<char>(c) + "2";
        const bool digit = c >= '0' && c <= '9';
        EXPECT_EQ(dec2huge(text), one_limb(digit ? 102 + 10 * uint32_t(c - '0') : 12)) << "byte " << c;
    }
}

// Powers of ten and their neighbours: a middle block whose value is small
// must still give all its digits, at every size of the split.
TEST(Decimal, PowersOfTenAndNeighbours) {
    Mpz v;
    for (unsigned k : {1u, 8u, 9u, 10u, 18u, 19u, 20u, 37u, 38u, 39u, 400u, 607u, 608u, 609u, 1216u, 1217u,
                       2431u, 2432u, 2433u, 4864u, 9728u, 9729u, 19456u,
                       // around the fraction writer's entry and its top levels (blocks of 19 digits)
                       311'258u, 311'296u, 311'297u, 622'592u, 700'000u}) {
        mpz_ui_pow_ui(v, 10, k);
        check_value(v);
        ASSERT_EQ(huge2dec(trimmed_bytes_of(v)), std::string("1").append(k, '0'));
        mpz_sub_ui(v, v, 1);
        check_value(v, 1);
        mpz_add_ui(v, v, 2);
        check_value(v);
    }
}

TEST(Decimal, AgreesWithGmpOnRandomValues) {
    auto rng = seeded_rng();
    Mpz v;
    for (int round = 0; round < 300; ++round) {
        // Mostly small, some across the divide-and-conquer thresholds.
        const size_t words = round % 10 == 0 ? rng() % 4000 : rng() % 120;
        const Bytes stored = random_limbs(rng, words) + random_bytes(rng, rng() % 4);
        mpz_of(v, stored);
        const std::string text = mpz_text(v, 10);
        ASSERT_EQ(huge2dec(stored), text);
        if (mpz_sgn(v.z) != 0) {
            ASSERT_EQ(dec2huge(text), trimmed_bytes_of(v));
        }
    }
}

// Digit texts with leading zeros and other characters in them, read against
// GMP's reading of the digits alone.
TEST(DecToHuge, AgreesWithGmpOnNoisyText) {
    auto rng = seeded_rng();
    Mpz v;
    for (int round = 0; round < 200; ++round) {
        const size_t len = 1 + (round % 10 == 0 ? rng() % 30000 : rng() % 400);
        const std::string digits =
            std::string(rng() % 3 == 0 ? rng() % 40 : 0, '0') + random_text(rng, len, "0123456789");
        std::string text;
        for (char c : digits) {
            if (rng() % 16 == 0) text += " -+.,e\r\n\x80"[rng() % 9];
            text += c;
        }
        ASSERT_EQ(mpz_set_str(v, digits.c_str(), 10), 0);
        const Bytes want = mpz_sgn(v.z) != 0 ? trimmed_bytes_of(v) : limbs_le({0, 0});
        ASSERT_EQ(dec2huge(text), want) << digits.size() << " digits";
    }
}

// Digit texts of long runs of 9 and 0 (the quotients and remainders of the
// splits at their extremes, the products' carries running far), at sizes
// around every split: the leaves, the shared and the per-call powers, and
// the products taken by Toom-3/2 and by the transform, the writer's
// divisions by the long division and on the kept reciprocals (the top
// quotient either side of half and of a third of its divisor: 2700 / 2800
// and 5000 / 5100 blocks), and the writer by fractions from 32769 blocks
// (its carries at every leaf, the leading zero blocks of its first level,
// its entry below a division).
TEST(Decimal, DigitRunsAroundTheSplits) {
    auto rng = seeded_rng();
    Mpz v;
    const size_t block = limbs::kLimbBits == 64 ? 19 : 9;  // digits a limb holds
    std::vector<size_t> sizes;
    for (size_t blocks :
         {15,   16,   17,   31,   32,    33,    64,    65,    255,   256,   257,   700,   1100, 2700,
          2800, 4100, 5000, 5100, 12000, 16382, 16383, 16384, 32766, 32767, 32768, 32769, 40000})
        for (long d : {-1L, 0L, 1L}) sizes.push_back(size_t(long(blocks * block) + d));
    for (size_t len : sizes) {
        std::string text;
        while (text.size() < len) {
            const size_t run = 1 + rng() % (rng() % 4 == 0 ? 3 * len / 2 : 3 * block);
            switch (rng() % 3) {
                case 0:
                    text.append(run, '9');
                    break;
                case 1:
                    text.append(run, '0');
                    break;
                default:
                    text += random_text(rng, run, "0123456789");
                    break;
            }
        }
        text.resize(len);
        // Runs across the first divisions' splits (block 2^j from the end).
        for (size_t at = block; at + 100 < len; at *= 2)
            for (size_t i = len - at - 100; i < std::min(len, len - at + 100); ++i)
                text[i] = "09"[(at / block + len) % 2];
        text[0] = text[0] == '0' ? '9' : text[0];
        ASSERT_EQ(mpz_set_str(v, text.c_str(), 10), 0);
        ASSERT_EQ(dec2huge(text), trimmed_bytes_of(v)) << len << " digits";
        ASSERT_EQ(huge2dec(trimmed_bytes_of(v)), text) << len << " digits";
    }
}

// Operands of n limbs with long runs of one and zero bits, the top limb not
// zero, or all ones (every carry of the evaluations and the transform).
limbs::Limbs run_heavy(zelph::testing::OperandSource& src, size_t n, bool ones) {
    limbs::Limbs a = ones ? limbs::Limbs(n, ~limbs::limb_t(0)) : src.machine_limbs(n);
    a.back() |= 1;
    return a;
}

// The reader's products at the edges of its methods: limbs::mul's Toom-3/2
// and Toom-4/2 from 40 limbs on shapes from 5 : 4 to 2 : 1 (pieces grown to
// the fixed kernels' sizes where that is cheap), the transform from 3600 limbs with the
// smaller operand from 1000, and the trees' own shapes.
TEST(Decimal, ReaderProductsAgreeWithGmp) {
    zelph::testing::OperandSource src(test_seed());
    const std::pair<size_t, size_t> shapes[] = {
        {50, 40},     {49, 40},     {50, 39},    {80, 40},     {81, 40},     {64, 45},     {127, 89},
        {253, 177},   {505, 353},   {1010, 706}, {2020, 1412}, {1153, 1155}, {2824, 1152}, {1152, 2824},
        {2600, 1000}, {2599, 1000}, {2601, 999}, {1800, 1800}, {4040, 2824}, {143, 706}};
    for (const auto& [an, bn] : shapes) {
        for (bool ones : {false, true}) {
            const limbs::Limbs a = run_heavy(src, an, ones);
            const limbs::Limbs b = run_heavy(src, bn, !ones && an % 2 == 0);
            limbs::Limbs r(an + bn + 2, 0x5A5A);
            decimal_product(r.data() + 1, a.data(), an, b.data(), bn);
            EXPECT_EQ(r.front(), limbs::limb_t(0x5A5A));
            EXPECT_EQ(r.back(), limbs::limb_t(0x5A5A));
            Mpz x, y, want, got;
            zelph::testing::mpz_of_limbs(x, a.data(), an);
            zelph::testing::mpz_of_limbs(y, b.data(), bn);
            mpz_mul(want, x, y);
            zelph::testing::mpz_of_limbs(got, r.data() + 1, an + bn);
            ASSERT_EQ(mpz_cmp(got, want), 0) << an << " x " << bn << (ones ? " all ones" : "");
        }
    }
}

// The writer's divisions by the shared powers on their reciprocals (Barrett
// blocks of at most f - 2 quotient limbs, the remainder on the wrap-around
// product from 2000 limbs), at quotient lengths around the blocks' and the
// writer's bounds; dividends with runs, all ones, and multiples of F give or
// take a unit (the block quotients off by one either way). Below the
// wrap-around products a spoiled reciprocal must still give the quotient,
// by the long division (on them a far-off block quotient could alias, which
// the reciprocal's check when it is made rules out).
TEST(Decimal, DivisionsByThePowersAgreeWithGmp) {
    zelph::testing::OperandSource src(test_seed());
    const size_t block = limbs::kLimbBits == 64 ? 19 : 9;
    for (size_t level : {9u, 10u, 11u, 12u}) {
        Mpz f;
        mpz_ui_pow_ui(f, 5, block << level);
        const size_t fn = (mpz_sizeinbase(f, 2) + limbs::kLimbBits - 1) / limbs::kLimbBits;
        for (size_t qn : {size_t{1}, fn / 3, fn / 2, fn - 2, fn - 1, fn, 2 * fn - 3, 2 * fn + 5}) {
            const size_t an = fn + qn - 1;
            for (int kind = 0; kind < 5; ++kind) {
                Mpz a;
                if (kind < 2) {
                    const limbs::Limbs l = run_heavy(src, an, kind == 1);
                    zelph::testing::mpz_of_limbs(a, l.data(), an);
                } else {
                    // F Q + R for Q of qn - 1 limbs with runs and R = 0, 1 or F - 1.
                    const limbs::Limbs l = run_heavy(src, std::max<size_t>(qn - 1, 1), qn % 2 == 0);
                    zelph::testing::mpz_of_limbs(a, l.data(), l.size());
                    if (qn == 1) mpz_set_ui(a, 3);
                    mpz_mul(a, a, f);
                    if (kind == 3) mpz_add_ui(a, a, 1);
                    if (kind == 4) {
                        mpz_add(a, a, f);
                        mpz_sub_ui(a, a, 1);
                    }
                }
                limbs::Limbs al(an, 0);
                mpz_export(al.data(), nullptr, -1, sizeof(limbs::limb_t), 0, 0, a);
                Mpz want_q, want_r, got_q, got_r;
                mpz_tdiv_qr(want_q, want_r, a, f);
                for (int spoiled : {0, 1, -1}) {
                    if (spoiled != 0 && (kind != 0 || fn >= limbs::kDecimalDivWrapMinLimbs)) continue;
                    limbs::Limbs q(qn), r(fn);
                    decimal_divide_by_power(q.data(), r.data(), al.data(), an, level, spoiled);
                    zelph::testing::mpz_of_limbs(got_q, q.data(), qn);
                    zelph::testing::mpz_of_limbs(got_r, r.data(), fn);
                    ASSERT_EQ(mpz_cmp(got_q, want_q), 0)
                        << "level " << level << ", " << qn << " quotient limbs, "
                        << "kind " << kind << ", spoiled " << spoiled;
                    ASSERT_EQ(mpz_cmp(got_r, want_r), 0)
                        << "level " << level << ", " << qn << " quotient limbs";
                }
            }
        }
    }
}

TEST(Decimal, MillionDigitsBothWays) {
    auto rng = seeded_rng();
    const std::string text = std::string("9").append(random_text(rng, 999'999, "0123456789"));
    Mpz v;
    ASSERT_EQ(mpz_set_str(v, text.c_str(), 10), 0);
    const Bytes value = dec2huge(text);
    ASSERT_TRUE(value == trimmed_bytes_of(v));
    ASSERT_TRUE(huge2dec(value) == text);
}

TEST(DecToHuge, SixteenMebibyteTextWithFewDigits) {
    auto rng = seeded_rng();
    std::string text = random_text(rng, size_t{16} << 20, " abcdefghijklmnopqrstuvwxyz\r\n");
    std::string digits;
    for (size_t i = 0; i < text.size(); i += 4096) {
        text[i] = static_cast<char>('0' + rng() % 10);
        digits += text[i];
    }
    Mpz v;
    ASSERT_EQ(mpz_set_str(v, digits.c_str(), 10), 0);
    EXPECT_EQ(dec2huge(text), trimmed_bytes_of(v));
}
