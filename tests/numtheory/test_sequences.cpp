// The specified random sequences, seen through a system generator that
// returns zeros: the expected values come from tests/numtheory/reference.py,
// an exact-arithmetic model written from the definitions. Then the system
// bytes on top of them, and refusal when the system generator fails.
#include <string>
#include <vector>

#include "support.h"

using namespace zelph;
using namespace zelph::nt;

// One process, one shift register: the cases run in the model's order, each
// setting only the uniform state.
TEST(Sequences, RandomBytesNumbersAndPrimes) {
    zero_system_random(0x12345678);
    const unsigned char bytes[] = {0x57, 0x28, 0x8A, 0x77, 0xA4, 0x82, 0x5E, 0x2D, 0xDC, 0x11, 0x49, 0xF2,
                                   0x0D, 0x9E, 0xB1, 0xF0, 0x41, 0x83, 0xB2, 0x95, 0x31, 0x7D, 0xE6, 0x2A};
    for (const unsigned char b : bytes) EXPECT_EQ(z_RandomByte(), b);
    EXPECT_EQ(uniform_state(), 0xCB7C0D69u);

    struct Random {
        int32_t bits;
        const char* hex;
        uint32_t state;
    };
    const Random randoms[] = {
        {1, "01000000", 0x7655F9E5u},          {12, "07010000", 0x7655F9E5u},
        {33, "53fafda9", 0x4CE958BDu},  // the zero top limb removed
        {64, "75a1694788fd9796", 0x4CE958BDu}, {100, "618846e0a65299407832491502000000", 0xB133956Du},
    };
    for (const Random& c : randoms) {
        uniform_set_state(0x0BADF00D);
        EXPECT_EQ(call2(ZP_GENERATERANDOM, c.bits, 0), 0);
        EXPECT_EQ(hex(get(0)), c.hex) << c.bits << " bits";
        EXPECT_EQ(uniform_state(), c.state) << c.bits << " bits";
    }

    struct Prime {
        int32_t bits, rounds;
        const char* hex;
        uint32_t state;
    };
    const Prime primes[] = {
        {40, 1, "c97b79beab000000", 0x0D8CF0D0u},  // trial division alone
        {64, 20, "85f22cfcbbc9afa2", 0x03F7E55Cu},
        {200, 5, "239efcec460a41e5ef29dc86340d0757159945749889b45ef4000000", 0x634C9B53u},
    };
    for (const Prime& c : primes) {
        uniform_set_state(0x2468ACE0);
        EXPECT_EQ(call3(ZP_GENERATEPRIME, c.bits, c.rounds, 1), 0);
        EXPECT_EQ(hex(get(1)), c.hex) << c.bits << " bits";
        EXPECT_EQ(uniform_state(), c.state) << c.bits << " bits";
    }
}

// The system bytes are XORed into every output byte; the uniform draws stay
// those of the bare sequence.
TEST(Sequences, SystemBytesMixedIntoEveryByte) {
    ZP_VERSION();
    uint32_t counter = 0;
    platform::set_system_random_hook([&](void* out, size_t n) {
        auto* p = static_cast<unsigned char*>(out);
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(0xA5 ^ counter++);
        return true;
    });
    uniform_set_state(0x12345678);
    const unsigned char bare[] = {0x57, 0x28, 0x8A, 0x77, 0xA4, 0x82, 0x5E, 0x2D};
    for (size_t i = 0; i < sizeof bare; ++i) EXPECT_EQ(z_RandomByte(), bare[i] ^ 0xA5 ^ i) << i;
    uniform_set_state(0x12345678);
    // A fresh process would reseed; here the register goes on, so only the
    // uniform draws (two a byte) are compared.
    for (int i = 0; i < 8; ++i) z_RandomByte();
    uint32_t s = 0x12345678;
    for (int i = 0; i < 16; ++i) s = s * 134775813u + 1u;
    EXPECT_EQ(uniform_state(), s);
}

// Every export that draws random bytes refuses with -1 and writes nothing
// when the system generator fails.
TEST(Sequences, FailingSystemGeneratorWritesNothing) {
    ZP_VERSION();
    for (int32_t r = 0; r < 8; ++r) put(r, "keep");
    int32_t size = 100;
    EXPECT_EQ(ZP_READPRIMES(&size), 1500);
    failing_system_random();
    EXPECT_EQ(call2(ZP_GENERATERANDOM, 64, 0), -1);
    EXPECT_EQ(call3(ZP_GENERATEPRIME, 64, 5, 0), -1);
    EXPECT_EQ(call4(ZP_INITBBS, 64, 5, 0, 1), -1);
    int32_t bits = 64;
    const int32_t rounds = 5, e = 0, d = 1, n = 2;
    EXPECT_EQ(ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &n), -1);
    EXPECT_EQ(call3(ZP_DH_GENPARAMS, 64, 0, 1), -1);
    EXPECT_EQ(call3(ZP_DH_GENPARAMS_V1, 64, 0, 1), -1);
    put(5, limbs_le({23}));
    put(6, limbs_le({5}));
    put(7, "");
    EXPECT_EQ(call4(ZP_DH_STEP1, 5, 6, 7, 0), -1);
    EXPECT_EQ(error_word(), 0u);
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(get(r), "keep") << r;
    EXPECT_EQ(get(7), "");
    // The sieved search put its table back even though it was left by the
    // failure.
    int32_t now = 0;
    const int32_t option = 1;
    EXPECT_EQ(ZP_GETOPTION(&option, &now), 0);
    EXPECT_EQ(now, 100);
}
