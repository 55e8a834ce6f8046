// The register length limit: every export that can lengthen a register
// refuses, writing nothing, when its result could pass the limit, and works
// when the result fits. The limit is lowered through the test seam to the
// bound of each case, so the refusal is seen at its exact edge without
// gigabytes; the result made just under the limit shows the bound is safe.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/length_limit.h"
#include "frame/platform.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::get;
using regio::put;

// Registers: A = 0, B = 1, destination D = 2.
constexpr int32_t A = 0, B = 1, D = 2;

const std::string kTwoLimbsOfOnes(8, '\xFF');  // 2^64 - 1: every sum, double and product carries
const std::string kKey(16, 'k');

struct LimitCase {
    const char* name;
    std::string a, b;
    uint64_t bound;  // the longest result the export may make from a and b
    std::function<int32_t()> call;
};

int32_t call2(int32_t (*f)(const int32_t*, const int32_t*), int32_t x, int32_t y) { return f(&x, &y); }
int32_t call3(int32_t (*f)(const int32_t*, const int32_t*, const int32_t*), int32_t x, int32_t y, int32_t z) {
    return f(&x, &y, &z);
}

std::vector<LimitCase> cases() {
    const std::string& w = kTwoLimbsOfOnes;
    return {
        {"ZP_ADD", w, regio::limbs_le({1}), sum_bound(8, 4), [] { return call3(ZP_ADD, A, B, D); }},
        {"ZP_INCR", w, "", sum_bound(8, 4), [] { return call2(ZP_INCR, A, D); }},
        {"ZP_MULBY2", w, "", double_bound(8), [] { return call2(ZP_MULBY2, A, D); }},
        {"ZP_MUL", w, w, product_bound(8, 8), [] { return call3(ZP_MUL, A, B, D); }},
        {"ZP_HUGE2DEC", w, "", decimal_bound(8), [] { return call2(ZP_HUGE2DEC, A, D); }},
        {"ZP_HUGE2HEX", w, "", hex_bound(8), [] { return call2(ZP_HUGE2HEX, A, D); }},
        {"ZP_HUGE2BIN", w, "", bin_bound(8), [] { return call2(ZP_HUGE2BIN, A, D); }},
        {"ZP_HUGE2BASE64", w, "", base64_bound(8), [] { return call2(ZP_HUGE2BASE64, A, D); }},
        {"ZP_REGCONCATREG", w, "abc", 11, [] { return call3(ZP_REGCONCATREG, A, B, D); }},
        {"ZP_REGCONCATBYTE", w, "", 9,
         [] {
             const int32_t r = A, byte = 7;
             return ZP_REGCONCATBYTE(&r, &byte);
         }},
        {"ZP_PUTREGADD", w, "", 8,
         [] {
             const intptr_t p = reinterpret_cast<intptr_t>(kTwoLimbsOfOnes.data());
             const int32_t n = 8, r = D;
             return ZP_PUTREGADD(&p, &n, &r);
         }},
        {"ZP_PUTREGASCIIZ", w, "", 8,
         [] {
             const int32_t r = D;
             return ZP_PUTREGASCIIZ("12345678", &r);
         }},
        {"ZP_PUTREG", w, "", 8,
         [] {
             const int32_t r = D;
             const ZP_BSTR h = platform::alloc_handle("12345678", 8);
             const int32_t ret = ZP_PUTREG(&h, &r);
             SysFreeString(h);
             return ret;
         }},
        {"ZP_ENCRYPT_AES_ECB", w, kKey, 16, [] { return call3(ZP_ENCRYPT_AES_ECB, A, B, D); }},
        {"ZP_ENCRYPT_AES_CBC", w, kKey, 32,
         [] {
             const int32_t d = A, k = B, v = 3, r = D;
             return ZP_ENCRYPT_AES_CBC(&d, &k, &v, &r);
         }},
    };
}

class LengthLimit : public ::testing::Test {
protected:
    void TearDown() override { testing::set_register_limit(kMaxRegisterBytes); }
};

TEST_F(LengthLimit, RefusedOverTheBoundMadeWithinIt) {
    for (const LimitCase& c : cases()) {
        SCOPED_TRACE(c.name);
        put(A, c.a);
        put(B, c.b);
        put(D, "old");
        put(3, "");
        testing::set_register_limit(c.bound - 1);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(get(A), c.a);
        EXPECT_EQ(get(D), "old");
        EXPECT_EQ(regio::error_word(), 0u);

        testing::set_register_limit(c.bound);
        EXPECT_EQ(c.call(), 0);
        EXPECT_LE(get(A).size(), c.bound);
        EXPECT_LE(get(D).size(), c.bound);
        testing::set_register_limit(kMaxRegisterBytes);
    }
}

// The bounds over the largest lengths an operand can have: no overflow, and
// the real limit is what they are held against.
TEST_F(LengthLimit, BoundsAtTheLimit) {
    constexpr uint64_t n = kMaxRegisterBytes;
    EXPECT_GT(sum_bound(n, n), n);      // a sum of the longest register may carry
    EXPECT_LE(sum_bound(n - 7, 4), n);  // one limb of room: fits
    EXPECT_GT(product_bound(n / 2 + 4, n / 2 + 4), n);
    EXPECT_GT(bin_bound(size_t{256} << 20), n);  // 256 MiB: 2^31 binary digits
    EXPECT_LE(bin_bound((size_t{256} << 20) - 4), n);
    EXPECT_LE(decimal_bound(n), 10 * n);
    EXPECT_GT(base64_bound(n), n);
}

}  // namespace
}  // namespace zelph
