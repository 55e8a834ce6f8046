// Byte-string operations through the exports, destinations aliasing sources.
#include "abi/host.h"

namespace {

using host::Bytes;

// Reversal takes any length, while the endian change reverses each 4-byte group on its own and
// returns 1 for a length that is not a multiple of 4.
TEST(ByteOps, ReverseAndChangeEndian) {
    int32_t a = 1, r = 2;
    struct Case {
        Bytes in, reversed, swapped;  // swapped empty with ok=false: refused
        bool ok;
    };
    const Case cases[] = {
        {Bytes("\x01\x02\x03", 3), Bytes("\x03\x02\x01", 3), "", false},
        {"", "", "", true},
        {Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8), Bytes("\x08\x07\x06\x05\x04\x03\x02\x01", 8),
         Bytes("\x04\x03\x02\x01\x08\x07\x06\x05", 8), true},
        {Bytes("\x00\x01\x02\x03\x04\x05", 6), Bytes("\x05\x04\x03\x02\x01\x00", 6), "", false},
        {Bytes("\x00\x01\x02\x03", 4), Bytes("\x03\x02\x01\x00", 4), Bytes("\x03\x02\x01\x00", 4), true},
    };
    for (const Case& c : cases) {
        host::put(a, c.in);
        host::put(r, "old");
        ASSERT_EQ(ZP_REGREVERSE(&a, &r), 0);
        EXPECT_EQ(host::get(r), c.reversed);
        ASSERT_EQ(ZP_REGREVERSE(&r, &r), 0);  // in place, twice gives back the input
        EXPECT_EQ(host::get(r), c.in);
        // The marker shows whether the call wrote: empty input must replace it with an empty
        // string, a refused length must leave it.
        host::put(r, "old");
        EXPECT_EQ(ZP_REGCHANGEENDIAN(&a, &r), c.ok ? 0 : 1);
        EXPECT_EQ(host::get(r), c.ok ? c.swapped : Bytes("old"));
        // Two swaps cancel, 01 02 03 04 going to 04 03 02 01 and back, and a refused call changes
        // nothing, so either way the register ends with the input.
        EXPECT_EQ(ZP_REGCHANGEENDIAN(&a, &a), c.ok ? 0 : 1);
        EXPECT_EQ(ZP_REGCHANGEENDIAN(&a, &a), c.ok ? 0 : 1);
        EXPECT_EQ(host::get(a), c.in);
    }
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0) << "REGCHANGEENDIAN sets no bit";
}

TEST(ByteOps, ConcatByteAndRegister) {
    int32_t r = 3, a = 4, b = 5;
    host::put(r, "ab");
    Bytes want = "ab";
    // The register is not reset between values, so it collects the accepted ones: ab, then FF, 00
    // and 41 in hex, 5 bytes at the end.
    for (int32_t value : {255, 256, 0, -1, INT32_MIN, INT32_MAX, 65}) {
        int32_t v = value;
        const int32_t expected = (value < 0 || value > 255) ? 1 : 0;
        EXPECT_EQ(ZP_REGCONCATBYTE(&r, &v), expected) << value;
        // Reading the error word also clears it: 256 leaves 0x4000, and the 0 that follows must
        // read 0 although nothing else resets it.
        EXPECT_EQ(ZP_GETGLOBALERROR(), expected ? 0x4000 : 0) << value;
        if (!expected) want.push_back(static_cast<char>(value));
        EXPECT_EQ(host::get(r), want) << value;
    }
    host::put(a, Bytes("x\0", 2));
    host::put(b, "yz");
    ASSERT_EQ(ZP_REGCONCATREG(&a, &b, &r), 0);
    EXPECT_EQ(host::get(r), Bytes("x\0yz", 4));
    ASSERT_EQ(ZP_REGCONCATREG(&a, &a, &r), 0);
    EXPECT_EQ(host::get(r), Bytes("x\0x\0", 4));
    // From here the destination is also a source, so its old bytes must still reach the result.
    ASSERT_EQ(ZP_REGCONCATREG(&a, &b, &a), 0);
    EXPECT_EQ(host::get(a), Bytes("x\0yz", 4));
    ASSERT_EQ(ZP_REGCONCATREG(&b, &b, &b), 0);
    EXPECT_EQ(host::get(b), "yzyz");
}

TEST(ByteOps, Split) {
    const Bytes ten = "0123456789";
    int32_t a = 1, r1 = 2, r2 = 3;
    struct Case {
        int32_t n;
        // The cut position is n limited to 0 .. 10: 15 cuts at 10 and leaves an empty tail, -2
        // cuts at 0 and leaves an empty head.
        size_t k;
    };
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{15, 10}, Case{-2, 0}, Case{10, 10}, Case{9, 9},
                          Case{INT32_MAX, 10}, Case{INT32_MIN, 0}}) {
        host::put(a, ten);
        int32_t n = c.n;
        ASSERT_EQ(ZP_REGSPLIT(&a, &n, &r1, &r2), 0);
        EXPECT_EQ(host::get(r1), ten.substr(0, c.k)) << c.n;
        EXPECT_EQ(host::get(r2), ten.substr(c.k)) << c.n;
        EXPECT_EQ(host::get(a), ten);
        // Same register twice: it ends with the tail.
        ASSERT_EQ(ZP_REGSPLIT(&a, &n, &r1, &r1), 0);
        EXPECT_EQ(host::get(r1), ten.substr(c.k)) << c.n;
        // Source as a destination.
        ASSERT_EQ(ZP_REGSPLIT(&a, &n, &a, &r2), 0);
        EXPECT_EQ(host::get(a), ten.substr(0, c.k)) << c.n;
        EXPECT_EQ(host::get(r2), ten.substr(c.k)) << c.n;
        // The split above left only the head in the source, so it is loaded again.
        host::put(a, ten);
        ASSERT_EQ(ZP_REGSPLIT(&a, &n, &r1, &a), 0);
        EXPECT_EQ(host::get(r1), ten.substr(0, c.k)) << c.n;
        EXPECT_EQ(host::get(a), ten.substr(c.k)) << c.n;
    }
}

// Only the character 0 (hex 30) is trimmed; a zero byte in front stops it. One character remains
// even for 0000, and empty input becomes 0.
TEST(ByteOps, TrimLeadingZeroes) {
    int32_t a = 1, r = 2;
    struct Case {
        Bytes in, out;
    };
    for (const Case& c :
         {Case{"000123", "123"}, Case{"0000", "0"}, Case{"", "0"}, Case{"1000", "1000"},
          Case{Bytes("\x00\x30\x31", 3), Bytes("\x00\x30\x31", 3)}, Case{"0", "0"}, Case{"00A0", "A0"}}) {
        host::put(a, c.in);
        ASSERT_EQ(ZP_TRIMLZEROES(&a, &r), 0);
        EXPECT_EQ(host::get(r), c.out);
        ASSERT_EQ(ZP_TRIMLZEROES(&a, &a), 0);
        EXPECT_EQ(host::get(a), c.out);
    }
}

TEST(ByteOps, BreakString) {
    int32_t a = 1, r = 2;
    struct Case {
        Bytes in;
        // Group width, spaces after a full group, and groups per line, each line ending in CR LF;
        // g = 0 gives no line breaks.
        int32_t w, s, g;
        Bytes out;
        int32_t w_after;
    };
    // Text no longer than w gets no separator, and neither does a short last group (ABCD EF).
    // Width 1 also puts a separator in front. A negative s turns off the line breaks too, whereas
    // s = 0 keeps them.
    const Case cases[] = {
        {"0123456789ABCDEF", 4, 1, 2, "0123 4567 \r\n89AB CDEF \r\n", 4},
        {"0123456789ABCDEF", 4, 1, 0, "0123 4567 89AB CDEF ", 4},
        {"ABCDEFGH", 4, 1, 0, "ABCD EFGH ", 4},
        {"ABCD", 4, 1, 0, "ABCD", 4},
        {"ABCDEF", 4, 1, 0, "ABCD EF", 4},
        {"ABC", 1, 1, 0, " A B C ", 1},
        {"ABC", 0, 1, 0, " A B C ", 1},  // w = 0 is taken as 1 and written back
        {"ABCDEF", 2, 0, 1, "AB\r\nCD\r\nEF\r\n", 2},
        {"ABCDEFGH", 2, -2, 3, "ABCDEFGH", 2},
        {"", 0, 5, 5, "", 1},
    };
    for (const Case& c : cases) {
        host::put(a, c.in);
        int32_t w = c.w, s = c.s, g = c.g;
        ASSERT_EQ(ZP_BREAKSTRING(&a, &w, &s, &g, &r), 0) << c.in;
        EXPECT_EQ(host::get(r), c.out) << c.in << " w " << c.w << " s " << c.s << " g " << c.g;
        EXPECT_EQ(w, c.w_after);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(g, c.g);
        // The first call may have turned a width of 0 into 1; the in-place call must start from
        // the same arguments.
        w = c.w;
        ASSERT_EQ(ZP_BREAKSTRING(&a, &w, &s, &g, &a), 0);  // in place
        EXPECT_EQ(host::get(a), c.out);
    }
}

// Huge and negative widths, counts and separators: no overflow, no giant
// allocation, and a result over 256 MiB refused with -1, writing neither the
// destination nor the width.
TEST(ByteOps, BreakStringHugeArguments) {
    int32_t a = 1, r = 2;
    const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    struct Case {
        Bytes in;
        int32_t w, s, g;
        int32_t result;
        Bytes out;  // for result 0
    };
    // Size counts only where separators are inserted: ABCD at width 4 accepts the largest s, as
    // does a negative width, which leaves the text whole. For AB with s = 2^27, two separators
    // alone make 2^28 bytes, which is 256 MiB, and the letters push it over.
    const Case cases[] = {
        {"ABCDEFGH", 4, kMax, 0, -1, ""},
        {"ABCDEFGH", 1, kMax, kMax, -1, ""},
        {"ABCDEFGH", 0, kMax, 0, -1, ""},
        {"AB", 1, 1 << 27, 0, -1, ""},
        {"ABCD", 4, kMax, kMax, 0, "ABCD"},
        {"", 0, kMax, kMax, 0, ""},
        {"ABCDEFGH", kMax, kMax, kMax, 0, "ABCDEFGH"},
        {"ABCDEFGH", kMin, kMax, kMax, 0, "ABCDEFGH"},
        {"ABCDEFGH", kMin, kMin, kMin, 0, "ABCDEFGH"},
        {"ABCDEFGH", kMax, kMin, kMax, 0, "ABCDEFGH"},
        {"ABCDEFGH", -1, -1, kMax, 0, "ABCDEFGH"},
        {"ABCDEFGH", 1, kMin + 1, kMax, 0, "ABCDEFGH"},
        {"ABCDEFGH", 2, 1, kMax, 0, "AB CD EF GH "},
        {"ABCDEFGH", 2, kMin, 1, 0, "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        host::put(a, c.in);
        host::put(r, "old");
        int32_t w = c.w, s = c.s, g = c.g;
        EXPECT_EQ(ZP_BREAKSTRING(&a, &w, &s, &g, &r), c.result) << c.w << " " << c.s << " " << c.g;
        EXPECT_EQ(host::get(r), c.result == 0 ? c.out : Bytes("old")) << c.w << " " << c.s << " " << c.g;
        // A width of 0 becomes 1 only on success: the empty text reports 1, the refused row with
        // width 0 keeps 0.
        EXPECT_EQ(w, c.result == 0 && c.w == 0 ? 1 : c.w);
        EXPECT_EQ(host::get(a), c.in);
    }
    // Refusal for size shows only in the return value, unlike a refused ZP_REGCONCATBYTE, which
    // also sets an error bit.
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

}  // namespace
