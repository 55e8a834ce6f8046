// Known-answer tests of the digests: the RFC 1321 A.5 suite for MD5 and the
// FIPS 180 examples for SHA-1 and SHA-256, run through the internal routines.
// Each comparison that fails adds one to the count.
#include <array>
#include <string_view>

#include "convert/convert.h"
#include "hash/hash.h"

namespace zelph {

namespace {

using hash_testing::DigestTest;

struct Vector {
    std::string_view message;  // empty with `million_a` set: one million "a"
    std::string_view digest;   // uppercase hexadecimal
    bool million_a = false;
};

// Test seam: the vector of each test whose expected digest gets one bit
// flipped (-1: none).
std::array<int, 3> corrupted = {-1, -1, -1};

constexpr std::string_view kMsg56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// The long example message of FIPS 180 for SHA-384 and SHA-512, in two
// literals.
constexpr std::string_view kMsg112a = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhij";
constexpr std::string_view kMsg112b = "klmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// Runs digest(message) for every vector and counts the mismatches.
template <size_t N, class Digest>
int32_t run(DigestTest test, const std::array<Vector, N>& vectors, Digest digest) {
    int32_t failures = 0;
    for (size_t i = 0; i < N; ++i) {
        const Vector& v = vectors[i];
        Bytes expected = z_HexToBytes(v.digest);
        if (corrupted[static_cast<size_t>(test)] == static_cast<int>(i)) expected[0] ^= 1;
        const Bytes message = v.million_a ? Bytes(1'000'000, 'a') : Bytes(v.message);
        if (digest(message) != expected) ++failures;
    }
    return failures;
}

}  // namespace

int32_t z_CheckTestVectorsMD5() {
    static constexpr std::array<Vector, 7> kVectors{{
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    }};
    return run(DigestTest::md5, kVectors, md5_of);
}

int32_t z_CheckTestVectorsSHA1() {
    static constexpr std::array<Vector, 3> kVectors{{
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {kMsg56, "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"", "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F", true},
    }};
    return run(DigestTest::sha1, kVectors, z_SHA1);
}

int32_t z_CheckTestVectorsSHA256() {
    const Bytes msg112 = Bytes(kMsg112a) + Bytes(kMsg112b);
    const std::array<Vector, 4> vectors{{
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {kMsg56, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {msg112, "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {"", "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0", true},
    }};
    return run(DigestTest::sha256, vectors, sha256_of);
}

namespace hash_testing {

void corrupt_vector(DigestTest test, int index) noexcept { corrupted[static_cast<size_t>(test)] = index; }

}  // namespace hash_testing

}  // namespace zelph
