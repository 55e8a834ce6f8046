// Options, the global error word and resizing of the register file, through
// the exports.
#include "abi/host.h"

namespace {

using host::Bytes;

// 4321 is a marker: if a refused option call wrote through its second pointer, v would no longer
// match. The size and prime count are read before and after the loop, so a refused set that still
// took effect would show too.
TEST(LibraryState, OptionsAfterStartUpAndOtherOptionNumbers) {
    EXPECT_EQ(host::upper_index(), 19);
    EXPECT_EQ(host::prime_count(), 1500);
    EXPECT_EQ(ZP_VERSION(), 103);
    // Option numbers other than 1 and 2 return 1 and write nothing.
    for (int32_t opt : {0, 3, -1, -2, 12, INT32_MIN, INT32_MAX}) {
        int32_t o = opt, v = 4321;
        EXPECT_EQ(ZP_GETOPTION(&o, &v), 1) << opt;
        EXPECT_EQ(v, 4321);
        EXPECT_EQ(ZP_SETOPTION(&o, &v), 1) << opt;
        EXPECT_EQ(v, 4321);
        EXPECT_EQ(o, opt);
    }
    EXPECT_EQ(host::upper_index(), 19);
    EXPECT_EQ(host::prime_count(), 1500);
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

TEST(LibraryState, PrimeTableSizeThroughOptionAndReadPrimes) {
    struct Case {
        int32_t asked, loaded;
    };
    // Requests below 1 load the default 1500 and requests above 10000 are cut to 10000; 1 and
    // 10000 themselves are taken as asked.
    const Case cases[] = {{0, 1500}, {25, 25},           {-1, 1500},     {INT32_MIN, 1500}, {10001, 10000},
                          {1, 1},    {INT32_MAX, 10000}, {10000, 10000}, {1500, 1500}};
    // ZP_READPRIMES returns the count loaded before the call, so size carries the previous case's
    // result: asking 25 returns 1500, and the -1 after it returns 25.
    int32_t size = 1500;
    for (const Case& c : cases) {
        int32_t n = c.asked;
        EXPECT_EQ(ZP_READPRIMES(&n), size) << c.asked;
        EXPECT_EQ(n, c.loaded) << c.asked;
        EXPECT_EQ(host::prime_count(), c.loaded);
        size = c.loaded;
        // The same request through option 1 returns 0 instead of the old count and writes the
        // loaded count back into v.
        int32_t opt = 1, v = c.asked;
        EXPECT_EQ(ZP_SETOPTION(&opt, &v), 0) << c.asked;
        EXPECT_EQ(v, c.loaded) << c.asked;
        EXPECT_EQ(host::prime_count(), c.loaded);
    }
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

TEST(LibraryState, GlobalErrorWordAccumulatesAndClears) {
    int32_t r = 0, bad_byte = 256, neg = -1, ok = 7;
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
    EXPECT_EQ(ZP_REGCONCATBYTE(&r, &bad_byte), 1);
    EXPECT_EQ(ZP_REGCONCATBYTE(&r, &ok), 0);
    EXPECT_EQ(ZP_REGCONCATBYTE(&r, &neg), 1);
    // Both refused bytes, 256 and -1, set the same bit, and the successful call between them does
    // not clear it. Reading the word resets it, hence the 0 next.
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0x4000);
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
    // A refused call (bad index) sets no bit.
    int32_t bad = 20;
    // Index and byte are both bad here; the index decides the result, -1 rather than 1.
    EXPECT_EQ(ZP_REGCONCATBYTE(&bad, &bad_byte), -1);
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

// Resizing while registers hold data: kept registers keep their bytes, new
// ones are empty, discarded ones come back empty, bad sizes change nothing.
TEST(LibraryState, ResizeWhileRegistersHoldData) {
    host::fill_registers();
    const auto original = host::snapshot();
    ASSERT_EQ(original.size(), 20u);
    // Refused sizes also return 0, so only a following expect_registers shows whether the resize
    // happened.
    auto set_upper = [](int32_t n) {
        int32_t opt = 2, v = n;
        EXPECT_EQ(ZP_SETOPTION(&opt, &v), 0) << n;
        EXPECT_EQ(v, n) << "option 2 writes nothing back";
    };
    Bytes top;  // what register 40 holds while it exists
    // kept is the highest index still holding its original bytes, at most 19. With upper 40 and
    // kept 19, registers 20 to 39 must be empty and 40 must equal top.
    auto expect_registers = [&](int32_t upper, int32_t kept) {
        ASSERT_EQ(host::upper_index(), upper);
        for (int32_t r = 0; r <= std::min(upper, 60); ++r) {
            const Bytes want = r <= kept ? original[static_cast<size_t>(r)] : r == 40 ? top : Bytes();
            EXPECT_EQ(host::get(r), want) << "register " << r;
        }
        int32_t over = upper + 1;
        EXPECT_EQ(ZP_REGGETLEN(&over), -1);
    };
    set_upper(40);
    expect_registers(40, 19);
    top = "top";
    host::put(40, top);
    set_upper(-1);
    expect_registers(40, 19);
    for (int32_t huge : {1'000'001, INT32_MAX, 2'000'000'000, INT32_MIN}) {
        set_upper(huge);
        expect_registers(40, 19);
    }
    top.clear();
    set_upper(5);
    expect_registers(5, 5);
    // Growing again does not revive registers 6 to 19, so kept stays 5.
    set_upper(19);
    expect_registers(19, 5);
    set_upper(0);
    expect_registers(0, 0);
    // The documented maximum is accepted.
    set_upper(1'000'000);
    ASSERT_EQ(host::upper_index(), 1'000'000);
    EXPECT_EQ(host::get(0), original[0]);
    host::put(1'000'000, "last");
    EXPECT_EQ(host::get(1'000'000), "last");
    set_upper(19);
    expect_registers(19, 0);
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

}  // namespace
