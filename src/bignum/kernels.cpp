// Dispatch of the limb kernels that have processor-specific engines
// (kernels_engine.h).
//
// The engine is chosen once, when the library loads, from cpu_features():
// x86_64_adx where the processor has BMI2 and ADX, else x86_64 on x86-64
// builds with 64-bit limbs; x86_32_avx2 or x86_32_sse2 on x86 builds with
// 32-bit limbs, by CPUID; else portable. Until that choice has run (calls
// from other static initialisers) the portable loops answer, with the same
// results. Each entry point is one branch on the engine and the inlined loop
// of that engine:
//
//                 portable   x86_64     x86_64_adx
//   add_n, sub_n  portable   x86        x86
//   mul_1 ...     portable   portable   x86 (MULX/ADX)
//   *_basecase    portable   portable   x86 rows, x86 diagonal of squares;
//                                       n x n products of 8, 16, 24 limbs
//                                       in registers (mul_fixed_x86.h)
//   *_fixed       -          -          Karatsuba of 32 and 64 limbs on
//                                       those (mul_fixed_x86.h)
//   div_schoolbook portable  portable   x86 multiply-subtract rows
//
// and x86_32_sse2 / x86_32_avx2 run the portable add_n / sub_n, the
// PMULUDQ single-limb products, and the column kernels of kernels_x86_32.h
// behind engine_mul_basecase, engine_sqr_basecase and engine_redc.
#include <algorithm>

#include "bignum/divide.h"
#include "bignum/kernels_engine.h"
#include "bignum/kernels_portable.h"
#include "bignum/kernels_select.h"
#include "bignum/kernels_x86.h"
#include "bignum/kernels_x86_32.h"
#include "bignum/limbs.h"
#include "bignum/mul_fixed_x86.h"
#include "bignum/tuning.h"
#include "frame/cpu.h"

namespace zelph::limbs {

namespace {

bool available(Engine e) noexcept {
    switch (e) {
        case Engine::portable:
            return true;
#ifdef ZELPH_KERNELS_X86_64
        case Engine::x86_64:
            return true;
        case Engine::x86_64_adx:
            return cpu_features().bmi2 && cpu_features().adx;
#else
        case Engine::x86_64:
        case Engine::x86_64_adx:
            return false;
#endif
#ifdef ZELPH_KERNELS_X86_32
        case Engine::x86_32_sse2:
            return cpu_features().sse2;
        case Engine::x86_32_avx2:
            return cpu_features().avx2;
#else
        case Engine::x86_32_sse2:
        case Engine::x86_32_avx2:
            return false;
#endif
    }
    return false;
}

Engine fastest() noexcept {
    for (const Engine e : {Engine::x86_64_adx, Engine::x86_64, Engine::x86_32_avx2, Engine::x86_32_sse2})
        if (available(e)) return e;
    return Engine::portable;
}

constinit Engine active = Engine::portable;
[[maybe_unused]] const bool chosen = (active = fastest(), true);

}  // namespace

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    if (active != Engine::portable) [[likely]]
        return x86::add_n(r, a, b, n);
#endif
    return portable::add_n(r, a, b, n);
}

limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    if (active != Engine::portable) [[likely]]
        return x86::sub_n(r, a, b, n);
#endif
    return portable::sub_n(r, a, b, n);
}

limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]]
        return x86::mul_1_adx(r, a, n, b);
#endif
#ifdef ZELPH_KERNELS_X86_32
    if (active != Engine::portable) [[likely]]
        return x86_32::sse2::mul_1(r, a, n, b);
#endif
    return portable::mul_1(r, a, n, b);
}

limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]]
        return x86::addmul_1_adx(r, a, n, b);
#endif
#ifdef ZELPH_KERNELS_X86_32
    if (active != Engine::portable) [[likely]]
        return x86_32::sse2::addmul_1(r, a, n, b);
#endif
    return portable::addmul_1(r, a, n, b);
}

limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]]
        return x86::submul_1_adx(r, a, n, b);
#endif
#ifdef ZELPH_KERNELS_X86_32
    if (active != Engine::portable) [[likely]]
        return x86_32::sse2::submul_1(r, a, n, b);
#endif
    return portable::submul_1(r, a, n, b);
}

// ---- Column kernels (kernels_x86_32.h) ---------------------------------------------

#ifdef ZELPH_KERNELS_X86_32

bool engine_mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    using x86_32::kColumnMaxLimbs;
    if (active != Engine::x86_32_avx2 && active != Engine::x86_32_sse2) return false;
    if (bn < kColumnMulMinLimbs || bn > kColumnMaxLimbs) return false;
    const auto kernel =
        active == Engine::x86_32_avx2 ? x86_32::avx2::mul_basecase : x86_32::sse2::mul_basecase;
    const size_t first = an < kColumnMaxLimbs ? an : kColumnMaxLimbs;
    kernel(r, a, first, b, bn);
    // The rest of a in pieces, each product added at its offset, where
    // r[off .. off + bn) holds the top of the products so far.
    limb_t piece[2 * kColumnMaxLimbs];
    for (size_t off = first; off < an; off += kColumnMaxLimbs) {
        const size_t len = an - off < kColumnMaxLimbs ? an - off : kColumnMaxLimbs;
        kernel(piece, a + off, len, b, bn);
        const limb_t c = add_n(piece, piece, r + off, bn);
        add_1(piece + bn, piece + bn, len, c);
        std::copy(piece, piece + len + bn, r + off);
    }
    return true;
}

bool engine_sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept {
    if (n == 0 || n > x86_32::kColumnMaxLimbs) return false;
    if (active == Engine::x86_32_avx2)
        x86_32::avx2::sqr_basecase(r, a, n);
    else if (active == Engine::x86_32_sse2)
        x86_32::sse2::sqr_basecase(r, a, n);
    else
        return false;
    return true;
}

bool engine_redc(limb_t* r, const limb_t* t, const limb_t* m, size_t n, limb_t minv) noexcept {
    if (n == 0 || n > x86_32::kColumnMaxLimbs) return false;
    if (active == Engine::x86_32_avx2)
        x86_32::avx2::redc(r, t, m, n, minv);
    else if (active == Engine::x86_32_sse2)
        x86_32::sse2::redc(r, t, m, n, minv);
    else
        return false;
    return true;
}

#endif  // ZELPH_KERNELS_X86_32

#ifdef ZELPH_KERNELS_X86_64

bool engine_mul_fixed(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    if (active != Engine::x86_64_adx) return false;
    const x86::FixedMul fixed = x86::fixed_mul(n);
    if (!fixed) return false;
    fixed(r, a, b);
    return true;
}

bool engine_has_fixed_mul(size_t n) noexcept { return active == Engine::x86_64_adx && x86::fixed_mul(n); }

bool engine_sqr_fixed(limb_t* r, const limb_t* a, size_t n) noexcept {
    if (active != Engine::x86_64_adx) return false;
    const x86::FixedSqr fixed = x86::fixed_sqr(n);
    if (!fixed) return false;
    fixed(r, a);
    return true;
}

#endif

// The schoolbook methods: rows of the single-limb products, on the x86 loops
// directly where they run (one branch per product, not per row). The
// product's loops, where most of the time of every product below the
// transform goes, start on a cache line of their own: where the code before
// them moved by 16 bytes, products of 40 to 640 limbs took 5 to 8 % longer.
[[gnu::aligned(64)]] void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b,
                                       size_t bn) noexcept {
    if (engine_mul_basecase(r, a, an, b, bn)) return;
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]] {
        // The fixed kernels of the schoolbook sizes (the larger ones are
        // Karatsuba, engine_mul_fixed).
        if (an == bn && an < kMulKaratsubaThreshold)
            if (const x86::FixedMul fixed = x86::fixed_mul(an)) return fixed(r, a, b);
        return x86::mul_basecase_adx(r, a, an, b, bn);
    }
#endif
    r[an] = mul_1(r, a, an, b[0]);
    for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1(r + j, a, an, b[j]);
}

void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept {
    if (engine_sqr_basecase(r, a, n)) return;
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]] {
        if (n < kSqrKaratsubaThreshold)
            if (const x86::FixedSqr fixed = x86::fixed_sqr(n)) return fixed(r, a);
        return x86::sqr_basecase_adx(r, a, n);
    }
#endif
    // Cross products a[i] a[j], i < j, once: row i adds a[i] * a[i+1 .. n).
    r[0] = 0;
    r[2 * n - 1] = 0;
    if (n > 1) {
        r[n] = mul_1(r + 1, a + 1, n - 1, a[0]);
        for (size_t i = 1; i + 1 < n; ++i) r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    portable::sqr_diagonal(r, a, n);
}

limb_t div_schoolbook(limb_t* q, limb_t* n, size_t nn, const limb_t* d, size_t dn, limb_t v) {
#ifdef ZELPH_KERNELS_X86_64
    if (active == Engine::x86_64_adx) [[likely]]
        return div_schoolbook_on<x86::submul_1_loop>(q, n, nn, d, dn, v);
#endif
    return div_schoolbook_on<submul_1>(q, n, nn, d, dn, v);
}

// ---- Test switch (kernels_select.h) ------------------------------------------------

bool select_engine(Engine e) noexcept {
    if (!available(e)) return false;
    active = e;
    return true;
}

Engine current_engine() noexcept { return active; }

Engine best_engine() noexcept { return fastest(); }

bool select_product_loops(bool fast) noexcept {
    active = fast ? fastest() : Engine::portable;
    return active != Engine::portable;
}

}  // namespace zelph::limbs
