// The shared operations of Natural: comparison by value, reduction below a
// modulus, division with remainder, product.
#include "bignum/natural.h"

#include <algorithm>
#include <stdexcept>

#include "bignum/divide.h"

namespace zelph {

using limbs::limb_t;

int compare(const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    // Sizes decide first, which holds only for normalised inputs: a zero top limb would make a
    // smaller number look larger.
    if (an != bn) return an < bn ? -1 : 1;
    return limbs::cmp(a, b, an);
}

size_t reduce_below(limb_t* r, const limb_t* x, size_t xn, const limb_t* m, size_t mn) {
    // Past this branch x >= m, so xn >= mn and the quotient size xn - mn + 1 below cannot wrap.
    if (compare(x, xn, m, mn) < 0) {
        std::copy(x, x + xn, r);
        std::fill(r + xn, r + mn, limb_t(0));
        return xn;
    }
    if (mn == 1) {
        r[0] = limbs::mod_1(x, xn, limbs::Divisor1(m[0]));
        return r[0] != 0 ? 1 : 0;
    }
    limbs::Limbs q(xn - mn + 1);
    limbs::divrem(q.data(), r, x, xn, m, mn);
    return limbs::normalized_size(r, mn);
}

Natural operator%(const Natural& x, const Natural& m) {
    if (m.is_zero()) throw std::invalid_argument("modulus zero");
    Natural r = Natural::with_room(m.size());
    r.set_size(reduce_below(r.data(), x.data(), x.size(), m.data(), m.size()));
    return r;
}

void divmod(const Natural& x, const Natural& m, Natural& q, Natural& r) {
    if (m.is_zero()) throw std::invalid_argument("divisor zero");
    if (compare(x, m) < 0) {
        // x is copied before q is cleared, since q may be the same object as x.
        Natural rem(x.data(), x.size());
        q = Natural();
        r = std::move(rem);
        return;
    }
    Natural quo = Natural::with_room(x.size() - m.size() + 1);
    Natural rem = Natural::with_room(m.size());
    limbs::divrem(quo.data(), rem.data(), x.data(), x.size(), m.data(), m.size());
    // The size is still 0 here; scanning the full room finds it, as the top quotient limb may be
    // zero.
    quo.set_size(quo.capacity());
    rem.set_size(rem.capacity());
    q = std::move(quo);
    r = std::move(rem);
}

Natural operator*(const Natural& a, const Natural& b) {
    if (a.is_zero() || b.is_zero()) return Natural();
    Natural p = Natural::with_room(a.size() + b.size());
    limbs::mul(p.data(), a.data(), a.size(), b.data(), b.size());
    // The product fills the sum of both sizes or one limb fewer: 2 * 3 gets room for two limbs and
    // ends with size 1.
    p.set_size(p.capacity());
    return p;
}

}  // namespace zelph
