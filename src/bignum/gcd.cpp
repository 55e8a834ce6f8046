// Greatest common divisor and modular inverse.
//
// Both run Euclid's algorithm on machine limbs with the fast division, down
// to single limbs where plain word arithmetic finishes. The representation of
// the results follows Euclid with remainders on the stored operands:
//
// z_Gcd: the smaller operand (the first one when the values are equal) is
// the divisor of the first step. When it is zero the result is the other
// operand as stored; when it divides the other operand it is itself the
// result, as stored; otherwise the result is trimmed.
//
// z_ModInv: the extended Euclid starts with m divided by a. The gcd it ends
// with is a as stored when a <= m and a divides m, m as stored when m < a and
// m divides a, trimmed otherwise; the inverse exists only when that gcd is
// byte for byte the one-limb 1. The inverse itself is trimmed.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/limbs.h"

namespace zelph {

namespace {

using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

bool value_less(const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    if (an != bn) return an < bn;
    return an != 0 && limbs::cmp(a, b, an) < 0;
}

limb_t gcd_1(limb_t u, limb_t v) noexcept {
    while (v != 0) {
        const limb_t t = u % v;
        u = v;
        v = t;
    }
    return u;
}

// A number of n significant limbs in a buffer with room.
struct Num {
    Limbs v;
    size_t n = 0;
};

// r := a mod b (b normalised, bn >= 1, an >= bn); q is scratch of an - bn + 1
// limbs. Returns the remainder's significant size.
size_t mod_into(limb_t* r, limb_t* q, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (bn == 1) {
        r[0] = limbs::mod_1(a, an, limbs::Divisor1(b[0]));
        return r[0] != 0 ? 1 : 0;
    }
    limbs::divrem(q, r, a, an, b, bn);
    return limbs::normalized_size(r, bn);
}

// h bits of a (n limbs) from bit position p up; bits beyond the top are 0.
uint64_t bits_at(const limb_t* a, size_t n, size_t p, unsigned h) noexcept {
    uint64_t out = 0;
    unsigned got = 0;
    size_t i = p / kLimbBits;
    unsigned off = static_cast<unsigned>(p % kLimbBits);
    while (got < h && i < n) {
        out |= uint64_t(a[i] >> off) << got;
        got += kLimbBits - off;
        off = 0;
        ++i;
    }
    return h >= 64 ? out : out & ((uint64_t(1) << h) - 1);
}

// r := x p - y q over n limbs, for a result known to be in 0 .. B^n - 1
// (x, y of n limbs, p, q single limbs).
void mul_sub(limb_t* r, const limb_t* x, limb_t p, const limb_t* y, limb_t q, size_t n) noexcept {
    limbs::mul_1(r, x, n, p);
    limbs::submul_1(r, y, n, q);
}

// Lehmer's method: the quotients of consecutive Euclid steps are found from
// the leading bits of u and v alone as long as they are certain (Knuth's
// two-sided test), and collected in a 2x2 matrix that is then applied to the
// full numbers at once. The matrix of k steps has entries of alternating
// sign; it is kept as magnitudes with the parity of k.
struct Matrix {
    limb_t a, b, c, d;
    bool odd;
};

// The matrix for u > v (u of un >= 2 limbs); false when not one step is
// certain.
bool lehmer_matrix(const limb_t* u, size_t un, const limb_t* v, size_t vn, Matrix& out) noexcept {
    constexpr unsigned h = kLimbBits - 3;  // cofactors and products stay in int64_t
    const size_t p = un * kLimbBits - limbs::leading_zeros(u[un - 1]) - h;
    int64_t uh = static_cast<int64_t>(bits_at(u, un, p, h));
    int64_t vh = static_cast<int64_t>(bits_at(v, vn, p, h));
    int64_t A = 1, B = 0, C = 0, D = 1;
    bool odd = false;
    for (;;) {
        const int64_t dc = vh + C, dd = vh + D, na = uh + A, nb = uh + B;
        if (dc <= 0 || dd <= 0 || na < 0 || nb < 0) break;
        const int64_t q = na / dc;
        if (q != nb / dd) break;
        int64_t x = A - q * C;
        A = C;
        C = x;
        x = B - q * D;
        B = D;
        D = x;
        x = uh - q * vh;
        uh = vh;
        vh = x;
        odd = !odd;
    }
    if (B == 0) return false;
    const auto mag = [](int64_t c) { return static_cast<limb_t>(c < 0 ? -c : c); };
    out = Matrix{mag(A), mag(B), mag(C), mag(D), odd};
    return true;
}

// (u, v) := the remainders k steps on, through the matrix; v is zero-padded
// to u's size. w and t are scratch of that size; the buffers are rotated.
void apply_matrix(const Matrix& m, Num& u, Num& v, Num& w, Num& t) noexcept {
    const size_t n = u.n;
    if (!m.odd) {  // u' = a u - b v, v' = d v - c u
        mul_sub(w.v.data(), u.v.data(), m.a, v.v.data(), m.b, n);
        mul_sub(t.v.data(), v.v.data(), m.d, u.v.data(), m.c, n);
    } else {  // u' = b v - a u, v' = c u - d v
        mul_sub(w.v.data(), v.v.data(), m.b, u.v.data(), m.a, n);
        mul_sub(t.v.data(), u.v.data(), m.c, v.v.data(), m.d, n);
    }
    w.n = limbs::normalized_size(w.v.data(), n);
    t.n = limbs::normalized_size(t.v.data(), n);
    std::swap(u, w);
    std::swap(v, t);
}

void zero_above(Num& x, size_t n) noexcept {
    std::fill(x.v.begin() + static_cast<std::ptrdiff_t>(x.n), x.v.begin() + static_cast<std::ptrdiff_t>(n),
              limb_t(0));
}

// gcd(u, v) for u > v > 0 (normalised sizes); destroys both. Lehmer steps
// while v has two limbs or more; one full division when no step is certain.
void euclid(Num& u, Num& v, Num& out) {
    const size_t cap = u.n + 1;
    u.v.resize(cap, 0);
    v.v.resize(cap, 0);
    Num w, t;
    w.v.assign(cap, 0);
    t.v.assign(cap, 0);
    Limbs q(cap);
    while (v.n > 1) {
        zero_above(v, u.n);
        Matrix m;
        if (lehmer_matrix(u.v.data(), u.n, v.v.data(), v.n, m)) {
            apply_matrix(m, u, v, w, t);
        } else {
            w.n = mod_into(w.v.data(), q.data(), u.v.data(), u.n, v.v.data(), v.n);
            std::swap(u, v);
            std::swap(v, w);
        }
        if (v.n == 0) {
            out = std::move(u);
            return;
        }
    }
    // v is a single limb: one reduction of u, then word arithmetic.
    const limb_t r = limbs::mod_1(u.v.data(), u.n, limbs::Divisor1(v.v[0]));
    out.v.assign(1, gcd_1(v.v[0], r));
    out.n = 1;
}

}  // namespace

void z_Gcd(BytesView a, BytesView b, Bytes& r) {
    using namespace limbs;
    Num x, y;
    x.v = from_bytes(a);
    x.n = normalized_size(x.v.data(), x.v.size());
    y.v = from_bytes(b);
    y.n = normalized_size(y.v.data(), y.v.size());
    const bool swapped = value_less(y.v.data(), y.n, x.v.data(), x.n);
    Num& small = swapped ? y : x;
    Num& large = swapped ? x : y;
    const BytesView small_bytes = swapped ? b : a;
    const BytesView large_bytes = swapped ? a : b;
    if (small.n == 0) {
        r = stored_limbs(large_bytes);
        return;
    }
    Num rem;
    rem.v.resize(small.n);
    {
        Limbs q(large.n - small.n + 1);
        rem.n = mod_into(rem.v.data(), q.data(), large.v.data(), large.n, small.v.data(), small.n);
    }
    if (rem.n == 0) {
        r = stored_limbs(small_bytes);
        return;
    }
    Num g;
    euclid(small, rem, g);
    r = to_bytes_trimmed(g.v.data(), g.n);
}

void z_ModInv(BytesView a, BytesView m, Bytes& r, int32_t& found) {
    using namespace limbs;
    found = 0;
    static const Bytes kOne = one_limb(1);
    const Limbs av = from_bytes(a);
    const size_t an = normalized_size(av.data(), av.size());
    const Limbs mv = from_bytes(m);
    const size_t mn = normalized_size(mv.data(), mv.size());
    // Outside the routine's contract, answered soundly: without a modulus
    // (m = 0) only 1 is invertible, with inverse 1; a = 0 is invertible only
    // modulo 1, where every number is 0. The byte-for-byte test applies to
    // the operand the gcd would be.
    if (mn == 0) {
        if (stored_limbs(a) == kOne) {
            r = kOne;
            found = 1;
        }
        return;
    }
    if (an == 0) {
        if (stored_limbs(m) == kOne) {
            r = one_limb(0);
            found = 1;
        }
        return;
    }

    // x := a mod m.
    const bool m_below_a = value_less(mv.data(), mn, av.data(), an);
    Num x;
    x.v.assign(mn, 0);
    if (m_below_a) {
        Limbs q(an - mn + 1);
        x.n = mod_into(x.v.data(), q.data(), av.data(), an, mv.data(), mn);
    } else {
        std::copy(av.begin(), av.begin() + static_cast<std::ptrdiff_t>(an), x.v.begin());
        x.n = an;
    }
    // When one operand divides the other the gcd is that operand as stored.
    if (m_below_a && x.n == 0) {
        if (stored_limbs(m) != kOne) return;
        r = one_limb(0);
        found = 1;
        return;
    }
    if (!m_below_a) {
        Limbs q(mn - an + 1), rem(an);
        if (mod_into(rem.data(), q.data(), mv.data(), mn, av.data(), an) == 0) {
            if (stored_limbs(a) != kOne) return;
            // a = 1: its inverse is 1, or 0 modulo 1.
            r = one_limb(mn == 1 && mv[0] == 1 ? 0 : 1);
            found = 1;
            return;
        }
    }

    // Extended Euclid on (m, x): r_i = (-1)^(i+1) u_i x (mod m), with
    // u_0 = 0, u_1 = 1, u_(i+1) = u_(i-1) + q_i u_i, all at most m.
    Num r0, r1, u0, u1, t;
    r0.v.assign(mv.begin(), mv.begin() + static_cast<std::ptrdiff_t>(mn));
    r0.v.resize(mn + 2, 0);  // every buffer takes every role: same size
    r0.n = mn;
    r1 = x;
    r1.v.resize(mn + 2, 0);
    u0.v.assign(mn + 2, 0);
    u0.n = 0;
    u1.v.assign(mn + 2, 0);
    u1.v[0] = 1;
    u1.n = 1;
    t.v.assign(mn + 2, 0);
    Limbs q(mn + 1), rem(mn), prod(2 * mn + 2);
    Num w, t2;
    w.v.assign(mn + 2, 0);
    t2.v.assign(mn + 2, 0);
    size_t i = 1;
    while (r1.n != 0) {
        if (r1.n > 1) {
            zero_above(r1, r0.n);
            Matrix mat;
            if (lehmer_matrix(r0.v.data(), r0.n, r1.v.data(), r1.n, mat)) {
                apply_matrix(mat, r0, r1, w, t2);
                // The cofactors follow the same steps with every sign positive:
                // (u0, u1) := (a u0 + b u1, c u0 + d u1).
                const size_t un = std::max(u0.n, u1.n);
                zero_above(u0, un);
                zero_above(u1, un);
                w.v[un] = mul_1(w.v.data(), u0.v.data(), un, mat.a);
                w.v[un] += addmul_1(w.v.data(), u1.v.data(), un, mat.b);
                t2.v[un] = mul_1(t2.v.data(), u0.v.data(), un, mat.c);
                t2.v[un] += addmul_1(t2.v.data(), u1.v.data(), un, mat.d);
                w.n = normalized_size(w.v.data(), un + 1);
                t2.n = normalized_size(t2.v.data(), un + 1);
                std::swap(u0, w);
                std::swap(u1, t2);
                if (mat.odd) ++i;
                continue;
            }
        }
        // (q, rem) := divmod(r0, r1)
        size_t qn, remn;
        if (r1.n == 1) {
            qn = r0.n;
            rem[0] = divrem_1(q.data(), r0.v.data(), r0.n, r1.v[0]);
            remn = rem[0] != 0 ? 1 : 0;
        } else {
            qn = r0.n - r1.n + 1;
            divrem(q.data(), rem.data(), r0.v.data(), r0.n, r1.v.data(), r1.n);
            remn = normalized_size(rem.data(), r1.n);
        }
        qn = normalized_size(q.data(), qn);
        // t := u0 + q u1
        size_t tn;
        if (u1.n == 0 || qn == 0) {
            std::copy(u0.v.begin(), u0.v.begin() + static_cast<std::ptrdiff_t>(u0.n), t.v.begin());
            tn = u0.n;
        } else {
            if (qn >= u1.n) {
                mul(prod.data(), q.data(), qn, u1.v.data(), u1.n);
            } else {
                mul(prod.data(), u1.v.data(), u1.n, q.data(), qn);
            }
            const size_t pn = normalized_size(prod.data(), qn + u1.n);
            const limb_t* big = prod.data();
            size_t bign = pn;
            const limb_t* small = u0.v.data();
            size_t smalln = u0.n;
            if (bign < smalln) {
                std::swap(big, small);
                std::swap(bign, smalln);
            }
            limb_t c = 0;
            if (smalln == 0) {
                std::copy(big, big + bign, t.v.begin());
            } else {
                c = add(t.v.data(), big, bign, small, smalln);
            }
            t.v[bign] = c;
            tn = bign + (c != 0 ? 1 : 0);
        }
        t.n = tn;
        std::swap(u0, u1);
        std::swap(u1, t);
        // (r0, r1) := (r1, rem)
        std::swap(r0, r1);
        std::copy(rem.begin(), rem.begin() + static_cast<std::ptrdiff_t>(remn), r1.v.begin());
        r1.n = remn;
        ++i;
    }
    if (!(r0.n == 1 && r0.v[0] == 1)) return;
    // The inverse is u_(i-1) (now u0) for even i, m - u_(i-1) for odd i.
    Limbs inv(mn, 0);
    if (i % 2 == 0 || u0.n == 0) {
        std::copy(u0.v.begin(), u0.v.begin() + static_cast<std::ptrdiff_t>(u0.n), inv.begin());
    } else {
        sub(inv.data(), mv.data(), mn, u0.v.data(), u0.n);
    }
    r = to_bytes_trimmed(inv.data(), mn);
    found = 1;
}

}  // namespace zelph
