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
#include "bignum/natural.h"

namespace zelph {

namespace {

using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

limb_t gcd_1(limb_t u, limb_t v) noexcept {
    while (v != 0) {
        const limb_t t = u % v;
        u = v;
        v = t;
    }
    return u;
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
void apply_matrix(const Matrix& m, Natural& u, Natural& v, Natural& w, Natural& t) noexcept {
    const size_t n = u.size();
    if (!m.odd) {  // u' = a u - b v, v' = d v - c u
        mul_sub(w.data(), u.data(), m.a, v.data(), m.b, n);
        mul_sub(t.data(), v.data(), m.d, u.data(), m.c, n);
    } else {  // u' = b v - a u, v' = c u - d v
        mul_sub(w.data(), v.data(), m.b, u.data(), m.a, n);
        mul_sub(t.data(), u.data(), m.c, v.data(), m.d, n);
    }
    w.set_size(n);
    t.set_size(n);
    swap(u, w);
    swap(v, t);
}

// gcd(u, v) for u > v > 0; destroys both. Lehmer steps while v has two
// limbs or more; one full division when no step is certain.
Natural euclid(Natural& u, Natural& v) {
    const size_t cap = u.size() + 1;
    u.reserve(cap);
    v.reserve(cap);
    Natural w = Natural::with_room(cap), t = Natural::with_room(cap);
    while (v.size() > 1) {
        v.zero_above(u.size());
        Matrix m;
        if (lehmer_matrix(u.data(), u.size(), v.data(), v.size(), m)) {
            apply_matrix(m, u, v, w, t);
        } else {
            w.set_size(reduce_below(w.data(), u.data(), u.size(), v.data(), v.size()));
            swap(u, v);
            swap(v, w);
        }
        if (v.is_zero()) return std::move(u);
    }
    // v is a single limb: one reduction of u, then word arithmetic.
    const limb_t r = limbs::mod_1(u.data(), u.size(), limbs::Divisor1(v[0]));
    return Natural(gcd_1(v[0], r));
}

}  // namespace

void z_Gcd(BytesView a, BytesView b, Bytes& r) {
    Natural x = Natural::from_register(a);
    Natural y = Natural::from_register(b);
    const bool swapped = compare(y, x) < 0;
    Natural& small = swapped ? y : x;
    const Natural& large = swapped ? x : y;
    const BytesView small_bytes = swapped ? b : a;
    const BytesView large_bytes = swapped ? a : b;
    if (small.is_zero()) {
        r = stored_limbs(large_bytes);
        return;
    }
    Natural rem = large % small;
    if (rem.is_zero()) {
        r = stored_limbs(small_bytes);
        return;
    }
    r = euclid(small, rem).to_register();
}

void z_ModInv(BytesView a, BytesView m, Bytes& r, int32_t& found) {
    using namespace limbs;
    found = 0;
    static const Bytes kOne = one_limb(1);
    const Natural av = Natural::from_register(a);
    const Natural mv = Natural::from_register(m);
    const size_t mn = mv.size();
    // Outside the routine's contract, answered soundly: without a modulus
    // (m = 0) only 1 is invertible, with inverse 1; a = 0 is invertible only
    // modulo 1, where every number is 0. The byte-for-byte test applies to
    // the operand the gcd would be.
    if (mv.is_zero()) {
        if (stored_limbs(a) == kOne) {
            r = kOne;
            found = 1;
        }
        return;
    }
    if (av.is_zero()) {
        if (stored_limbs(m) == kOne) {
            r = one_limb(0);
            found = 1;
        }
        return;
    }

    // x := a mod m. When one operand divides the other the gcd is that
    // operand as stored.
    const bool m_below_a = compare(mv, av) < 0;
    const Natural x = av % mv;
    if (m_below_a && x.is_zero()) {
        if (stored_limbs(m) != kOne) return;
        r = one_limb(0);
        found = 1;
        return;
    }
    if (!m_below_a && (mv % av).is_zero()) {
        if (stored_limbs(a) != kOne) return;
        // a = 1: its inverse is 1, or 0 modulo 1.
        r = one_limb(mv.is_one() ? 0 : 1);
        found = 1;
        return;
    }

    // Extended Euclid on (m, x): r_i = (-1)^(i+1) u_i x (mod m), with
    // u_0 = 0, u_1 = 1, u_(i+1) = u_(i-1) + q_i u_i, all at most m. Every
    // buffer takes every role: all have the same room.
    const size_t room = mn + 2;
    Natural r0 = mv, r1 = x, u0 = Natural::with_room(room), u1(1), t = Natural::with_room(room);
    Natural w = Natural::with_room(room), t2 = Natural::with_room(room);
    r0.reserve(room);
    r1.reserve(room);
    u1.reserve(room);
    Limbs q(mn + 1), rem(mn), prod(2 * mn + 2);
    size_t i = 1;
    while (!r1.is_zero()) {
        if (r1.size() > 1) {
            r1.zero_above(r0.size());
            Matrix mat;
            if (lehmer_matrix(r0.data(), r0.size(), r1.data(), r1.size(), mat)) {
                apply_matrix(mat, r0, r1, w, t2);
                // The cofactors follow the same steps with every sign positive:
                // (u0, u1) := (a u0 + b u1, c u0 + d u1).
                const size_t un = std::max(u0.size(), u1.size());
                u0.zero_above(un);
                u1.zero_above(un);
                limb_t* const wd = w.data();
                limb_t* const td = t2.data();
                wd[un] = mul_1(wd, u0.data(), un, mat.a);
                wd[un] += addmul_1(wd, u1.data(), un, mat.b);
                td[un] = mul_1(td, u0.data(), un, mat.c);
                td[un] += addmul_1(td, u1.data(), un, mat.d);
                w.set_size(un + 1);
                t2.set_size(un + 1);
                swap(u0, w);
                swap(u1, t2);
                if (mat.odd) ++i;
                continue;
            }
        }
        // (q, rem) := divmod(r0, r1)
        size_t qn, remn;
        if (r1.size() == 1) {
            qn = r0.size();
            rem[0] = divrem_1(q.data(), r0.data(), r0.size(), r1[0]);
            remn = rem[0] != 0 ? 1 : 0;
        } else {
            qn = r0.size() - r1.size() + 1;
            divrem(q.data(), rem.data(), r0.data(), r0.size(), r1.data(), r1.size());
            remn = normalized_size(rem.data(), r1.size());
        }
        qn = normalized_size(q.data(), qn);
        // t := u0 + q u1
        if (u1.is_zero() || qn == 0) {
            std::copy(u0.data(), u0.data() + u0.size(), t.data());
            t.set_size(u0.size());
        } else {
            mul(prod.data(), q.data(), qn, u1.data(), u1.size());
            const size_t pn = normalized_size(prod.data(), qn + u1.size());
            const limb_t* big = prod.data();
            size_t bign = pn;
            const limb_t* small = u0.data();
            size_t smalln = u0.size();
            if (bign < smalln) {
                std::swap(big, small);
                std::swap(bign, smalln);
            }
            limb_t c = 0;
            if (smalln == 0) {
                std::copy(big, big + bign, t.data());
            } else {
                c = add(t.data(), big, bign, small, smalln);
            }
            t.data()[bign] = c;
            t.set_size(bign + 1);
        }
        swap(u0, u1);
        swap(u1, t);
        // (r0, r1) := (r1, rem)
        swap(r0, r1);
        std::copy(rem.begin(), rem.begin() + static_cast<std::ptrdiff_t>(remn), r1.data());
        r1.set_size(remn);
        ++i;
    }
    if (!r0.is_one()) return;
    // The inverse is u_(i-1) (now u0) for even i, m - u_(i-1) for odd i.
    Natural inv = Natural::with_room(mn);
    if (i % 2 == 0 || u0.is_zero()) {
        std::copy(u0.data(), u0.data() + u0.size(), inv.data());
    } else {
        sub(inv.data(), mv.data(), mn, u0.data(), u0.size());
    }
    inv.set_size(mn);
    r = inv.to_register();
    found = 1;
}

}  // namespace zelph
