// The AES mode routines: their checks, messages and failure results, the pad
// and its draws from the uniform source, the random IV, pad removal, and
// agreement with OpenSSL (which sees our output as raw ECB/CBC without
// padding) for every key size and plaintext lengths 0 to 80.
#include <cstring>
#include <functional>

#include "cipher/cipher.h"
#include "cipher/support.h"
#include "frame/sysrandom.h"
#include "numtheory/numtheory.h"
#include "support/seed.h"

namespace zelph {
namespace {

using test::MessageCapture;
using test::openssl_aes;
using test::unhex;

const std::string kKey16(16, 'k'), kKey24(24, 'l'), kKey32(32, 'm');
const std::string kIv = unhex("000102030405060708090a0b0c0d0e0f");

// The n bytes of the uniform source's next n draws between 0 and 255 from
// state s.
std::string draws_from(uint32_t s, size_t n) {
    const uint32_t saved = uniform_state();
    uniform_set_state(s);
    std::string b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<char>(uniform_draw(0, 255)));
    uniform_set_state(saved);
    return b;
}

uint32_t state_after(uint32_t s, size_t draws) {
    for (size_t i = 0; i < draws; ++i) s = s * 134775813u + 1u;
    return s;
}

struct Failure {
    const char* what;
    std::function<Bytes()> call;
    std::string message;
    Bytes result;
    size_t draws;  // uniform draws the failing call still makes
};

// Each routine's checks in their order: with several faults the first check
// decides the message; the result carries no ciphertext.
TEST(AesModes, ChecksMessagesAndFailureResults) {
    const std::string k20(20, 'x'), b16(16, 'p'), b17(17, 'p'), b32(32, 'p');
    const std::string badkey = "Passwordlength is not equal to 16, 24 or 32 bytes!";
    const Failure cases[] = {
        {"enc1 length", [&] { return AES_Encrypt_1Block(b17, k20); },
         "AES_Encrypt_1Block: PlainTextlength not equal to blocksize", "", 0},
        {"enc1 key", [&] { return AES_Encrypt_1Block(b16, k20); }, "AES_Encrypt_1Block: " + badkey,
         Bytes(16, '\0'), 0},
        {"dec1 length", [&] { return AES_Decrypt_1Block("", k20); },
         "AES_Decrypt_1Block: CipherText not equal to blocksize", "", 0},
        {"dec1 key", [&] { return AES_Decrypt_1Block(b16, ""); }, "AES_Decrypt_1Block: " + badkey,
         Bytes(16, '\0'), 0},
        {"ecb enc key, pad drawn first", [&] { return AES_Encrypt_ECB(b17, k20); },
         "AES_Encrypt_ECB: " + badkey, Bytes(32, '\0'), 14},
        {"ecb dec length", [&] { return AES_Decrypt_ECB(b17, k20); },
         "AES_Decrypt_ECB: Decryption error! CipherText length was not a multiple of '%BLOCKSIZE_AES'", "",
         0},
        {"ecb dec key", [&] { return AES_Decrypt_ECB(b32, k20); }, "AES_Decrypt_ECB: " + badkey,
         Bytes(32, '\0'), 0},
        {"cbc enc iv before key", [&] { return AES_Encrypt_CBC(b17, k20, "12345678"); },
         "AES_Encrypt_CBC: IVlength is not equal to 0 or 16 bytes!", "", 14},
        {"cbc enc key", [&] { return AES_Encrypt_CBC(b32, k20, kIv); }, "AES_Encrypt_CBC: " + badkey, "", 15},
        {"cbc dec length", [&] { return AES_Decrypt_CBC(b17, k20); },
         "AES_Decrypt_CBC: Decryption error! CipherText length was not a multiple of %BLOCKSIZE_AES", "", 0},
        {"cbc dec key on empty input", [&] { return AES_Decrypt_CBC("", k20); }, "AES_Decrypt_CBC: " + badkey,
         "", 0},
    };
    for (const Failure& f : cases) {
        MessageCapture boxes;
        uniform_set_state(0x1234);
        EXPECT_EQ(f.call(), f.result) << f.what;
        EXPECT_EQ(uniform_state(), state_after(0x1234, f.draws)) << f.what;
        ASSERT_EQ(boxes.seen.size(), 1u) << f.what;
        EXPECT_EQ(boxes.seen[0].first, f.message) << f.what;
        EXPECT_EQ(boxes.seen[0].second, "ZELPH") << f.what;
    }
}

using AesModes = test::EngineTest;
ZELPH_ALL_ENGINES(AesModes);

// Our ciphertext decrypted raw by OpenSSL is plaintext, then n - 1 filler
// bytes equal to the uniform source's next draws, then n; OpenSSL's raw
// encryption of that padded text is decrypted by us to the plaintext.
TEST_P(AesModes, PadAndRoundTripsAgainstOpenSsl) {
    std::mt19937_64 rng(test::test_seed());
    MessageCapture boxes;
    for (const std::string* key : {&kKey16, &kKey24, &kKey32}) {
        for (size_t len = 0; len <= 80; ++len) {
            const std::string plain = test::random_bytes(rng, len);
            const size_t n = 16 - len % 16;
            for (const bool cbc : {false, true}) {
                const uint32_t s = static_cast<uint32_t>(rng());
                uniform_set_state(s);
                const Bytes c = cbc ? AES_Encrypt_CBC(plain, *key, kIv) : AES_Encrypt_ECB(plain, *key);
                ASSERT_EQ(uniform_state(), state_after(s, n - 1)) << len;
                const std::string padded = plain + draws_from(s, n - 1) + static_cast<char>(n);
                if (cbc) {
                    ASSERT_EQ(c.size(), len + n + 16);
                    EXPECT_EQ(c.substr(len + n), kIv);
                    EXPECT_EQ(openssl_aes(false, true, *key, c.substr(0, len + n), kIv), padded) << len;
                    EXPECT_EQ(AES_Decrypt_CBC(openssl_aes(true, true, *key, padded, kIv) + kIv, *key), plain);
                } else {
                    ASSERT_EQ(c.size(), len + n);
                    EXPECT_EQ(openssl_aes(false, false, *key, c), padded) << len;
                    EXPECT_EQ(AES_Decrypt_ECB(openssl_aes(true, false, *key, padded), *key), plain);
                }
                EXPECT_EQ(cbc ? AES_Decrypt_CBC(c, *key) : AES_Decrypt_ECB(c, *key), plain) << len;
            }
        }
    }
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_P(AesModes, RandomMegabytesAgreeWithOpenSsl) {
    std::mt19937_64 rng(test::test_seed());
    for (const std::string* key : {&kKey16, &kKey32}) {
        const std::string plain = test::random_bytes(rng, (1u << 20) + 37);
        const std::string iv = test::random_bytes(rng, 16);
        uniform_set_state(77);
        const Bytes ecb = AES_Encrypt_ECB(plain, *key);
        const std::string padded = plain + draws_from(77, 10) + static_cast<char>(11);
        ASSERT_EQ(ecb, openssl_aes(true, false, *key, padded));
        ASSERT_EQ(AES_Decrypt_ECB(ecb, *key), plain);
        uniform_set_state(77);
        const Bytes cbc = AES_Encrypt_CBC(plain, *key, iv);
        ASSERT_EQ(cbc, openssl_aes(true, true, *key, padded, iv) + iv);
        ASSERT_EQ(AES_Decrypt_CBC(cbc, *key), plain);
    }
}

// Blocks whose decryption ends in a chosen byte: what pad removal keeps.
TEST_P(AesModes, PadRemovalEdges) {
    struct Case {
        size_t blocks;
        unsigned char last;
        size_t kept;
    };
    const Case cases[] = {
        {2, 0, 32},    // 0 removes nothing
        {2, 33, 32},   // more than there is: nothing
        {2, 255, 32},  //
        {2, 20, 12},   // above 16 is not refused
        {2, 32, 0},    // everything
        {1, 1, 15},    //
        {1, 16, 0},    //
        {1, 17, 16},   //
    };
    for (const Case& c : cases) {
        std::string plain(16 * c.blocks, 'q');
        plain.back() = static_cast<char>(c.last);
        const Bytes ecb = AES_Decrypt_ECB(openssl_aes(true, false, kKey24, plain), kKey24);
        EXPECT_EQ(ecb, plain.substr(0, c.kept)) << int(c.last);
        const Bytes cbc = AES_Decrypt_CBC(openssl_aes(true, true, kKey24, plain, kIv) + kIv, kKey24);
        EXPECT_EQ(cbc, plain.substr(0, c.kept)) << int(c.last);
    }
    // Nothing to decrypt: 0 bytes, and CBC's lone IV.
    EXPECT_EQ(AES_Decrypt_ECB("", kKey24), "");
    EXPECT_EQ(AES_Decrypt_CBC("", kKey24), "");
    EXPECT_EQ(AES_Decrypt_CBC(kIv, kKey24), "");
}

// A random IV: the 16 draws after the pad's, XORed with system bytes. The
// system bytes are read ahead in blocks, so successive IVs take successive
// bytes of the hook's pattern.
TEST(AesModes, RandomIvMixesSystemBytesIntoTheDraws) {
    platform::set_system_random_hook([](void* out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            static_cast<unsigned char*>(out)[i] = static_cast<unsigned char>(37 * i + 5);
        return true;
    });
    for (size_t call = 0; call < 3; ++call) {
        uniform_set_state(99);
        const Bytes c = AES_Encrypt_CBC("abc", kKey16, "");
        EXPECT_EQ(uniform_state(), state_after(99, 12 + 16));
        std::string iv = draws_from(state_after(99, 12), 16);
        for (size_t k = 0; k < 16; ++k)
            iv[k] = static_cast<char>(iv[k] ^ static_cast<char>(37 * (16 * call + k) + 5));
        ASSERT_EQ(c.size(), 32u);
        EXPECT_EQ(c.substr(16), iv) << call;
        EXPECT_EQ(AES_Decrypt_CBC(c, kKey16), "abc");
    }
    platform::set_system_random_hook(nullptr);
}

// (The generator's read-ahead block is empty only in a fresh process, which
// every TEST gets under ctest.)
TEST(AesModes, FailingSystemGeneratorThrowsBeforeAnyDraw) {
    platform::set_system_random_hook([](void*, size_t) { return false; });
    uniform_set_state(5);
    EXPECT_THROW(AES_Encrypt_CBC("abc", kKey16, ""), SystemRandomFailure);
    EXPECT_EQ(uniform_state(), 5u);
    // A given IV needs no system bytes.
    EXPECT_EQ(AES_Encrypt_CBC("abc", kKey16, kIv).size(), 32u);
    platform::set_system_random_hook(nullptr);
}

}  // namespace
}  // namespace zelph
