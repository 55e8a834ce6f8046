// Hostile arguments for every number-theory export: registers of random
// bytes (empty, ragged, zeros with high zero limbs, all ones), counts around
// and below the edges, and registers named twice. Each call must return one
// of its documented results; the sanitizer builds watch the memory. Sizes
// stay small so that no call meets the searches whose time grows with the
// size asked for.
#include <random>
#include <set>
#include <string>

#include "support.h"
#include "support/seed.h"

using namespace zelph;
using namespace zelph::nt;

namespace {

// Lengths run from 0 to max_len inclusive, so empty strings and lengths that are no multiple of 4
// both occur. A quarter of the strings are zeros, a quarter all ones, and the remaining half
// random.
std::string hostile_bytes(std::mt19937_64& rng, size_t max_len) {
    const size_t len = rng() % (max_len + 1);
    std::string s(len, '\0');
    switch (rng() % 4) {
        case 0:
            break;  // zeros
        case 1:
            for (char& c : s) c = '\xFF';
            break;
        default:
            for (char& c : s) c = static_cast<char>(rng());
    }
    return s;
}

}  // namespace

TEST(Hostile, EveryExportReturnsADocumentedResult) {
    ZP_VERSION();
    std::mt19937_64 rng(test::test_seed());
    // Swallows the message that the BBS generator shows for an empty seed or modulus, which random
    // registers do produce.
    platform::set_message_hook([](std::string_view, std::string_view) {});
    // Both ends are included: for count(-3, 6) the remainder runs from 0 to 9 and the result from
    // -3 to 6. hi must not be below lo.
    auto count = [&](int lo, int hi) {
        return lo + static_cast<int32_t>(rng() % static_cast<uint64_t>(hi - lo + 1));
    };
    // Independent draws from six registers, so a call often gets one register for several
    // arguments, including as input and output at once.
    auto r = [&] { return count(0, 5); };
    for (int i = 0; i < 3000; ++i) {
        // All registers are refilled each round, so a long output, such as 200 random bits, never
        // becomes the input of a later call.
        for (int32_t k = 0; k <= 5; ++k) put(k, hostile_bytes(rng, 12));
        // Register 6 holds at most 64 bits and lies outside the range of r(), so only
        // ZP_ISPRIME_SLOW gets it. This bounds the time of that test.
        put(6, hostile_bytes(rng, 8));
        const int which = static_cast<int>(rng() % 18);
        int32_t result = 0;
        // Cases that leave this set alone, the random number, prime and BBS set-up exports, may
        // return nothing but 0.
        std::set<int32_t> allowed{0};
        switch (which) {
            case 0:
                result = call1(ZP_ISPRIME_DIV, r());
                allowed = {0, 1};
                break;
            case 1:
                result = call1(ZP_ISPRIME_SLOW, 6);
                allowed = {0, 1};
                break;
            case 2:
                result = call2(ZP_ISPRIME_F, count(-3, 6), r());
                allowed = {0, 1};
                break;
            case 3:
                result = call2(ZP_ISPRIME_RB, count(-3, 6), r());
                allowed = {0, 1};
                break;
            case 4:
                result = call2(ZP_ISPRIME_RB_TEST, count(-3, 6), r());
                allowed = {0, 1};
                break;
            case 5:
                result = call2(ZP_ISRELPRIME, r(), r());
                allowed = {0, 1};
                break;
            case 6:
                result = call2(ZP_GENERATERANDOM, count(-40, 200), r());
                break;
            case 7:
                result = call3(ZP_GENERATEPRIME, count(-3, 48), count(-3, 6), r());
                break;
            case 8:
                result = call4(ZP_INITBBS, count(-3, 48), count(-3, 6), r(), r());
                break;
            case 9:
                // An empty seed or modulus gives 0 after the message, and a zero modulus gives 1.
                result = call6(ZP_GENERATEBBSRANDOMBITS, count(-5, 9), count(-1, 2), r(), r(), r(), r());
                allowed = {0, 1};
                break;
            case 10:
                result = call6(ZP_GENERATERSARANDOMBITS, count(-5, 9), r(), r(), r(), r(), r());
                allowed = {0, 1};
                break;
            case 11: {
                // The size is passed by a pointer that is not const and is read back after the
                // call, so this export is called directly and not through a call helper.
                int32_t bits = count(-20, 40);
                const int32_t rounds = count(-3, 6), e = r(), d = r(), n = r();
                result = ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &n);
                allowed = {0, 1};
                // Holds for both results: whatever size from -20 to 40 went in, a positive
                // multiple of 8 must come back.
                EXPECT_TRUE(bits >= 8 && bits % 8 == 0) << bits;
                break;
            }
            case 12:
                result = call4(ZP_ENCRYPT_RSA, r(), r(), r(), r());
                allowed = {0, 1, 2};
                break;
            case 13:
                result = call4(ZP_DECRYPT_RSA, r(), r(), r(), r());
                allowed = {0, 1, 2};
                break;
            case 14:
                result = call3(ZP_DH_GENPARAMS, count(-3, 24), r(), r());
                allowed = {0, 1};
                break;
            case 15:
                result = call3(ZP_DH_GENPARAMS_V1, count(-3, 24), r(), r());
                allowed = {0, 1};
                break;
            case 16:
                // 3 is a success here, meaning the private value was replaced, while for
                // ZP_DH_STEP2 below it means the private value was refused.
                result = call4(ZP_DH_STEP1, r(), r(), r(), r());
                allowed = {0, 1, 2, 3};
                break;
            default:
                result = call4(ZP_DH_STEP2, r(), r(), r(), r());
                allowed = {0, 1, 2, 3};
                break;
        }
        // No set contains -1, the result for a register number such as 99, because every register
        // used here has been filled.
        EXPECT_TRUE(allowed.count(result) == 1) << "export " << which << " gave " << result;
        // Only the documented bits: RSA size, RSA rejections, DH ranges.
        EXPECT_EQ(error_word() & ~uint32_t{0x4 | 0x10 | 0x20 | 0x2000}, 0u) << "export " << which;
    }
}
