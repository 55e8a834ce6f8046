// The column kernels of kernels_x86_32.h, written once for a lane vector
// type. kernels_x86_32.cpp includes this file once per engine, inside the
// engine's namespace, with
//   V          the lane vector (__m128i or __m256i) of kW 64-bit lanes,
//   ZELPH_VEC  the function attributes of the engine (its target ISA),
// and the vector helpers of that file (vload, vmul, vlo, vhi, vadd, vzero,
// hsum) overloaded for V. No include guard: meant to be included twice.

// lo, hi += the low and the high halves of x[l] y[l], l < count, lane-wise;
// reads whole vectors, so up to kW - 1 lanes past count (zero padding).
ZELPH_VEC inline void dot(const uint64_t* x, const uint64_t* y, size_t count, V& lo, V& hi) noexcept {
    for (size_t l = 0; l < count; l += kW) {
        const V p = vmul(vload(x + l), vload(y + l));
        lo = vadd(lo, vlo(p));
        hi = vadd(hi, vhi(p));
    }
}

// As dot for count terms, when the lanes past count are not zero: the last
// partial vector is masked.
ZELPH_VEC inline void dot_masked(const uint64_t* x, const uint64_t* y, size_t count, V& lo, V& hi) noexcept {
    const size_t whole = count - count % kW;
    dot(x, y, whole, lo, hi);
    if (whole != count) {
        const V mask = vload(kLaneMask + kMaxLanes - (count - whole));
        const V p = vmul(vand(vload(x + whole), mask), vload(y + whole));
        lo = vadd(lo, vlo(p));
        hi = vadd(hi, vhi(p));
    }
}

ZELPH_VEC void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    uint64_t x[kColumnMaxLimbs + kMaxLanes], y[kColumnMaxLimbs + kMaxLanes];
    // x: a in order, y: b reversed (y[bn - 1 - j] = b[j]), zeros after both.
    for (size_t i = 0; i < an; ++i) x[i] = a[i];
    for (size_t j = 0; j < bn; ++j) y[bn - 1 - j] = b[j];
    for (size_t l = 0; l < kMaxLanes; ++l) x[an + l] = y[bn + l] = 0;

    __m128i carry = _mm_setzero_si128();
    V hi_below = vzero(V{});  // high halves of column k - 1
    for (size_t k = 0; k + 1 < an + bn; ++k) {
        // a[i] b[k - i] for i0 <= i <= i1; b[k - i] lies at y[bn - 1 - k + i].
        const size_t i0 = k >= bn ? k - bn + 1 : 0;
        const size_t i1 = k < an ? k : an - 1;
        V lo = hi_below, hi = vzero(V{});
        dot(x + i0, y + (bn - 1 - k + i0), i1 - i0 + 1, lo, hi);
        const __m128i s = _mm_add_epi64(hsum(lo), carry);
        r[k] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
        carry = _mm_srli_epi64(s, 32);
        hi_below = hi;
    }
    const __m128i s = _mm_add_epi64(hsum(hi_below), carry);
    r[an + bn - 1] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
}

ZELPH_VEC void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept {
    uint64_t x[kColumnMaxLimbs + kMaxLanes], y[kColumnMaxLimbs + kMaxLanes];
    for (size_t i = 0; i < n; ++i) x[i] = y[n - 1 - i] = a[i];
    for (size_t l = 0; l < kMaxLanes; ++l) x[n + l] = y[n + l] = 0;

    // Column k: twice the cross products a[i] a[k - i], i < k - i, plus
    // a[k / 2]^2 for even k (its high half in column k + 1).
    __m128i carry = _mm_setzero_si128();
    __m128i diag_hi = _mm_setzero_si128();
    V hi_below = vzero(V{});
    for (size_t k = 0; k + 1 < 2 * n; ++k) {
        const size_t i0 = k >= n ? k - n + 1 : 0;
        const size_t i1 = (k + 1) / 2;  // one past the last cross product
        V lo = vzero(V{}), hi = vzero(V{});
        if (i1 > i0) dot_masked(x + i0, y + (n - 1 - k + i0), i1 - i0, lo, hi);
        lo = vadd(vadd(lo, lo), hi_below);
        __m128i s = _mm_add_epi64(_mm_add_epi64(hsum(lo), carry), diag_hi);
        if (k % 2 == 0) {
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(a[k / 2]));
            const __m128i sq = _mm_mul_epu32(d, d);
            s = _mm_add_epi64(s, _mm_and_si128(sq, _mm_set_epi32(0, 0, 0, -1)));
            diag_hi = _mm_srli_epi64(sq, 32);
        } else {
            diag_hi = _mm_setzero_si128();
        }
        r[k] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
        carry = _mm_srli_epi64(s, 32);
        hi_below = vadd(hi, hi);
    }
    const __m128i s = _mm_add_epi64(_mm_add_epi64(hsum(hi_below), carry), diag_hi);
    r[2 * n - 1] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
}

ZELPH_VEC void redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept {
    // x: m in order; y: the quotient digits u reversed (y[n - 1 - j] = u_j),
    // written as they are found; zeros after both.
    uint64_t x[kColumnMaxLimbs + kMaxLanes], y[kColumnMaxLimbs + kMaxLanes];
    for (size_t i = 0; i < n; ++i) x[i] = m[i];
    for (size_t l = 0; l < n + kMaxLanes; ++l) y[l] = 0;
    for (size_t l = 0; l < kMaxLanes; ++l) x[n + l] = 0;
    const __m128i m0 = _mm_cvtsi32_si128(static_cast<int>(m[0]));
    const __m128i low_half = _mm_set_epi32(0, 0, 0, -1);

    __m128i carry = _mm_setzero_si128();
    V hi_below = vzero(V{});
    // Columns 0 .. n-1: t[k] + m[i] u_{k-i} for 1 <= i <= k, then u_k makes
    // the column, with m[0] u_k, divisible by B.
    for (size_t k = 0; k < n; ++k) {
        V lo = hi_below, hi = vzero(V{});
        dot(x + 1, y + (n - k), k, lo, hi);
        const __m128i s =
            _mm_add_epi64(_mm_add_epi64(hsum(lo), carry), _mm_cvtsi32_si128(static_cast<int>(t[k])));
        const limb_t u = static_cast<limb_t>(_mm_cvtsi128_si32(s)) * minv;
        y[n - 1 - k] = u;
        // s + m[0] u can pass 2^64: add m[0] u to the low half of s only.
        const __m128i low = _mm_add_epi64(_mm_mul_epu32(_mm_cvtsi32_si128(static_cast<int>(u)), m0),
                                          _mm_and_si128(s, low_half));
        carry = _mm_add_epi64(_mm_srli_epi64(s, 32), _mm_srli_epi64(low, 32));
        hi_below = hi;
    }
    // Columns n .. 2n-1: t[k] + m[i] u_{k-i} for k-n+1 <= i <= n-1, the result.
    for (size_t k = n; k < 2 * n; ++k) {
        V lo = hi_below, hi = vzero(V{});
        dot(x + (k - n + 1), y, 2 * n - 1 - k, lo, hi);
        const __m128i s =
            _mm_add_epi64(_mm_add_epi64(hsum(lo), carry), _mm_cvtsi32_si128(static_cast<int>(t[k])));
        r[k - n] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
        carry = _mm_srli_epi64(s, 32);
        hi_below = hi;
    }
    // (t + u m) / B^n < 2m: one subtraction at most.
    if (_mm_cvtsi128_si32(carry) != 0 || cmp(r, m, n) >= 0) sub_n(r, r, m, n);
}
