// Greatest common divisor and modular inverse.
//
// Both reduce the pair with the matrices of hgcd.h: the half-gcd on long
// operands, Lehmer steps from two leading limbs below, a division where a
// step finds nothing, and word arithmetic at the end. The inverse follows the
// first row of the product of all matrices, whose entries are the cofactors
// of the original modulus and operand. The representation of the results
// follows Euclid with remainders on the stored operands:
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
#include <bit>
#include <cstdint>
#include <memory>

#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/hgcd.h"
#include "bignum/limbs.h"
#include "bignum/natural.h"
#include "bignum/tuning.h"

namespace zelph {

namespace {

using gcd::HMatrix;
using gcd::Step;
using gcd::top_size;
using limbs::dlimb_t;
using limbs::kLimbBits;
using limbs::limb_t;

// Binary gcd of single limbs (Stein).
limb_t gcd_1(limb_t u, limb_t v) noexcept {
    if (u == 0) return v;
    if (v == 0) return u;
    const int shift = std::countr_zero(u | v);
    u >>= std::countr_zero(u);
    do {
        v >>= std::countr_zero(v);
        if (u > v) std::swap(u, v);
        v -= u;
    } while (v != 0);
    return u << shift;
}

// x div y and x mod y (to x) for x >= y > 0: small quotients by
// subtraction, single limbs by the word division.
dlimb_t divmod_2(dlimb_t& x, dlimb_t y) noexcept {
    if ((x >> 2) < y) {
        dlimb_t t = 1;
        x -= y;
        while (x >= y) {
            x -= y;
            ++t;
        }
        return t;
    }
    dlimb_t t;
    if ((x >> kLimbBits) == 0) {
        t = static_cast<limb_t>(x) / static_cast<limb_t>(y);
    } else {
        t = x / y;
    }
    x -= t * y;
    return t;
}

// Exact Euclid steps on two-limb values, in the orientation of hgcd.h, while
// the larger has two limbs and the matrix entries stay single limbs; false
// when not one step fits.
bool exact_steps(dlimb_t& A, dlimb_t& B, Step& m) noexcept {
    constexpr dlimb_t kLimbMax = ~limb_t(0);
    dlimb_t p = 1, q = 0, r = 0, s = 1;
    bool any = false;
    while (A != 0 && B != 0 && ((A | B) >> kLimbBits) != 0) {
        if (A >= B) {
            dlimb_t x = A;
            const dlimb_t t = divmod_2(x, B);
            if (t > kLimbMax || t * p + q > kLimbMax || t * r + s > kLimbMax) break;
            A = x;
            q += t * p;
            s += t * r;
        } else {
            dlimb_t x = B;
            const dlimb_t t = divmod_2(x, A);
            if (t > kLimbMax || t * q + p > kLimbMax || t * s + r > kLimbMax) break;
            B = x;
            p += t * q;
            r += t * s;
        }
        any = true;
    }
    m = Step{static_cast<limb_t>(p), static_cast<limb_t>(q), static_cast<limb_t>(r), static_cast<limb_t>(s)};
    return any;
}

// (A, B) := M^-1 (A, B) for a matrix found on these very values: the
// wrapping arithmetic is exact, as the results lie in [0, A] and [0, B].
void apply_exact(const Step& m, dlimb_t& A, dlimb_t& B) noexcept {
    const dlimb_t A0 = A;
    A = dlimb_t(m.m22) * A0 - dlimb_t(m.m12) * B;
    B = dlimb_t(m.m11) * B - dlimb_t(m.m21) * A0;
}

// gcd of two-limb values: while the larger has two limbs, Lehmer steps on
// the whole values (exact: no lower limbs) and a remainder where they find
// nothing; then single limbs.
dlimb_t gcd_2(dlimb_t u, dlimb_t v) noexcept {
    Step st;
    while (u != 0 && v != 0 && ((u | v) >> kLimbBits) != 0) {
        if (gcd::lehmer_step(u, v, st)) {
            apply_exact(st, u, v);
            continue;
        }
        if (u < v) std::swap(u, v);
        divmod_2(u, v);
    }
    if (u == 0 || v == 0) return u | v;
    return gcd_1(static_cast<limb_t>(u), static_cast<limb_t>(v));
}

dlimb_t two_limbs(const limb_t* x, size_t n) noexcept {
    return n == 0 ? 0 : n == 1 ? x[0] : (dlimb_t(x[1]) << kLimbBits) | x[0];
}

// The pair being reduced: a and b over n limbs (both zero-padded to n, the
// larger with a non-zero top limb), room for cap limbs each.
struct Pair {
    static constexpr size_t limbs_for(size_t room) noexcept { return 4 * room; }
    explicit Pair(size_t room) : buf(limbs::limb_buffer(limbs_for(room))) { place(buf.get(), room); }
    // On a block of limbs_for(room) limbs owned by the caller.
    Pair(limb_t* block, size_t room) noexcept { place(block, room); }
    void place(limb_t* block, size_t room) noexcept {
        cap = room;
        a = block;
        b = a + room;
        t = b + room;
        qs = t + room;
    }
    void load(limb_t* x, const Natural& v) const {
        std::copy(v.data(), v.data() + v.size(), x);
        std::fill(x + v.size(), x + cap, limb_t(0));
    }
    void renorm() noexcept { n = top_size(a, b, n); }
    // A Lehmer step (n >= 3) or false.
    bool lehmer(Step& st) noexcept {
        dlimb_t x, y;
        gcd::leading_parts(a, b, n, x, y);
        if (!gcd::lehmer_step(x, y, st)) return false;
        n = gcd::apply_step(st, a, b, n, t);
        std::swap(a, t);
        return true;
    }
    // Exact steps on values of at most two limbs (n <= 2), or false: while
    // the larger has two limbs a Lehmer step on the whole values, else
    // Euclid on two-limb values; on single limbs Euclid to the end.
    bool exact(Step& st) noexcept {
        dlimb_t x = two_limbs(a, n), y = two_limbs(b, n);
        if (((x | y) >> kLimbBits) == 0) {
            limb_t u = static_cast<limb_t>(x), v = static_cast<limb_t>(y);
            if (!gcd::word_euclid(u, v, st)) return false;
            x = u;
            y = v;
        } else if (gcd::lehmer_step(x, y, st)) {
            apply_exact(st, x, y);
        } else if (!exact_steps(x, y, st)) {
            return false;
        }
        for (size_t i = 0; i < 2; ++i) {
            a[i] = static_cast<limb_t>(x >> (i * kLimbBits));
            b[i] = static_cast<limb_t>(y >> (i * kLimbBits));
        }
        renorm();
        return true;
    }
    // The larger := larger mod smaller (the smaller not zero); the quotient
    // to q (n limbs) and its size to qn, when q is given. True when a was
    // reduced.
    bool divide(limb_t* q = nullptr, size_t* qn = nullptr) {
        const bool a_larger = limbs::cmp(a, b, n) >= 0;
        limb_t*& x = a_larger ? a : b;
        const limb_t* y = a_larger ? b : a;
        const size_t xn = limbs::normalized_size(x, n);
        const size_t yn = limbs::normalized_size(y, n);
        if (yn == 1) {
            t[0] =
                q != nullptr ? limbs::divrem_1(q, x, xn, y[0]) : limbs::mod_1(x, xn, limbs::Divisor1(y[0]));
        } else {
            limbs::divrem(q != nullptr ? q : qs, t, x, xn, y, yn);
        }
        if (q != nullptr) *qn = limbs::normalized_size(q, xn - yn + 1);
        std::fill(t + yn, t + n, limb_t(0));
        std::swap(x, t);
        renorm();
        return a_larger;
    }
    bool done() const noexcept {
        return limbs::normalized_size(a, n) == 0 || limbs::normalized_size(b, n) == 0;
    }
    size_t min_size() const noexcept {
        return std::min(limbs::normalized_size(a, n), limbs::normalized_size(b, n));
    }

    size_t cap = 0, n = 0;
    std::unique_ptr<limb_t[]> buf;
    limb_t *a = nullptr, *b = nullptr, *t = nullptr, *qs = nullptr;  // qs: the quotient nobody asked for
};

// Whether the half-gcd can move the pair: long enough, and the smaller
// operand more than half as long (else a division comes first).
bool hgcd_worth(const Pair& p) noexcept {
    return p.n >= limbs::kGcdHgcdThreshold && p.min_size() > p.n / 2 + 1;
}

// gcd of the pair, both not zero.
Natural euclid(Pair& p) {
    Step st;
    while (!p.done()) {
        if (p.n <= 2) {
            const dlimb_t g = gcd_2(two_limbs(p.a, p.n), two_limbs(p.b, p.n));
            const limb_t w[2] = {static_cast<limb_t>(g), static_cast<limb_t>(g >> kLimbBits)};
            return Natural(w, 2);
        }
        if (hgcd_worth(p)) {
            // The half-gcd of the top third, applied to the whole pair: a
            // sixth shorter per round, and faster per bit than the half-gcd
            // of the whole pair (measured; the inverse, which multiplies
            // its cofactors by every matrix, prefers the whole pair).
            const size_t lo = 2 * p.n / 3;
            HMatrix M(p.n - lo + 2);
            size_t nn = gcd::hgcd(p.a + lo, p.b + lo, p.n - lo, &M);
            if (nn != 0) nn = gcd::adjust(p.a, p.b, lo, nn, M);
            if (nn != 0) {
                p.n = nn;
                continue;
            }
        } else if (p.n < limbs::kGcdHgcdThreshold && p.lehmer(st)) {
            continue;
        }
        p.divide();
    }
    const limb_t* g = limbs::normalized_size(p.a, p.n) != 0 ? p.a : p.b;
    return Natural(g, p.n);
}

// The first row (c0, c1) of the product of the reduction matrices, each at
// most the modulus (mn limbs); room for products of up to 2 mn + 4 limbs.
struct Cofactors {
    static constexpr size_t limbs_for(size_t mn) noexcept { return 4 * (2 * mn + 4); }
    // On a block of limbs_for(mn) limbs owned by the caller.
    Cofactors(limb_t* block, size_t mn) noexcept : room(2 * mn + 4) {
        c0 = block;
        c1 = c0 + room;
        t = c1 + room;
        u = t + room;
        std::fill(c0, c0 + room, limb_t(0));
        std::fill(c1, c1 + room, limb_t(0));
        c0[0] = 1;
    }
    void renorm(size_t upto) noexcept { n = std::max<size_t>(1, top_size(c0, c1, upto)); }
    // (c0, c1) := (c0, c1) S. Each new entry is the sum of two products of
    // n + 1 limbs, so it may carry into limb n + 1.
    void step(const Step& s) noexcept {
        gcd::mul_rows(t, c1, c0, c1, s, n);
        std::swap(c0, t);
        renorm(n + 2);
    }
    // (c0, c1) := (c0, c1) M.
    void matrix(const HMatrix& M) {
        const size_t ms = M.size(), pw = n + ms;
        for (limb_t** c : {&c0, &c1}) std::fill(*c + n, *c + pw + 1, limb_t(0));
        product(t, c0, M.at(0, 0), c1, M.at(1, 0), ms, pw);
        product(u, c0, M.at(0, 1), c1, M.at(1, 1), ms, pw);
        std::swap(c0, t);
        std::swap(c1, u);
        renorm(pw + 1);
    }
    // c_j += q c_(1-j).
    void column(int j, const limb_t* q, size_t qn) {
        limb_t*& dst = j == 0 ? c0 : c1;
        const limb_t* src = j == 0 ? c1 : c0;
        const size_t pw = qn + n;
        limbs::mul(t, q, qn, src, n);
        t[pw] = limbs::add(t, t, pw, dst, n);
        std::swap(dst, t);
        limb_t* other = j == 0 ? c1 : c0;
        std::fill(other + n, other + pw + 1, limb_t(0));
        renorm(pw + 1);
    }

    size_t room, n = 1;
    limb_t *c0, *c1, *t, *u;

private:
    // r := x0 y0 + x1 y1 (x of n limbs, y of ms limbs) over pw + 1 limbs.
    void product(limb_t* r, const limb_t* x0, const limb_t* y0, const limb_t* x1, const limb_t* y1, size_t ms,
                 size_t pw) {
        const auto tmp = limbs::limb_buffer(pw);
        limbs::mul(r, x0, n, y0, ms);
        limbs::mul(tmp.get(), x1, n, y1, ms);
        r[pw] = limbs::add_n(r, r, tmp.get(), pw);
    }
};

}  // namespace

void z_Gcd(BytesView a, BytesView b, Bytes& r) {
    Natural x = Natural::from_register(a);
    Natural y = Natural::from_register(b);
    const bool swapped = compare(y, x) < 0;
    const Natural& small = swapped ? y : x;
    const Natural& large = swapped ? x : y;
    const BytesView small_bytes = swapped ? b : a;
    const BytesView large_bytes = swapped ? a : b;
    if (small.is_zero()) {
        r = stored_limbs(large_bytes);
        return;
    }
    Pair p(large.size() + 2);
    p.n = large.size();
    p.load(p.a, large);
    p.load(p.b, small);
    p.divide();
    if (p.done()) {
        r = stored_limbs(small_bytes);
        return;
    }
    r = euclid(p).to_register();
}

void z_ModInv(BytesView a, BytesView m, Bytes& r, int32_t& found) {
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

    // The pair (m, x), x = a mod m, with the first row (c0, c1) of the
    // matrix that takes the current pair back to it: m = c0 r0 + c1 r1. When
    // one operand divides the other the gcd is that operand as stored.
    // One block for the pair, the cofactors and the quotients (on the stack
    // for moduli of up to about 2300 bits).
    limbs::LimbBlock block(Pair::limbs_for(mn + 2) + Cofactors::limbs_for(mn) + mn + 1);
    Pair p(block.get(), mn + 2);
    Cofactors c(block.get() + Pair::limbs_for(mn + 2), mn);
    limb_t* const q = block.get() + Pair::limbs_for(mn + 2) + Cofactors::limbs_for(mn);
    p.n = mn;
    p.load(p.a, mv);
    if (compare(mv, av) < 0) {
        const Natural x = av % mv;
        if (x.is_zero()) {
            if (stored_limbs(m) != kOne) return;
            r = one_limb(0);
            found = 1;
            return;
        }
        p.load(p.b, x);
    } else {
        // The first step, m mod a, also tells whether a divides m.
        p.load(p.b, av);
        size_t qn = 0;
        p.divide(q, &qn);
        if (limbs::normalized_size(p.a, p.n) == 0) {
            if (stored_limbs(a) != kOne) return;
            // a = 1: its inverse is 1, or 0 modulo 1.
            r = one_limb(mv.is_one() ? 0 : 1);
            found = 1;
            return;
        }
        c.column(1, q, qn);
    }

    Step st;
    while (!p.done()) {
        if (p.n <= 2) {
            if (p.exact(st)) {
                c.step(st);
                continue;
            }
        } else if (hgcd_worth(p)) {
            const size_t nn = gcd::hgcd_each(p.a, p.b, p.n, [&c](const HMatrix& M) { c.matrix(M); });
            if (nn != 0) {
                p.n = nn;
                continue;
            }
        } else if (p.n < limbs::kGcdHgcdThreshold && p.lehmer(st)) {
            c.step(st);
            continue;
        }
        size_t qn = 0;
        const bool a_reduced = p.divide(q, &qn);
        if (qn != 0) c.column(a_reduced ? 1 : 0, q, qn);
    }
    // r0 = 0, r1 = g: g = c0 x - (...) m, the inverse is c0. r1 = 0, r0 = g:
    // g = (...) m - c1 x, the inverse is m - c1.
    const bool b_is_gcd = limbs::normalized_size(p.a, p.n) == 0;
    const limb_t* g = b_is_gcd ? p.b : p.a;
    if (limbs::normalized_size(g, p.n) != 1 || g[0] != 1) return;
    Natural cof(b_is_gcd ? c.c0 : c.c1, c.n);
    if (compare(cof, mv) >= 0) cof = cof % mv;
    Natural inv = Natural::with_room(mn);
    if (b_is_gcd || cof.is_zero()) {
        std::copy(cof.data(), cof.data() + cof.size(), inv.data());
    } else {
        limbs::sub(inv.data(), mv.data(), mn, cof.data(), cof.size());
    }
    inv.set_size(mn);
    r = inv.to_register();
    found = 1;
}

}  // namespace zelph
