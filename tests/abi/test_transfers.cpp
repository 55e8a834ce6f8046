// Register transfers through the exports: string handles, address and
// length, zero-terminated text (including the 16 MiB limit), bytes, moves.
#include <cstring>
#include <memory>

#include "abi/host.h"

namespace {

using host::Bytes;

constexpr size_t kLimit = 16'777'216;

TEST(Transfers, StringHandles) {
    int32_t r = 3;
    ZP_BSTR in = SysAllocStringByteLen("A\0B", 3);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(ZP_PUTREG(&in, &r), 0);
    SysFreeString(in);
    EXPECT_EQ(host::len(r), 3);
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    ASSERT_EQ(ZP_GETREGASCIIZ2(&r, buf), 0);
    EXPECT_EQ(Bytes(buf, 3), Bytes("A\0z", 3));

    // The handle's layout: the 32-bit byte count in the 4 bytes before the
    // data, a zero after it. It is the host's, independent of the register.
    ZP_BSTR out = ZP_GETREG(&r);
    ASSERT_NE(out, nullptr);
    const auto* p = reinterpret_cast<const unsigned char*>(out);
    uint32_t count;
    std::memcpy(&count, p - 4, 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(SysStringByteLen(out), 3u);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(p), 4), Bytes("A\0B\0", 4));
    ASSERT_EQ(ZP_REGCLEAR(&r), 0);
    EXPECT_EQ(host::handle_bytes(out), Bytes("A\0B", 3));
    SysFreeString(out);
    EXPECT_EQ(ZP_GETREG(&r), nullptr);

    // A null handle empties the register; a handle of zero bytes too.
    host::put(r, "old");
    ZP_BSTR null_handle = nullptr;
    ASSERT_EQ(ZP_PUTREG(&null_handle, &r), 0);
    EXPECT_EQ(host::len(r), 0);
    host::put(r, "old");
    ZP_BSTR empty = SysAllocStringByteLen("", 0);
    ASSERT_EQ(ZP_PUTREG(&empty, &r), 0);
    SysFreeString(empty);
    EXPECT_EQ(host::len(r), 0);
    EXPECT_EQ(ZP_GETREG(&r), nullptr);

    host::put(r, Bytes("\0A", 2));
    ZP_BSTR two = ZP_GETREG(&r);
    EXPECT_EQ(host::handle_bytes(two), Bytes("\0A", 2));
    SysFreeString(two);

    // Large handle both ways.
    Bytes big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
    ZP_BSTR hb = SysAllocStringByteLen(big.data(), static_cast<uint32_t>(big.size()));
    ASSERT_EQ(ZP_PUTREG(&hb, &r), 0);
    SysFreeString(hb);
    EXPECT_EQ(host::get(r), big);
    ZP_BSTR back = ZP_GETREG(&r);
    EXPECT_EQ(host::handle_bytes(back), big);
    SysFreeString(back);
}

TEST(Transfers, AddressAndLength) {
    int32_t r = 4;
    const char five[] = {0, 0, 0, 0, 1};
    intptr_t p = reinterpret_cast<intptr_t>(five);
    int32_t n = 5;
    ASSERT_EQ(ZP_PUTREGADD(&p, &n, &r), 0);
    EXPECT_EQ(host::get(r), Bytes(five, 5));
    for (int32_t count : {0, -1, -5, INT32_MIN}) {
        host::put(r, "x");
        n = count;
        ASSERT_EQ(ZP_PUTREGADD(&p, &n, &r), 0) << count;
        EXPECT_EQ(host::len(r), 0) << count;
        // A count below 1 reads nothing, so the address does not matter.
        intptr_t null_address = 0;
        host::put(r, "x");
        ASSERT_EQ(ZP_PUTREGADD(&null_address, &n, &r), 0) << count;
        EXPECT_EQ(host::len(r), 0);
    }

    // GETREGADD/ASCIIZ1 give the register's own bytes, followed by a zero;
    // for an empty register a static zero byte.
    host::put(r, Bytes("ab\0c", 4));
    intptr_t a = 0;
    n = -1;
    ASSERT_EQ(ZP_GETREGADD(&r, &a, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(a), 5), Bytes("ab\0c\0", 5));
    EXPECT_EQ(ZP_GETREGASCIIZ1(&r), a);
    ASSERT_EQ(ZP_REGCLEAR(&r), 0);
    ASSERT_EQ(ZP_GETREGADD(&r, &a, &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_NE(a, 0);
    EXPECT_EQ(*reinterpret_cast<const char*>(a), '\0');
    const intptr_t z = ZP_GETREGASCIIZ1(&r);
    ASSERT_NE(z, 0);
    EXPECT_EQ(*reinterpret_cast<const char*>(z), '\0');
    // A one-byte register too (short strings live inside the register file).
    host::put(r, "q");
    const intptr_t q = ZP_GETREGASCIIZ1(&r);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(q), 2), Bytes("q\0", 2));
}

// A host may hand back an address the library gave it: the source bytes lie
// in the destination register's own storage.
TEST(Transfers, InputFromTheRegistersOwnStorage) {
    for (const Bytes& start : {Bytes("abcdef"), Bytes(1000, 'q') + "tail"}) {
        int32_t r = 8;
        host::put(r, start);
        intptr_t p = ZP_GETREGASCIIZ1(&r) + 1;
        int32_t n = static_cast<int32_t>(start.size()) - 2;
        ASSERT_EQ(ZP_PUTREGADD(&p, &n, &r), 0);
        EXPECT_EQ(host::get(r), start.substr(1, start.size() - 2));
        host::put(r, start);
        const auto* t = reinterpret_cast<const char*>(ZP_GETREGASCIIZ1(&r) + 2);
        ASSERT_EQ(ZP_PUTREGASCIIZ(t, &r), 0);
        EXPECT_EQ(host::get(r), start.substr(2));
        host::put(r, start);
        ZP_BSTR h = ZP_GETREG(&r);
        ASSERT_EQ(ZP_PUTREG(&h, &r), 0);
        SysFreeString(h);
        EXPECT_EQ(host::get(r), start);
    }
}

TEST(Transfers, ZeroTerminatedText) {
    int32_t r = 5;
    ASSERT_EQ(ZP_PUTREGASCIIZ("abc", &r), 0);
    EXPECT_EQ(host::get(r), "abc");
    ASSERT_EQ(ZP_PUTREGASCIIZ("", &r), 0);
    EXPECT_EQ(host::len(r), 0);
    host::put(r, "x");
    ASSERT_EQ(ZP_PUTREGASCIIZ(nullptr, &r), 0);
    EXPECT_EQ(host::len(r), 0);
    ASSERT_EQ(ZP_PUTREGASCIIZ("a\0bc", &r), 0);
    EXPECT_EQ(host::get(r), "a");

    struct Out {
        Bytes reg;
        Bytes written;  // the buffer's bytes up to and including the zero
    };
    const Out outs[] = {
        {Bytes("A\0B", 3), Bytes("A\0", 2)},
        {"", Bytes("\0", 1)},
        {"xyz", Bytes("xyz\0", 4)},
        {Bytes("\0\0", 2), Bytes("\0", 1)},
    };
    for (const Out& o : outs) {
        host::put(r, o.reg);
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        ASSERT_EQ(ZP_GETREGASCIIZ2(&r, buf), 0);
        EXPECT_EQ(Bytes(buf, o.written.size()), o.written);
        EXPECT_EQ(buf[o.written.size()], '#') << "wrote past the terminating zero";
    }
}

// Texts at and beyond the 16 MiB transfer limit, both directions.
TEST(Transfers, SixteenMebibyteLimit) {
    int32_t r = 6;
    const size_t n = kLimit + 100;
    auto text = std::make_unique<char[]>(n + 1);
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + i % 23);
    text[n] = '\0';

    // In: cut at the limit when no zero comes before it; a zero exactly at
    // the limit or before ends the text as usual.
    struct In {
        size_t zero_at;  // where the text's zero byte is
        size_t want;
    };
    for (const In& in :
         {In{n, kLimit}, In{kLimit + 1, kLimit}, In{kLimit, kLimit}, In{kLimit - 1, kLimit - 1}}) {
        const char saved = text[in.zero_at];
        text[in.zero_at] = '\0';
        ASSERT_EQ(ZP_PUTREGASCIIZ(text.get(), &r), 0);
        ASSERT_EQ(host::len(r), static_cast<int32_t>(in.want)) << "zero at " << in.zero_at;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(ZP_GETREGASCIIZ1(&r)), text.get(), in.want), 0);
        text[in.zero_at] = saved;
    }

    // Out: at most 16 MiB bytes, then one zero; a zero byte within the limit
    // ends the copy after it.
    auto buf = std::make_unique<char[]>(n + 8);
    struct Out {
        size_t reg_len;
        size_t zero_at;  // position of a zero byte in the register, or reg_len for none
        size_t copied;   // bytes before the terminating zero
    };
    const Out outs[] = {{n, n, kLimit},
                        {n, kLimit, kLimit},
                        {n, kLimit - 1, kLimit - 1},
                        {n, kLimit + 2, kLimit},
                        {kLimit, kLimit, kLimit},
                        {kLimit - 1, kLimit - 1, kLimit - 1},
                        {kLimit + 1, kLimit + 1, kLimit}};
    for (const Out& o : outs) {
        Bytes reg(text.get(), o.reg_len);
        if (o.zero_at < o.reg_len) reg[o.zero_at] = '\0';
        host::put(r, reg);
        std::memset(buf.get(), '#', n + 8);
        ASSERT_EQ(ZP_GETREGASCIIZ2(&r, buf.get()), 0);
        EXPECT_EQ(std::memcmp(buf.get(), reg.data(), o.copied), 0) << o.reg_len << " " << o.zero_at;
        EXPECT_EQ(buf[o.copied], '\0') << o.reg_len << " " << o.zero_at;
        EXPECT_EQ(buf[o.copied + 1], '#') << "wrote past the zero: " << o.reg_len << " " << o.zero_at;
    }
}

TEST(Transfers, ByteAtEveryBoundary) {
    int32_t r = 7;
    for (int32_t L : {0, 1, 2, 3, 17, 256}) {
        Bytes b(static_cast<size_t>(L), '\0');
        for (int32_t k = 0; k < L; ++k) b[static_cast<size_t>(k)] = static_cast<char>(0x80 + k * 3);
        host::put(r, b);
        auto byte = [&](int32_t i) { return ZP_GETREGBYTE(&r, &i); };
        auto at = [&](int32_t k) {
            return static_cast<int32_t>(static_cast<unsigned char>(b[static_cast<size_t>(k)]));
        };
        for (int32_t i = 1; i <= L; ++i) {
            ASSERT_EQ(byte(i), at(i - 1)) << "L " << L << " i " << i;
            ASSERT_EQ(byte(-i), at(L - i)) << "L " << L << " i " << -i;
        }
        for (int32_t i :
             {0, L + 1, L + 2, -L - 1, -L - 2, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1})
            EXPECT_EQ(byte(i), -1) << "L " << L << " i " << i;
    }
    host::put(r, "\x10\x20\x30");
    for (auto [i, want] : {std::pair{1, 16}, {3, 48}, {-1, 48}, {-3, 16}, {0, -1}, {4, -1}, {-4, -1}})
        EXPECT_EQ(ZP_GETREGBYTE(&r, &i), want) << i;
}

TEST(Transfers, CopySwapClearLength) {
    host::put(1, "one");
    host::put(2, Bytes("two\0", 4));
    int32_t a = 1, b = 2, c = 3;
    ASSERT_EQ(ZP_COPYREG(&a, &a), 0);
    EXPECT_EQ(host::get(1), "one");
    ASSERT_EQ(ZP_SWAPREG(&a, &a), 0);
    EXPECT_EQ(host::get(1), "one");
    ASSERT_EQ(ZP_SWAPREG(&a, &b), 0);
    EXPECT_EQ(host::get(1), Bytes("two\0", 4));
    EXPECT_EQ(host::get(2), "one");
    ASSERT_EQ(ZP_COPYREG(&a, &c), 0);  // source first
    EXPECT_EQ(host::get(3), Bytes("two\0", 4));
    EXPECT_EQ(host::get(1), Bytes("two\0", 4));
    EXPECT_EQ(ZP_REGGETLEN(&c), 4);
    ASSERT_EQ(ZP_REGCLEAR(&c), 0);
    EXPECT_EQ(ZP_REGGETLEN(&c), 0);
    EXPECT_EQ(ZP_GETREG(&c), nullptr);
    // A copy is independent of its source.
    ASSERT_EQ(ZP_COPYREG(&b, &c), 0);
    host::put(2, "changed");
    EXPECT_EQ(host::get(3), "one");
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

}  // namespace
