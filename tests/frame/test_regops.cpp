// Byte-string operations on register contents, below the export layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "frame/regops.h"
#include "support/break_reference.h"
#include "support/seed.h"

namespace zelph {
namespace {

using test::reference_break;
using test::test_seed;

TEST(BreakString, MatchesInsertionLoopsOverRandomArguments) {
    std::mt19937_64 rng(test_seed());
    for (int i = 0; i < 40000; ++i) {
        const size_t len = rng() % 70;
        Bytes text(len, '\0');
        for (char& c : text) c = static_cast<char>('A' + rng() % 26);
        const auto w = static_cast<int32_t>(rng() % 17) - 3;
        const auto s = static_cast<int32_t>(rng() % 10) - 4;
        const auto g = static_cast<int32_t>(rng() % 10) - 3;
        if (w == 0) continue;  // the export adjusts w = 0 before the layout
        const auto got = break_string(text, w, s, g);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(*got, reference_break(text, w, s, g))
            << "text \"" << text << "\" w " << w << " s " << s << " g " << g;
    }
}

TEST(BreakString, Examples) {
    struct Case {
        const char* text;
        int32_t w, s, g;
        const char* want;
    };
    const Case cases[] = {
        {"0123456789ABCDEF", 4, 1, 2, "0123 4567 \r\n89AB CDEF \r\n"},
        {"0123456789ABCDEF", 4, 1, 0, "0123 4567 89AB CDEF "},
        {"ABCDEFGH", 4, 1, 0, "ABCD EFGH "},
        {"ABCD", 4, 1, 0, "ABCD"},
        {"ABCDEF", 4, 1, 0, "ABCD EF"},
        {"ABC", 1, 1, 0, " A B C "},
        {"ABCDEFGH", 2, 0, 1, "AB\r\nCD\r\nEF\r\nGH\r\n"},
        {"ABCDEFG", 2, 0, 1, "AB\r\nCD\r\nEF\r\nG"},
        {"", 1, 3, 2, ""},
        {"A", 1, 1, 1, "A"},
        {"AB", 1, 1, 1, " A\r\n B\r\n "},
        // s + w = 0 with g > 0: line length 0, no lines (and no division).
        {"ABCDEFGH", 2, -2, 3, "ABCDEFGH"},
        // Negative space count: no separator, but it shortens the line.
        {"ABCDEFGH", 4, -2, 1, "AB\r\nCD\r\nEF\r\nGH\r\n"},
        {"ABCDEFGH", -4, 1, 0, "ABCDEFGH"},
        {"ABCDEFGH", -1, 5, 2, "ABCDEFGH"},
        {"ABCDEFGH", -4, 10, 1, "ABCDEF\r\nGH"},
    };
    for (const Case& c : cases) {
        const auto got = break_string(c.text, c.w, c.s, c.g);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.want) << "\"" << c.text << "\" w " << c.w << " s " << c.s << " g " << c.g;
    }
}

// Extreme arguments: lengths are worked out in 64 bits, a result over the
// limit is refused, and a huge argument that inserts nothing is no reason to
// refuse.
TEST(BreakString, ExtremeArgumentsAndTheSizeLimit) {
    struct Case {
        const char* text;
        int32_t w, s, g;
        std::optional<Bytes> want;
    };
    const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    const Case cases[] = {
        {"ABCD", 4, kMax, 0, Bytes("ABCD")},
        {"ABCD", 4, kMax, kMax, Bytes("ABCD")},
        {"", 1, kMax, kMax, Bytes("")},
        {"ABCDEFGH", 4, kMax, 0, std::nullopt},
        {"AB", 1, kMax, 0, std::nullopt},
        {"ABCDEFGH", kMax, kMax, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", kMin, kMax, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", kMax, kMin, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", kMin, kMin, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", kMax, kMax, kMin, Bytes("ABCDEFGH")},
        {"ABCDEFGH", 4, kMin, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", 1, 0, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", 1, kMin + 2, 1, Bytes("ABCDEFGH")},
        {"ABCDEFGH", 3, 0, kMax, Bytes("ABCDEFGH")},
        {"ABCDEFGH", 2, 1, kMax, Bytes("AB CD EF GH ")},
        // Exactly the limit (4 + 2 separators = 2^28) is built, one more byte
        // is refused.
        {"ABCD", 2, (1 << 27) - 3, 0, std::nullopt},  // placeholder, checked below
    };
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto got = break_string(c.text, c.w, c.s, c.g);
        EXPECT_EQ(got.has_value(), c.want.has_value()) << "case " << i;
        if (got && c.want) {
            EXPECT_EQ(*got, *c.want) << "case " << i;
        }
    }
    ASSERT_EQ(kBreakStringLimit, size_t{1} << 28);
    const auto at_limit = break_string("ABCD", 2, (1 << 27) - 2, 0);
    ASSERT_TRUE(at_limit.has_value());
    EXPECT_EQ(at_limit->size(), kBreakStringLimit);
    EXPECT_EQ(at_limit->substr(0, 3), "AB ");
    EXPECT_EQ(at_limit->substr(at_limit->size() - 3), "   ");
    EXPECT_EQ(at_limit->find_first_not_of(' ', 2), ((size_t{1} << 27) - 2) + 2);
    EXPECT_FALSE(break_string("ABCD", 2, (1 << 27) - 1, 0).has_value());
}

// The line step alone pushes the result over the limit: "ABC" in groups of 2
// with 2^28 - 4 spaces is 2^28 - 1 bytes, and one line break (lines of one
// group, d = 2^28 - 2) makes it 2^28 + 1. Refused before anything is built.
TEST(BreakString, LineBreaksCountTowardsTheLimit) {
    const int32_t s = (1 << 28) - 4;
    EXPECT_FALSE(break_string("ABC", 2, s, 1).has_value());
    // The same layout with a smaller separator, against the loops.
    for (int32_t small : {1, 2, 5, 100})
        EXPECT_EQ(break_string("ABC", 2, small, 1), reference_break("ABC", 2, small, 1)) << small;
}

TEST(ByteOps, PositionsReverseEndianAndTrim) {
    const Bytes abc("\x10\x20\x30", 3);
    struct Pos {
        int32_t i, want;
    };
    for (const Pos& p :
         {Pos{1, 0x10}, Pos{2, 0x20}, Pos{3, 0x30}, Pos{-1, 0x30}, Pos{-3, 0x10}, Pos{0, -1}, Pos{4, -1},
          Pos{-4, -1}, Pos{INT32_MAX, -1}, Pos{INT32_MIN, -1}, Pos{INT32_MIN + 1, -1}})
        EXPECT_EQ(byte_at_position(abc, p.i), p.want) << p.i;
    EXPECT_EQ(byte_at_position("", 1), -1);
    EXPECT_EQ(byte_at_position("", -1), -1);
    EXPECT_EQ(byte_at_position("\xFF", 1), 255);
    EXPECT_EQ(byte_at_position("\xFF", -1), 255);

    EXPECT_EQ(reversed(Bytes("\x01\x02\x03", 3)), Bytes("\x03\x02\x01", 3));
    EXPECT_EQ(reversed(""), "");
    EXPECT_EQ(change_endian(Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)),
              Bytes("\x04\x03\x02\x01\x08\x07\x06\x05", 8));
    EXPECT_EQ(change_endian(""), Bytes());
    for (size_t n : {1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_FALSE(change_endian(Bytes(n, 'a')).has_value()) << n;

    struct Trim {
        Bytes in, want;
    };
    for (const Trim& t :
         {Trim{"000123", "123"}, Trim{"0000", "0"}, Trim{"", "0"}, Trim{"1000", "1000"},
          Trim{Bytes("\x00\x30\x31", 3), Bytes("\x00\x30\x31", 3)}, Trim{"0", "0"}, Trim{"00 1", " 1"}})
        EXPECT_EQ(trim_leading_zeroes(t.in), t.want);
}

}  // namespace
}  // namespace zelph
