// The four digest exports against zlib and OpenSSL, with separate registers
// and with the data register as destination, under every engine.
#include <gtest/gtest.h>

#include <random>

#include "hash/oracle.h"
#include "support/registers.h"
#include "support/seed.h"

namespace zelph {
namespace {

using namespace test;

// Random messages go through each export twice, from register 0 to register 1 and then from
// register 0 onto itself, and each result is compared with an oracle's raw bytes. The oracles
// share one signature, so one table drives all four digests; this adapter gives zlib's integer
// that form, turning 0xCBF43926 into the bytes CB F4 39 26. A separate test passes bad and null
// registers and requires -1 with the destination untouched.
std::string crc_msb_first(std::string_view s) {
    const uint32_t v = zlib_crc(s);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(DigestExports, MatchOraclesInPlaceAndNot) {
    struct Digest {
        const char* name;
        int32_t (*fn)(const int32_t*, const int32_t*);
        std::string (*oracle)(std::string_view);
    };
    const Digest digests[] = {
        {"CRC-32", ZP_HASH_CRC32, crc_msb_first},
        {"MD5", ZP_HASH_MD5, openssl_md5},
        {"SHA-1", ZP_HASH_SHA_1, openssl_sha1},
        {"SHA-256", ZP_HASH_SHA_256, openssl_sha256},
    };
    std::mt19937_64 rng(test_seed());
    for_each_engine([&] {
        // 55 bytes plus the 0x80 byte and the 8-byte count fill one 64-byte block; 56 need a
        // second. 119 and 120 repeat this one block later.
        for (const size_t n : {0u, 1u, 3u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 5000u, 100000u}) {
            const std::string s = random_bytes(rng, n);
            for (const Digest& d : digests) {
                // Reloaded for each digest, because the in-place call below overwrites the
                // message.
                regio::put(0, s);
                const int32_t a = 0, r = 1;
                EXPECT_EQ(d.fn(&a, &r), 0);
                EXPECT_EQ(hex(regio::get(1)), hex(d.oracle(s))) << d.name << ", length " << n;
                EXPECT_EQ(regio::get(0), s) << d.name << ": data register changed";
                EXPECT_EQ(d.fn(&a, &a), 0);
                EXPECT_EQ(hex(regio::get(0)), hex(d.oracle(s))) << d.name << " in place, length " << n;
            }
        }
    });
    EXPECT_EQ(regio::error_word(), 0u);
}

TEST(DigestExports, BadRegisterWritesNothing) {
    regio::put(1, "old");
    for (const auto fn : {ZP_HASH_CRC32, ZP_HASH_MD5, ZP_HASH_SHA_1, ZP_HASH_SHA_256}) {
        // 20 is the first index past the end only while the register file has 20 registers.
        const int32_t bad = -1, high = 20, zero = 0, one = 1;
        EXPECT_EQ(fn(&bad, &one), -1);
        EXPECT_EQ(fn(&zero, &high), -1);
        EXPECT_EQ(fn(nullptr, &one), -1);
        EXPECT_EQ(regio::get(1), "old");
    }
}

}  // namespace
}  // namespace zelph
