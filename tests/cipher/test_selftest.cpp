// The AES and ARC4 known-answer self-tests: zero failures on every call,
// no register or error bit touched, exactly 90 draws of the uniform source
// for AES, a count that rises by exactly the comparisons a spoiled vector
// fails, and every stored vector recomputed with OpenSSL (the record that
// the stored bytes are the published ones).
#include "cipher/cipher.h"
#include "cipher/support.h"
#include "convert/convert.h"
#include "numtheory/numtheory.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::error_word;
using regio::get;
using regio::put;

TEST(CipherSelfTestVectors, StoredVectorsAgreeWithOpenSsl) {
    ASSERT_EQ(aes_vector_count(), 12u);
    for (size_t i = 0; i < aes_vector_count(); ++i) {
        const AesVector& v = aes_vector(i);
        const size_t n = 16 * static_cast<size_t>(v.blocks);
        const Bytes key = z_HexToBytes(v.key);
        const Bytes plain = z_HexToBytes(v.plain).substr(0, n);
        const Bytes cipher = z_HexToBytes(v.cipher);
        ASSERT_EQ(cipher.size(), n) << i;
        const bool cbc = v.mode == AesVector::kCbc;
        EXPECT_EQ(std::string(v.iv).empty(), !cbc) << i;
        EXPECT_EQ(test::openssl_aes(true, cbc, key, plain, z_HexToBytes(v.iv)), cipher) << i;
    }
    for (size_t i = 0; i < arc4_vector_count(); ++i) {
        const Arc4Vector v = arc4_vector(i);
        EXPECT_EQ(test::openssl_rc4(v.key, v.plain), v.cipher) << i;
    }
    // The draft's plaintexts: 8 key bytes, 8 and 10 zero bytes, 512 bytes 01.
    EXPECT_EQ(arc4_vector(0).plain, arc4_vector(0).key);
    EXPECT_EQ(arc4_vector(3).plain, std::string(10, '\0'));
    EXPECT_EQ(arc4_vector(4).plain, std::string(512, '\1'));
}

using CipherSelfTest = test::EngineTest;
ZELPH_ALL_ENGINES(CipherSelfTest);

TEST_P(CipherSelfTest, PassesAndTouchesOnlyTheUniformSource) {
    for (int32_t r = 0; r < 20; ++r) put(r, "reg" + std::to_string(r));
    for (int round = 0; round < 3; ++round) {
        uint32_t s = uniform_state();
        EXPECT_EQ(ZP_CHECKTESTVECTORS_AES(), 0);
        for (int i = 0; i < 90; ++i) s = s * 134775813u + 1u;
        EXPECT_EQ(uniform_state(), s);
        EXPECT_EQ(ZP_CHECKTESTVECTORS_ARC4(), 0);
        EXPECT_EQ(uniform_state(), s);
    }
    for (int32_t r = 0; r < 20; ++r) EXPECT_EQ(get(r), "reg" + std::to_string(r));
    EXPECT_EQ(error_word(), 0u);
}

// One spoiled byte fails the one comparison that uses it: the encryption's
// (key, plaintext, expected ciphertext, IV) — a decryption of what was
// produced gives the plaintext back whatever went in.
TEST_P(CipherSelfTest, SpoiledVectorCountsExactlyOnce) {
    test::MessageCapture boxes;
    for (size_t i = 0; i < aes_vector_count(); ++i) {
        const int fields = aes_vector(i).mode == AesVector::kCbc ? 4 : 3;
        for (int f = 0; f < fields; ++f) {
            selftest_tamper(static_cast<int>(i), f);
            uint32_t s = uniform_state();
            EXPECT_EQ(z_CheckTestVectorsAES(), 1) << i << " field " << f;
            for (int d = 0; d < 90; ++d) s = s * 134775813u + 1u;
            EXPECT_EQ(uniform_state(), s);
        }
    }
    for (size_t i = 0; i < arc4_vector_count(); ++i)
        for (int f = 0; f < 3; ++f) {
            selftest_tamper(static_cast<int>(i), f);
            EXPECT_EQ(z_CheckTestVectorsARC4(), 1) << i << " field " << f;
        }
    selftest_tamper(-1, 0);
    EXPECT_EQ(z_CheckTestVectorsAES(), 0);
    EXPECT_EQ(z_CheckTestVectorsARC4(), 0);
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace zelph
