// The portable engine of the dispatched limb kernels: add_n, sub_n and the
// single-limb products in plain C++, the engine every machine has.
//
// Each loop keeps one carry chain (two compares per limb for add/sub, a
// double-limb product for the multiplications) so the compiler can keep the
// carry in a register. Inline, for the dispatch in kernels.cpp only.
#pragma once

#include "bignum/limbs.h"

namespace zelph::limbs {

namespace portable {

inline limb_t addc(limb_t a, limb_t b, limb_t& carry) noexcept {
    const limb_t s = a + b;
    const limb_t c1 = s < a;
    const limb_t r = s + carry;
    const limb_t c2 = r < s;
    carry = c1 | c2;
    return r;
}

inline limb_t subb(limb_t a, limb_t b, limb_t& borrow) noexcept {
    const limb_t d = a - b;
    const limb_t b1 = a < b;
    const limb_t r = d - borrow;
    const limb_t b2 = d < borrow;
    borrow = b1 | b2;
    return r;
}

inline limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = addc(a[i], b[i], c);
    return c;
}

inline limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = subb(a[i], b[i], c);
    return c;
}

inline limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

inline limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + r[i] + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

inline limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        const limb_t lo = static_cast<limb_t>(p);
        const limb_t x = r[i];
        r[i] = x - lo;
        c = static_cast<limb_t>(p >> kLimbBits) + (x < lo);
    }
    return c;
}

// r (2n limbs, holding the sum C of the cross products a[i] a[j], i < j, with
// r[0] = r[2n - 1] = 0) := 2 C + sum a[i]^2 B^(2i), doubling and adding the
// diagonal in one pass.
inline void sqr_diagonal(limb_t* r, const limb_t* a, size_t n) noexcept {
    limb_t shifted_in = 0;  // the top bit of the limb below, doubled into this one
    limb_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t sq = dlimb_t(a[i]) * a[i];
        const limb_t c0 = r[2 * i], c1 = r[2 * i + 1];
        const limb_t d0 = (c0 << 1) | shifted_in;
        const limb_t d1 = (c1 << 1) | (c0 >> (kLimbBits - 1));
        shifted_in = c1 >> (kLimbBits - 1);
        const dlimb_t lo = dlimb_t(d0) + static_cast<limb_t>(sq) + carry;
        r[2 * i] = static_cast<limb_t>(lo);
        const dlimb_t hi =
            dlimb_t(d1) + static_cast<limb_t>(sq >> kLimbBits) + static_cast<limb_t>(lo >> kLimbBits);
        r[2 * i + 1] = static_cast<limb_t>(hi);
        carry = static_cast<limb_t>(hi >> kLimbBits);
    }
}

}  // namespace portable

}  // namespace zelph::limbs
