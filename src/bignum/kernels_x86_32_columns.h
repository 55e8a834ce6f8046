// The column kernels of kernels_x86_32.h, written once for a lane vector
// type. kernels_x86_32.cpp includes this file once per engine, inside the
// engine's namespace, with
//   V          the lane vector (__m128i or __m256i) of kW 64-bit lanes,
//   ZELPH_VEC  the function attributes of the engine (its target ISA),
// and the vector helpers of that file (vload, vstore, vbroadcast, vmul, vhi,
// vadd, vsub, vshl32, vand, vzero, vzext_lo, vzext_hi) overloaded for V. No include guard: meant to be
// included twice.
//
// The columns are computed in blocks of kB adjacent ones, lane l of two
// accumulator vectors holding column c + l: each step adds x[c - j + l] y[j]
// for one limb y[j] broadcast to all lanes, so the loops are long and their
// lengths change once per block. A lane keeps two sums of its 64-bit
// products: the plain sum modulo 2^64 and the exact sum of the high halves.
// The exact sum of the low halves (below 2^32 times the count, far from
// 2^64) is their difference: sum - 2^32 high sum, modulo 2^64. The block's
// columns are then joined with the carries, one 64-bit SSE addition chain a
// column (REDC: in scalar code, where the block also finds its digits).

constexpr size_t kB = 2 * kW;

struct Block {
    V sum0, sum1, hi0, hi1;
};

ZELPH_VEC inline Block block_zero() noexcept { return Block{vzero(V{}), vzero(V{}), vzero(V{}), vzero(V{})}; }

// acc += x[l] * y for the kB lanes x[0 .. kB), y a broadcast limb.
ZELPH_VEC inline void block_add(Block& acc, const uint64_t* x, V y) noexcept {
    const V p0 = vmul(vload(x), y), p1 = vmul(vload(x + kW), y);
    acc.sum0 = vadd(acc.sum0, p0);
    acc.hi0 = vadd(acc.hi0, vhi(p0));
    acc.sum1 = vadd(acc.sum1, p1);
    acc.hi1 = vadd(acc.hi1, vhi(p1));
}

// The same with lanes whose mask lane is zero left out.
ZELPH_VEC inline void block_add_masked(Block& acc, const uint64_t* x, V y, const uint64_t* mask) noexcept {
    const V p0 = vmul(vand(vload(x), vload(mask)), y), p1 = vmul(vand(vload(x + kW), vload(mask + kW)), y);
    acc.sum0 = vadd(acc.sum0, p0);
    acc.hi0 = vadd(acc.hi0, vhi(p0));
    acc.sum1 = vadd(acc.sum1, p1);
    acc.hi1 = vadd(acc.hi1, vhi(p1));
}

// The exact low-half sums of the block's lanes (into sum0, sum1).
ZELPH_VEC inline void block_low_sums(Block& acc) noexcept {
    acc.sum0 = vsub(acc.sum0, vshl32(acc.hi0));
    acc.sum1 = vsub(acc.sum1, vshl32(acc.hi1));
}

ZELPH_VEC inline void block_store(const Block& acc, uint64_t (&lo)[kB], uint64_t (&hi)[kB]) noexcept {
    vstore(lo, acc.sum0);
    vstore(lo + kW, acc.sum1);
    vstore(hi, acc.hi0);
    vstore(hi + kW, acc.hi1);
}

// The exact low-half and high-half sums of the block's lanes.
ZELPH_VEC inline void block_sums(Block acc, uint64_t (&lo)[kB], uint64_t (&hi)[kB]) noexcept {
    block_low_sums(acc);
    block_store(acc, lo, hi);
}

// r[l] for l < count: column l is lo[l] + the high sum of the column below
// + the carry, in the low 64-bit lane of SSE registers (one 64-bit addition
// is one instruction there, two with carries on 32-bit registers).
ZELPH_VEC inline void join_columns(limb_t* r, const uint64_t* lo, const uint64_t* hi, size_t count,
                                   __m128i& hi_below, __m128i& carry) noexcept {
    for (size_t l = 0; l < count; ++l) {
        const __m128i s = _mm_add_epi64(
            _mm_add_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lo + l)), hi_below), carry);
        r[l] = static_cast<limb_t>(_mm_cvtsi128_si32(s));
        carry = _mm_srli_epi64(s, 32);
        hi_below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(hi + l));
    }
}

// x[-kB .. n + kB) of 64-bit lanes: zeros, the n limbs of a, zeros.
ZELPH_VEC inline void lanes_of(uint64_t* x, const limb_t* a, size_t n) noexcept {
    for (size_t l = 1; l <= kB; ++l) x[-static_cast<ptrdiff_t>(l)] = 0;
    for (size_t i = 0; i < n; ++i) x[i] = a[i];
    for (size_t l = 0; l < kB; ++l) x[n + l] = 0;
}

ZELPH_VEC void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    uint64_t xs[kColumnMaxLimbs + 2 * kB];
    uint64_t* const x = xs + kB;
    lanes_of(x, a, an);

    const size_t rn = an + bn;
    __m128i hi_below = _mm_setzero_si128(), carry = _mm_setzero_si128();
    for (size_t c = 0; c < rn; c += kB) {
        // Every j with a[c - j + l] inside a for some lane l.
        const size_t j0 = c + 1 > an ? c + 1 - an : 0;
        const size_t j1 = c + kB - 1 < bn - 1 ? c + kB - 1 : bn - 1;
        Block acc = block_zero();
        const uint64_t* xc = x + c - j0;
        for (size_t j = j0; j <= j1; ++j, --xc) block_add(acc, xc, vbroadcast(b[j]));
        uint64_t lo[kB], hi[kB];
        block_sums(acc, lo, hi);
        join_columns(r + c, lo, hi, rn - c < kB ? rn - c : kB, hi_below, carry);
    }
}

ZELPH_VEC void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept {
    uint64_t xs[kColumnMaxLimbs + 2 * kB];
    uint64_t* const x = xs + kB;
    lanes_of(x, a, n);

    // Column k: twice the cross products a[i] a[j], i > j, i + j = k, plus
    // a[k / 2]^2 for even k. In block c the step of a[j] covers i = c - j + l
    // in lane l: i > j in every lane while 2j < c; for the few j above, the
    // lanes l <= d = 2j - c are masked off.
    const size_t rn = 2 * n;
    __m128i hi_below = _mm_setzero_si128(), carry = _mm_setzero_si128();
    for (size_t c = 0; c < rn; c += kB) {
        const size_t j0 = c + 1 > n ? c + 1 - n : 0;
        const size_t j_masked = c / 2;
        const size_t j1 = (c + kB) / 2 < n ? (c + kB) / 2 : n;  // one past the last j
        Block acc = block_zero();
        const uint64_t* xc = x + c - j0;
        size_t j = j0;
        for (; j < j_masked; ++j, --xc) block_add(acc, xc, vbroadcast(a[j]));
        for (; j < j1; ++j, --xc)
            block_add_masked(acc, xc, vbroadcast(a[j]), kAboveMask + 2 * kMaxLanes - 1 - (2 * j - c));
        // Twice the cross products, and the squares a[c/2 + l]^2 as 32-bit
        // halves in lanes: low half in column c + 2l, high half in c + 2l + 1.
        block_low_sums(acc);
        const V sq = vmul(vload(x + c / 2), vload(x + c / 2));
        acc.sum0 = vadd(vadd(acc.sum0, acc.sum0), vzext_lo(sq));
        acc.sum1 = vadd(vadd(acc.sum1, acc.sum1), vzext_hi(sq));
        acc.hi0 = vadd(acc.hi0, acc.hi0);
        acc.hi1 = vadd(acc.hi1, acc.hi1);
        uint64_t lo[kB], hi[kB];
        block_store(acc, lo, hi);
        join_columns(r + c, lo, hi, rn - c < kB ? rn - c : kB, hi_below, carry);
    }
}

ZELPH_VEC void redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept {
    // Column k of t + u m (u = -t m^-1 mod B^n): t[k] + m[i] u[j], i + j = k.
    // Columns below n find u[k], which clears column k; columns n .. 2n - 1
    // are the result. In block c the vector steps take the digits u[j],
    // j < c, found in earlier blocks; the digits found in the block itself
    // reach the block's higher columns through the scalar loop (ex_lo,
    // ex_hi: low and high halves of those products, by lane; the high half
    // of the top lane goes to the next block).
    uint64_t xs[kColumnMaxLimbs + 2 * kB];
    uint64_t* const x = xs + kB;
    lanes_of(x, m, n);
    limb_t u[kColumnMaxLimbs];

    const size_t rn = 2 * n;
    uint64_t hi_below = 0, carry = 0;
    for (size_t c = 0; c < rn; c += kB) {
        const size_t j0 = c + 1 > n ? c + 1 - n : 0;
        const size_t j1 = c < n ? c : n;  // one past the last j
        Block acc = block_zero();
        const uint64_t* xc = x + c - j0;
        for (size_t j = j0; j < j1; ++j, --xc) block_add(acc, xc, vbroadcast(u[j]));
        uint64_t lo[kB], hi[kB];
        block_sums(acc, lo, hi);
        uint64_t ex_lo[kB] = {}, ex_hi[kB + 1] = {};
        for (size_t l = 0; l < kB && c + l < rn; ++l) {
            const size_t k = c + l;
            const uint64_t s = lo[l] + hi_below + carry + t[k] + ex_lo[l] + ex_hi[l];
            hi_below = hi[l];
            if (k >= n) {
                r[k - n] = static_cast<limb_t>(s);
                carry = s >> 32;
                continue;
            }
            const limb_t uk = static_cast<limb_t>(s) * minv;
            u[k] = uk;
            // s + m[0] u[k] can pass 2^64: its low half is a multiple of B.
            carry = (s >> 32) + ((static_cast<uint32_t>(s) + uint64_t(m[0]) * uk) >> 32);
            for (size_t i = 1; l + i < kB && i < n; ++i) {
                const uint64_t p = uint64_t(m[i]) * uk;
                ex_lo[l + i] += static_cast<uint32_t>(p);
                ex_hi[l + i + 1] += p >> 32;
            }
        }
        hi_below += ex_hi[kB];
    }
    // (t + u m) / B^n < 2m: one subtraction at most.
    if (carry != 0 || cmp(r, m, n) >= 0) sub_n(r, r, m, n);
}
