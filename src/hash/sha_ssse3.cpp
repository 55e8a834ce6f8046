// SHA-1 and SHA-256 for processors without the SHA extensions: the message
// schedule in SSE registers, the rounds in general registers
// (sha_simd_engine.h). Built twice: for SSSE3, and for AVX with BMI2, whose
// three-operand vector instructions and RORX save the register copies of
// the SSSE3 build.
#include "hash/hash.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include "hash/sha_rounds.h"

#define ZELPH_SHA_TARGET __attribute__((target("ssse3")))
#define ZELPH_SHA_ENGINE ssse3_build
#include "hash/sha_simd_engine.h"
#undef ZELPH_SHA_TARGET
#undef ZELPH_SHA_ENGINE

#define ZELPH_SHA_TARGET __attribute__((target("avx,bmi2")))
#define ZELPH_SHA_ENGINE avx_build
#include "hash/sha_simd_engine.h"
#undef ZELPH_SHA_TARGET
#undef ZELPH_SHA_ENGINE

namespace zelph::hash_detail {

void sha1_blocks_ssse3(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept {
    ssse3_build::sha1_blocks(state, p, blocks);
}
void sha256_blocks_ssse3(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept {
    ssse3_build::sha256_blocks(state, p, blocks);
}
void sha1_blocks_avx(uint32_t state[5], const unsigned char* p, size_t blocks) noexcept {
    avx_build::sha1_blocks(state, p, blocks);
}
void sha256_blocks_avx(uint32_t state[8], const unsigned char* p, size_t blocks) noexcept {
    avx_build::sha256_blocks(state, p, blocks);
}

}  // namespace zelph::hash_detail

#endif
