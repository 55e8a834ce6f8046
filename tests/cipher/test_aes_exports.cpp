// The six AES exports as a host calls them: result codes and error bits in
// the order of their checks with every register untouched, no message box,
// any register aliasing, the documented edge cases, and the vectors of
// SP 800-38A F.1/F.2 through the registers.
#include <functional>

#include "cipher/cipher.h"
#include "cipher/support.h"
#include "numtheory/numtheory.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::error_word;
using regio::get;
using regio::put;
using test::unhex;

// Loads numbered registers, calls an export through a by-index wrapper, then compares the return
// code, the error word and the register contents. Registers, error word and uniform state outlive
// a call, so a test loads the operands it relies on and fixes the uniform state where draws
// matter. The refusal tests compare that state before and after a failing call, while the success
// tests chain calls and feed an encryption's output register to the decryption.
constexpr int32_t D = 0, K = 1, V = 2, R = 3;

// The exports take pointers to indexes. By-value parameters give every argument its own address,
// so the aliasing tests share a register and not a pointer.
int32_t enc1(int32_t d, int32_t k, int32_t r) { return ZP_ENCRYPT_AES_1BLOCK(&d, &k, &r); }
int32_t dec1(int32_t d, int32_t k, int32_t r) { return ZP_DECRYPT_AES_1BLOCK(&d, &k, &r); }
int32_t enc_ecb(int32_t d, int32_t k, int32_t r) { return ZP_ENCRYPT_AES_ECB(&d, &k, &r); }
int32_t dec_ecb(int32_t d, int32_t k, int32_t r) { return ZP_DECRYPT_AES_ECB(&d, &k, &r); }
int32_t enc_cbc(int32_t d, int32_t k, int32_t v, int32_t r) { return ZP_ENCRYPT_AES_CBC(&d, &k, &v, &r); }
// No IV register here: CBC encryption appends the IV to its output, and decryption takes it from
// the last 16 bytes.
int32_t dec_cbc(int32_t d, int32_t k, int32_t r) { return ZP_DECRYPT_AES_CBC(&d, &k, &r); }

// Copies eight registers although the tests here use 0 to 3, so a stray write to 4 to 7 shows up
// as well.
std::vector<std::string> registers() {
    std::vector<std::string> all;
    for (int32_t r = 0; r < 8; ++r) all.push_back(get(r));
    return all;
}

struct Refusal {
    const char* what;
    std::string data, key, iv;
    std::function<int32_t()> call;
    int32_t code;
    // Compared with the whole error word, so an additional bit fails the case too.
    uint32_t bit;
};

TEST(AesExports, RefusalsChangeNoRegister) {
    const std::string k16(16, 'k'), k20(20, 'k'), b16(16, 'b'), b17(17, 'b');
    auto e1 = [] { return enc1(D, K, R); };
    auto d1 = [] { return dec1(D, K, R); };
    auto ee = [] { return enc_ecb(D, K, R); };
    auto de = [] { return dec_ecb(D, K, R); };
    auto ec = [] { return enc_cbc(D, K, V, R); };
    auto dc = [] { return dec_cbc(D, K, R); };
    // Code 1 is a bad key, code 2 a bad length or IV. Rows with two faults pin the order: 17 data
    // bytes with an empty key give 1, so the key is checked first.
    const Refusal cases[] = {
        {"enc1 key", b16, k20, "", e1, 1, 0x400},
        {"enc1 key before length", b17, "", "", e1, 1, 0x400},
        {"enc1 length", b17, k16, "", e1, 2, 0x400},
        {"enc1 empty", "", k16, "", e1, 2, 0x400},
        {"dec1 key", b16, k20, "", d1, 1, 0x800},
        {"dec1 length", b17, k16, "", d1, 2, 0x800},
        {"ecb enc key", "", k20, "", ee, 1, 0x100},
        {"ecb dec key", b17, k20, "", de, 1, 0x200},
        {"ecb dec length", b17, k16, "", de, 2, 0x200},
        {"cbc enc key", b16, std::string(33, 'k'), b16, ec, 1, 0x40},
        {"cbc enc key before iv", b16, k20, "12345678", ec, 1, 0x40},
        {"cbc enc iv", b16, k16, "12345678", ec, 2, 0x40},
        {"cbc enc iv 17", b16, k16, b17, ec, 2, 0x40},
        {"cbc dec key", b16, k20, "", dc, 1, 0x80},
        {"cbc dec length", b17, k16, "", dc, 2, 0x80},
    };
    test::MessageCapture boxes;
    for (const Refusal& c : cases) {
        put(D, c.data);
        put(K, c.key);
        put(V, c.iv);
        put(R, "old contents");
        const auto before = registers();
        // The mode routines draw the pad before they check the key (14 draws for 17 bytes). An
        // unchanged state shows that the export refuses before any draw.
        uniform_set_state(7);
        // The previous case's bit must be gone, or the check after the call could pass on a
        // leftover.
        ASSERT_EQ(error_word(), 0u);
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_EQ(error_word(), c.bit) << c.what;
        EXPECT_EQ(registers(), before) << c.what;
        EXPECT_EQ(uniform_state(), 7u) << c.what;
    }
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(AesExports, BadRegisterIndexIsRefused) {
    put(D, "data");
    put(K, std::string(16, 'k'));
    put(R, "old");
    // Registers run from 0 to 19, so -1 and 20 are the nearest indexes outside. 1 << 30 times 4 no
    // longer fits in 32 bits, which catches a range check made after scaling.
    for (const int32_t bad : {-1, 20, 1 << 30}) {
        EXPECT_EQ(enc_ecb(bad, K, R), -1);
        EXPECT_EQ(enc_ecb(D, bad, R), -1);
        EXPECT_EQ(enc_ecb(D, K, bad), -1);
        EXPECT_EQ(enc_cbc(D, K, bad, R), -1);
        EXPECT_EQ(dec_cbc(D, K, bad), -1);
    }
    EXPECT_EQ(ZP_ENCRYPT_AES_1BLOCK(nullptr, &K, &R), -1);
    EXPECT_EQ(get(R), "old");
    // Unlike codes 1 and 2, -1 sets no error bit.
    EXPECT_EQ(error_word(), 0u);
}

using AesExportVectors = test::EngineTest;
ZELPH_ALL_ENGINES(AesExportVectors);

TEST_P(AesExportVectors, Sp80038aThroughRegisters) {
    const std::string plain = unhex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
        "f69f2445df4f9b17ad2b417be66c3710");
    struct Case {
        const char *key, *ecb, *cbc;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed030688"
         "7b0c785e27e8ad3f8223207104725dd4",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e22229516"
         "3ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eefef7afd2270e2e60adce0ba2face6444e"
         "9a4b41ba738d6c72fb16691603c18e0e",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e0"
         "08b0e27988598881d920a9e64f5615cd"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1beafed1d"
         "23304b7a39f9f3ff067d8d8f9e24ecc7",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
         "b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
    for (const Case& c : cases) {
        put(K, unhex(c.key));
        put(D, plain);
        ASSERT_EQ(enc_ecb(D, K, R), 0);
        // 64 bytes fill four blocks, so a fifth block of pad follows, 80 in all. Its filler bytes
        // come from the uniform source, so only the first 64 bytes can match the published vector.
        EXPECT_EQ(get(R).substr(0, 64), unhex(c.ecb));
        EXPECT_EQ(get(R).size(), 80u);
        // Source and destination are the same register, so this also covers decryption in place.
        ASSERT_EQ(dec_ecb(R, K, R), 0);
        EXPECT_EQ(get(R), plain);
        put(V, iv);
        ASSERT_EQ(enc_cbc(D, K, V, R), 0);
        EXPECT_EQ(get(R).substr(0, 64), unhex(c.cbc));
        // Layout is 64 bytes of data, 16 of pad, then the IV from offset 80.
        EXPECT_EQ(get(R).substr(80), iv);
        ASSERT_EQ(dec_cbc(R, K, R), 0);
        EXPECT_EQ(get(R), plain);
        put(D, plain.substr(0, 16));
        // The single-block export adds no pad: 16 bytes in, 16 out, equal to the first ECB block.
        ASSERT_EQ(enc1(D, K, R), 0);
        EXPECT_EQ(get(R), unhex(c.ecb).substr(0, 16));
        ASSERT_EQ(dec1(R, K, R), 0);
        EXPECT_EQ(get(R), plain.substr(0, 16));
    }
    EXPECT_EQ(error_word(), 0u);
}

TEST(AesExports, LengthsAndEmptyInputs) {
    put(K, std::string(24, 'k'));
    // Pairs of plaintext and ECB output length. The pad is 16 - len % 16 bytes and never empty: 15
    // gets 1 byte and 16 gets a full block, giving 32.
    for (const auto& [len, out] : {std::pair<size_t, size_t>{0, 16}, {15, 16}, {16, 32}, {47, 48}}) {
        put(D, std::string(len, 'x'));
        ASSERT_EQ(enc_ecb(D, K, R), 0);
        EXPECT_EQ(get(R).size(), out);
        put(V, "");
        ASSERT_EQ(enc_cbc(D, K, V, R), 0);  // random IV
        EXPECT_EQ(get(R).size(), out + 16);
        ASSERT_EQ(dec_cbc(R, K, R), 0);
        EXPECT_EQ(get(R), std::string(len, 'x'));
    }
    // Zero bytes and a lone IV both hold no ciphertext block. That counts as success, and the old
    // destination must be replaced by an empty string.
    for (const std::string& in : {std::string(), std::string(16, 'c')}) {
        put(D, in);
        put(R, "old");
        EXPECT_EQ(dec_cbc(D, K, R), 0);
        EXPECT_EQ(get(R), "");
    }
    put(D, "");
    put(R, "old");
    EXPECT_EQ(dec_ecb(D, K, R), 0);
    EXPECT_EQ(get(R), "");
    EXPECT_EQ(error_word(), 0u);
}

// Every way registers can coincide gives what separate registers give (the
// pad draws replayed from one uniform state).
TEST(AesExports, AliasedRegisters) {
    const std::string key(16, 'K');
    auto run = [&](int32_t d, int32_t k, int32_t v, int32_t r, const std::string& data, const std::string& iv,
                   int which) {
        // The key goes in first and a register shared with it is not written again, so a caller
        // that aliases data or IV with the key must pass the key's value as that argument.
        put(k, key);
        if (v != k) put(v, iv);
        if (d != k) put(d, data);
        // Equal states give equal filler: nine bytes of text need 7 pad bytes, 6 of them drawn.
        // Without this the ciphertexts would differ in their last block.
        uniform_set_state(42);
        const int32_t rc = which == 0 ? enc_ecb(d, k, r) : enc_cbc(d, k, v, r);
        EXPECT_EQ(rc, 0);
        return get(r);
    };
    const std::string iv(16, 'I');
    for (const int which : {0, 1}) {
        const std::string separate = run(0, 1, 2, 3, "plaintext", iv, which);
        EXPECT_EQ(run(0, 1, 2, 0, "plaintext", iv, which), separate);                 // data = destination
        EXPECT_EQ(run(0, 1, 2, 1, "plaintext", iv, which), separate);                 // key = destination
        // Data now equals the key's bytes, so the reference has to be recomputed with the same
        // text in separate registers.
        EXPECT_EQ(run(1, 1, 2, 3, key, iv, which), run(0, 1, 2, 3, key, iv, which));  // data = key
        if (which == 1) {
            EXPECT_EQ(run(0, 1, 2, 2, "plaintext", iv, which), separate);  // IV = destination
            EXPECT_EQ(run(0, 1, 1, 3, "plaintext", key, which),
                      run(0, 1, 2, 3, "plaintext", key, which));  // IV = key
        }
    }
    put(1, key);
    put(0, std::string(16, 'p'));
    ASSERT_EQ(enc1(0, 1, 3), 0);
    const std::string c = get(3);
    ASSERT_EQ(enc1(0, 1, 0), 0);
    EXPECT_EQ(get(0), c);
    // Register 0 holds the ciphertext since the in-place call above, and register 1 still holds
    // the key.
    ASSERT_EQ(dec1(0, 1, 1), 0);  // the key register receives the plaintext
    EXPECT_EQ(get(1), std::string(16, 'p'));
}

TEST(AesExports, FailingSystemGeneratorWritesNothing) {
    // The hook is reached only while the generator's read-ahead block is empty, so this test needs
    // a process in which no random IV was made before.
    platform::set_system_random_hook([](void*, size_t) { return false; });
    put(D, "data");
    put(K, std::string(16, 'k'));
    // An empty IV asks for a random one; with a given 16-byte IV no system bytes are needed and
    // the call would succeed.
    put(V, "");
    put(R, "old");
    uniform_set_state(3);
    // AES_Encrypt_CBC throws SystemRandomFailure here; the host gets -1 instead, with the
    // destination and the uniform state as they were.
    EXPECT_EQ(enc_cbc(D, K, V, R), -1);
    EXPECT_EQ(get(R), "old");
    EXPECT_EQ(uniform_state(), 3u);
    EXPECT_EQ(error_word(), 0u);
    // The hook is process-wide, so it must not outlive the test.
    platform::set_system_random_hook(nullptr);
}

}  // namespace
}  // namespace zelph
