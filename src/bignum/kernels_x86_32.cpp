// The SSE2 and AVX2 engines of the column kernels (kernels_x86_32.h): the
// vector helpers of each engine, then kernels_x86_32_columns.h for each.
#include "bignum/kernels_x86_32.h"

#ifdef ZELPH_KERNELS_X86_32

#include <immintrin.h>

#include <cstdint>

namespace zelph::limbs::x86_32 {

namespace {

// Lanes of the widest engine; kAboveMask + 2 kMaxLanes - 1 - d holds d + 1
// zero lanes, then all-ones lanes (0 <= d < 2 kMaxLanes - 1).
constexpr size_t kMaxLanes = 4;
constexpr uint64_t kAboveMask[4 * kMaxLanes] = {0,     0,     0,     0,     0,     0,     0,     0,
                                                ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};

}  // namespace

// Each helper works on the lanes of one vector type; the 32-bit products are
// PMULUDQ, which reads the low 32 bits of each 64-bit lane.

namespace sse2 {
namespace {

#define ZELPH_VEC __attribute__((target("sse2")))
using V = __m128i;
constexpr size_t kW = 2;

ZELPH_VEC inline V vload(const uint64_t* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const V*>(p));
}
ZELPH_VEC inline void vstore(uint64_t* p, V v) noexcept { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
ZELPH_VEC inline V vbroadcast(limb_t b) noexcept { return _mm_set1_epi32(static_cast<int>(b)); }
ZELPH_VEC inline V vzero(V) noexcept { return _mm_setzero_si128(); }
ZELPH_VEC inline V vmul(V a, V b) noexcept { return _mm_mul_epu32(a, b); }
ZELPH_VEC inline V vadd(V a, V b) noexcept { return _mm_add_epi64(a, b); }
ZELPH_VEC inline V vsub(V a, V b) noexcept { return _mm_sub_epi64(a, b); }
ZELPH_VEC inline V vshl32(V a) noexcept { return _mm_slli_epi64(a, 32); }
// The 32-bit words of the low / high half of v, zero-extended to 64-bit lanes.
ZELPH_VEC inline V vzext_lo(V v) noexcept { return _mm_unpacklo_epi32(v, _mm_setzero_si128()); }
ZELPH_VEC inline V vzext_hi(V v) noexcept { return _mm_unpackhi_epi32(v, _mm_setzero_si128()); }
ZELPH_VEC inline V vand(V a, V b) noexcept { return _mm_and_si128(a, b); }
ZELPH_VEC inline V vhi(V p) noexcept { return _mm_srli_epi64(p, 32); }

}  // namespace

#include "bignum/kernels_x86_32_columns.h"

// Each limb: q = a[i] b + (the limb's own term) + carry in one lane, the low
// half stored, the high half the next carry (below 2^64: (B - 1)^2 + 2 (B -
// 1) < B^2). For submul_1 the limb's term is ~r[i]: then q = a[i] b + carry
// + B - 1 - r[i], whose low half is the complement of r[i] - a[i] b - carry
// and whose high half is the borrow.
ZELPH_VEC limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    const V bv = _mm_cvtsi32_si128(static_cast<int>(b));
    V carry = _mm_setzero_si128();
    for (size_t i = 0; i < n; ++i) {
        const V q = _mm_add_epi64(_mm_mul_epu32(_mm_cvtsi32_si128(static_cast<int>(a[i])), bv), carry);
        r[i] = static_cast<limb_t>(_mm_cvtsi128_si32(q));
        carry = _mm_srli_epi64(q, 32);
    }
    return static_cast<limb_t>(_mm_cvtsi128_si32(carry));
}

ZELPH_VEC limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    const V bv = _mm_cvtsi32_si128(static_cast<int>(b));
    V carry = _mm_setzero_si128();
    for (size_t i = 0; i < n; ++i) {
        const V p = _mm_mul_epu32(_mm_cvtsi32_si128(static_cast<int>(a[i])), bv);
        const V q = _mm_add_epi64(_mm_add_epi64(p, _mm_cvtsi32_si128(static_cast<int>(r[i]))), carry);
        r[i] = static_cast<limb_t>(_mm_cvtsi128_si32(q));
        carry = _mm_srli_epi64(q, 32);
    }
    return static_cast<limb_t>(_mm_cvtsi128_si32(carry));
}

ZELPH_VEC limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    const V bv = _mm_cvtsi32_si128(static_cast<int>(b));
    V carry = _mm_setzero_si128();
    for (size_t i = 0; i < n; ++i) {
        const V p = _mm_mul_epu32(_mm_cvtsi32_si128(static_cast<int>(a[i])), bv);
        const V q = _mm_add_epi64(_mm_add_epi64(p, _mm_cvtsi32_si128(static_cast<int>(~r[i]))), carry);
        r[i] = ~static_cast<limb_t>(_mm_cvtsi128_si32(q));
        carry = _mm_srli_epi64(q, 32);
    }
    return static_cast<limb_t>(_mm_cvtsi128_si32(carry));
}

#undef ZELPH_VEC

}  // namespace sse2

namespace avx2 {
namespace {

#define ZELPH_VEC __attribute__((target("avx2")))
using V = __m256i;
constexpr size_t kW = 4;

ZELPH_VEC inline V vload(const uint64_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
}
ZELPH_VEC inline void vstore(uint64_t* p, V v) noexcept { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
ZELPH_VEC inline V vbroadcast(limb_t b) noexcept { return _mm256_set1_epi32(static_cast<int>(b)); }
ZELPH_VEC inline V vzero(V) noexcept { return _mm256_setzero_si256(); }
ZELPH_VEC inline V vmul(V a, V b) noexcept { return _mm256_mul_epu32(a, b); }
ZELPH_VEC inline V vadd(V a, V b) noexcept { return _mm256_add_epi64(a, b); }
ZELPH_VEC inline V vsub(V a, V b) noexcept { return _mm256_sub_epi64(a, b); }
ZELPH_VEC inline V vshl32(V a) noexcept { return _mm256_slli_epi64(a, 32); }
ZELPH_VEC inline V vzext_lo(V v) noexcept { return _mm256_cvtepu32_epi64(_mm256_castsi256_si128(v)); }
ZELPH_VEC inline V vzext_hi(V v) noexcept { return _mm256_cvtepu32_epi64(_mm256_extracti128_si256(v, 1)); }
ZELPH_VEC inline V vand(V a, V b) noexcept { return _mm256_and_si256(a, b); }
ZELPH_VEC inline V vhi(V p) noexcept { return _mm256_srli_epi64(p, 32); }

}  // namespace

#include "bignum/kernels_x86_32_columns.h"
#undef ZELPH_VEC

}  // namespace avx2

}  // namespace zelph::limbs::x86_32

#endif  // ZELPH_KERNELS_X86_32
