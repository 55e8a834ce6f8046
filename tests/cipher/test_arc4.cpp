// ARC4: the Arcfour draft's vectors, OpenSSL's RC4 as the oracle for keys
// of 1 to 300 bytes and for the discard, and the export's result codes,
// error bit, key cut and register aliasing.
#include "cipher/cipher.h"
#include "cipher/support.h"
#include "support/registers.h"
#include "support/seed.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::error_word;
using regio::get;
using regio::put;
using test::openssl_rc4;

// Checks the RC4 keystream first through the plain routines and then through the exports, where
// data, key and result live in registers. Encryption and decryption are the same XOR, so one
// wrapper with a flag serves both and the result table runs in both directions. The export
// shortens an overlong key in its register, so the tests reload the key before a case that needs
// its full length.
int32_t arc4(int32_t d, int32_t k, int32_t r, int32_t n, bool decrypt = false) {
    return decrypt ? ZP_DECRYPT_ARC4(&d, &k, &r, &n) : ZP_ENCRYPT_ARC4(&d, &k, &r, &n);
}

TEST(Arc4, DraftVectorsBothWays) {
    ASSERT_EQ(arc4_vector_count(), 5u);
    for (size_t i = 0; i < arc4_vector_count(); ++i) {
        const Arc4Vector v = arc4_vector(i);
        EXPECT_EQ(z_ARC4(v.plain, v.key), v.cipher) << i;
        EXPECT_EQ(z_ARC4(v.cipher, v.key), v.plain) << i;
    }
    // Empty data and an empty key both give an empty result; no unencrypted data comes back when
    // the key is missing.
    EXPECT_EQ(z_ARC4("", "key"), "");
    EXPECT_EQ(z_ARC4("data", ""), "");
}

// Keys of every length that matters (1, short, 255, 256, 257, 300), the
// discard counts of interest, against OpenSSL's keystream.
TEST(Arc4, AgreesWithOpenSslIncludingDiscard) {
    std::mt19937_64 rng(test::test_seed());
    for (const size_t klen : {1u, 5u, 16u, 255u, 256u, 257u, 300u}) {
        const std::string key = test::random_bytes(rng, klen);
        const std::string data = test::random_bytes(rng, 1000 + klen);
        for (const int32_t n : {0, 1, 256, 3072, -1, -3072}) {
            // Zero and negative counts discard nothing, so -3072 must give the same output as 0.
            const size_t skip = n > 0 ? static_cast<size_t>(n) : 0;
            // Zero bytes placed before the data use up the first skip keystream bytes, and
            // dropping them leaves the data encrypted from that position. The key is cut because
            // only its first 256 bytes count.
            const std::string stream = openssl_rc4(key.substr(0, 256), std::string(skip, '\0') + data);
            EXPECT_EQ(arc4_with_discard(data, key, n), stream.substr(skip)) << klen << " " << n;
        }
    }
    const std::string big = test::random_bytes(rng, 3u << 20);
    EXPECT_EQ(z_ARC4(big, "Key"), openssl_rc4("Key", big));
}

struct ExportCase {
    const char* what;
    std::string data, key;
    int32_t n;
    int32_t code;
    std::string result;  // expected register r
    size_t key_after;    // length of register k afterwards
};

TEST(Arc4, ExportResultsAndKeyCut) {
    const std::string key300(300, 'z');
    const std::string data = "attack at dawn";
    // Code 1 outranks code 2: a 300-byte key with empty data returns 1, yet the key register is
    // still cut to 256. Empty data counts as an error only without a discard, whereas an empty key
    // gives 1 either way.
    const ExportCase cases[] = {
        {"plain", data, "Key", 0, 0, openssl_rc4("Key", data), 3},
        {"discard 256 on 10 bytes", data.substr(0, 10), "Key", 256, 0,
         openssl_rc4("Key", std::string(256, '\0') + data.substr(0, 10)).substr(256), 3},
        {"negative discard is none", data, "Key", -5, 0, openssl_rc4("Key", data), 3},
        {"empty data, no discard", "", "Key", 0, 1, "", 3},
        {"empty data with discard", "", "Key", 5, 0, "", 3},
        {"empty key", data, "", 0, 1, "", 0},
        {"empty key with discard", data, "", 7, 1, "", 0},
        {"300-byte key cut", data, key300, 0, 2, openssl_rc4(key300.substr(0, 256), data), 256},
        {"cut key, empty data", "", key300, 0, 1, "", 256},
        {"256-byte key kept", data, key300.substr(0, 256), 0, 0, openssl_rc4(key300.substr(0, 256), data),
         256},
    };
    for (const bool decrypt : {false, true}) {
        for (const ExportCase& c : cases) {
            put(0, c.data);
            put(1, c.key);
            put(2, "old");
            put(3, "untouched");
            EXPECT_EQ(arc4(0, 1, 2, c.n, decrypt), c.code) << c.what;
            // Codes 1 and 2 share one bit, so only the return value tells an empty input from a
            // cut key.
            EXPECT_EQ(error_word(), c.code == 0 ? 0u : 0x8000u) << c.what;
            // On code 1 the old contents are replaced by an empty string, unlike a refusal with
            // -1, which leaves the register alone.
            EXPECT_EQ(get(2), c.result) << c.what;
            EXPECT_EQ(get(1).size(), c.key_after) << c.what;
            EXPECT_EQ(get(1), c.key.substr(0, c.key_after)) << c.what;
            EXPECT_EQ(get(0), c.data) << c.what;
            EXPECT_EQ(get(3), "untouched");
        }
    }
}

TEST(Arc4, ExportRoundTripAndDiscardMatters) {
    put(0, "some plaintext");
    put(1, "secret");
    ASSERT_EQ(arc4(0, 1, 2, 3072), 0);
    ASSERT_EQ(arc4(2, 1, 3, 3072, true), 0);
    EXPECT_EQ(get(3), "some plaintext");
    // Register 2 still holds the ciphertext. One byte less discarded shifts the keystream by one
    // position, so the text must not come back.
    ASSERT_EQ(arc4(2, 1, 3, 3071, true), 0);
    EXPECT_NE(get(3), "some plaintext");
}

TEST(Arc4, AliasedRegisters) {
    const std::string key300(300, 'y');
    const std::string data = "aliasing";
    // data = destination
    put(0, data);
    put(1, "Key");
    ASSERT_EQ(arc4(0, 1, 0, 0), 0);
    EXPECT_EQ(get(0), openssl_rc4("Key", data));
    // key = destination: the key is replaced by the result
    put(0, data);
    put(1, key300);
    // Code 2 still reports the cut, though the 8-byte result has overwritten the shortened key.
    ASSERT_EQ(arc4(0, 1, 1, 0), 2);
    EXPECT_EQ(get(1), openssl_rc4(key300.substr(0, 256), data));
    // data = key, longer than 256 bytes: the data is read before the cut
    put(1, key300);
    // The result keeps all 300 bytes although the shared register ends up with 256.
    ASSERT_EQ(arc4(1, 1, 2, 0), 2);
    EXPECT_EQ(get(2), openssl_rc4(key300.substr(0, 256), key300));
    EXPECT_EQ(get(1), key300.substr(0, 256));
    // all three
    put(1, key300);
    // The result is written last, so register 1 ends with 300 bytes of output and not with the cut
    // key.
    ASSERT_EQ(arc4(1, 1, 1, 4), 2);
    EXPECT_EQ(get(1), openssl_rc4(key300.substr(0, 256), std::string(4, '\0') + key300).substr(4));
    EXPECT_EQ(error_word(), 0x8000u);
}

TEST(Arc4, BadArgumentsAreRefused) {
    put(0, "data");
    put(1, "key");
    put(2, "old");
    const int32_t d = 0, k = 1, r = 2, bad = 20;
    EXPECT_EQ(ZP_ENCRYPT_ARC4(&d, &k, &r, nullptr), -1);
    // The last argument points to d only because d is 0, which serves as a discard count of zero.
    EXPECT_EQ(ZP_DECRYPT_ARC4(&d, &bad, &r, &d), -1);
    EXPECT_EQ(ZP_ENCRYPT_ARC4(&d, &k, &bad, &d), -1);
    EXPECT_EQ(get(2), "old");
    // A refused argument sets no error bit, so -1 is the sole sign of it.
    EXPECT_EQ(error_word(), 0u);
}

}  // namespace
}  // namespace zelph
