// CRC-32 and MD5: against zlib and OpenSSL over every short length and long
// random messages, continued and split computations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "hash/oracle.h"
#include "support/registers.h"
#include "support/seed.h"

namespace zelph {
namespace {

using namespace test;

// Short lengths cover every position of the last byte in a word, a slice of
// eight and a 64-byte block; long ones the bulk loops.
std::vector<size_t> lengths() {
    std::vector<size_t> n;
    for (size_t i = 0; i <= 300; ++i) n.push_back(i);
    for (size_t i : {1000u, 4095u, 4096u, 65537u, 1u << 20, (3u << 20) + 13}) n.push_back(i);
    return n;
}

TEST(Crc32, MatchesZlibAtEveryLength) {
    std::mt19937_64 rng(test_seed());
    for_each_engine([&] {
        for (const size_t n : lengths()) {
            const std::string s = random_bytes(rng, n);
            ASSERT_EQ(z_CRC32(s.data(), s.size(), 0), zlib_crc(s)) << "length " << n;
        }
    });
}

TEST(Crc32, ContinuesAcrossRandomSplitPoints) {
    std::mt19937_64 rng(test_seed());
    for_each_engine([&] {
        for (int trial = 0; trial < 200; ++trial) {
            const std::string s = random_bytes(rng, rng() % 5000);
            uint32_t c = 0;
            for (size_t pos = 0; pos < s.size();) {
                const size_t piece = std::min<size_t>(s.size() - pos, rng() % 300);
                c = z_CRC32(s.data() + pos, piece, c);
                pos += piece;
            }
            ASSERT_EQ(c, zlib_crc(s)) << "length " << s.size();
            // Any starting value continues like zlib's.
            const auto prev = static_cast<uint32_t>(rng());
            ASSERT_EQ(z_CRC32(s.data(), s.size(), prev), zlib_crc(s, prev));
        }
    });
}

TEST(Crc32, ExportStoresMostSignificantByteFirst) {
    struct Case {
        std::string data, want;
    };
    const Case cases[] = {
        {"", std::string(4, '\0')},
        {"123456789", "\xCB\xF4\x39\x26"},
        {"a", "\xE8\xB7\xBE\x43"},
    };
    for (const auto& c : cases) {
        regio::put(0, c.data);
        const int32_t a = 0, r = 1;
        EXPECT_EQ(ZP_HASH_CRC32(&a, &r), 0);
        EXPECT_EQ(regio::get(1), c.want) << c.data;
        EXPECT_EQ(regio::get(0), c.data) << "data register changed";
    }
    EXPECT_EQ(regio::error_word(), 0u);
}

std::string md5_pieces(std::string_view s, std::mt19937_64& rng, size_t max_piece) {
    MD5_Context ctx;
    z_MD5Init(ctx);
    for (size_t pos = 0; pos < s.size();) {
        const size_t piece = std::min<size_t>(s.size() - pos, rng() % (max_piece + 1));
        z_MD5Update(ctx, s.data() + pos, piece);
        pos += piece;
    }
    std::string d(16, '\0');
    z_MD5Final(reinterpret_cast<unsigned char*>(d.data()), ctx);
    return d;
}

TEST(Md5, MatchesOpenSslAtEveryLength) {
    std::mt19937_64 rng(test_seed());
    for (const size_t n : lengths()) {
        const std::string s = random_bytes(rng, n);
        ASSERT_EQ(hex(md5_pieces(s, rng, s.size())), hex(openssl_md5(s))) << "length " << n;
    }
}

TEST(Md5, UpdatesInPiecesMatchOneUpdate) {
    // Pieces of 0..130 bytes put the buffer's fill level everywhere, fills
    // and overruns it, and mix buffered and in-place blocks.
    std::mt19937_64 rng(test_seed());
    for (int trial = 0; trial < 300; ++trial) {
        const std::string s = random_bytes(rng, rng() % 1500);
        ASSERT_EQ(hex(md5_pieces(s, rng, 130)), hex(openssl_md5(s))) << "length " << s.size();
    }
}

TEST(Md5, FinalZeroesTheContext) {
    MD5_Context ctx;
    z_MD5Init(ctx);
    z_MD5Update(ctx, "abc", 3);
    unsigned char digest[16];
    z_MD5Final(digest, ctx);
    const MD5_Context zero{};
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Md5, TransformIsOneCompression) {
    // The RFC 1321 digest of the empty message is one compression of the
    // padding block 80 00 .. 00 from the initial state.
    MD5_Context ctx;
    z_MD5Init(ctx);
    unsigned char block[64] = {0x80};
    z_MD5Transform(ctx, block);
    std::string d(16, '\0');
    for (int i = 0; i < 4; ++i) store_le32(d.data() + 4 * i, ctx.state[i]);
    EXPECT_EQ(hex(d), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace zelph
