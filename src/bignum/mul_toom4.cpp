// Toom-4: a balanced product of n limbs from seven products of about n/4
// limbs, for sizes between Toom-3 and the transform. (Squares stay with
// Toom-3 squaring, which measured faster than Toom-4 over squares here.)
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

// v (k + 1 limbs) := x1 + x3 * 2^(2s), the odd part's sum before its factor.
void spread(limb_t* v, const limb_t* lo, const limb_t* hi, size_t hin, size_t k, unsigned s2) noexcept {
    std::copy(hi, hi + hin, v);
    std::fill(v + hin, v + k + 1, limb_t(0));
    if (s2 != 0) lshift(v, v, k + 1, s2);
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

// tmp := y << sh over n limbs (y of yn limbs); x -= tmp.
void sub_shifted(limb_t* x, const limb_t* y, size_t yn, unsigned sh, size_t n, limb_t* tmp) noexcept {
    std::copy(y, y + yn, tmp);
    std::fill(tmp + yn, tmp + n, limb_t(0));
    if (sh != 0) lshift(tmp, tmp, n, sh);
    sub_n(x, x, tmp, n);
}

}  // namespace

void toom4_mul(limb_t* r, const limb_t* a, const limb_t* b, size_t n) {
    const size_t k = (n + 3) / 4, k3 = n - 3 * k, vn = k + 1, wn = 2 * vn;
    const Pieces pa{a, k, k3}, pb{b, k, k3};

    // Five values of wn limbs, four evaluations and two temporaries of vn, one
    // temporary of wn.
    const auto block = limb_buffer(6 * wn + 6 * vn);
    limb_t* const w1 = block.get();
    limb_t* const wm1 = w1 + wn;
    limb_t* const w2 = wm1 + wn;
    limb_t* const wm2 = w2 + wn;
    limb_t* const wh = wm2 + wn;
    limb_t* const tmp = wh + wn;
    limb_t* const ea = tmp + wn;
    limb_t* const fa = ea + vn;
    limb_t* const eb = fa + vn;
    limb_t* const fb = eb + vn;
    limb_t* const t0 = fb + vn;
    limb_t* const t1 = t0 + vn;

    const bool neg1 = eval_pm(ea, fa, pa, 0, t0, t1) != eval_pm(eb, fb, pb, 0, t0, t1);
    mul(w1, ea, vn, eb, vn);
    mul(wm1, fa, vn, fb, vn);
    const bool neg2 = eval_pm(ea, fa, pa, 1, t0, t1) != eval_pm(eb, fb, pb, 1, t0, t1);
    mul(w2, ea, vn, eb, vn);
    mul(wm2, fa, vn, fb, vn);
    eval_half(ea, pa);
    eval_half(eb, pb);
    mul(wh, ea, vn, eb, vn);
    mul(r, a, k, b, k);                          // c0
    mul(r + 6 * k, pa.at(3), k3, pb.at(3), k3);  // c6

    const limb_t* const c0 = r;
    const size_t c0n = 2 * k;
    const limb_t* const c6 = r + 6 * k;
    const size_t c6n = 2 * k3;

    // E1 into w1, O1 into wm1; E2 into w2, O2 into wm2.
    half_sum(tmp, w1, wm1, !neg1, wn, 1);  // O1 = (w1 - wm1) / 2
    half_sum(w1, w1, wm1, neg1, wn, 1);    // E1
    std::copy(tmp, tmp + wn, wm1);
    half_sum(tmp, w2, wm2, !neg2, wn, 2);  // O2 = (w2 - wm2) / 4
    half_sum(w2, w2, wm2, neg2, wn, 1);    // E2
    std::copy(tmp, tmp + wn, wm2);
    limb_t* const s1 = w1;
    limb_t* const o1 = wm1;
    limb_t* const e2 = w2;
    limb_t* const o2 = wm2;

    // S1 = E1 - c0 - c6; c4 = (E2 - c0 - 64 c6 - 4 S1) / 12; c2 = S1 - c4.
    sub(s1, s1, wn, c0, c0n);
    sub(s1, s1, wn, c6, c6n);
    sub(e2, e2, wn, c0, c0n);
    sub_shifted(e2, c6, c6n, 6, wn, tmp);
    sub_shifted(e2, s1, wn, 2, wn, tmp);
    rshift(e2, e2, wn, 2);
    divexact_1(e2, wn, 3);
    limb_t* const c4 = e2;
    sub_n(s1, s1, c4, wn);
    limb_t* const c2 = s1;

    // T = (wh - 64 c0 - 16 c2 - 4 c4 - c6) / 2.
    sub_shifted(wh, c0, c0n, 6, wn, tmp);
    sub_shifted(wh, c2, wn, 4, wn, tmp);
    sub_shifted(wh, c4, wn, 2, wn, tmp);
    sub(wh, wh, wn, c6, c6n);
    rshift(wh, wh, wn, 1);

    // U = (O2 - O1) / 3 into o2, V = (T - O1) / 3 into wh.
    sub_n(o2, o2, o1, wn);
    divexact_1(o2, wn, 3);
    sub_n(wh, wh, o1, wn);
    divexact_1(wh, wn, 3);
    limb_t* const u = o2;
    limb_t* const v = wh;

    // c3 = (5 O1 - U - V) / 3 into o1; c5 = (U - c3) / 5; c1 = (V - c3) / 5.
    mul_1(o1, o1, wn, 5);
    sub_n(o1, o1, u, wn);
    sub_n(o1, o1, v, wn);
    divexact_1(o1, wn, 3);
    limb_t* const c3 = o1;
    sub_n(u, u, c3, wn);
    divexact_1(u, wn, 5);
    sub_n(v, v, c3, wn);
    divexact_1(v, wn, 5);

    // r = sum c_i X^i: c0 and c6 in place, the middle 2k .. 6k still free.
    std::fill(r + 2 * k, r + 6 * k, limb_t(0));
    const limb_t* const mid[5] = {v, c2, c3, c4, u};  // c1 .. c5
    for (size_t i = 1; i <= 5; ++i) {
        const size_t off = i * k, room = 2 * n - off;
        add(r + off, r + off, room, mid[i - 1], normalized_size(mid[i - 1], std::min(wn, room)));
    }
}

}  // namespace zelph::limbs
