// Shared pieces of the cipher tests: OpenSSL's libcrypto as the independent
// oracle (raw AES without padding, RC4), the engines to run every AES test
// under, and a capture of the message boxes.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "frame/platform.h"
#include "support/bytes.h"

namespace zelph::test {

// OpenSSL's AES in ECB or CBC over whole blocks, no padding.
inline std::string openssl_aes(bool encrypt, bool cbc, std::string_view key, std::string_view data,
                               std::string_view iv = {}) {
    const EVP_CIPHER* c = nullptr;
    switch (key.size()) {
        case 16:
            c = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
            break;
        case 24:
            c = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
            break;
        default:
            c = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
            break;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(data.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = cbc ? reinterpret_cast<const unsigned char*>(iv.data()) : nullptr;
    EXPECT_EQ(EVP_CipherInit_ex(ctx, c, nullptr, k, v, encrypt ? 1 : 0), 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())),
        1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2), 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// OpenSSL's RC4 over data under key (any length from 1).
inline std::string openssl_rc4(std::string_view key, std::string_view data) {
    RC4_KEY k;
    RC4_set_key(&k, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    std::string out(data.size(), '\0');
    RC4(&k, data.size(), reinterpret_cast<const unsigned char*>(data.data()),
        reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

}  // namespace zelph::test

namespace zelph {
// Engine names in test output.
inline void PrintTo(AesEngine e, std::ostream* os) { *os << (e == AesEngine::table ? "table" : "aesni"); }
}  // namespace zelph

namespace zelph::test {

inline std::vector<AesEngine> available_engines() {
    std::vector<AesEngine> v{AesEngine::table};
    if (aes_engine_available(AesEngine::aesni)) v.push_back(AesEngine::aesni);
    return v;
}

inline std::string engine_name(const ::testing::TestParamInfo<AesEngine>& info) {
    return info.param == AesEngine::table ? "table" : "aesni";
}

// Tests parameterised by the AES engine: each runs under every engine this
// processor has.
class EngineTest : public ::testing::TestWithParam<AesEngine> {
protected:
    void SetUp() override { ASSERT_TRUE(aes_select_engine(GetParam())); }
};

#define ZELPH_ALL_ENGINES(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(::zelph::test::available_engines()), \
                             ::zelph::test::engine_name)

// Message boxes shown while the object lives, as (text, caption).
class MessageCapture {
public:
    MessageCapture() {
        platform::set_message_hook([this](std::string_view text, std::string_view caption) {
            seen.emplace_back(std::string(text), std::string(caption));
        });
    }
    ~MessageCapture() { platform::set_message_hook(nullptr); }
    std::vector<std::pair<std::string, std::string>> seen;
};

}  // namespace zelph::test
