// The limb kernels that have only a portable form: single-limb carries,
// the unbalanced add/sub, shifts, comparison, normalisation. (The portable
// engine of the dispatched kernels is kernels_portable.h.)
#include <algorithm>

#include "bignum/limbs.h"

namespace zelph::limbs {

// A number whose limbs are all zero gets size 0.
size_t normalized_size(const limb_t* a, size_t n) noexcept {
    while (n != 0 && a[n - 1] == 0) --n;
    return n;
}

limb_t add_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    size_t i = 0;
    for (; i < n; ++i) {
        const limb_t s = a[i] + b;
        r[i] = s;
        // The sum wrapped exactly when s < b: an all-ones limb plus 1 gives 0, and a carry of 1
        // moves on.
        if (s >= b) {  // no carry: the rest is a copy
            ++i;
            if (r != a) std::copy(a + i, a + n, r + i);
            return 0;
        }
        b = 1;
    }
    // With n = 0, b comes back whole, so add returns its carry intact when an = bn.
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

// Needs an >= bn, or the unsigned an - bn wraps.
limb_t add(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = add_n(r, a, b, bn);
    return add_1(r + bn, a + bn, an - bn, c);
}

limb_t sub(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = sub_n(r, a, b, bn);
    return sub_1(r + bn, a + bn, an - bn, c);
}

limb_t lshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    // cnt must be 1 to kLimbBits - 1, since 0 would shift by the full limb width, which is
    // undefined.
    const unsigned back = kLimbBits - cnt;
    const limb_t out = a[n - 1] >> back;
    // Working downwards reads a[i - 1] before r[i - 1] is overwritten, so r may equal a.
    for (size_t i = n - 1; i > 0; --i) r[i] = (a[i] << cnt) | (a[i - 1] >> back);
    r[0] = a[0] << cnt;
    return out;
}

limb_t rshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    const unsigned back = kLimbBits - cnt;
    // The lost bits return at the top of a limb: a[0] = 5, cnt = 1 gives 1 << (kLimbBits - 1).
    const limb_t out = a[0] << back;
    // Upwards here, for the same in-place use.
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
