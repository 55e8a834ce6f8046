// Diffie-Hellman: parameters checked as safe primes with the smallest valid
// generator (GMP), the exchange, the small sizes, the table restored, and
// the argument checks in their order.
#include <string>

#include "support.h"

using namespace zelph;
using namespace zelph::nt;

namespace {

// Registers 0 and 1 hold the parameters both parties share. Registers 2 to 4 are one party's
// private value, public value and shared key, and registers 5 to 7 are the other party's.
enum { kP = 0, kG = 1, kX = 2, kY = 3, kK = 4, kX2 = 5, kY2 = 6, kK2 = 7 };

// P = 2q + 1 with q prime and g the smallest integer >= 2 whose order is
// neither 1, 2 nor q.
void expect_safe_prime_and_generator(const char* what) {
    // Reads registers kP and kG as they stand, so it must run directly after the generation it
    // checks; the next generation overwrites both.
    RegValue p(kP), g(kG);
    EXPECT_NE(mpz_probab_prime_p(p.v, 30), 0) << what;
    Mpz q, x;
    mpz_sub_ui(q, p.v, 1);
    mpz_fdiv_q_2exp(q, q, 1);
    EXPECT_NE(mpz_probab_prime_p(q, 30), 0) << what;
    const unsigned long gv = mpz_get_ui(g.v);
    // Every candidate up to g is tried, so one comparison proves two things: g itself qualifies
    // and nothing smaller does. For P = 7, q = 3: 2^3 = 8 = 1 mod 7, so 2 has order q and is out;
    // 3^3 = 6 and 3^2 = 2, so g must be 3.
    for (unsigned long c = 2; c <= gv; ++c) {
        Mpz b;
        mpz_set_ui(b, c);
        mpz_powm(x, b, q, p.v);
        const bool order_q = mpz_cmp_ui(x.z, 1) == 0;
        mpz_powm_ui(x, b, 2, p.v);
        const bool order_2 = mpz_cmp_ui(x.z, 1) == 0;
        EXPECT_EQ(!order_q && !order_2, c == gv) << what << " g candidate " << c;
    }
}

// Option 1 is the number of entries in the prime table. The start value 0 cannot be mistaken for
// the 777 the callers expect.
int32_t table_size() {
    int32_t v = 0;
    const int32_t option = 1;
    ZP_GETOPTION(&option, &v);
    return v;
}

}  // namespace

TEST(DHParams, SafePrimesAndGenerators) {
    ZP_VERSION();
    // 777 differs from the default of 1500 entries, so a generation that changed the table and
    // left it changed, or put the default back, would fail the size checks below.
    int32_t size = 777;
    ZP_READPRIMES(&size);
    for (const int32_t bits : {5, 16, 64, 128, 256}) {
        EXPECT_EQ(call3(ZP_DH_GENPARAMS, bits, kP, kG), 0);
        expect_safe_prime_and_generator("sieved");
        RegValue p(kP);
        EXPECT_LE(mpz_sizeinbase(p.v, 2), static_cast<size_t>(bits));
        EXPECT_EQ(table_size(), 777);
        EXPECT_EQ(call3(ZP_DH_GENPARAMS_V1, bits, kP, kG), 0);
        expect_safe_prime_and_generator("v1");
        // q comes from prime generation, which steps up from a random start
        // with the top bit set: at 15 bits a start above the last prime below
        // 2^15 (32749) ends at 32771, and P = 65543 has 17 bits. From 64 bits
        // on the chance of that is negligible.
        RegValue p1(kP);
        const size_t p1_bits = mpz_sizeinbase(p1.v, 2);
        if (bits < 64)
            EXPECT_TRUE(p1_bits == static_cast<size_t>(bits) || p1_bits == static_cast<size_t>(bits) + 1)
                << bits << " bits: " << p1_bits;
        else
            EXPECT_EQ(p1_bits, static_cast<size_t>(bits));
        EXPECT_EQ(table_size(), 777);
    }
}

TEST(DHParams, SmallSizes) {
    ZP_VERSION();
    // Repeated because the result at 4 bits varies from draw to draw: both 7 and 11 are accepted
    // there.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(call3(ZP_DH_GENPARAMS, 3, kP, kG), 0);
        EXPECT_EQ(get(kP), limbs_le({7}));
        EXPECT_EQ(get(kG), limbs_le({3}));
        EXPECT_EQ(call3(ZP_DH_GENPARAMS, 4, kP, kG), 0);
        const std::string p = get(kP);
        EXPECT_TRUE(p == limbs_le({7}) || p == limbs_le({11})) << hex(p);
        // The generator follows from the prime drawn: for 7 it is 3, since 2^3 = 1 mod 7; for 11
        // it is 2, since 2^5 = 10 and 2^2 = 4.
        EXPECT_EQ(get(kG), limbs_le({p == limbs_le({7}) ? 3u : 2u}));
        // The V1 export accepts 2 bits, which the sieved one refuses below, and its P = 7 then has
        // three bits, one more than asked.
        EXPECT_EQ(call3(ZP_DH_GENPARAMS_V1, 2, kP, kG), 0);
        EXPECT_EQ(get(kP), limbs_le({7}));
        EXPECT_EQ(get(kG), limbs_le({3}));
    }
    // Sizes where no parameters exist: result 1, nothing written.
    put(kP, "p");
    put(kG, "g");
    for (const int32_t bits : {2, 1, 0, -5}) EXPECT_EQ(call3(ZP_DH_GENPARAMS, bits, kP, kG), 1) << bits;
    for (const int32_t bits : {1, 0, -5}) EXPECT_EQ(call3(ZP_DH_GENPARAMS_V1, bits, kP, kG), 1) << bits;
    EXPECT_EQ(get(kP), "p");
    EXPECT_EQ(get(kG), "g");
    EXPECT_EQ(error_word(), 0u);
}

TEST(DHExchange, BothPartiesAgree) {
    ZP_VERSION();
    // Of the private values 1 to P - 2, only q gives the public value P - 1, which STEP2 refuses,
    // and none gives 1, because g has order P - 1. At 256 bits drawing q is negligible.
    EXPECT_EQ(call3(ZP_DH_GENPARAMS_V1, 256, kP, kG), 0);
    for (int i = 0; i < 5; ++i) {
        // An empty private value makes STEP1 draw one, store it in the register and return 3.
        put(kX, "");
        put(kX2, "");
        EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kX, kY), 3);
        EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kX2, kY2), 3);
        EXPECT_EQ(error_word(), 0x2000u);
        RegValue p(kP), g(kG), x(kX), y(kY);
        Mpz t;
        mpz_sub_ui(t, p.v, 1);
        // The private value must lie in 1 to P - 2, hence the strict comparison with t = P - 1.
        // After that t is reused for the expected public value.
        EXPECT_GE(mpz_cmp_ui(x.v.z, 1), 0);
        EXPECT_LT(mpz_cmp(x.v, t), 0);
        mpz_powm(t, g.v, x.v, p.v);
        EXPECT_EQ(mpz_cmp(t, y.v), 0);
        // A valid private value is kept: result 0.
        EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kX, kY), 0);
        // Each side combines its own private value with the other side's public value, so both
        // keys are g^(x * x2) mod P.
        EXPECT_EQ(call4(ZP_DH_STEP2, kP, kY2, kX, kK), 0);
        EXPECT_EQ(call4(ZP_DH_STEP2, kP, kY, kX2, kK2), 0);
        EXPECT_EQ(get(kK), get(kK2));
        EXPECT_EQ(error_word(), 0u);
    }
}

TEST(DHSteps, ChecksInOrder) {
    ZP_VERSION();
    const std::string p23 = limbs_le({23}), g5 = limbs_le({5});
    // The step2 table below uses the same struct, with the public value y in the field g.
    struct Case {
        const char* what;
        std::string p, g, x;
        int32_t result;
    };
    // Rows with several bad values pin the order of the checks: P gives 1 before g is looked at,
    // and g gives 2 before x. An empty x in these rows must not be replaced, since the call ends
    // earlier.
    const Case step1[] = {
        {"P empty", "", "", "", 1},
        {"P zero, long", limbs_le({0, 0}), g5, limbs_le({3}), 1},
        {"P one", limbs_le({1}), g5, limbs_le({3}), 1},
        {"P two", limbs_le({2, 0}), g5, "", 1},
        {"g empty before x", p23, "", "", 2},
        {"g zero, long", p23, limbs_le({0, 0}), limbs_le({3}), 2},
        {"g one, long", p23, limbs_le({1, 0}), limbs_le({3}), 2},
    };
    for (const Case& c : step1) {
        put(kP, c.p);
        put(kG, c.g);
        put(kX, c.x);
        put(kY, "y");
        EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kX, kY), c.result) << c.what;
        EXPECT_EQ(error_word(), 0x2000u) << c.what;
        EXPECT_EQ(get(kX), c.x) << c.what;
        EXPECT_EQ(get(kY), "y") << c.what;
    }
    // x replaced: zero in any encoding, P - 1 and above.
    for (const std::string& x : {std::string(), limbs_le({0, 0}), limbs_le({22}), limbs_le({40})}) {
        // With P = 23 the valid private values are 1 to 21. The inputs 22 and 40 are replaced by a
        // new draw, not reduced mod P.
        put(kP, p23);
        put(kG, g5);
        put(kX, x);
        EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kX, kY), 3) << hex(x);
        EXPECT_EQ(error_word(), 0x2000u);
        RegValue nx(kX), ny(kY);
        const unsigned long v = mpz_get_ui(nx.v);
        EXPECT_TRUE(v >= 1 && v <= 21) << v;
        Mpz want, b, m;
        mpz_set_ui(b, 5);
        mpz_set_ui(m, 23);
        mpz_powm(want, b, nx.v, m);
        EXPECT_EQ(mpz_cmp(want, ny.v), 0);
    }
    // g and x one register: y is computed with the new private value as g.
    put(kP, p23);
    put(kG, limbs_le({0, 0, 0}) + limbs_le({7}));  // 7 * 2^96, above P - 1 as x
    EXPECT_EQ(call4(ZP_DH_STEP1, kP, kG, kG, kY), 3);
    {
        RegValue t(kG), y(kY);
        Mpz want, m;
        mpz_set_ui(m, 23);
        // The register now holds the new private value, which serves as base and exponent at once:
        // a draw of 3 would give 3^3 = 27 = 4 mod 23.
        mpz_powm(want, t.v, t.v, m);
        EXPECT_EQ(mpz_cmp(want, y.v), 0);
    }
    error_word();

    // P = 1 gives 2 here although STEP1 gives 1 for it: STEP2 refuses only the zero P in this
    // table as such, and the P one row fails on its y.
    const Case step2[] = {
        {"P zero", limbs_le({0, 0}), limbs_le({5}), limbs_le({3}), 1},
        {"y empty", p23, "", limbs_le({3}), 2},
        {"y zero", p23, limbs_le({0, 0}), limbs_le({3}), 2},
        {"y one", p23, limbs_le({1}), limbs_le({3}), 2},
        {"y one, long", p23, limbs_le({1, 0}), limbs_le({3}), 2},
        {"y = P - 1", p23, limbs_le({22}), limbs_le({3}), 2},
        {"y = P", p23, limbs_le({23}), limbs_le({3}), 2},
        {"y checked before x", p23, limbs_le({23}), "", 2},
        {"x empty", p23, limbs_le({5}), "", 3},
        {"x zero, long", p23, limbs_le({5}), limbs_le({0, 0}), 3},
        {"x = P - 1", p23, limbs_le({5}), limbs_le({22}), 3},
        {"P one", limbs_le({1}), limbs_le({1}), limbs_le({1}), 2},
    };
    for (const Case& c : step2) {
        put(kP, c.p);
        put(kY, c.g);
        put(kX, c.x);
        put(kK, "k");
        EXPECT_EQ(call4(ZP_DH_STEP2, kP, kY, kX, kK), c.result) << c.what;
        EXPECT_EQ(error_word(), 0x2000u) << c.what;
        EXPECT_EQ(get(kK), "k") << c.what;
    }
    put(kP, p23);
    put(kY, limbs_le({5}));
    // 21 = P - 2 is the largest private value accepted; the table above has 22 refused.
    put(kX, limbs_le({21}));
    EXPECT_EQ(call4(ZP_DH_STEP2, kP, kY, kX, kK), 0);
    EXPECT_EQ(get(kK), limbs_le({14}));  // 5^21 mod 23 = 5^-1 = 14
    EXPECT_EQ(error_word(), 0u);
}
