// SHA-1 and SHA-256: against OpenSSL at every length up to 300 (every padding
// boundary: 55, 56, 63, 64, 119, 120) and over a few MiB, and the padded
// tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frame/cpu.h"
#include "hash/oracle.h"
#include "support/registers.h"
#include "support/seed.h"

namespace zelph {
namespace {

using namespace test;

TEST(Sha, MatchOpenSslAtEveryLength) {
    std::mt19937_64 rng(test_seed());
    std::vector<size_t> lengths;
    for (size_t i = 0; i <= 300; ++i) lengths.push_back(i);
    for (size_t i : {4096u, 100001u, 1u << 20, (3u << 20) + 55}) lengths.push_back(i);
    std::vector<std::string> messages;
    for (const size_t n : lengths) messages.push_back(random_bytes(rng, n));
    for_each_engine([&] {
        for (const std::string& s : messages) {
            ASSERT_EQ(hex(z_SHA1(s)), hex(openssl_sha1(s))) << "SHA-1, length " << s.size();
            ASSERT_EQ(hex(sha256_of(s)), hex(openssl_sha256(s))) << "SHA-256, length " << s.size();
        }
    });
}

TEST(Sha, CompressionFromTheInitialState) {
    // SHA-256("abc") is one compression of its padded block.
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[63] = 24;
    for_each_engine([&] {
        uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        z_SHA256Compress(h, block);
        std::string d(32, '\0');
        for (int i = 0; i < 8; ++i) store_be32(d.data() + 4 * i, h[i]);
        EXPECT_EQ(hex(d), hex(openssl_sha256("abc")));
    });
}

// Every SHA engine this processor can run is among the sets the digest
// tests run under (a machine with the SHA extensions still tests the AVX,
// SSSE3 and BMI2 engines), and the default is the fastest of them.
TEST(Sha, EveryEngineTheProcessorRunsIsTested) {
    const CpuFeatures& f = cpu_features();
    const bool has_sha = f.sha && f.ssse3 && f.sse41;
    const bool has_avx = f.ssse3 && f.avx && f.bmi2;
    struct Case {
        HashEngine engine;
        bool sha1, sha256;  // whether the processor runs it for each digest
    };
    const Case cases[] = {
        {HashEngine::portable, true, true},    {HashEngine::bmi2, false, f.bmi2},
        {HashEngine::ssse3, f.ssse3, f.ssse3}, {HashEngine::avx, has_avx, has_avx},
        {HashEngine::x86, has_sha, has_sha},
    };
    const std::vector<HashEngines> sets = hash_testing::engine_sets();
    const auto tested = [&](auto member, HashEngine e) {
        return std::any_of(sets.begin(), sets.end(), [&](const HashEngines& s) { return s.*member == e; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine_name(c.engine));
        EXPECT_EQ(tested(&HashEngines::sha1, c.engine), c.sha1);
        EXPECT_EQ(tested(&HashEngines::sha256, c.engine), c.sha256);
    }
    const HashEngines best = hash_testing::available_engines();
    const HashEngine fastest = has_sha   ? HashEngine::x86
                               : has_avx ? HashEngine::avx
                               : f.ssse3 ? HashEngine::ssse3
                                         : HashEngine::portable;
    EXPECT_EQ(best.sha1, fastest);
    EXPECT_EQ(best.sha256, fastest != HashEngine::portable ? fastest : f.bmi2 ? HashEngine::bmi2 : fastest);
    EXPECT_EQ(hash_engines().sha256, best.sha256);
}

TEST(Sha, TailPadsToWholeBlocks) {
    struct Case {
        size_t n, zeros;
    };
    const Case cases[] = {{0, 55}, {3, 52}, {55, 0}, {56, 63}, {63, 56}, {64, 55}, {119, 0}, {120, 63}};
    for (const auto& c : cases) {
        const Bytes t = z_SHA256Tail(c.n);
        ASSERT_EQ(t.size(), 1 + c.zeros + 8) << "length " << c.n;
        EXPECT_EQ((c.n + t.size()) % 64, 0u);
        EXPECT_EQ(static_cast<unsigned char>(t[0]), 0x80);
        EXPECT_EQ(t.substr(1, c.zeros), std::string(c.zeros, '\0'));
        uint64_t bits = 0;
        for (size_t i = t.size() - 8; i < t.size(); ++i) bits = bits << 8 | static_cast<unsigned char>(t[i]);
        EXPECT_EQ(bits, 8 * c.n);
    }
    // The bit count keeps its high word.
    const Bytes big = z_SHA256Tail(size_t{1} << 29);
    EXPECT_EQ(hex(big.substr(big.size() - 8)), "0000000100000000");
}

}  // namespace
}  // namespace zelph
