// Division with remainder.
//
// Long division is Knuth's algorithm D: the divisor is shifted until its top
// bit is set (and the dividend by the same amount), then every quotient limb
// is estimated from the top three limbs of the partial remainder and the top
// two of the divisor with a precomputed 3-by-2 reciprocal. The estimate is
// exact or one too large; one multiply-subtract over the divisor and, rarely,
// one add-back give the limb and the new partial remainder. Single-limb
// divisors take the 2-by-1 reciprocal path. Large balanced divisions are split
// recursively (divide and conquer) so that they ride on the fast
// multiplication.
//
// z_DivMod's representation rules: a dividend below the divisor comes back as
// the remainder as stored (whole limbs) with quotient 0; otherwise both
// results are trimmed, the remainder written first.
#include <algorithm>
#include <cstring>

#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/limbs.h"
#include "bignum/natural.h"
#include "bignum/tuning.h"

namespace zelph {
namespace limbs {

limb_t div_schoolbook(limb_t* q, limb_t* n, size_t nn, const limb_t* d, size_t dn, limb_t v) {
    limb_t qh = 0;
    if (cmp(n + nn - dn, d, dn) >= 0) {
        sub_n(n + nn - dn, n + nn - dn, d, dn);
        qh = 1;
    }
    const limb_t d1 = d[dn - 1];
    const limb_t d0 = d[dn - 2];
    for (size_t j = nn - dn; j-- > 0;) {
        limb_t* w = n + j;  // window of dn + 1 limbs, w[dn] the top, below d
        const limb_t n2 = w[dn];
        const limb_t n1 = w[dn - 1];
        limb_t qhat;
        if (n2 == d1 && n1 == d0) [[unlikely]] {
            // The 3-by-2 step needs <n2, n1> below <d1, d0>; here the
            // quotient limb is exactly B - 1.
            qhat = ~limb_t(0);
            submul_1(w, d, dn, qhat);
        } else {
            limb_t r1, r0;
            qhat = div_3by2(r1, r0, n2, n1, w[dn - 2], d1, d0, v);
            const limb_t cy = dn > 2 ? submul_1(w, d, dn - 2, qhat) : 0;
            const limb_t cy1 = r0 < cy;
            r0 -= cy;
            const limb_t cy2 = r1 < cy1;
            r1 -= cy1;
            w[dn - 2] = r0;
            w[dn - 1] = r1;
            if (cy2 != 0) [[unlikely]] {
                add_n(w, w, d, dn);
                --qhat;
            }
        }
        w[dn] = 0;
        q[j] = qhat;
    }
    return qh;
}

namespace {

// Divide and conquer: the normalised n (2 dn limbs) by the normalised d (dn
// limbs). Quotient: low dn limbs to q, top bit returned; the remainder
// replaces the low dn limbs of n (the limbs above are left undefined). Each
// half of the quotient comes from dividing the top limbs by the top half of
// d, corrected with one product by the other half. tp holds dn limbs.
limb_t div_dc_n(limb_t* q, limb_t* n, const limb_t* d, size_t dn, limb_t v, limb_t* tp) {
    const size_t lo = dn / 2;
    const size_t hi = dn - lo;

    limb_t qh = hi < kDcDivThreshold ? div_schoolbook(q + lo, n + 2 * lo, 2 * hi, d + lo, hi, v)
                                     : div_dc_n(q + lo, n + 2 * lo, d + lo, hi, v, tp);
    mul(tp, q + lo, hi, d, lo);
    limb_t cy = sub_n(n + lo, n + lo, tp, dn);
    if (qh != 0) cy += sub_n(n + dn, n + dn, d, lo);
    while (cy != 0) {
        qh -= sub_1(q + lo, q + lo, hi, 1);
        cy -= add_n(n + lo, n + lo, d, dn);
    }

    const limb_t ql = lo < kDcDivThreshold ? div_schoolbook(q, n + hi, 2 * lo, d + hi, lo, v)
                                           : div_dc_n(q, n + hi, d + hi, lo, v, tp);
    mul(tp, d, hi, q, lo);
    cy = sub_n(n, n, tp, dn);
    if (ql != 0) cy += sub_n(n + lo, n + lo, d, hi);
    while (cy != 0) {
        sub_1(q, q, lo, 1);
        cy -= add_n(n, n, d, dn);
    }
    return qh;
}

// n (dn + k limbs, its top dn limbs below d) by d, 0 < k <= dn: a quotient
// of k limbs. For large k the top 2k limbs are divided by the top k limbs of
// d and the estimate is corrected with the product by the remaining limbs.
void div_block(limb_t* q, limb_t* n, size_t k, const limb_t* d, size_t dn, limb_t v, limb_t* tp) {
    if (k < kDcDivThreshold) {
        div_schoolbook(q, n, dn + k, d, dn, v);
        return;
    }
    const size_t lo = dn - k;
    limb_t qh = div_dc_n(q, n + lo, d + lo, k, v, tp);
    if (lo == 0) return;
    mul(tp, q, k, d, lo);
    limb_t cy = sub_n(n, n, tp, dn);
    if (qh != 0) cy += sub_n(n + k, n + k, d, lo);
    while (cy != 0) {
        qh -= sub_1(q, q, k, 1);
        cy -= add_n(n, n, d, dn);
    }
}

}  // namespace

namespace {

// divrem_1 and mod_1 in one loop: the dividend shifted by d.shift on the
// fly, one 2-by-1 step per limb; the quotient limbs are stored only when
// kQuotient is set. (Out of line: the loop needs every register.)
template <bool kQuotient>
limb_t divide_1(limb_t* q, const limb_t* a, size_t n, const Divisor1& d) noexcept {
    const unsigned s = d.shift;
    limb_t r = 0;
    if (s == 0) {
        for (size_t i = n; i-- > 0;) {
            const limb_t qi = div_2by1(r, r, a[i], d.dn, d.v);
            if constexpr (kQuotient) q[i] = qi;
        }
        return r;
    }
    r = a[n - 1] >> (kLimbBits - s);
    for (size_t i = n; i-- > 0;) {
        const limb_t lo = (a[i] << s) | (i > 0 ? a[i - 1] >> (kLimbBits - s) : 0);
        const limb_t qi = div_2by1(r, r, lo, d.dn, d.v);
        if constexpr (kQuotient) q[i] = qi;
    }
    return r >> s;
}

}  // namespace

limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, const Divisor1& d) noexcept {
    return divide_1<true>(q, a, n, d);
}

limb_t mod_1(const limb_t* a, size_t n, const Divisor1& d) noexcept {
    return divide_1<false>(nullptr, a, n, d);
}

limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, limb_t d) noexcept {
    return divrem_1(q, a, n, Divisor1(d));
}

void divrem(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (bn == 1) {
        r[0] = divrem_1(q, a, an, b[0]);
        return;
    }
    const unsigned s = leading_zeros(b[bn - 1]);
    // Normalised copies: d (bn limbs) and n (an + 1 limbs, one more limb on
    // top so the top bn limbs of the first window are below d).
    Limbs work(an + 1 + (s != 0 ? bn : 0));
    limb_t* n = work.data();
    const limb_t* d = b;
    if (s != 0) {
        limb_t* dd = n + an + 1;
        lshift(dd, b, bn, s);
        d = dd;
        n[an] = lshift(n, a, an, s);
    } else {
        std::memcpy(n, a, an * sizeof(limb_t));
        n[an] = 0;
    }
    const limb_t v = reciprocal_3by2(d[bn - 1], d[bn - 2]);
    const size_t qn = an - bn + 1;

    if (bn < kDcDivThreshold || qn < kDcDivThreshold) {
        div_schoolbook(q, n, an + 1, d, bn, v);
    } else {
        // Quotient blocks of at most bn limbs from the top; each window's top
        // bn limbs are the previous block's remainder.
        Limbs tp(bn);
        size_t done = qn;
        const size_t first = qn % bn;
        if (first != 0) {
            div_block(q + (done - first), n + (done - first), first, d, bn, v, tp.data());
            done -= first;
        }
        while (done > 0) {
            div_block(q + (done - bn), n + (done - bn), bn, d, bn, v, tp.data());
            done -= bn;
        }
    }
    if (s != 0) {
        rshift(r, n, bn, s);
    } else {
        std::memcpy(r, n, bn * sizeof(limb_t));
    }
}

}  // namespace limbs

void z_DivMod(BytesView a, BytesView b, Bytes& q, Bytes& r) {
    const Natural y = Natural::from_register(b);
    if (y.is_zero()) return;  // outside the contract: nothing is written
    const Natural x = Natural::from_register(a);
    if (compare(x, y) < 0) {
        Bytes rem = stored_limbs(a);
        q = one_limb(0);
        r = std::move(rem);
        return;
    }
    // Quotient and remainder in one block.
    const size_t qn = x.size() - y.size() + 1;
    const auto qr = limbs::limb_buffer(qn + y.size());
    limbs::divrem(qr.get(), qr.get() + qn, x.data(), x.size(), y.data(), y.size());
    Bytes rem = limbs::to_bytes_trimmed(qr.get() + qn, y.size());
    Bytes quo = limbs::to_bytes_trimmed(qr.get(), qn);
    r = std::move(rem);
    q = std::move(quo);
}

void z_Mod(BytesView a, BytesView b, Bytes& r) {
    const Natural y = Natural::from_register(b);
    if (y.is_zero()) return;
    const Natural x = Natural::from_register(a);
    if (compare(x, y) < 0) {
        r = stored_limbs(a);
        return;
    }
    if (y.size() == 1) {  // the remainder fits one limb: no buffer
        limbs::limb_t rem;
        reduce_below(&rem, x.data(), x.size(), y.data(), 1);
        r = limbs::to_bytes_trimmed(&rem, 1);
        return;
    }
    r = (x % y).to_register();
}

}  // namespace zelph
