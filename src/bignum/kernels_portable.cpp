// The portable limb loops: the portable engine of the dispatched kernels
// (add_n, sub_n and the single-limb products) and the kernels that have only
// this form (single-limb carries, shifts, comparison).
//
// Each loop keeps one carry chain in plain C++ (two compares per limb for
// add/sub, a double-limb product for the multiplications) so the compiler
// can keep the carry in a register.
#include <algorithm>

#include "bignum/kernels_engine.h"
#include "bignum/limbs.h"

namespace zelph::limbs {

namespace {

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

}  // namespace

namespace portable {

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = addc(a[i], b[i], c);
    return c;
}

limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = subb(a[i], b[i], c);
    return c;
}

limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + r[i] + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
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

}  // namespace portable

size_t normalized_size(const limb_t* a, size_t n) noexcept {
    while (n != 0 && a[n - 1] == 0) --n;
    return n;
}

limb_t add_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    size_t i = 0;
    for (; i < n; ++i) {
        const limb_t s = a[i] + b;
        r[i] = s;
        if (s >= b) {  // no carry: the rest is a copy
            ++i;
            if (r != a) std::copy(a + i, a + n, r + i);
            return 0;
        }
        b = 1;
    }
    return n == 0 ? b : 1;
}

limb_t sub_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    size_t i = 0;
    for (; i < n; ++i) {
        const limb_t x = a[i];
        r[i] = x - b;
        if (x >= b) {
            ++i;
            if (r != a) std::copy(a + i, a + n, r + i);
            return 0;
        }
        b = 1;
    }
    return n == 0 ? b : 1;
}

limb_t add(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = add_n(r, a, b, bn);
    return add_1(r + bn, a + bn, an - bn, c);
}

limb_t sub(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = sub_n(r, a, b, bn);
    return sub_1(r + bn, a + bn, an - bn, c);
}

limb_t lshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    const unsigned back = kLimbBits - cnt;
    const limb_t out = a[n - 1] >> back;
    for (size_t i = n - 1; i > 0; --i) r[i] = (a[i] << cnt) | (a[i - 1] >> back);
    r[0] = a[0] << cnt;
    return out;
}

limb_t rshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    const unsigned back = kLimbBits - cnt;
    const limb_t out = a[0] << back;
    for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> cnt) | (a[i + 1] << back);
    r[n - 1] = a[n - 1] >> cnt;
    return out;
}

int cmp(const limb_t* a, const limb_t* b, size_t n) noexcept {
    while (n != 0) {
        --n;
        if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
    }
    return 0;
}

}  // namespace zelph::limbs
