// Digests: CRC-32 (ISO-HDLC, reflected 0xEDB88320), MD5 (RFC 1321), SHA-1 and
// SHA-256 (FIPS 180-4), and the known-answer self-tests of the digests.
//
// Every routine reads its message in place and keeps no state between calls.
// CRC-32, SHA-1 and SHA-256 each have a portable engine and an x86 engine
// (carry-less multiplication, SHA extensions), SHA-1 and SHA-256 also one
// with an SSSE3 message schedule; the fastest engine is chosen once from
// CPUID and gives the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/bytes.h"

namespace zelph {

// ---- CRC-32 -----------------------------------------------------------------

// The CRC of n bytes at p, continuing from `previous`, the CRC of the bytes
// before them (0 for a fresh start): feeding a message in pieces and passing
// each result on gives the CRC of the whole.
uint32_t z_CRC32(const void* p, size_t n, uint32_t previous) noexcept;

// ---- MD5 --------------------------------------------------------------------

// RFC 1321 running state: chaining words A..D, the message length in bits
// (low word first), the partial block.
struct MD5_Context {
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
};

void z_MD5Init(MD5_Context& ctx) noexcept;
void z_MD5Update(MD5_Context& ctx, const void* p, size_t n) noexcept;
// Writes the 16-byte digest (A..D little-endian), then zeroes the context.
void z_MD5Final(unsigned char* digest, MD5_Context& ctx) noexcept;
// One compression of the 64-byte block into A..D.
void z_MD5Transform(MD5_Context& ctx, const unsigned char* block) noexcept;

// The 16-byte digest of data: Init, one Update, Final.
Bytes md5_of(BytesView data);

// ---- SHA-1, SHA-256 ---------------------------------------------------------

// The 20-byte SHA-1 digest of data (H0..H4 big-endian).
Bytes z_SHA1(BytesView data);

// Writes the 32-byte SHA-256 digest of n bytes at p (H0..H7 big-endian).
void z_SHA256(const void* p, size_t n, unsigned char* digest) noexcept;

// The 32-byte digest of data through z_SHA256.
Bytes sha256_of(BytesView data);

// One SHA-256 compression of a 64-byte block into the chaining words
// (FIPS 180-4 6.2.2).
void z_SHA256Compress(uint32_t state[8], const unsigned char* block) noexcept;

// What follows an n-byte message in its padded form (the same for SHA-1 and
// SHA-256): 0x80, (55 - n) mod 64 zero bytes, the bit length 8n as 64 bits
// big-endian.
Bytes z_SHA256Tail(size_t n);

// ---- Self-tests -------------------------------------------------------------

// Failure counts of the digest known-answer tests (RFC 1321 A.5, FIPS 180).
int32_t z_CheckTestVectorsMD5();
int32_t z_CheckTestVectorsSHA1();
int32_t z_CheckTestVectorsSHA256();

// ---- Engines ----------------------------------------------------------------

// portable: plain C++; bmi2: the same code built for BMI2 (SHA-256 only,
// where rotations dominate); ssse3: the message schedule in SSE registers,
// the rounds in general registers (SHA-1 and SHA-256); avx: the same built
// for AVX and BMI2; x86: SHA extensions or carry-less multiplication.
enum class HashEngine : uint8_t { portable, bmi2, ssse3, avx, x86 };

struct HashEngines {
    HashEngine crc32, sha1, sha256;
};

// The engines in use, the fastest this processor runs (cpu_features():
// PCLMULQDQ or SHA with SSE4.1, else AVX with BMI2 or SSSE3 for SHA-1 and
// SHA-256, else BMI2 for SHA-256), chosen on first use.
const HashEngines& hash_engines() noexcept;

namespace hash_testing {

// Test-only: the fastest engines this processor runs; every engine set the
// tests should run under (all portable first, then each faster engine this
// processor has); and a switch between them. Choosing an engine the
// processor lacks is refused (returns false).
HashEngines available_engines() noexcept;
std::vector<HashEngines> engine_sets();
bool use_engines(const HashEngines& e) noexcept;

// Test-only: self-test vector `index` (0-based, in the tests' order) of the
// given test compares against a digest with one bit flipped, until reset with
// index -1.
enum class DigestTest : uint8_t { md5, sha1, sha256 };
void corrupt_vector(DigestTest test, int index) noexcept;

}  // namespace hash_testing

// ---- Engine internals (hash/*.cpp only) ----------------------------------------

namespace hash_detail {

// The 64 round constants of SHA-256 (FIPS 180-4 4.2.2).
extern const uint32_t kSha256K[64];

// Compress `blocks` consecutive 64-byte blocks at p into the state.
void sha1_blocks_portable(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept;
void sha256_blocks_portable(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept;
uint32_t crc32_portable(uint32_t crc, const unsigned char* p, size_t n) noexcept;

#if defined(__i386__) || defined(__x86_64__)
void sha1_blocks_x86(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept;
void sha256_blocks_x86(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept;
void sha256_blocks_bmi2(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept;
void sha1_blocks_ssse3(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept;
void sha256_blocks_ssse3(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept;
void sha1_blocks_avx(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept;
void sha256_blocks_avx(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept;
// Folds n bytes into the (uncomplemented) CRC register; n may be any length.
uint32_t crc32_x86(uint32_t crc, const unsigned char* p, size_t n) noexcept;
#endif

// Copies the last n mod 64 message bytes (at `last`) into `tail` and pads
// them (0x80, zeros, the bit length 8n big-endian); returns 64 or 128, the
// length of the padded tail.
size_t padded_tail(const unsigned char* last, size_t n, unsigned char tail[128]) noexcept;

}  // namespace hash_detail

}  // namespace zelph
