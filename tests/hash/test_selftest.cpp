// The digest self-tests: their stored vectors against OpenSSL, a clean run
// under every engine, and a corrupted vector counted exactly once.
#include <gtest/gtest.h>

#include <random>

#include "convert/convert.h"
#include "hash/oracle.h"
#include "support/registers.h"

namespace zelph {
namespace {

using namespace test;
using hash_testing::DigestTest;

// The stored digests are first confirmed with OpenSSL, independently of the self-tests. The
// self-test exports are then run through kTests: each must return 0 when its vectors are intact
// and 1 when one of them is corrupted. Corruption is set through corrupt_vector and lasts across
// calls, so the test that uses it has to undo it. The constants here are the longer messages that
// the table of digests refers to.
const std::string kMillionA(1'000'000, 'a');
// Eight times ten digits, 80 bytes, which takes two 64-byte blocks once padded.
const std::string k80 = [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "1234567890";
    return s;
}();
// At 56 bytes, the padding no longer fits in the first 64-byte block and spills into a second.
const std::string k56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// The adjacent literals join into one 112-byte message with nothing between them.
const std::string k112 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "n"
    "opqrstu";

// The digests the self-tests store, as published (RFC 1321 A.5, FIPS 180),
// recomputed here with OpenSSL: the record that every stored vector is right.
TEST(SelfTestVectors, AgreeWithOpenSsl) {
    struct Case {
        const EVP_MD* md;
        std::string message;
        const char* stored;
    };
    const Case cases[] = {
        {EVP_md5(), "a", "0CC175B9C0F1B6A831C399E269772661"},
        {EVP_md5(), "", "D41D8CD98F00B204E9800998ECF8427E"},
        {EVP_md5(), "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {EVP_md5(), "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {EVP_md5(), "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {EVP_md5(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {EVP_md5(), k80, "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {EVP_sha1(), "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {EVP_sha1(), k56, "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {EVP_sha1(), kMillionA, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        {EVP_sha256(), "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {EVP_sha256(), k56, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {EVP_sha256(), k112, "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {EVP_sha256(), kMillionA, "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
    };
    // Both sides pass through hex(), so the upper-case letters of the stored text do not matter.
    for (const auto& c : cases) EXPECT_EQ(hex(evp(c.md, c.message)), hex(z_HexToBytes(c.stored))) << c.stored;
}

struct SelfTest {
    const char* name;
    int32_t (*run)();
    DigestTest which;
    // Bounds the indices given to corrupt_vector, so it must match the number of vectors the
    // self-test holds. The 7, 3 and 4 below add up to the 14 cases above.
    int vectors;
};
const SelfTest kTests[] = {
    {"MD5", ZP_CHECKTESTVECTORS_MD5, DigestTest::md5, 7},
    {"SHA-1", ZP_CHECKTESTVECTORS_SHA_1, DigestTest::sha1, 3},
    {"SHA-256", ZP_CHECKTESTVECTORS_SHA_256, DigestTest::sha256, 4},
};

TEST(SelfTests, PassInAnyOrderTouchingNoRegisterOrErrorBit) {
    regio::put(0, "keep");
    const int32_t r = 0;
    for_each_engine([&] {
        for (int round = 0; round < 2; ++round) {
            // Backwards, then forwards, twice: SHA-256, SHA-1, MD5, MD5, SHA-1, SHA-256. State
            // left by one self-test would show in the next. The starting 2 is the last index of
            // kTests and must follow its size.
            for (int k = 2; k >= 0; --k) EXPECT_EQ(kTests[k].run(), 0) << kTests[k].name;
            for (const auto& t : kTests) EXPECT_EQ(t.run(), 0) << t.name;
        }
    });
    EXPECT_EQ(regio::get(0), "keep");
    EXPECT_EQ(ZP_REGGETLEN(&r), 4);
    EXPECT_EQ(regio::error_word(), 0u);
}

TEST(SelfTests, ACorruptedVectorCountsOnce) {
    for (const auto& t : kTests) {
        for (int i = 0; i < t.vectors; ++i) {
            // Each call replaces the previous corruption: the count stays 1 as i advances instead
            // of growing.
            hash_testing::corrupt_vector(t.which, i);
            EXPECT_EQ(t.run(), 1) << t.name << " vector " << i;
            // The other tests are not affected.
            for (const auto& other : kTests) {
                // Rows are told apart by their function pointer.
                if (other.run != t.run) {
                    EXPECT_EQ(other.run(), 0) << other.name;
                }
            }
        }
        // -1 restores the vectors; otherwise the next row's check of the other tests would fail.
        // The checks above are EXPECT, not ASSERT, so this line is reached even after a failure.
        hash_testing::corrupt_vector(t.which, -1);
        EXPECT_EQ(t.run(), 0) << t.name;
    }
}

}  // namespace
}  // namespace zelph
