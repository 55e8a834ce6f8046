// Toom-4: a balanced product (or a square) of n limbs from seven products
// (squares) of about n/4 limbs, for sizes between Toom-3 and the transform.
//
// a = a3 X^3 + a2 X^2 + a1 X + a0 with X = B^k, k = ceil(n/4), a3 of
// n - 3k limbs; the same for b. The product c(X) = c6 X^6 + ... + c0 is
// evaluated at 0, infinity, 1, -1, 2, -2 and 1/2 (the last scaled by 2^6:
// wh = A(1/2) B(1/2) with A = 8 a0 + 4 a1 + 2 a2 + a3). With the even and
// odd parts of the values at 1 and -1, 2 and -2,
//   E1 = (w1 + wm1) / 2 = c0 + c2 + c4 + c6,  O1 = (w1 - wm1) / 2 = c1 + c3 + c5,
//   E2 = (w2 + wm2) / 2 = c0 + 4 c2 + 16 c4 + 64 c6,
//   O2 = (w2 - wm2) / 4 = c1 + 4 c3 + 16 c5,
// the coefficients follow as
//   S1 = E1 - c0 - c6 = c2 + c4,  c4 = (E2 - c0 - 64 c6 - 4 S1) / 12,  c2 = S1 - c4,
//   T = (wh - 64 c0 - 16 c2 - 4 c4 - c6) / 2 = 16 c1 + 4 c3 + c5,
//   U = (O2 - O1) / 3 = c3 + 5 c5,  V = (T - O1) / 3 = 5 c1 + c3,
//   c3 = (5 O1 - U - V) / 3,  c5 = (U - c3) / 5,  c1 = (V - c3) / 5.
// Every intermediate is a non-negative combination of the c_i, so all of it
// runs on unsigned limbs; only w(-1) and w(-2) carry a sign.
#include <algorithm>

#include "bignum/limbs.h"

namespace zelph::limbs {

namespace {

// The pieces of an n-limb operand: four of k limbs, the top one of k3.
struct Pieces {
    const limb_t* x;
    size_t k, k3;
    const limb_t* at(size_t i) const noexcept { return x + i * k; }
};

// v (k + 1 limbs) := lo + hi 2^s2 (lo of k limbs, hi of 1 <= hin <= k): the
// even or the odd part's sum before its factor.
void spread(limb_t* v, const limb_t* lo, const limb_t* hi, size_t hin, size_t k, unsigned s2) noexcept {
    if (s2 == 0) {
        v[k] = add(v, lo, k, hi, hin);
        return;
    }
    v[hin] = lshift(v, hi, hin, s2);
    std::fill(v + hin + 1, v + k + 1, limb_t(0));
    add(v, v, k + 1, lo, k);
}

// plus := x(t), minus := |x(-t)| for t = 2^s (s = 0 or 1), k + 1 limbs each;
// returns true when x(-t) < 0. e and o are k + 1 limbs of room.
bool eval_pm(limb_t* plus, limb_t* minus, const Pieces& p, unsigned s, limb_t* e, limb_t* o) noexcept {
    const size_t k = p.k, vn = k + 1;
    spread(e, p.at(0), p.at(2), k, k, 2 * s);     // x0 + t^2 x2
    spread(o, p.at(1), p.at(3), p.k3, k, 2 * s);  // x1 + t^2 x3
    if (s != 0) lshift(o, o, vn, s);              // t (x1 + t^2 x3)
    add_n(plus, e, o, vn);
    if (cmp(e, o, vn) < 0) {
        sub_n(minus, o, e, vn);
        return true;
    }
    sub_n(minus, e, o, vn);
    return false;
}

// v (k + 1 limbs) := 8 x0 + 4 x1 + 2 x2 + x3, by Horner's rule.
void eval_half(limb_t* v, const Pieces& p) noexcept {
    const size_t k = p.k, vn = k + 1;
    std::copy(p.at(0), p.at(0) + k, v);
    v[k] = 0;
    for (size_t i = 1; i < 4; ++i) {
        lshift(v, v, vn, 1);
        add(v, v, vn, p.at(i), i == 3 ? p.k3 : k);
    }
}

// out := (x + y) / 2^sh or (x - y) / 2^sh over n limbs (non-negative and
// exact by the identities above); out may be x.
void half_sum(limb_t* out, const limb_t* x, const limb_t* y, bool subtract, size_t n, unsigned sh) noexcept {
    if (subtract)
        sub_n(out, x, y, n);
    else
        add_n(out, x, y, n);
    rshift(out, out, n, sh);
}

// x -= y 2^sh over n limbs (y of yn <= n limbs), in one pass of submul_1.
// The result is exact and non-negative by the identities above, so what the
// shift moves beyond n limbs cancels.
void sub_shifted(limb_t* x, const limb_t* y, size_t yn, unsigned sh, size_t n) noexcept {
    const limb_t borrow = submul_1(x, y, yn, limb_t(1) << sh);
    if (yn < n) sub_1(x + yn, x + yn, n - yn, borrow);
}

struct Toom4Layout {
    size_t k, k3, vn, wn;  // piece, top piece, value and value product sizes

    static Toom4Layout for_size(size_t n) noexcept {
        const size_t k = (n + 3) / 4;
        return {k, n - 3 * k, k + 1, 2 * k + 2};
    }
    // Five value products and a temporary of wn limbs, six evaluations of vn.
    size_t block() const noexcept { return 6 * wn + 6 * vn; }
};

// The block of a Toom4Layout in scratch s: the products of the values at 1,
// -1, 2, -2 and 1/2, a temporary, the room for the evaluations, and the
// scratch of the seven products behind it.
struct Toom4Block {
    limb_t *w1, *wm1, *w2, *wm2, *wh, *tmp, *eval, *deeper;

    Toom4Block(limb_t* s, const Toom4Layout& L) noexcept
        : w1(s),
          wm1(s + L.wn),
          w2(s + 2 * L.wn),
          wm2(s + 3 * L.wn),
          wh(s + 4 * L.wn),
          tmp(s + 5 * L.wn),
          eval(s + 6 * L.wn),
          deeper(eval + 6 * L.vn) {}
};

// r[0 .. 2n) from the seven products; c0 and c6 are in place in r (c0 at
// r[0 .. 2k), c6 at r[6k .. 2n)), the five values have wn limbs each and
// are overwritten, as is tmp (wn limbs).
//
// The divisions run as two passes of two each: 2 T = wh - 64 c0 - 16 S1 +
// 12 c4 - c6 needs 12 c4 = E2 - c0 - 64 c6 - 4 S1, not c4 itself, so c4 =
// (12 c4) / 12 and c3 = (15 O1 - 3 U - 3 V) / 9 share the first pass, c5 =
// (3 U - 3 c3) / 15 and c1 = (3 V - 3 c3) / 15 the second. Hensel's division
// works modulo B^wn, so the steps before it may wrap; every shift to the
// right comes after steps whose exact result is non-negative and below
// B^wn.
void toom4_interpolate(limb_t* r, size_t n, const Toom4Layout& L, const Toom4Block& B, bool neg1,
                       bool neg2) noexcept {
    const size_t k = L.k, wn = L.wn;
    limb_t *const w1 = B.w1, *const wm1 = B.wm1, *const w2 = B.w2, *const wm2 = B.wm2, *const wh = B.wh;
    limb_t* const tmp = B.tmp;
    const limb_t* const c0 = r;
    const size_t c0n = 2 * k;
    const limb_t* const c6 = r + 6 * k;
    const size_t c6n = 2 * L.k3;

    // O1 into tmp, E1 into w1; O2 into wm1 (free now), E2 into w2.
    limb_t* const o1 = tmp;
    limb_t* const s1 = w1;
    limb_t* const o2 = wm1;
    limb_t* const e2 = w2;
    half_sum(o1, w1, wm1, !neg1, wn, 1);  // O1 = (w1 - wm1) / 2
    half_sum(s1, w1, wm1, neg1, wn, 1);   // E1
    half_sum(o2, w2, wm2, !neg2, wn, 2);  // O2 = (w2 - wm2) / 4
    half_sum(e2, w2, wm2, neg2, wn, 1);   // E2

    // S1 = E1 - c0 - c6 = c2 + c4; 12 c4 = E2 - c0 - 64 c6 - 4 S1 into e2.
    sub(s1, s1, wn, c0, c0n);
    sub(s1, s1, wn, c6, c6n);
    sub(e2, e2, wn, c0, c0n);
    sub_shifted(e2, c6, c6n, 6, wn);
    sub_shifted(e2, s1, wn, 2, wn);
    limb_t* const c4 = e2;

    // 2 T into wh, then 3 V = T - O1 there; 3 U = O2 - O1 into o2.
    sub_shifted(wh, c0, c0n, 6, wn);
    sub_shifted(wh, s1, wn, 4, wn);
    add_n(wh, wh, e2, wn);
    sub(wh, wh, wn, c6, c6n);
    rshift(wh, wh, wn, 1);
    sub_n(wh, wh, o1, wn);
    sub_n(o2, o2, o1, wn);
    limb_t* const v3 = wh;
    limb_t* const u3 = o2;

    // 9 c3 = 15 O1 - 3 U - 3 V into o1; c4 and c3 divided together.
    mul_1(o1, o1, wn, 15);
    sub_n(o1, o1, u3, wn);
    sub_n(o1, o1, v3, wn);
    rshift(e2, e2, wn, 2);
    divexact_2(c4, 3, o1, 9, wn);
    limb_t* const c3 = o1;
    sub_n(s1, s1, c4, wn);  // c2 = S1 - c4
    limb_t* const c2 = s1;

    // 15 c5 = 3 U - 3 c3, 15 c1 = 3 V - 3 c3.
    submul_1(u3, c3, wn, 3);
    submul_1(v3, c3, wn, 3);
    divexact_2(u3, 15, v3, 15, wn);
    limb_t* const c5 = u3;
    limb_t* const c1 = v3;

    // r = sum c_i X^i: c0 and c6 in place, the middle 2k .. 6k still free.
    std::fill(r + 2 * k, r + 6 * k, limb_t(0));
    const limb_t* const mid[5] = {c1, c2, c3, c4, c5};
    for (size_t i = 1; i <= 5; ++i) {
        const size_t off = i * k, room = 2 * n - off;
        add(r + off, r + off, room, mid[i - 1], normalized_size(mid[i - 1], std::min(wn, room)));
    }
}

}  // namespace

size_t toom4_scratch_limbs(size_t n, bool square) noexcept {
    // The top quarter's product (k3 limbs) runs on the same scratch as the
    // quarters' and may take a method with more of it (k = 256 is a fixed
    // Karatsuba, 253 Toom).
    const Toom4Layout L = Toom4Layout::for_size(n);
    const auto part = [square](size_t m) { return square ? sqr_scratch_limbs(m) : mul_scratch_limbs(m, m); };
    return L.block() + std::max(part(L.k), part(L.k3));
}

void toom4_mul(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* s) {
    const Toom4Layout L = Toom4Layout::for_size(n);
    const size_t k = L.k, k3 = L.k3, vn = L.vn;
    const Pieces pa{a, k, k3}, pb{b, k, k3};
    const Toom4Block B(s, L);
    limb_t* const ea = B.eval;
    limb_t* const fa = ea + vn;
    limb_t* const eb = fa + vn;
    limb_t* const fb = eb + vn;
    limb_t* const t0 = fb + vn;
    limb_t* const t1 = t0 + vn;
    limb_t* const deeper = B.deeper;

    const bool neg1 = eval_pm(ea, fa, pa, 0, t0, t1) != eval_pm(eb, fb, pb, 0, t0, t1);
    mul_toom_value(B.w1, ea, eb, k, deeper);
    mul_toom_value(B.wm1, fa, fb, k, deeper);
    const bool neg2 = eval_pm(ea, fa, pa, 1, t0, t1) != eval_pm(eb, fb, pb, 1, t0, t1);
    mul_toom_value(B.w2, ea, eb, k, deeper);
    mul_toom_value(B.wm2, fa, fb, k, deeper);
    eval_half(ea, pa);
    eval_half(eb, pb);
    mul_toom_value(B.wh, ea, eb, k, deeper);
    mul(r, a, k, b, k, deeper);                          // c0
    mul(r + 6 * k, pa.at(3), k3, pb.at(3), k3, deeper);  // c6
    toom4_interpolate(r, n, L, B, neg1, neg2);
}

void toom4_sqr(limb_t* r, const limb_t* a, size_t n, limb_t* s) {
    const Toom4Layout L = Toom4Layout::for_size(n);
    const size_t k = L.k, k3 = L.k3, vn = L.vn;
    const Pieces pa{a, k, k3};
    const Toom4Block B(s, L);
    limb_t* const ea = B.eval;
    limb_t* const fa = ea + vn;
    limb_t* const t0 = fa + vn;
    limb_t* const t1 = t0 + vn;
    limb_t* const deeper = B.deeper;

    // The signs of x(-1) and x(-2) do not matter to their squares.
    eval_pm(ea, fa, pa, 0, t0, t1);
    sqr_toom_value(B.w1, ea, k, deeper);
    sqr_toom_value(B.wm1, fa, k, deeper);
    eval_pm(ea, fa, pa, 1, t0, t1);
    sqr_toom_value(B.w2, ea, k, deeper);
    sqr_toom_value(B.wm2, fa, k, deeper);
    eval_half(ea, pa);
    sqr_toom_value(B.wh, ea, k, deeper);
    sqr(r, a, k, deeper);                  // c0
    sqr(r + 6 * k, pa.at(3), k3, deeper);  // c6
    toom4_interpolate(r, n, L, B, false, false);
}

void toom4_mul(limb_t* r, const limb_t* a, const limb_t* b, size_t n) {
    const auto scratch = limb_buffer(toom4_scratch_limbs(n, false));
    toom4_mul(r, a, b, n, scratch.get());
}

void toom4_sqr(limb_t* r, const limb_t* a, size_t n) {
    const auto scratch = limb_buffer(toom4_scratch_limbs(n, true));
    toom4_sqr(r, a, n, scratch.get());
}

}  // namespace zelph::limbs
