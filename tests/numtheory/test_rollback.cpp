// Exports that write several registers one after another write all of them or
// none: a system generator that fails half way through leaves every
// destination as it was, and the prime table keeps the host's size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/platform.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::get;
using regio::limbs_le;
using regio::put;

// The system generator delivers `blocks` read-ahead blocks, then fails. (The
// hook is copied for each call, so the count lives outside it.)
int g_blocks = 0;
void fail_after(int blocks) {
    g_blocks = blocks;
    platform::set_system_random_hook([](void* out, size_t n) {
        if (g_blocks-- <= 0) return false;
        auto* p = static_cast<unsigned char*>(out);
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(0x5A ^ i);
        return true;
    });
}

struct Restore {
    ~Restore() { platform::set_system_random_hook({}); }
};

TEST(Rollback, RsaKeysFailingAfterTheModulusWriteNothing) {
    Restore restore;
    put(2, "old e");
    put(3, "old d");
    put(4, "old n");
    // 2048 bits: p and q take the first 256-byte block; the modulus is then
    // written and the draw of e needs a second block, which fails.
    fail_after(1);
    const int32_t bits = 2048, rounds = 2, e = 2, d = 3, n = 4;
    int32_t b = bits;
    EXPECT_EQ(ZP_GENERATERSAKEYS(&b, &rounds, &e, &d, &n), -1);
    EXPECT_EQ(get(2), "old e");
    EXPECT_EQ(get(3), "old d");
    EXPECT_EQ(get(4), "old n");
}

TEST(Rollback, DhPrivateValueNotLostWhenTheGeneratorFails) {
    Restore restore;
    put(0, limbs_le({23}));  // P
    put(1, limbs_le({5}));   // g
    put(2, limbs_le({0}));   // x: out of range, to be replaced
    put(3, "old y");
    fail_after(0);
    const int32_t p = 0, g = 1, x = 2, y = 3;
    EXPECT_EQ(ZP_DH_STEP1(&p, &g, &x, &y), -1);
    EXPECT_EQ(get(2), limbs_le({0}));
    EXPECT_EQ(get(3), "old y");
}

TEST(Rollback, DhParametersKeepTheHostsPrimeTable) {
    Restore restore;
    int32_t count = 700;
    ASSERT_EQ(ZP_READPRIMES(&count), 1500);
    put(0, "old p");
    put(1, "old g");
    fail_after(0);
    const int32_t bits = 64, p = 0, g = 1;
    EXPECT_EQ(ZP_DH_GENPARAMS(&bits, &p, &g), -1);
    EXPECT_EQ(get(0), "old p");
    EXPECT_EQ(get(1), "old g");
    const int32_t option = 1;
    int32_t size = 0;
    ASSERT_EQ(ZP_GETOPTION(&option, &size), 0);
    EXPECT_EQ(size, 700);
}

TEST(Rollback, BbsSetUpWritesBothRegistersOrNeither) {
    Restore restore;
    put(5, "old n");
    put(6, "old seed");
    // 512 bits: p and q take 2 x 32 bytes of the first block, the seed
    // search then runs on; a generator that fails at once refuses before
    // anything is written, one that fails later after the modulus.
    for (int blocks : {0, 1}) {
        fail_after(blocks);
        const int32_t bits = 4096, rounds = 1, n = 5, seed = 6;
        const int32_t r = ZP_INITBBS(&bits, &rounds, &n, &seed);
        if (r == 0) continue;  // the block sufficed: nothing to check
        EXPECT_EQ(r, -1);
        EXPECT_EQ(get(5), "old n") << blocks;
        EXPECT_EQ(get(6), "old seed") << blocks;
    }
}

}  // namespace
}  // namespace zelph
