// Huge products by number-theoretic transform over three word-size primes.
//
// The operands are cut into coefficients of b bits, 64 <= b < 128 (see
// Plan: 64, or wider where that makes the transform shorter), and their
// cyclic convolution of length N = 2^k or 3 2^k at or above the product's
// coefficient count (or of length 2^k and a short one for the top
// coefficients) is computed modulo three primes p = c 2^k + 1 between 2^61
// and 2^62. Every
// coefficient of the product of the polynomials is below min(an, bn) 2^2b
// <= 2^185 < p1 p2 p3 (an and bn counted in coefficients here), so the
// Chinese remainder theorem (Garner's form) gives it exactly; the
// coefficients, three words each, are then added at their bit offsets.
//
// Per prime: forward transforms by decimation in frequency (natural order
// in, bit-reversed out), the pointwise product, and the inverse by decimation
// in time (bit-reversed in, natural out), so no permutation pass is needed.
// Both transforms recurse on quarters until a block fits the cache and run
// the stages there, two radix-2 stages per pass over the data (with AVX2,
// four butterflies at a time), below one radix-3 stage for lengths 3 2^k.
//
// Arithmetic mod p (p < 2^62, so 4p fits a word): the butterflies use
// Harvey's lazy reduction (values kept in [0, 2p) or [0, 4p), "Faster
// arithmetic for number-theoretic transforms", 2014) and Shoup's product by
// the twiddles (see Transform). Elsewhere (the pointwise products, the
// set-up, the CRT) Montgomery multiplication, which needs no division:
// t = hi(x y) - hi(m p) + p with m = lo(x y) p^-1 mod 2^64 lies in [0, 2p)
// whenever x y < p 2^64.
//
// Scratch: one transform-length array per operand, N twiddle pairs (M + 3M
// for a length 3M) and the residues of two or three primes (one word
// per coefficient of the product), freed on return.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "bignum/limbs.h"
#include "frame/cpu.h"

// The four-at-a-time butterflies (AVX2) on x86-64, but not on Windows,
// where GCC does not keep 32-byte stack slots of vector spills aligned.
#if defined(__x86_64__) && !defined(_WIN32)
#define ZELPH_NTT_AVX2 1
#include <immintrin.h>
#else
#define ZELPH_NTT_AVX2 0
#endif

namespace zelph::limbs {

namespace {

using u64 = uint64_t;

// ---- 64 x 64 -> 128-bit products -------------------------------------------------

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;
inline u64 mul_hi(u64 a, u64 b) noexcept { return static_cast<u64>((u128(a) * b) >> 64); }
inline void mul_wide(u64 a, u64 b, u64& lo, u64& hi) noexcept {
    const u128 p = u128(a) * b;
    lo = static_cast<u64>(p);
    hi = static_cast<u64>(p >> 64);
}
#else
// Four 32 x 32-bit products (32-bit targets).
inline void mul_wide(u64 a, u64 b, u64& lo, u64& hi) noexcept {
    const u64 a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
    const u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const u64 mid = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
    lo = (mid << 32) | uint32_t(p00);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}
inline u64 mul_hi(u64 a, u64 b) noexcept {
    u64 lo, hi;
    mul_wide(a, b, lo, hi);
    return hi;
}
#endif

// ---- One prime -------------------------------------------------------------------

struct Prime {
    u64 p;
    u64 generator;  // a primitive root mod p
};

// p = c 2^k + 1 with 2^61 < p < 2^62, k = 46, 42, 42 and c divisible by 3:
// 3 2^42 divides every p - 1, far beyond any transform length an address
// space allows.
constexpr std::array<Prime, 3> kPrimes{{
    {0x3fffc00000000001, 11},
    {0x3fff540000000001, 5},
    {0x3fff840000000001, 19},
}};
constexpr unsigned kTwoAdicity = 42;

// Arithmetic modulo one prime p, Montgomery radix R = 2^64.
struct Field {
    u64 p, p2;   // p, 2p
    u64 pinv;    // p^-1 mod 2^64
    u64 r1, r2;  // R mod p, R^2 mod p

    explicit Field(u64 prime) noexcept : p(prime), p2(2 * prime) {
        u64 inv = prime;  // Newton: correct to 3 bits, doubling each step
        for (int i = 0; i < 5; ++i) inv *= 2 - prime * inv;
        pinv = inv;
        r1 = (0 - prime) % prime;
        // R^2 = R * R: doubling R mod p 64 times.
        u64 x = r1;
        for (int i = 0; i < 64; ++i) {
            x = x >= p - x ? x - (p - x) : x + x;
        }
        r2 = x;
    }

    // x y / R mod p in [0, 2p), for x y < p R.
    u64 mont(u64 x, u64 y) const noexcept {
        u64 lo, hi;
        mul_wide(x, y, lo, hi);
        const u64 m = lo * pinv;
        return hi - mul_hi(m, p) + p;
    }
    // [0, 2p) -> [0, p)
    u64 reduce(u64 x) const noexcept { return x >= p ? x - p : x; }
    // x mod p in [0, p) for any word x (8p > 2^64).
    u64 full(u64 x) const noexcept {
        if (x >= 2 * p2) x -= 2 * p2;
        if (x >= p2) x -= p2;
        return reduce(x);
    }
    u64 to_mont(u64 x) const noexcept { return reduce(mont(x, r2)); }         // x R mod p
    u64 mont_mul(u64 x, u64 y) const noexcept { return reduce(mont(x, y)); }  // both in Montgomery form
    u64 mont_pow(u64 x, u64 e) const noexcept {                               // x^e, Montgomery form
        u64 acc = r1;
        for (; e != 0; e >>= 1) {
            if (e & 1) acc = mont_mul(acc, x);
            x = mont_mul(x, x);
        }
        return acc;
    }
};

// ---- Four butterflies at a time (AVX2) --------------------------------------------
//
// The j-loops of dif4 and dit4 on four consecutive j, one 64-bit lane each.
// AVX2 has no 64 x 64-bit product, so Shoup's x w - hi(x w') p is built of
// 32 x 32-bit ones (VPMULUDQ): three for the low word of x w, four for the
// high word of x w', and one for hi p = hi + (hi c mod 2^(64 - k)) 2^k, as
// p = c 2^k + 1 with 64 - k <= 32. Every value equals the scalar loops' one,
// representative included.

#if ZELPH_NTT_AVX2

namespace avx2 {

using V = __m256i;

struct Consts {
    V p2, c, mask32;
    __m128i k;
};

#define ZELPH_AVX2 __attribute__((target("avx2"))) inline

ZELPH_AVX2 Consts consts(u64 p) {
    const unsigned k = std::countr_zero(p - 1);
    return {_mm256_set1_epi64x(static_cast<long long>(2 * p)),
            _mm256_set1_epi64x(static_cast<long long>((p - 1) >> k)), _mm256_set1_epi64x(0xffffffff),
            _mm_cvtsi32_si128(static_cast<int>(k))};
}

ZELPH_AVX2 V load(const u64* x) { return _mm256_loadu_si256(reinterpret_cast<const V*>(x)); }
ZELPH_AVX2 void store(u64* x, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(x), v); }

// [0, 4p) -> [0, 2p): t - 2p where that is not negative (2p < 2^63).
ZELPH_AVX2 V low(V t, const Consts& k) {
    const V d = _mm256_sub_epi64(t, k.p2);
    return _mm256_castpd_si256(
        _mm256_blendv_pd(_mm256_castsi256_pd(d), _mm256_castsi256_pd(t), _mm256_castsi256_pd(d)));
}
ZELPH_AVX2 V add(V x, V y) { return _mm256_add_epi64(x, y); }
// x - y + 2p
ZELPH_AVX2 V sub2p(V x, V y, const Consts& k) { return _mm256_add_epi64(_mm256_sub_epi64(x, y), k.p2); }

// Four twiddle pairs: e[0 .. 8) in ascending order of j (kImm 0xD8), or
// e[0 .. 8) holding the pairs of j + 3, .., j (kImm 0x27).
template <int kImm>
struct Twiddles {
    V w, q;
    ZELPH_AVX2 explicit Twiddles(const u64* e) {
        const V a = load(e), b = load(e + 4);
        w = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), kImm);
        q = _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), kImm);
    }
};

// x w mod p in [0, 2p) for any x, lane by lane (see Transform::mulw).
template <class T>
ZELPH_AVX2 V mulw(V x, const T& e, const Consts& k) {
    const V xh = _mm256_srli_epi64(x, 32);
    const V cross =
        _mm256_add_epi64(_mm256_mul_epu32(xh, e.w), _mm256_mul_epu32(x, _mm256_srli_epi64(e.w, 32)));
    const V lo = _mm256_add_epi64(_mm256_mul_epu32(x, e.w), _mm256_slli_epi64(cross, 32));
    const V qh = _mm256_srli_epi64(e.q, 32);
    const V t = _mm256_add_epi64(_mm256_mul_epu32(x, qh), _mm256_srli_epi64(_mm256_mul_epu32(x, e.q), 32));
    const V u = _mm256_add_epi64(_mm256_mul_epu32(xh, e.q), _mm256_and_si256(t, k.mask32));
    const V hi = _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epu32(xh, qh), _mm256_srli_epi64(t, 32)),
                                  _mm256_srli_epi64(u, 32));
    const V hp = _mm256_add_epi64(hi, _mm256_sll_epi64(_mm256_mul_epu32(hi, k.c), k.k));
    return _mm256_sub_epi64(lo, hp);
}

// dif4's loop for j = j0, j0 + 4, .. < q (see there).
template <bool kUpperZero>
__attribute__((target("avx2"))) void dif4(u64* a, size_t q, size_t j0, const u64* w, u64 p) noexcept {
    const Consts k = consts(p);
    const u64* const w1 = w + 4 * q;
    const u64* const w2 = w + 6 * q;
    const u64* const w3 = w + 2 * q;
    u64* const a1 = a + q;
    u64* const a2 = a + 2 * q;
    u64* const a3 = a + 3 * q;
    const V zero = _mm256_setzero_si256();
    for (size_t j = j0; j < q; j += 4) {
        const V x0 = load(a + j), x1 = load(a1 + j);
        const V x2 = kUpperZero ? zero : load(a2 + j), x3 = kUpperZero ? zero : load(a3 + j);
        const V y0 = low(add(x0, x2), k), y1 = low(add(x1, x3), k);
        const V y2 = mulw(sub2p(x0, x2, k), Twiddles<0xD8>(w1 + 2 * j), k);
        const V y3 = mulw(sub2p(x1, x3, k), Twiddles<0xD8>(w2 + 2 * j), k);
        const Twiddles<0xD8> t3(w3 + 2 * j);
        store(a + j, low(add(y0, y1), k));
        store(a1 + j, mulw(sub2p(y0, y1, k), t3, k));
        store(a2 + j, low(add(y2, y3), k));
        store(a3 + j, mulw(sub2p(y2, y3, k), t3, k));
    }
}

// dit4's loop for j = j0, j0 + 4, .. < q (see there).
__attribute__((target("avx2"))) void dit4(u64* a, size_t q, size_t j0, const u64* w, u64 p) noexcept {
    const Consts k = consts(p);
    u64* const a1 = a + q;
    u64* const a2 = a + 2 * q;
    u64* const a3 = a + 3 * q;
    // (x, y) -> (x - y t, x + y t)
    auto bf = [&k](V & x, V & y, const Twiddles<0x27>& t) __attribute__((target("avx2"))) {
        const V xr = low(x, k);
        const V yt = mulw(y, t, k);
        x = sub2p(xr, yt, k);
        y = add(xr, yt);
    };
    for (size_t j = j0; j < q; j += 4) {
        V x0 = load(a + j), x1 = load(a1 + j), x2 = load(a2 + j), x3 = load(a3 + j);
        const Twiddles<0x27> t1(w + 2 * (2 * q - j - 3));
        bf(x0, x1, t1);
        bf(x2, x3, t1);
        bf(x0, x2, Twiddles<0x27>(w + 2 * (4 * q - j - 3)));
        bf(x1, x3, Twiddles<0x27>(w + 2 * (3 * q - j - 3)));
        store(a + j, x0);
        store(a1 + j, x1);
        store(a2 + j, x2);
        store(a3 + j, x3);
    }
}

#undef ZELPH_AVX2

}  // namespace avx2

bool avx2_available() noexcept { return cpu_features().avx2; }

#else

bool avx2_available() noexcept { return false; }

#endif

// Whether the butterflies run four at a time: chosen once from the
// processor, switched only by tests (ntt_select_avx2).
bool& avx2_selected() noexcept {
    static bool on = avx2_available();
    return on;
}

// Transforms of blocks up to this many words (32 KiB) run stage by stage,
// two radix-2 stages at a time; larger ones do their top two stages and
// then each quarter in turn.
constexpr size_t kBlockWords = size_t(1) << 12;

// One prime and the twiddles of every transform length m = 2, 4, .., N,
// level by level: entry m/2 + j is w_m^j (j < m/2, w_m of order m), so a
// pass reads the twiddles of its levels in order, whatever the block size.
// Each entry is the pair (w, floor(w 2^64 / p)) for Shoup's product, which
// takes one widening multiplication where Montgomery's takes two.
//
// Lengths 3M (M a power of two) take one radix-3 stage on top, with the
// powers rho^k (k < 3M) of a root of order 3M, and the power-of-two
// transforms of length M on the thirds.
struct Transform {
    Field f;
    const u64* w;   // N pairs (M pairs for a length 3M), the first unused
    const u64* r3;  // length 3M: the pairs of rho^k, k < 3M; else null
    bool avx2 = avx2_selected();

    // x w mod p in [0, 2p) for any word x, w the twiddle pair e (Shoup,
    // "NTL: a library for doing number theory"; Harvey 2014, Algorithm 2).
    static u64 mulw(u64 x, const u64* e, u64 p) noexcept { return x * e[0] - mul_hi(x, e[1]) * p; }

    // Forward, decimation in frequency, on a block of `len` words of the
    // whole transform; values in [0, 2p) stay in [0, 2p).
    // With `upper_zero` the block's upper half is zero and is not read.
    void forward(u64* a, size_t len, bool upper_zero = false) const noexcept {
        if (len > kBlockWords) {
            const size_t q = len / 4;
            if (upper_zero) {
                dif4<true>(a, q);
            } else {
                dif4(a, q);
            }
            for (size_t i = 0; i < 4; ++i) forward(a + i * q, q);
            return;
        }
        size_t m = len;
        if (upper_zero && m >= 4) {
            dif4<true>(a, m / 4);
            m /= 4;
        }
        for (; m >= 4; m /= 4)
            for (size_t s = 0; s < len; s += m) dif4(a + s, m / 4);
        if (m == 2)
            for (size_t s = 0; s < len; s += 2) add_sub_2p(a + s);
    }

    // Inverse (without the 1/N), decimation in time: values in [0, 4p) in,
    // [0, 4p) out.
    void inverse(u64* a, size_t len) const noexcept {
        if (len > kBlockWords) {
            const size_t q = len / 4;
            for (size_t i = 0; i < 4; ++i) inverse(a + i * q, q);
            dit4(a, q);
            return;
        }
        size_t m = 4;
        if (std::countr_zero(len) % 2 != 0) {
            for (size_t s = 0; s < len; s += 2) add_sub_4p(a + s);
            m = 8;
        }
        for (; m <= len; m *= 4)
            for (size_t s = 0; s < len; s += m) dit4(a + s, m / 4);
    }

    // Length 3M: the radix-3 stage (decimation in frequency), then the
    // thirds; values in [0, 2p). With `top_zero` the top third is zero and
    // is not read.
    void forward3(u64* a, size_t m, bool top_zero) const noexcept {
        if (top_zero) {
            dif3<true>(a, m);
        } else {
            dif3(a, m);
        }
        for (size_t i = 0; i < 3; ++i) forward(a + i * m, m);
    }
    // Its inverse (without the 1/N): [0, 4p) in and out.
    void inverse3(u64* a, size_t m) const noexcept {
        for (size_t i = 0; i < 3; ++i) inverse(a + i * m, m);
        dit3(a, m);
    }

private:
    template <bool kTopZero = false>
    void dif3(u64* a, size_t m) const noexcept;
    void dit3(u64* a, size_t m) const noexcept;

    // Last forward stage of length 2: (x, y) -> (x + y, x - y), in [0, 2p).
    void add_sub_2p(u64* a) const noexcept {
        const u64 p2 = f.p2, x = a[0], y = a[1];
        const u64 s = x + y, d = x - y + p2;
        a[0] = s >= p2 ? s - p2 : s;
        a[1] = d >= p2 ? d - p2 : d;
    }
    // First inverse stage of length 2: inputs in [0, 4p).
    void add_sub_4p(u64* a) const noexcept {
        const u64 p2 = f.p2;
        u64 x = a[0], y = a[1];
        x = x >= p2 ? x - p2 : x;
        y = y >= p2 ? y - p2 : y;
        a[0] = x + y;
        a[1] = x - y + p2;
    }

    // Two radix-2 stages of a block of 4q words: the stage of distance 2q
    // (twiddles w_4q^j, w_4q^(j + q)), then the stages of distance q in both
    // halves (w_2q^j). At j = 0 only w_4q^q is not 1. With kUpperZero the
    // inputs a[2q .. 4q) are zero and not read.
    template <bool kUpperZero = false>
    void dif4(u64* a, size_t q) const noexcept {
        // Locals, so the stores through a cannot make the compiler reload them.
        const u64 p = f.p, p2 = f.p2;
        const u64* const w1 = this->w + 4 * q;  // w_4q^j
        const u64* const w2 = this->w + 6 * q;  // w_4q^(j + q)
        const u64* const w3 = this->w + 2 * q;  // w_2q^j
        u64* const a1 = a + q;
        u64* const a2 = a + 2 * q;
        u64* const a3 = a + 3 * q;
        auto sum = [p2](u64 x, u64 y) {
            const u64 t = x + y;
            return t >= p2 ? t - p2 : t;
        };
        auto diff = [p2](u64 x, u64 y) {  // x - y in [0, 2p)
            const u64 t = x - y + p2;
            return t >= p2 ? t - p2 : t;
        };
        {
            const u64 x0 = a[0], x1 = a1[0], x2 = kUpperZero ? 0 : a2[0], x3 = kUpperZero ? 0 : a3[0];
            const u64 y0 = sum(x0, x2), y1 = sum(x1, x3);
            const u64 y2 = diff(x0, x2);
            const u64 y3 = mulw(x1 - x3 + p2, w2, p);
            a[0] = sum(y0, y1);
            a1[0] = diff(y0, y1);
            a2[0] = sum(y2, y3);
            a3[0] = diff(y2, y3);
        }
        const size_t scalar_end = vector_from(q);
        for (size_t j = 1; j < scalar_end; ++j) {
            const u64 x0 = a[j], x1 = a1[j], x2 = kUpperZero ? 0 : a2[j], x3 = kUpperZero ? 0 : a3[j];
            const u64 y0 = sum(x0, x2), y1 = sum(x1, x3);
            const u64 y2 = mulw(x0 - x2 + p2, w1 + 2 * j, p);
            const u64 y3 = mulw(x1 - x3 + p2, w2 + 2 * j, p);
            a[j] = sum(y0, y1);
            a1[j] = mulw(y0 - y1 + p2, w3 + 2 * j, p);
            a2[j] = sum(y2, y3);
            a3[j] = mulw(y2 - y3 + p2, w3 + 2 * j, p);
        }
#if ZELPH_NTT_AVX2
        if (scalar_end < q) avx2::dif4<kUpperZero>(a, q, scalar_end, this->w, p);
#endif
    }

    // The inverse of dif4 (up to the factor 4): the stages of distance q
    // with w_2q^-j, then the stage of distance 2q with w_4q^-j and
    // w_4q^-(j + q). For 0 < k < m/2, w_m^-k = -w_m^(m/2 - k): the sum and
    // the difference of a butterfly swap; k = 0 only at j = 0.
    void dit4(u64* a, size_t q) const noexcept {
        const u64 p = f.p, p2 = f.p2;
        const u64* const w = this->w;
        u64* const a1 = a + q;
        u64* const a2 = a + 2 * q;
        u64* const a3 = a + 3 * q;
        auto low = [p2](u64 x) { return x >= p2 ? x - p2 : x; };
        // (x, y) -> (x - y w[i], x + y w[i])
        auto bf = [&](u64& x, u64& y, size_t i) {
            const u64 xr = low(x);
            const u64 t = mulw(y, w + 2 * i, p);
            x = xr - t + p2;
            y = xr + t;
        };
        auto bf1 = [&](u64& x, u64& y) {  // k = 0
            const u64 xr = low(x), yr = low(y);
            x = xr + yr;
            y = xr - yr + p2;
        };
        {
            u64 x0 = a[0], x1 = a1[0], x2 = a2[0], x3 = a3[0];
            bf1(x0, x1);
            bf1(x2, x3);
            bf1(x0, x2);
            bf(x1, x3, 3 * q);  // w_4q^-q
            a[0] = x0, a1[0] = x1, a2[0] = x2, a3[0] = x3;
        }
        const size_t scalar_end = vector_from(q);
        for (size_t j = 1; j < scalar_end; ++j) {
            u64 x0 = a[j], x1 = a1[j], x2 = a2[j], x3 = a3[j];
            bf(x0, x1, 2 * q - j);  // w_2q^-j
            bf(x2, x3, 2 * q - j);
            bf(x0, x2, 4 * q - j);  // w_4q^-j
            bf(x1, x3, 3 * q - j);  // w_4q^-(j + q)
            a[j] = x0, a1[j] = x1, a2[j] = x2, a3[j] = x3;
        }
#if ZELPH_NTT_AVX2
        if (scalar_end < q) avx2::dit4(a, q, scalar_end, w, p);
#endif
    }

    // Where the four-at-a-time loops take over dif4 and dit4 (j = 0 is
    // special in both, so they start at 4, from q = 8).
    size_t vector_from(size_t q) const noexcept { return avx2 && q >= 8 ? 4 : q; }
};

// The radix-3 stage of a length 3M: for each j < M, with w = omega = rho^M
// of order 3, (x0, x1, x2) at j, j + M, j + 2M becomes
//   x0 + x1 + x2, (x0 - x2 + w (x1 - x2)) rho^j, (x0 - x1 - w (x1 - x2)) rho^2j
// (w^2 = -1 - w), the three sums of the length-3 transform; each third is
// then a length-M transform of its own. Inputs and outputs in [0, 2p).
template <bool kTopZero>
void Transform::dif3(u64* a, size_t m) const noexcept {
    const u64 p = f.p, p2 = f.p2;
    const u64* const r = r3;
    const u64* const omega = r + 2 * m;
    u64* const a1 = a + m;
    u64* const a2 = a + 2 * m;
    auto low = [p2](u64 x) { return x >= p2 ? x - p2 : x; };
    for (size_t j = 0; j < m; ++j) {
        const u64 x0 = a[j], x1 = a1[j], x2 = kTopZero ? 0 : a2[j];
        const u64 t = mulw(x1 - x2 + p2, omega, p);
        a[j] = low(low(x0 + x1) + x2);
        a1[j] = mulw(low(x0 - x2 + p2) + t, r + 2 * j, p);
        a2[j] = mulw(low(x0 - x1 + p2) - t + p2, r + 4 * j, p);
    }
}

// Its inverse (up to the factor 3): with u = w^-1 = rho^2M and z0 = x0,
// z1 = x1 rho^-j, z2 = x2 rho^-2j,
//   z0 + z1 + z2, z0 - z2 + u (z1 - z2), z0 - z1 - u (z1 - z2),
// rho^-k = rho^(3M - k). Inputs and outputs in [0, 4p).
void Transform::dit3(u64* a, size_t m) const noexcept {
    const u64 p = f.p, p2 = f.p2;
    const u64* const r = r3;
    const u64* const u = r + 4 * m;
    const size_t n = 3 * m;
    u64* const a1 = a + m;
    u64* const a2 = a + 2 * m;
    auto low = [p2](u64 x) { return x >= p2 ? x - p2 : x; };
    for (size_t j = 0; j < m; ++j) {
        const u64 z0 = low(a[j]);
        const u64 z1 = j == 0 ? low(a1[j]) : mulw(a1[j], r + 2 * (n - j), p);
        const u64 z2 = j == 0 ? low(a2[j]) : mulw(a2[j], r + 2 * (n - 2 * j), p);
        const u64 t = mulw(z1 - z2 + p2, u, p);
        a[j] = low(z0 + z1) + z2;
        a1[j] = low(z0 - z2 + p2) + t;
        a2[j] = low(z0 - z1 + p2) - t + p2;
    }
}

// out[2k], out[2k + 1] := the Shoup pair of x^k (x in Montgomery form) for
// k < count. Eight chains of multiplications by x^8 side by side, so they
// overlap instead of waiting for one another.
void powers(const Field& f, u64 x, size_t count, u64* out) noexcept {
    constexpr size_t kWays = 8;
    std::array<u64, kWays> y;
    y[0] = f.r1;
    for (size_t i = 1; i < kWays; ++i) y[i] = f.mont_mul(y[i - 1], x);
    const u64 step = f.mont_mul(y[kWays - 1], x);
    for (size_t k = 0; k < count; k += kWays)
        for (size_t i = 0; i < kWays && k + i < count; ++i) {
            out[2 * (k + i)] = f.reduce(f.mont(y[i], 1));
            out[2 * (k + i) + 1] = (0 - y[i]) * f.pinv;
            y[i] = f.mont_mul(y[i], step);
        }
}

// The twiddle pairs of lengths 2 .. N for one prime into w[0 .. 2N) (see
// Transform): the powers of a root of order N, then each level from every
// other one of the level above (w_m^j = w_2m^(2j)). From the Montgomery
// form y = w 2^64 mod p, w 2^64 = w' p + y, so the quotient w' is the exact
// division (-y) p^-1 mod 2^64.
void make_twiddles(const Field& f, u64 generator, size_t n, u64* w) noexcept {
    const u64 g = f.to_mont(generator);
    powers(f, f.mont_pow(g, (f.p - 1) / n), n / 2, w + n);  // a root of order exactly N
    for (size_t m = n / 2; m >= 2; m /= 2)
        for (size_t j = 0; j < m / 2; ++j) {
            w[m + 2 * j] = w[2 * m + 4 * j];
            w[m + 2 * j + 1] = w[2 * m + 4 * j + 1];
        }
    w[0] = 1;
    w[1] = 0;
}

// ---- Coefficients ----------------------------------------------------------------

// Limbs per 64-bit word: 1, or 2 with 32-bit limbs.
constexpr size_t kLimbsPerWord = 64 / kLimbBits;

// Number of 64-bit words of `count` limbs.
constexpr size_t words_of(size_t count) noexcept { return (count + kLimbsPerWord - 1) / kLimbsPerWord; }

// Number of `bits`-bit coefficients of an operand of `count` limbs.
constexpr size_t coeffs_of(size_t count, unsigned bits) noexcept {
    return static_cast<size_t>((uint64_t(count) * kLimbBits + bits - 1) / bits);
}

// Every coefficient of the product stays below min(acn, bcn) 2^(2 bits),
// which must stay below 2^kBoundBits < p1 p2 p3 (about 2^185.99).
constexpr unsigned kBoundBits = 185;

// An operand as 64-bit words, zero above its limbs.
struct Words {
    const limb_t* a;
    size_t an;
    u64 operator[](size_t k) const noexcept {
        if constexpr (kLimbsPerWord == 1) {
            return k < an ? a[k] : 0;
        } else {
            const size_t i = 2 * k;
            return i < an ? u64(a[i]) | (i + 1 < an ? u64(a[i + 1]) << 32 : 0) : 0;
        }
    }
};

// The Shoup pair (v, floor(v 2^64 / p)) of v in [0, p) (see Transform),
// the quotient as in make_twiddles.
std::array<u64, 2> shoup_pair(const Field& f, u64 v) noexcept { return {v, (0 - f.to_mont(v)) * f.pinv}; }

// t[0 .. len) := c times the `bits`-bit coefficients first, first + 1, ...
// of a, mod p in [0, 2p), zero-padded; c comes as its Shoup pair `scale`.
// Returns whether the top part the first pass of the forward transform
// need not read is zero (then left unset): the upper half of a power-of-two
// length from 4, the top third of a length 3M.
bool load(const Field& f, u64* t, size_t len, const limb_t* a, size_t an, unsigned bits, size_t first,
          const u64* scale) noexcept {
    const size_t count = coeffs_of(an, bits) - first;
    const Words x{a, an};
    if (bits == 64) {
        for (size_t i = 0; i < count; ++i) t[i] = Transform::mulw(x[first + i], scale, f.p);
    } else {
        // lo + hi 2^64 times c: hi takes the pair of c 2^64 mod p.
        const std::array<u64, 2> high = shoup_pair(f, f.to_mont(scale[0]));
        const u64 hi_mask = (u64(1) << (bits - 64)) - 1;
        for (size_t i = 0; i < count; ++i) {
            const uint64_t pos = uint64_t(first + i) * bits;
            const size_t k = static_cast<size_t>(pos / 64);
            const unsigned sh = pos % 64;
            const u64 w0 = x[k], w1 = x[k + 1];
            const u64 lo = sh == 0 ? w0 : w0 >> sh | w1 << (64 - sh);
            const u64 hi = (sh == 0 ? w1 : w1 >> sh | x[k + 2] << (64 - sh)) & hi_mask;
            const u64 v = Transform::mulw(lo, scale, f.p) + Transform::mulw(hi, high.data(), f.p);
            t[i] = v >= f.p2 ? v - f.p2 : v;
        }
    }
    const bool pow2 = std::has_single_bit(len);
    const size_t top = pow2 ? len / 2 : len / 3 * 2;
    const bool top_zero = (!pow2 || len >= 4) && count <= top;
    std::fill(t + count, t + (top_zero ? top : len), u64(0));
    return top_zero;
}

// One operand of a convolution: its limbs and the first coefficient taken.
struct Part {
    const limb_t* a;
    size_t an, first;
};

// out[0 .. outn) := the cyclic convolution of length len (a power of two
// up to the transform's N, or the transform's length 3M) of the `bits`-bit
// coefficients of the parts a and b (b.a null: a squared), mod p in [0, p).
// out may be ta.
void cyclic(const Transform& tr, size_t len, unsigned bits, Part a, Part b, u64* ta, u64* tb, u64* out,
            size_t outn) {
    const Field& f = tr.f;
    const bool three = !std::has_single_bit(len);
    const size_t m = three ? len / 3 : len;
    auto forward = [&](u64* t, bool top_zero) {
        if (three) {
            tr.forward3(t, m, top_zero);
        } else {
            tr.forward(t, len, top_zero);
        }
    };
    const std::array<u64, 2> one = shoup_pair(f, 1);
    // R/len mod p: the Montgomery form of 1/len, and the plain value
    // that, taken into one operand, makes mont(x, y) = x y / len. For 3M,
    // 1/3 = (2p + 1)/3 since p = 1 mod 3.
    u64 inv_len = f.mont_pow(f.to_mont((f.p + 1) / 2), std::countr_zero(m));
    if (three) inv_len = f.mont_mul(inv_len, f.to_mont((2 * f.p + 1) / 3));
    if (b.a != nullptr) {
        const std::array<u64, 2> scale = shoup_pair(f, inv_len);
        forward(ta, load(f, ta, len, a.a, a.an, bits, a.first, scale.data()));
        forward(tb, load(f, tb, len, b.a, b.an, bits, b.first, one.data()));
        for (size_t i = 0; i < len; ++i) ta[i] = f.mont(ta[i], tb[i]);
    } else if (len >= 8) {
        // A square takes the scale c with c^2 = R/len = 2^(64 - k) into its
        // operand: c = 2^((64 - k) / 2) for even k, and 2^((63 - k) / 2)
        // sqrt(2) for odd k, with sqrt(2) = z - z^3 for z of order 8
        // ((z - z^3)^2 = z^2 + 2 - z^2 since z^4 = -1). For 3M, c takes
        // sqrt(1/3) = i / (1 + 2 w) on top, i of order 4 and w of order 3
        // (i^2 = -1, (1 + 2 w)^2 = 1 + 4 (w + w^2) = -3).
        const unsigned k = std::countr_zero(m);
        u64 c = u64(1) << ((64 - k) / 2);
        if (k % 2 != 0) {
            const u64 z = tr.w[2 * 5], z3 = tr.w[2 * 7];  // w_8^1, w_8^3
            const u64 root2 = z >= z3 ? z - z3 : z + f.p - z3;
            c = f.reduce(f.mont(f.mont_mul(f.to_mont(c), f.to_mont(root2)), 1));
        }
        if (three) {
            const u64 i = tr.r3[2 * (3 * m / 4)], w = tr.r3[2 * m];
            const u64 d = f.reduce(f.full(2 * w) + 1);
            const u64 d_inv = f.mont_pow(f.to_mont(d), f.p - 2);
            c = f.reduce(f.mont(f.mont_mul(f.mont_mul(f.to_mont(c), f.to_mont(i)), d_inv), 1));
        }
        const std::array<u64, 2> scale = shoup_pair(f, c);
        forward(ta, load(f, ta, len, a.a, a.an, bits, a.first, scale.data()));
        for (size_t i = 0; i < len; ++i) ta[i] = f.mont(ta[i], ta[i]);
    } else {
        // mont(mont(x, x), k) = x^2 / len with k = 1/len R^2 (Montgomery form).
        const u64 k = f.mont_mul(inv_len, f.r2);
        tr.forward(ta, len, load(f, ta, len, a.a, a.an, bits, a.first, one.data()));
        for (size_t i = 0; i < len; ++i) ta[i] = f.mont(f.mont(ta[i], ta[i]), k);
    }
    if (three) {
        tr.inverse3(ta, m);
    } else {
        tr.inverse(ta, len);
    }
    for (size_t i = 0; i < outn; ++i) {
        const u64 x = ta[i];
        out[i] = f.reduce(x >= f.p2 ? x - f.p2 : x);
    }
}

// How a product is convolved: the coefficient width and the lengths.
// Plainly: acn x bcn coefficients of 64 bits, cn = acn + bcn - 1 of the
// product, one cyclic convolution of length bit_ceil(cn). When cn is a
// little above a power of two M and both operands fit M words, a length-M
// convolution gives c[k] + c[k + M] for k < L = cn - M and c[k] above; the
// top coefficients c[M .. cn) come only from the top L coefficients of each
// operand (indices from i0 and j0), whose product, by a convolution of
// length h >= 2L - 1 at most M/2, is subtracted out. That costs 1.5
// M-length transforms instead of 2. Or one convolution of length 3M, at or
// above cn, where that is shorter. Wider coefficients (up to the bound of
// the primes) make fewer of them: the plan taken is the one of the least
// transform length n + h, with the narrowest coefficients among those.
// Lengths 3M from M = 16 (so that M/4 is a whole power).
constexpr size_t kMinRadix3 = 16;

struct Plan {
    unsigned bits;
    size_t acn, bcn, cn, n, h, i0, j0;

    static Plan make(size_t an, size_t bn) noexcept {
        Plan best = shaped(an, bn, 64);
        for (unsigned bits = 65; bits < 128; ++bits) {
            const Plan s = shaped(an, bn, bits);
            if (2 * bits + std::bit_width(std::min(s.acn, s.bcn)) > kBoundBits) break;
            if (s.n + s.h < best.n + best.h) best = s;
        }
        return best;
    }

    static Plan shaped(size_t an, size_t bn, unsigned bits) noexcept {
        Plan s{bits, coeffs_of(an, bits), coeffs_of(bn, bits), 0, 0, 0, 0, 0};
        s.cn = s.acn + s.bcn - 1;
        s.n = std::bit_ceil(s.cn);
        const size_t m = s.n / 2;
        if (m >= 4 && s.acn <= m && s.bcn <= m) {
            const size_t l = s.cn - m;
            const size_t h = std::bit_ceil(2 * l - 1);
            if (h <= m / 2) {
                s.n = m;
                s.h = h;
                s.i0 = m + 1 - s.bcn;
                s.j0 = m + 1 - s.acn;
            }
        }
        const size_t n3 = 3 * std::bit_ceil((s.cn + 2) / 3);
        if (n3 / 3 >= kMinRadix3 && n3 < s.n + s.h) {
            s.n = n3;
            s.h = s.i0 = s.j0 = 0;
        }
        return s;
    }
};

// The residues mod p of the cn coefficients of the product of a and b (or
// of a squared when b is null) into out[0 .. cn), in [0, p). ta and tb hold
// plan.n words, w twiddle_words(plan.n); out may be ta when plan.h is 0.
void residues(const Prime& prime, const Plan& plan, const limb_t* a, size_t an, const limb_t* b, size_t bn,
              u64* ta, u64* tb, u64* w, u64* out) {
    const Field f(prime.p);
    const size_t n = plan.n;
    const bool three = !std::has_single_bit(n);
    const size_t m = three ? n / 3 : n;
    make_twiddles(f, prime.generator, m, w);
    if (three) powers(f, f.mont_pow(f.to_mont(prime.generator), (f.p - 1) / n), n, w + 2 * m);
    const Transform tr{f, w, three ? w + 2 * m : nullptr};
    if (plan.h == 0) {
        cyclic(tr, n, plan.bits, {a, an, 0}, {b, bn, 0}, ta, tb, out, plan.cn);
        return;
    }
    const size_t l = plan.cn - n;
    // Top part: its coefficient t is c[i0 + j0 + t] = c[n + t - (l - 1)].
    cyclic(tr, plan.h, plan.bits, {a, an, plan.i0}, {b, bn, plan.j0}, ta, tb, ta, 2 * l - 1);
    std::copy(ta + l - 1, ta + 2 * l - 1, out + n);
    cyclic(tr, n, plan.bits, {a, an, 0}, {b, bn, 0}, ta, tb, out, n);
    for (size_t k = 0; k < l; ++k) {
        const u64 z = out[k], c = out[k + n];
        out[k] = z >= c ? z - c : z + f.p - c;
    }
}

// Words of the twiddle pairs of a length n: 2 M for the transforms of
// length M and, for n = 3M, 2 n for the powers of rho.
size_t twiddle_words(size_t n) noexcept { return std::has_single_bit(n) ? 2 * n : 2 * n / 3 + 2 * n; }

// Garner's constants: x = x1 + p1 (x2 + p2 x3) with
//   x2 = (r2 - x1) / p1 mod p2,  x3 = ((r3 - x1) / p1 - x2) / p2 mod p3.
struct Crt {
    Field f2{kPrimes[1].p}, f3{kPrimes[2].p};
    u64 inv_p1_2, inv_p1_3, inv_p2_3;  // Montgomery form

    Crt() noexcept {
        const u64 p1 = kPrimes[0].p, p2 = kPrimes[1].p;
        inv_p1_2 = inverse(f2, p1);
        inv_p1_3 = inverse(f3, p1);
        inv_p2_3 = inverse(f3, p2);
    }
    // x^-1 (Fermat), Montgomery form.
    static u64 inverse(const Field& f, u64 x) noexcept { return f.mont_pow(f.to_mont(f.full(x)), f.p - 2); }
};

// r[0 .. rn) := sum of the coefficients c[i] 2^(i bits) given by their
// residues; r is 64-bit words (limb pairs in 32-bit builds).
void recombine(const u64* r1, const u64* r2, const u64* r3, size_t cn, unsigned bits, limb_t* r,
               size_t rn) noexcept {
    const Crt c;
    const u64 p1 = kPrimes[0].p, p2 = kPrimes[1].p, p3 = kPrimes[2].p;
    const size_t words = words_of(rn);
    auto put = [&](size_t i, u64 word) {
        if constexpr (kLimbsPerWord == 1) {
            if (i < words) r[i] = word;
        } else {
            if (2 * i < rn) r[2 * i] = static_cast<limb_t>(word);
            if (2 * i + 1 < rn) r[2 * i + 1] = static_cast<limb_t>(word >> 32);
        }
    };
    // acc: the sum of the coefficients so far, from word `base` up. The
    // coefficients are below 2^185 and 2^64 or more apart, the latest less
    // than 64 bits above word base, so acc stays below 2^250: four words.
    std::array<u64, 4> acc{};
    size_t base = 0;
    auto advance = [&] {
        put(base++, acc[0]);
        acc = {acc[1], acc[2], acc[3], 0};
    };
    for (size_t i = 0; i < cn; ++i) {
        const u64 x1 = r1[i];
        const u64 x1_2 = x1 >= p2 ? x1 - p2 : x1;  // p1 < 2 p2
        const u64 x1_3 = x1 >= p3 ? x1 - p3 : x1;
        const u64 d2 = r2[i] >= x1_2 ? r2[i] - x1_2 : r2[i] + p2 - x1_2;
        const u64 x2 = c.f2.mont_mul(d2, c.inv_p1_2);
        const u64 d3 = r3[i] >= x1_3 ? r3[i] - x1_3 : r3[i] + p3 - x1_3;
        const u64 y3 = c.f3.mont_mul(d3, c.inv_p1_3);
        const u64 x2_3 = x2 >= p3 ? x2 - p3 : x2;
        const u64 e3 = y3 >= x2_3 ? y3 - x2_3 : y3 + p3 - x2_3;
        const u64 x3 = c.f3.mont_mul(e3, c.inv_p2_3);
        // u = x2 + p2 x3 (two words), v = x1 + p1 u (three words)
        u64 u0, u1;
        mul_wide(p2, x3, u0, u1);
        u0 += x2;
        u1 += u0 < x2;
        u64 v0, v1, t0, v2;
        mul_wide(p1, u0, v0, v1);
        mul_wide(p1, u1, t0, v2);
        v1 += t0;
        v2 += v1 < t0;
        v0 += x1;
        const u64 c0 = v0 < x1;
        v1 += c0;
        v2 += v1 < c0;
        // acc += v shifted to bit i bits
        const uint64_t pos = uint64_t(i) * bits;
        while (base < pos / 64) advance();
        const unsigned sh = pos % 64;
        const std::array<u64, 4> v = sh == 0
                                         ? std::array<u64, 4>{v0, v1, v2, 0}
                                         : std::array<u64, 4>{v0 << sh, v1 << sh | v0 >> (64 - sh),
                                                              v2 << sh | v1 >> (64 - sh), v2 >> (64 - sh)};
        u64 carry = 0;
        for (size_t t = 0; t < 4; ++t) {
            const u64 x = acc[t] + v[t];
            const u64 c1 = x < v[t];
            acc[t] = x + carry;
            carry = c1 + (acc[t] < carry);
        }
    }
    while (base < words) advance();
}

}  // namespace

size_t ntt_length(size_t an, size_t bn) noexcept { return Plan::make(an, bn).n; }

bool ntt_fits(size_t an, size_t bn) noexcept {
    // The transform length must divide p - 1 and stay addressable with room
    // for its arrays; the coefficient bound min(an, bn) 2^128 < p1 p2 p3 of
    // 64-bit coefficients holds far beyond that.
    const size_t cn = words_of(an) + words_of(bn);
    return cn <= (size_t(1) << std::min<unsigned>(kTwoAdicity, sizeof(size_t) * 8 - 6));
}

bool ntt_select_avx2(bool on) noexcept { return avx2_selected() = on && avx2_available(); }

namespace {

// The residues of the three primes' convolutions of a and b (b null: a
// squared) for plan, in one block: ta, tb (not for squares), w, and the
// residues; those of the last prime stay in ta when one convolution gives
// them. The arrays start kSkew words apart from power-of-two distances, so
// the streams of a pass do not all fall into the same cache sets.
struct Convolutions {
    std::unique_ptr<u64[]> block;
    const u64* out[3];
};

Convolutions convolve(const Plan& plan, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    const bool square = b == nullptr;
    const size_t n = plan.n, cn = plan.cn;
    constexpr size_t kSkew = 24;
    const size_t kept = plan.h == 0 ? 2 : 3;
    const size_t words = n + (square ? 0 : n + kSkew) + kSkew + twiddle_words(n) + kept * cn;
    auto block = std::make_unique_for_overwrite<u64[]>(words);
    u64* const ta = block.get();
    u64* const tb = square ? nullptr : ta + n + kSkew;
    u64* const w = (square ? ta + n : tb + n) + kSkew;
    u64* const res = w + twiddle_words(n);
    u64* const out[3] = {res, res + cn, kept == 2 ? ta : res + 2 * cn};
    for (size_t i = 0; i < 3; ++i) residues(kPrimes[i], plan, a, an, b, bn, ta, tb, w, out[i]);
    return {std::move(block), {out[0], out[1], out[2]}};
}

// The wrap-around plan for at least n limbs: N limbs = L coefficients of
// `bits` bits exactly (N kLimbBits = L bits), L = 2^k or 3 2^k, the
// shortest L whose coefficients stay within the primes' bound (a cyclic
// coefficient is a sum of L products below 2^(2 bits)), then the least N.
Plan wrap_plan(size_t n) noexcept {
    Plan best{};
    size_t best_limbs = 0;
    for (unsigned k = 3; k < kTwoAdicity && (best_limbs == 0 || (size_t(1) << k) < best.n); ++k) {
        for (const size_t len : {size_t(1) << k, size_t(3) << k}) {
            if (len != (size_t(1) << k) && (len / 3 < kMinRadix3)) continue;
            const uint64_t need = uint64_t(n) * kLimbBits;
            unsigned bits = static_cast<unsigned>(std::max<uint64_t>(64, (need + len - 1) / len));
            while (uint64_t(len) * bits % kLimbBits != 0) ++bits;
            if (bits >= 128 || 2 * bits + std::bit_width(len) > kBoundBits) continue;
            const size_t limbs = static_cast<size_t>(uint64_t(len) * bits / kLimbBits);
            if (best_limbs == 0 || len < best.n || (len == best.n && limbs < best_limbs)) {
                best = Plan{bits, len, len, len, len, 0, 0, 0};
                best_limbs = limbs;
            }
        }
    }
    return best;
}

size_t wrap_limbs(const Plan& plan) noexcept {
    return static_cast<size_t>(uint64_t(plan.n) * plan.bits / kLimbBits);
}

}  // namespace

size_t ntt_wrap_size(size_t n) noexcept { return wrap_limbs(wrap_plan(n)); }

void mul_ntt_wrap(limb_t* r, size_t rn, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    const Plan plan = wrap_plan(rn);
    if (wrap_limbs(plan) != rn) {
        // Not a size of its own: the full product, folded.
        Limbs full(an + bn);
        mul(full.data(), a, an, b, bn);
        std::fill(r, r + rn, limb_t(0));
        for (size_t i = 0; i < an + bn; i += rn) {
            limb_t carry = add(r, r, rn, full.data() + i, std::min(rn, an + bn - i));
            while (carry != 0) carry = add_1(r, r, rn, carry);
        }
        return;
    }
    // The L coefficients summed at their offsets, whose top words beyond N
    // limbs fold onto the bottom (B^N = 1). The sum is below
    // 2^(N kLimbBits + 185): N limbs and 256 bits.
    const Convolutions c = convolve(plan, a, an, b, bn);
    const size_t extra = 256 / kLimbBits;
    Limbs sum(rn + extra);
    recombine(c.out[0], c.out[1], c.out[2], plan.n, plan.bits, sum.data(), rn + extra);
    limb_t carry = add(r, sum.data(), rn, sum.data() + rn, extra);
    while (carry != 0) carry = add_1(r, r, rn, carry);
}

void mul_ntt(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    // b == nullptr squares a.
    if (b == nullptr) bn = an;
    const Plan plan = Plan::make(an, bn);
    const Convolutions c = convolve(plan, a, an, b, bn);
    recombine(c.out[0], c.out[1], c.out[2], plan.cn, plan.bits, r, an + bn);
}

}  // namespace zelph::limbs
