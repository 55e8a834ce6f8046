// Independent answers for the digest tests: zlib's crc32 and OpenSSL's EVP
// digests; and the engine sets every test runs under.
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hash/hash.h"
#include "support/bytes.h"

namespace zelph::test {

inline uint32_t zlib_crc(std::string_view s, uint32_t previous = 0) {
    // zlib takes a 32-bit length; feed long inputs in pieces.
    uLong c = previous;
    while (!s.empty()) {
        const size_t n = std::min<size_t>(s.size(), 1u << 30);
        c = crc32(c, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(n));
        s.remove_prefix(n);
    }
    return static_cast<uint32_t>(c);
}

inline std::string evp(const EVP_MD* md, std::string_view s) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EXPECT_EQ(EVP_Digest(s.data(), s.size(), out, &len, md, nullptr), 1);
    return std::string(reinterpret_cast<const char*>(out), len);
}
inline std::string openssl_md5(std::string_view s) { return evp(EVP_md5(), s); }
inline std::string openssl_sha1(std::string_view s) { return evp(EVP_sha1(), s); }
inline std::string openssl_sha256(std::string_view s) { return evp(EVP_sha256(), s); }

inline const char* engine_name(HashEngine e) {
    switch (e) {
        case HashEngine::portable:
            return "portable";
        case HashEngine::bmi2:
            return "bmi2";
        case HashEngine::ssse3:
            return "ssse3";
        case HashEngine::avx:
            return "avx";
        case HashEngine::x86:
            return "x86";
    }
    return "?";
}

// Runs body() under every engine set, each in a SCOPED_TRACE naming it.
template <class Body>
void for_each_engine(Body&& body) {
    for (const HashEngines& e : hash_testing::engine_sets()) {
        ASSERT_TRUE(hash_testing::use_engines(e));
        SCOPED_TRACE(std::string("engines crc32 ") + engine_name(e.crc32) + ", sha1 " + engine_name(e.sha1) +
                     ", sha256 " + engine_name(e.sha256));
        body();
    }
}

}  // namespace zelph::test
