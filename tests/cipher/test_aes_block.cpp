// The AES block cipher: the tables, key expansion and the two block routines,
// under every engine, against FIPS-197 Appendix C and OpenSSL.
#include <bit>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/support.h"
#include "support/seed.h"

namespace zelph {
namespace {

using test::unhex;

// These tests expand a key into an AES_Context and then run single 16-byte blocks through it,
// checking the results against published vectors, OpenSSL and the other engine. AES_KeyExpansion
// must come first, because it fills in the rounds, schedules and table references; the block
// routines then take their input and output addresses from the same context. Mode 2 prepares both
// directions and mode 1 only encryption. The engine is a process-wide selection made by
// aes_select_engine, so it must be set before the expansion or block call under test.
AES_Context expanded(int32_t mode, const std::string& key) {
    AES_Context ctx;
    ctx.mode = mode;
    ctx.keyLength = static_cast<int32_t>(key.size());
    ctx.keyAddress = key.data();
    EXPECT_EQ(AES_KeyExpansion(ctx), -1);
    return ctx;
}

// Every field of two contexts (padding bytes aside).
bool same_context(const AES_Context& a, const AES_Context& b) {
    // The key address is compared as a pointer, so two contexts match only when both were expanded
    // from the same buffer, not merely from equal bytes. The schedules are compared by content.
    return a.mode == b.mode && a.rounds == b.rounds && a.keyLength == b.keyLength &&
           a.keyAddress == b.keyAddress && a.inputAddress == b.inputAddress &&
           a.outputAddress == b.outputAddress && a.scheduleWords == b.scheduleWords &&
           std::memcmp(a.encKeys, b.encKeys, sizeof a.encKeys) == 0 &&
           std::memcmp(a.decKeys, b.decKeys, sizeof a.decKeys) == 0 && a.sbox == b.sbox &&
           a.invSbox == b.invSbox && a.Te0 == b.Te0 && a.Te1 == b.Te1 && a.Te2 == b.Te2 && a.Te3 == b.Te3 &&
           a.Td0 == b.Td0 && a.Td1 == b.Td1 && a.Td2 == b.Td2 && a.Td3 == b.Td3 && a.Rcon == b.Rcon;
}

// One block through AES_EncryptBlock or AES_DecryptBlock.
std::string block_call(const AES_Context& ctx, const std::string& in, bool decrypt) {
    std::string out(16, '\0');
    // The addresses go into a copy, so one expanded context can serve many calls without keeping
    // pointers to buffers that are gone.
    AES_Context c = ctx;
    c.inputAddress = in.data();
    c.outputAddress = out.data();
    if (decrypt)
        AES_DecryptBlock(c);
    else
        AES_EncryptBlock(c);
    return out;
}

std::string encrypt_block(const AES_Context& ctx, const std::string& in) {
    return block_call(ctx, in, false);
}
std::string decrypt_block(const AES_Context& ctx, const std::string& in) { return block_call(ctx, in, true); }

TEST(AesTables, BadKeyLengthChangesNothingAndBuildsNoTables) {
    for (const int32_t len : {0, 15, 17, 31, 33, -16, 64}) {
        // The buffer is as long as the largest length tried, so the length alone is what makes the
        // call fail.
        const std::string key(64, 'k');
        AES_Context ctx;
        ctx.mode = 2;
        ctx.keyLength = len;
        ctx.keyAddress = key.data();
        // A marker in the schedule reveals an expansion that clears or partly fills the context
        // before it rejects the length.
        ctx.encKeys[5] = 0xDEADBEEF;
        const AES_Context before = ctx;
        EXPECT_EQ(AES_KeyExpansion(ctx), 0) << len;
        EXPECT_TRUE(same_context(before, ctx)) << len;
    }
    // This holds only while nothing in the process has expanded a valid key, so the test must run
    // before those that do. The valid expansion that follows shows the flag changing.
    EXPECT_FALSE(aes_tables_built());
    expanded(1, std::string(16, '\0'));
    EXPECT_TRUE(aes_tables_built());
}

TEST(AesTables, EntriesFollowFromTheSbox) {
    const AES_Context c = expanded(2, std::string(16, '\0'));
    // The entry packs multiples of the S-box value 0x63 in the AES field: twice it is 0xC6, three
    // times it is 0xA5, which gives C6 63 63 A5.
    EXPECT_EQ(c.Te0[0], 0xC66363A5u);
    EXPECT_EQ(c.Td0[0], 0x51F4A750u);
    EXPECT_EQ(c.sbox[0], 0x63);
    EXPECT_EQ(c.invSbox[0], 0x52);
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(c.invSbox[c.sbox[x]], x);
        // The other three tables hold the same word turned by whole bytes: Te0[0] = 0xC66363A5
        // becomes 0xA5C66363 in Te1[0].
        EXPECT_EQ(c.Te1[x], std::rotr(c.Te0[x], 8));
        EXPECT_EQ(c.Te2[x], std::rotr(c.Te0[x], 16));
        EXPECT_EQ(c.Te3[x], std::rotr(c.Te0[x], 24));
        EXPECT_EQ(c.Td1[x], std::rotr(c.Td0[x], 8));
        EXPECT_EQ(c.Td2[x], std::rotr(c.Td0[x], 16));
        EXPECT_EQ(c.Td3[x], std::rotr(c.Td0[x], 24));
    }
    const uint32_t rcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};
    // Each constant is double the last in the AES field, so 0x80 is followed by 0x1B. It sits in
    // the top byte because schedule words are read big-endian.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.Rcon[i], rcon[i] << 24);
}

using AesBlock = test::EngineTest;
ZELPH_ALL_ENGINES(AesBlock);

// FIPS-197 Appendix C.1, C.2, C.3.
TEST_P(AesBlock, Fips197AppendixC) {
    struct Case {
        const char *key, *cipher;
        int32_t rounds;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089", 14},
    };
    const std::string plain = unhex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        const std::string key = unhex(c.key);
        const AES_Context ctx = expanded(2, key);
        EXPECT_EQ(ctx.rounds, c.rounds);
        // There is one four-word round key more than there are rounds: 10, 12 and 14 rounds give
        // 44, 52 and 60 words.
        EXPECT_EQ(ctx.scheduleWords, 4 * (c.rounds + 1));
        EXPECT_EQ(encrypt_block(ctx, plain), unhex(c.cipher)) << c.key;
        EXPECT_EQ(decrypt_block(ctx, unhex(c.cipher)), plain) << c.key;
        // In place: input and output at one address.
        std::string buf = plain;
        AES_Context inplace = ctx;
        inplace.inputAddress = buf.data();
        inplace.outputAddress = buf.data();
        // With shared addresses the routine has to finish reading the block before it writes over
        // it. The same context then reverses the step, as mode 2 filled both schedules.
        AES_EncryptBlock(inplace);
        EXPECT_EQ(buf, unhex(c.cipher));
        AES_DecryptBlock(inplace);
        EXPECT_EQ(buf, plain);
    }
}

TEST_P(AesBlock, ScheduleShapeAndUnusedWordsZero) {
    for (const size_t len : {16u, 24u, 32u}) {
        std::string key(len, '\0');
        // The bytes are all different, so a swapped or misplaced key byte shows up in the word
        // comparison below.
        for (size_t i = 0; i < len; ++i) key[i] = static_cast<char>(0x11 * i + 3);
        AES_Context ctx;
        ctx.mode = 2;
        ctx.keyLength = static_cast<int32_t>(len);
        ctx.keyAddress = key.data();
        // Both arrays start with a nonzero pattern, so the zeros checked later must have been
        // written by the expansion itself.
        for (auto& w : ctx.encKeys) w = 0xA5A5A5A5;
        for (auto& w : ctx.decKeys) w = 0xA5A5A5A5;
        ASSERT_EQ(AES_KeyExpansion(ctx), -1);
        const int nr = ctx.rounds;
        for (int j = 0; j < 4; ++j) {
            // Decryption uses the round keys in reverse order. With 10 rounds, words 40 to 43 of
            // the encryption schedule come first and words 0 to 3 come last, both unchanged.
            EXPECT_EQ(ctx.decKeys[j], ctx.encKeys[4 * nr + j]);
            EXPECT_EQ(ctx.decKeys[4 * nr + j], ctx.encKeys[j]);
        }
        // The schedule opens with the key itself: the bytes 03 14 25 36 become the word
        // 0x03142536.
        for (size_t i = 0; i < len / 4; ++i) EXPECT_EQ(ctx.encKeys[i], load_be32(key.data() + 4 * i));
        for (int i = ctx.scheduleWords; i < 64; ++i) {
            EXPECT_EQ(ctx.encKeys[i], 0u);
            EXPECT_EQ(ctx.decKeys[i], 0u);
        }
        // Mode 1 leaves the decryption schedule zero.
        ctx.mode = 1;
        // The context still holds the decryption schedule of the mode 2 run, so zeros here mean
        // that mode 1 clears it rather than skipping it.
        ASSERT_EQ(AES_KeyExpansion(ctx), -1);
        for (const uint32_t w : ctx.decKeys) EXPECT_EQ(w, 0u);
    }
}

TEST_P(AesBlock, RandomKeysAndBlocksAgreeWithOpenSsl) {
    std::mt19937_64 rng(test::test_seed());
    for (int i = 0; i < 300; ++i) {
        // The remainder cycles through 16, 24 and 32 bytes, which gives each key length 100
        // rounds.
        const size_t len = 16 + 8 * static_cast<size_t>(i % 3);
        const std::string key = test::random_bytes(rng, len);
        const std::string block = test::random_bytes(rng, 16);
        const AES_Context ctx = expanded(2, key);
        const std::string c = encrypt_block(ctx, block);
        ASSERT_EQ(c, test::openssl_aes(true, false, key, block)) << i;
        ASSERT_EQ(decrypt_block(ctx, c), block) << i;
    }
}

// Hosts get the constant-time engine wherever the processor has it.
TEST(AesEngines, DefaultIsAesNiWhereAvailable) {
    // This reads the current selection, so it sees the default only if no earlier test has
    // switched engines. The plain test that switches stands below, and gtest registers the
    // parameterised ones after the plain ones.
    EXPECT_EQ(aes_engine(), aes_engine_available(AesEngine::aesni) ? AesEngine::aesni : AesEngine::table);
    EXPECT_TRUE(aes_engine_available(AesEngine::table));
}

// The engines fill the context identically (the AES-NI engine expands the key
// with its own instructions).
TEST(AesEngines, SameScheduleFromBothEngines) {
    if (!aes_engine_available(AesEngine::aesni)) GTEST_SKIP() << "no AES instructions";
    std::mt19937_64 rng(test::test_seed());
    for (int i = 0; i < 60; ++i) {
        const std::string key = test::random_bytes(rng, 16 + 8 * static_cast<size_t>(i % 3));
        ASSERT_TRUE(aes_select_engine(AesEngine::table));
        // Both expansions use the same key string, which same_context needs for its address
        // comparison. Each engine is selected right before its own expansion.
        const AES_Context a = expanded(2, key);
        ASSERT_TRUE(aes_select_engine(AesEngine::aesni));
        const AES_Context b = expanded(2, key);
        EXPECT_TRUE(same_context(a, b)) << i;
    }
}

}  // namespace
}  // namespace zelph
