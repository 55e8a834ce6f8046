// Division by invariant limbs: reciprocals and the 2-by-1 and 3-by-2 quotient
// steps that the long division, the single-limb division and the reductions
// of the modular routines share.
//
// A divisor is *normalised* when the top bit of its top limb is set. For a
// normalised d the reciprocal is v = floor((B^2 - 1) / d) - B (B = 2^kLimbBits);
// for a normalised two-limb divisor <d1, d0> it is
// v = floor((B^3 - 1) / (d1 B + d0)) - B. With v, a quotient limb costs two
// multiplications and a few corrections instead of a hardware division.
#pragma once

#include <bit>
#include <type_traits>

#include "bignum/limbs.h"
#include "frame/bytes.h"

namespace zelph::limbs {

inline void umul(limb_t a, limb_t b, limb_t& hi, limb_t& lo) noexcept {
    const dlimb_t p = dlimb_t(a) * b;
    hi = static_cast<limb_t>(p >> kLimbBits);
    lo = static_cast<limb_t>(p);
}

constexpr unsigned leading_zeros(limb_t x) noexcept { return static_cast<unsigned>(std::countl_zero(x)); }

// v for a normalised single limb d. On x86 one DIV: the quotient of
// <~d, B - 1> by d fits a limb since ~d < d, so the instruction cannot
// fault, and it spares the general double-limb division of the runtime
// library (its checks and a call on every division's set-up).
constexpr limb_t reciprocal_2by1(limb_t d) noexcept {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    if (!std::is_constant_evaluated()) {
        limb_t v, rem;
        if constexpr (kLimbBits == 64)
            __asm__("div{q} %4" : "=a"(v), "=d"(rem) : "a"(~limb_t(0)), "d"(~d), "rm"(d));
        else
            __asm__("div{l} %4" : "=a"(v), "=d"(rem) : "a"(~limb_t(0)), "d"(~d), "rm"(d));
        return v;
    }
#endif
    const dlimb_t num = (dlimb_t(~d) << kLimbBits) | dlimb_t(~limb_t(0));
    return static_cast<limb_t>(num / d);
}

// v for a normalised two-limb divisor <d1, d0>.
inline limb_t reciprocal_3by2(limb_t d1, limb_t d0) noexcept {
    limb_t v = reciprocal_2by1(d1);
    limb_t p = d1 * v;
    p += d0;
    if (p < d0) {
        --v;
        if (p >= d1) {
            --v;
            p -= d1;
        }
        p -= d1;
    }
    limb_t t1, t0;
    umul(d0, v, t1, t0);
    p += t1;
    if (p < t1) {
        --v;
        if (p > d1 || (p == d1 && t0 >= d0)) --v;
    }
    return v;
}

// Quotient of <n1, n0> by the normalised d, n1 < d; the remainder goes to r.
inline limb_t div_2by1(limb_t& r, limb_t n1, limb_t n0, limb_t d, limb_t v) noexcept {
    limb_t qh, ql;
    umul(n1, v, qh, ql);
#if defined(__x86_64__) && defined(__GNUC__)
    // <qh, ql> += <n1 + 1, n0> as one ADD and ADC: the compilers' double-limb
    // sum takes a round trip through the stack here, on the loop's critical
    // path.
    if constexpr (kLimbBits == 64) {
        __asm__("add %[n0], %[ql]\n\tadc %[n1], %[qh]"
                : [ql] "+&r"(ql), [qh] "+r"(qh)
                : [n0] "rm"(n0), [n1] "rm"(n1 + 1)
                : "cc");
    } else
#endif
    {
        const dlimb_t s = ((dlimb_t(qh) << kLimbBits) | ql) + ((dlimb_t(n1 + 1) << kLimbBits) | n0);
        qh = static_cast<limb_t>(s >> kLimbBits);
        ql = static_cast<limb_t>(s);
    }
    limb_t rem = n0 - qh * d;
    if (rem > ql) {
        --qh;
        rem += d;
    }
    if (rem >= d) [[unlikely]] {
        rem -= d;
        ++qh;
    }
    r = rem;
    return qh;
}

// Quotient of <n2, n1, n0> by the normalised <d1, d0>, <n2, n1> < <d1, d0>;
// the two-limb remainder goes to <r1, r0>.
inline limb_t div_3by2(limb_t& r1, limb_t& r0, limb_t n2, limb_t n1, limb_t n0, limb_t d1, limb_t d0,
                       limb_t v) noexcept {
    // Two-limb values as limb pairs with explicit carries: compilers keep
    // these in registers, where double-limb sums may go through memory on
    // the critical path of the division loop.
    limb_t q, q0;
    umul(n2, v, q, q0);
    q0 += n1;  // <q, q0> += <n2, n1>
    q += n2 + limb_t(q0 < n1);
    limb_t rem1 = n1 - d1 * q;
    limb_t rem0 = n0 - d0;  // <rem1, rem0> := <rem1, n0> - <d1, d0>
    rem1 -= d1 + limb_t(n0 < d0);
    limb_t t1, t0;
    umul(d0, q, t1, t0);
    rem1 -= t1 + limb_t(rem0 < t0);  // <rem1, rem0> -= <t1, t0>
    rem0 -= t0;
    ++q;
    if (rem1 >= q0) {
        --q;
        rem0 += d0;  // <rem1, rem0> += <d1, d0>
        rem1 += d1 + limb_t(rem0 < d0);
    }
    if (rem1 > d1 || (rem1 == d1 && rem0 >= d0)) [[unlikely]] {
        ++q;
        rem1 -= d1 + limb_t(rem0 < d0);
        rem0 -= d0;
    }
    r1 = rem1;
    r0 = rem0;
    return q;
}

// Schoolbook division of the normalised n (nn limbs) by the normalised d
// (dn >= 2 limbs, nn >= dn), v = reciprocal_3by2(d[dn - 1], d[dn - 2]). The
// quotient's low nn - dn limbs go to q and its top bit (1 when the top dn
// limbs of n are not below d) is returned; the remainder replaces the low dn
// limbs of n, the limbs above are cleared.
limb_t div_schoolbook(limb_t* q, limb_t* n, size_t nn, const limb_t* d, size_t dn, limb_t v);

// Limbs of scratch for divrem_in_place: room for the working copies of the
// dividend (an + 1 limbs) and the divisor (bn), then what the divide and
// conquer needs for its products (bn limbs and their scratch), so the whole
// division allocates nothing more below Toom-4 sizes.
size_t divrem_scratch(size_t an, size_t bn) noexcept;

// divrem on working copies: q := n div d (an - bn + 1 limbs), r := n mod d
// (bn limbs), for n (an limbs in storage of an + 1) and d (bn >= 1 limbs,
// top limb not zero), an >= bn; both copies are overwritten, r may be n. tp: the last
// divrem_scratch(an, bn) - (an + 1 + bn) limbs of the scratch. q and r
// overlap nothing else.
void divrem_in_place(limb_t* q, limb_t* r, limb_t* n, size_t an, limb_t* d, size_t bn, limb_t* tp);

// The core of divrem_in_place for the normalised d (bn >= 2 limbs, top bit
// set, not written) and n shifted alike with its top limb n[an] set: the
// quotient (an - bn + 1 limbs) to q, the remainder, still shifted, to the
// low bn limbs of n. tp as for divrem_in_place.
void divrem_normalised(limb_t* q, limb_t* n, size_t an, const limb_t* d, size_t bn, limb_t* tp);

// The loop of div_schoolbook on a given multiply-subtract kernel (for n >= 1
// limbs); kernels.cpp runs it on the engine's own loop.
template <limb_t (*SubMul1)(limb_t*, const limb_t*, size_t, limb_t) noexcept>
limb_t div_schoolbook_on(limb_t* q, limb_t* n, size_t nn, const limb_t* d, size_t dn, limb_t v) noexcept {
    limb_t qh = 0;
    if (cmp(n + nn - dn, d, dn) >= 0) {
        sub_n(n + nn - dn, n + nn - dn, d, dn);
        qh = 1;
    }
    const limb_t d1 = d[dn - 1];
    const limb_t d0 = d[dn - 2];
    // The top two limbs of the window stay in registers from one step to
    // the next: they are the previous step's two-limb remainder. Reading
    // them back from memory would put a store-to-load round trip on the
    // loop's critical path.
    limb_t n2 = n[nn - 1];
    limb_t n1 = n[nn - 2];
    for (size_t j = nn - dn; j-- > 0;) {
        limb_t* w = n + j;  // window of dn + 1 limbs, <n2, n1> its top two, below d
        limb_t qhat;
        if (n2 == d1 && n1 == d0) [[unlikely]] {
            // The 3-by-2 step needs <n2, n1> below <d1, d0>; here the
            // quotient limb is exactly B - 1.
            qhat = ~limb_t(0);
            w[dn - 1] = n1;
            w[dn] = n2;
            SubMul1(w, d, dn, qhat);
            n2 = w[dn - 1];
            n1 = w[dn - 2];
        } else {
            limb_t r1, r0;
            qhat = div_3by2(r1, r0, n2, n1, w[dn - 2], d1, d0, v);
            const limb_t cy = dn > 2 ? SubMul1(w, d, dn - 2, qhat) : 0;
            const limb_t cy1 = r0 < cy;
            r0 -= cy;
            const limb_t cy2 = r1 < cy1;
            r1 -= cy1;
            if (cy2 != 0) [[unlikely]] {
                w[dn - 2] = r0;
                w[dn - 1] = r1;
                add_n(w, w, d, dn);
                --qhat;
                r1 = w[dn - 1];
                r0 = w[dn - 2];
            }
            n2 = r1;
            n1 = r0;
        }
        w[dn] = 0;
        q[j] = qhat;
    }
    n[dn - 1] = n2;
    n[dn - 2] = n1;
    return qh;
}

// A single-limb divisor prepared once: shift, normalised value, reciprocal.
struct Divisor1 {
    constexpr explicit Divisor1(limb_t d) noexcept
        : shift(leading_zeros(d)), dn(d << shift), v(reciprocal_2by1(dn)) {}
    unsigned shift;
    limb_t dn;
    limb_t v;
};

// q := a div d (n limbs), returns a mod d, for a (n >= 1 limbs) and the
// prepared d. q may equal a.
limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, const Divisor1& d) noexcept;

// The remainder of a (n >= 1 limbs) by the prepared divisor.
limb_t mod_1(const limb_t* a, size_t n, const Divisor1& d) noexcept;

// divrem by the schoolbook and divide-and-conquer division alone (div.cpp),
// whatever the sizes: the division divrem_newton falls back on.
void divrem_long(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn);

// divrem for large operands (div_newton.cpp): each block of quotient limbs
// from a Newton reciprocal of the divisor's top limbs and one product, made
// exact by a few correction steps. Same contract as divrem; divrem takes it
// from kDivNewtonThreshold quotient limbs on.
void divrem_newton(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn);

// x (n + 2 limbs, the top one zero) := B^(2n) / d within a few units, for the
// normalised d of n >= 2 limbs, by Newton's iteration (div_newton.cpp).
void reciprocal_newton(limb_t* x, const limb_t* d, size_t n);

}  // namespace zelph::limbs

namespace zelph {

// The whole 32-bit limbs of x as stored, high zero limbs included; the
// one-limb 0 when x has no whole limb. This is what the routines hand back
// when they return an operand unchanged.
inline Bytes stored_limbs(BytesView x) {
    if (x.size() < 4) return one_limb(0);
    return Bytes(x.substr(0, x.size() / 4 * 4));
}

}  // namespace zelph
