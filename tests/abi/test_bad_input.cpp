// Hostile arguments for every export of the frame: register indices out of
// range in every argument position, and null pointers in every position. A
// refused call returns -1 (ZP_GETREG a null handle, ZP_GETREGASCIIZ1 0) and
// changes nothing: no register, no written-back argument, no error bit.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <functional>

#include "abi/host.h"

namespace {

using host::Bytes;

// The integer arguments of one call, and which argument pointers are null.
struct Args {
    int32_t v[5] = {};
    std::bitset<5> null;
    int32_t* p(int i) { return null[static_cast<size_t>(i)] ? nullptr : &v[i]; }
};

struct Export {
    const char* name;
    int arity;
    std::vector<int> reg_positions;  // arguments that are register indices
    std::vector<int32_t> base;       // valid values of the integer arguments
    std::function<int64_t(Args&)> call;
    int64_t refused = -1;
    std::vector<int> nullable = {};  // positions where null is not a bad argument
};

const char kText[] = "text";
char g_out[64];

std::vector<Export> exports() {
    return {
        {"ZP_SETOPTION(1)", 2, {}, {1, 25}, [](Args& a) { return ZP_SETOPTION(a.p(0), a.p(1)); }},
        {"ZP_SETOPTION(2)", 2, {}, {2, 30}, [](Args& a) { return ZP_SETOPTION(a.p(0), a.p(1)); }},
        {"ZP_GETOPTION(1)", 2, {}, {1, 77}, [](Args& a) { return ZP_GETOPTION(a.p(0), a.p(1)); }},
        {"ZP_GETOPTION(2)", 2, {}, {2, 77}, [](Args& a) { return ZP_GETOPTION(a.p(0), a.p(1)); }},
        {"ZP_READPRIMES", 1, {}, {25}, [](Args& a) { return ZP_READPRIMES(a.p(0)); }},
        {"ZP_PUTREG",
         2,
         {1},
         {0, 1},
         [](Args& a) {
             ZP_BSTR h = SysAllocStringByteLen("abc", 3);
             const int32_t rc = ZP_PUTREG(a.null[0] ? nullptr : &h, a.p(1));
             SysFreeString(h);
             return rc;
         }},
        {"ZP_PUTREGADD",
         3,
         {2},
         {0, 3, 1},
         [](Args& a) {
             intptr_t addr = reinterpret_cast<intptr_t>(kText);
             return ZP_PUTREGADD(a.null[0] ? nullptr : &addr, a.p(1), a.p(2));
         }},
        {"ZP_PUTREGASCIIZ",
         2,
         {1},
         {0, 1},
         [](Args& a) { return ZP_PUTREGASCIIZ(a.null[0] ? nullptr : kText, a.p(1)); },
         -1,
         {0}},
        {"ZP_GETREG",
         1,
         {0},
         {1},
         [](Args& a) {
             ZP_BSTR h = ZP_GETREG(a.p(0));
             const int64_t rc = h == nullptr ? -1 : 0;
             SysFreeString(h);
             return rc;
         }},
        {"ZP_GETREGADD",
         3,
         {0},
         {1, 0, 0},
         [](Args& a) {
             intptr_t addr = 12345;
             const int32_t rc = ZP_GETREGADD(a.p(0), a.null[1] ? nullptr : &addr, a.p(2));
             if (rc != 0 && addr != 12345) return int64_t{-99};  // wrote the address although refused
             return int64_t{rc};
         }},
        {"ZP_GETREGASCIIZ1", 1, {0}, {1}, [](Args& a) { return ZP_GETREGASCIIZ1(a.p(0)); }, 0},
        {"ZP_GETREGASCIIZ2",
         2,
         {0},
         {1, 0},
         [](Args& a) {
             std::memset(g_out, '#', sizeof g_out);
             const int32_t rc = ZP_GETREGASCIIZ2(a.p(0), a.null[1] ? nullptr : g_out);
             if (rc != 0 && g_out[0] != '#') return int64_t{-99};
             return int64_t{rc};
         }},
        {"ZP_GETREGBYTE", 2, {0}, {1, 1}, [](Args& a) { return ZP_GETREGBYTE(a.p(0), a.p(1)); }},
        {"ZP_COPYREG", 2, {0, 1}, {1, 2}, [](Args& a) { return ZP_COPYREG(a.p(0), a.p(1)); }},
        {"ZP_SWAPREG", 2, {0, 1}, {1, 2}, [](Args& a) { return ZP_SWAPREG(a.p(0), a.p(1)); }},
        {"ZP_REGCLEAR", 1, {0}, {1}, [](Args& a) { return ZP_REGCLEAR(a.p(0)); }},
        {"ZP_REGGETLEN", 1, {0}, {1}, [](Args& a) { return ZP_REGGETLEN(a.p(0)); }},
        {"ZP_REGREVERSE", 2, {0, 1}, {1, 2}, [](Args& a) { return ZP_REGREVERSE(a.p(0), a.p(1)); }},
        {"ZP_REGCHANGEENDIAN", 2, {0, 1}, {4, 2}, [](Args& a) { return ZP_REGCHANGEENDIAN(a.p(0), a.p(1)); }},
        {"ZP_REGCONCATBYTE", 2, {0}, {1, 65}, [](Args& a) { return ZP_REGCONCATBYTE(a.p(0), a.p(1)); }},
        {"ZP_REGCONCATBYTE(256)", 2, {0}, {1, 256}, [](Args& a) { return ZP_REGCONCATBYTE(a.p(0), a.p(1)); }},
        {"ZP_REGCONCATREG",
         3,
         {0, 1, 2},
         {1, 2, 3},
         [](Args& a) { return ZP_REGCONCATREG(a.p(0), a.p(1), a.p(2)); }},
        {"ZP_REGSPLIT",
         4,
         {0, 2, 3},
         {1, 2, 3, 4},
         [](Args& a) { return ZP_REGSPLIT(a.p(0), a.p(1), a.p(2), a.p(3)); }},
        {"ZP_TRIMLZEROES", 2, {0, 1}, {1, 2}, [](Args& a) { return ZP_TRIMLZEROES(a.p(0), a.p(1)); }},
        {"ZP_BREAKSTRING",
         5,
         {0, 4},
         {1, 0, 1, 1, 2},
         [](Args& a) { return ZP_BREAKSTRING(a.p(0), a.p(1), a.p(2), a.p(3), a.p(4)); }},
    };
}

struct World {
    std::vector<Bytes> regs;
    int32_t primes;
    bool operator==(const World&) const = default;
};

World world() { return {host::snapshot(), host::prime_count()}; }

void expect_refused(Export& e, Args args, const std::string& what) {
    host::fill_registers();
    host::put(4, "abcd");  // a multiple of 4, so ZP_REGCHANGEENDIAN would write
    ASSERT_EQ(ZP_GETGLOBALERROR(), 0);
    const World before = world();
    const Args passed = args;
    const int64_t rc = e.call(args);
    EXPECT_EQ(rc, e.refused) << e.name << " " << what;
    for (int i = 0; i < e.arity; ++i)
        EXPECT_EQ(args.v[i], passed.v[i]) << e.name << " " << what << ": argument " << i << " written";
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0) << e.name << " " << what;
    EXPECT_TRUE(world() == before) << e.name << " " << what << ": state changed";
}

void sweep_indices(const std::vector<int32_t>& bad_values) {
    for (Export& e : exports()) {
        // The valid call works (sanity of the table itself).
        {
            host::fill_registers();
            host::put(4, "abcd");
            Args ok;
            for (size_t i = 0; i < e.base.size(); ++i) ok.v[i] = e.base[i];
            const int64_t rc = e.call(ok);
            EXPECT_NE(rc, e.refused) << e.name << " with valid arguments";
            ZP_GETGLOBALERROR();
            int32_t opt = 2, v = 19;
            ZP_SETOPTION(&opt, &v);  // undo a resize by the option exports
            opt = 1;
            v = 1500;
            ZP_SETOPTION(&opt, &v);
        }
        for (int pos : e.reg_positions) {
            for (int32_t bad : bad_values) {
                Args a;
                for (size_t i = 0; i < e.base.size(); ++i) a.v[i] = e.base[i];
                a.v[pos] = bad;
                expect_refused(e, a, "index " + std::to_string(bad) + " at argument " + std::to_string(pos));
            }
        }
        for (int pos = 0; pos < e.arity; ++pos) {
            if (std::find(e.nullable.begin(), e.nullable.end(), pos) != e.nullable.end()) continue;
            Args a;
            for (size_t i = 0; i < e.base.size(); ++i) a.v[i] = e.base[i];
            a.null.set(static_cast<size_t>(pos));
            expect_refused(e, a, "null pointer at argument " + std::to_string(pos));
        }
    }
}

TEST(BadInput, IndicesOutOfRangeAndNullPointersEverywhere) {
    ASSERT_EQ(host::upper_index(), 19);
    sweep_indices({-1, 20, 21, INT32_MIN, INT32_MAX, 1000000});
}

// After shrinking the register file the indices just above the new upper
// index are refused; growing again makes them valid.
TEST(BadInput, IndicesAboveAShrunkenFile) {
    int32_t opt = 2, v = 4;
    ASSERT_EQ(ZP_SETOPTION(&opt, &v), 0);
    // The table's valid indices go up to 4; option 2 in the table grows the
    // file to 30, which the sweep undoes to 19, so shrink again per case.
    for (Export& e : exports()) {
        for (int pos : e.reg_positions) {
            for (int32_t bad : {5, 6, 19}) {
                int32_t o = 2, n = 4;
                ZP_SETOPTION(&o, &n);
                Args a;
                for (size_t i = 0; i < e.base.size(); ++i) a.v[i] = e.base[i];
                a.v[pos] = bad;
                expect_refused(e, a, "index " + std::to_string(bad) + " above upper index 4");
            }
        }
    }
    int32_t o = 2, n = 19;
    ASSERT_EQ(ZP_SETOPTION(&o, &n), 0);
}

// A null handle inside a valid pointer is the empty string, not a bad argument.
TEST(BadInput, NullHandleAndNullTextAreEmptyStrings) {
    int32_t r = 1;
    host::put(r, "x");
    ZP_BSTR h = nullptr;
    EXPECT_EQ(ZP_PUTREG(&h, &r), 0);
    EXPECT_EQ(host::len(r), 0);
    host::put(r, "x");
    EXPECT_EQ(ZP_PUTREGASCIIZ(nullptr, &r), 0);
    EXPECT_EQ(host::len(r), 0);
    // Option numbers other than 1 and 2 need no value.
    int32_t o = 7;
    EXPECT_EQ(ZP_GETOPTION(&o, nullptr), 1);
    EXPECT_EQ(ZP_SETOPTION(&o, nullptr), 1);
    EXPECT_EQ(ZP_GETOPTION(nullptr, nullptr), -1);
    // A null address with a positive count is refused; the register keeps
    // its bytes.
    host::put(r, "keep");
    intptr_t zero = 0;
    int32_t n = 3;
    EXPECT_EQ(ZP_PUTREGADD(&zero, &n, &r), -1);
    EXPECT_EQ(host::get(r), "keep");
}

}  // namespace
