// Multiplication and squaring of limb arrays, and z_Mul on register bytes.
//
// Method by the size of the smaller operand (thresholds in tuning.h):
//   schoolbook             rows of addmul_1
//   schoolbook squaring    each cross product once, doubled, plus the
//                          diagonal squares
//   Karatsuba              three half-size products
//   Toom-3                 five third-size products (evaluation at 0, 1, -1,
//                          2 and infinity)
//   Toom-4                 seven quarter-size products (mul_toom4.cpp);
//                          above its threshold, and below it where the
//                          quarters land on the fixed leaves and the
//                          thirds do not
//   transform              number-theoretic transform over three primes
//                          (mul_ntt.cpp), for any shape once the smaller
//                          operand is large
// Unbalanced products take Toom-3/2, Toom-4/2 or pieces by their shape (see
// "Unbalanced products" below). All recursion works in one scratch block
// allocated at the top. The schoolbook methods live with the kernel engines
// (kernels.cpp).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "bignum/bignum.h"
#include "bignum/kernels_engine.h"
#include "bignum/kernels_select.h"
#include "bignum/limbs.h"
#include "bignum/mul_fixed_x86.h"
#include "bignum/tuning.h"
#include "frame/bytes.h"

namespace zelph {
namespace limbs {

namespace {

// ---- Scratch sizes -------------------------------------------------------------

// The method thresholds of products or of squares.
struct Thresholds {
    size_t kara, toom3, toom4;
    bool square;
};
constexpr Thresholds kMulThresholds{kMulKaratsubaThreshold, kMulToom3Threshold, kMulToom4Threshold, false};
constexpr Thresholds kSqrThresholds{kSqrKaratsubaThreshold, kSqrToom3Threshold, kSqrToom4Threshold, true};

// Whether Karatsuba's halving takes products (squares) of n limbs down to
// the unrolled 16- and 24-limb kernels of x86-64 (mul_fixed_x86.cpp), which
// are about a third faster per limb product than the schoolbook rows:
// n = 16 2^j or 24 2^j, and reaching 16 through 32 only where 32 limbs are
// still split.
bool on_fixed_leaves(size_t n, const Thresholds& t) noexcept {
#ifdef ZELPH_KERNELS_X86_64
    while (n >= t.kara && n % 2 == 0) n /= 2;
    return n == 16 || n == 24;
#else
    (void)n;
    (void)t;
    return false;
#endif
}

// Toom-4 or Toom-3 for n >= t.toom3: the split whose parts land on the fixed
// leaves (n = 256: quarters of 64 limbs; n = 288: thirds of 96), else the
// threshold. (tune_toom4_mul and tune_toom4_sqr rows: 1.2 times as fast
// with the parts on the fixed leaves, within a few per cent of each other
// elsewhere from about 250 to 400 limbs.)
bool toom4_preferred(size_t n, const Thresholds& t) noexcept {
    if (on_fixed_leaves((n + 3) / 4, t)) return true;
    if (on_fixed_leaves((n + 2) / 3, t)) return false;
    return n >= t.toom4;
}

// Karatsuba above the Toom-3 threshold for products whose quarters are the
// engine's fixed products (256 limbs on the ADX engine, quarters of 64: 0.96
// to 0.98 of the time of Toom-4, whose parts land on those too; at 384 and
// 512 limbs Toom-4 stays ahead).
bool karatsuba_onto_fixed(size_t n, const Thresholds& t) noexcept {
    return !t.square && n % 4 == 0 && engine_has_fixed_mul(n / 4);
}

// Limbs of scratch the dispatch below needs for an n-limb product, exactly
// as the layouts of kara_*_n, toom3_*_n and toom4_* use it.
size_t scratch_for(size_t n, const Thresholds& t) noexcept {
    if (n < t.kara) return 0;
    if (n < t.toom3 || karatsuba_onto_fixed(n, t)) {
        const size_t lo = n - n / 2;
        return 2 * lo + scratch_for(lo, t);
    }
    if (toom4_preferred(n, t)) return toom4_scratch_limbs(n, t.square);
    // The top third (n - 2k limbs) may take a method of its own whose
    // scratch exceeds the thirds' (k = 256 is a fixed Karatsuba, 253 Toom).
    const size_t k = (n + 2) / 3;
    const size_t vn = k + 1, wn = 2 * k + 2;
    return 4 * wn + 1 + 4 * vn + std::max(scratch_for(k, t), scratch_for(n - 2 * k, t));
}

void mul_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* s);
void sqr_n(limb_t* r, const limb_t* a, size_t n, limb_t* s);

// |x - y| over n limbs into r; returns true when x < y.
bool abs_diff(limb_t* r, const limb_t* x, size_t xn, const limb_t* y, size_t yn) noexcept {
    // xn >= yn; the top limbs of x beyond yn decide first.
    bool less;
    if (xn > yn && normalized_size(x + yn, xn - yn) != 0) {
        less = false;
    } else {
        less = cmp(x, y, yn) < 0;
    }
    if (less) {
        sub_n(r, y, x, yn);  // then x's top limbs are zero
        std::fill(r + yn, r + xn, limb_t(0));
    } else {
        sub(r, x, xn, y, yn);
    }
    return less;
}

// Karatsuba: r (2n limbs) := a * b, both n limbs, a = a1 B^lo + a0 (a1 of
// hi = n / 2 limbs), b likewise, from z0 = a0 b0, z2 = a1 b1 and
// t = |a0 - a1| |b0 - b1|:
//   a b = z0 + (z0 + z2 -+ t) B^lo + z2 B^2lo.
// With z0 = H0 B^lo + L0 and z2 = H2 B^lo + L2 in place in r, the middle
// comes from S = H0 + L2 once: r[lo .. 2lo) = S + L0, r[2lo .. 3lo) = S + H2
// (four passes of lo limbs), then -+ t over r[lo .. 3lo) (one of 2lo).
void kara_combine(limb_t* r, size_t n, size_t lo, const limb_t* t, bool add_t) noexcept {
    const size_t hi = n - lo;
    limb_t* const m = r + lo;
    const limb_t c_s = add_n(r + 2 * lo, m, r + 2 * lo, lo);                         // S = H0 + L2
    const limb_t c_low = c_s + add_n(m, r + 2 * lo, r, lo);                          // S + L0
    limb_t c_high = c_s + add(r + 2 * lo, r + 2 * lo, lo, r + 3 * lo, 2 * hi - lo);  // S + H2
    c_high += add_1(r + 2 * lo, r + 2 * lo, lo, c_low);
    // r[lo .. 3lo) + c_high B^2lo = z0 + z2 + H0 + L2 B^lo >= t: when taking
    // t away borrows, c_high is at least 1.
    if (add_t)
        c_high += add_n(m, m, t, 2 * lo);
    else
        c_high -= sub_n(m, m, t, 2 * lo);
    add_1(r + 3 * lo, r + 3 * lo, 2 * n - 3 * lo, c_high);
}

void kara_mul_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* s) {
    const size_t hi = n / 2;
    const size_t lo = n - hi;
    limb_t* const t = s;                // (a0 - a1)(b0 - b1), 2lo limbs
    limb_t* const deeper = s + 2 * lo;  // scratch for the recursion

    // |a0 - a1| and |b0 - b1| into the low half of r, which z0 overwrites later.
    const bool na = abs_diff(r, a, lo, a + lo, hi);
    const bool nb = abs_diff(r + lo, b, lo, b + lo, hi);
    mul_n(t, r, r + lo, lo, deeper);
    mul_n(r, a, b, lo, deeper);                     // z0
    mul_n(r + 2 * lo, a + lo, b + lo, hi, deeper);  // z2
    kara_combine(r, n, lo, t, na != nb);
}

void kara_sqr_n(limb_t* r, const limb_t* a, size_t n, limb_t* s) {
    const size_t hi = n / 2;
    const size_t lo = n - hi;
    limb_t* const t = s;
    limb_t* const deeper = s + 2 * lo;

    abs_diff(r, a, lo, a + lo, hi);
    sqr_n(t, r, lo, deeper);
    sqr_n(r, a, lo, deeper);
    sqr_n(r + 2 * lo, a + lo, hi, deeper);
    kara_combine(r, n, lo, t, false);
}

// ---- Toom-3 --------------------------------------------------------------------
//
// a = a2 X^2 + a1 X + a0 with X = B^k, k = ceil(n/3), a2 of n - 2k limbs.
// Values at 0, 1, -1, 2, infinity; the product's coefficients follow from
//   c0 = w0, c4 = winf,
//   t1 = (w1 + wm1) / 2 - w0 - winf = c2,
//   u  = (w1 - wm1) / 2 = c1 + c3,
//   c3 = ((w2 - w0 - 4 c2 - 16 winf) / 2 - u) / 3,
//   c1 = u - c3.
// w(-1) carries a sign; every other value and every coefficient is
// non-negative.

// v := x0 - x1 + x2 as a magnitude (k + 1 limbs), given s = x0 + x2 (k+1
// limbs); returns true when negative.
bool eval_minus1(limb_t* v, const limb_t* s, const limb_t* x1, size_t k) noexcept {
    if (s[k] == 0 && cmp(s, x1, k) < 0) {
        sub_n(v, x1, s, k);
        v[k] = 0;
        return true;
    }
    v[k] = s[k] - sub_n(v, s, x1, k);
    return false;
}

// e (k + 1 limbs, the value at 1: x0 + x1 + x2) := x0 + 2 x1 + 4 x2, the
// value at 2, as 2 (e + x2) - x0 in three passes; x2 has k2 limbs. Every
// step stays below 8 B^k.
void eval_two(limb_t* e, const limb_t* x, size_t k, size_t k2) noexcept {
    add(e, e, k + 1, x + 2 * k, k2);
    lshift(e, e, k + 1, 1);
    sub(e, e, k + 1, x, k);
}

struct Toom3Layout {
    size_t k, k2, wn;  // piece size, top piece size, product size 2k + 2

    // Operands of n limbs: two pieces of k = ceil(n / 3) limbs and a top
    // piece of the rest.
    static Toom3Layout for_size(size_t n) noexcept {
        const size_t k = (n + 2) / 3;
        return {k, n - 2 * k, 2 * k + 2};
    }
};

// r[0 .. rn) from the five values of a product of degree 4 in X = B^k
// (Toom-3, and Toom-4/2 below); w0 and winf are already in place in r (w0
// at r[0 .. 2k), winf at r[4k .. rn), rn >= 4k + 2); w1, wm1, w2 have
// wn = 2k + 2 limbs each, tmp wn + 1.
void toom3_interpolate(limb_t* r, size_t rn, size_t k, limb_t* w1, limb_t* wm1, bool wm1_neg, limb_t* w2,
                       limb_t* tmp) {
    const size_t wn = 2 * k + 2;
    const size_t w0n = 2 * k;
    const size_t winfn = rn - 4 * k;
    const limb_t* w0 = r;
    const limb_t* winf = r + 4 * k;

    // u := (w1 - wm1) / 2 into wm1's place, s := (w1 + wm1) / 2 into w1's;
    // then c2 := s - w0 - winf where s was.
    if (wm1_neg) {
        // w1 - (-|wm1|) = w1 + |wm1|; w1 + (-|wm1|) = w1 - |wm1|.
        add_n(tmp, w1, wm1, wn);
        sub_n(w1, w1, wm1, wn);
    } else {
        sub_n(tmp, w1, wm1, wn);
        add_n(w1, w1, wm1, wn);
    }
    rshift(wm1, tmp, wn, 1);  // u = c1 + c3
    rshift(w1, w1, wn, 1);    // s = c0 + c2 + c4
    limb_t* const u = wm1;
    limb_t* const c2 = w1;
    sub(c2, c2, wn, w0, w0n);
    sub(c2, c2, wn, winf, winfn);

    // c3 := ((w2 - w0 - 4 c2 - 16 winf) / 2 - u) / 3
    //     (w2 = c0 + 2 c1 + 4 c2 + 8 c3 + 16 c4)
    sub(w2, w2, wn, w0, w0n);
    tmp[wn] = lshift(tmp, c2, wn, 2);  // 4 c2 (fits: w2 - w0 >= 4 c2)
    sub_n(w2, w2, tmp, wn);
    std::fill(tmp, tmp + wn, limb_t(0));
    std::copy(winf, winf + winfn, tmp);
    lshift(tmp, tmp, wn, 4);  // 16 winf
    sub_n(w2, w2, tmp, wn);
    rshift(w2, w2, wn, 1);  // c1 + 4 c3
    sub_n(w2, w2, u, wn);   // 3 c3
    divexact_1(w2, wn, 3);
    limb_t* const c3 = w2;
    sub_n(u, u, c3, wn);  // c1
    limb_t* const c1 = u;

    // r = c0 + c1 X + c2 X^2 + c3 X^3 + c4 X^4; c0 and c4 already in place,
    // the middle of r (2k .. 4k) is still free.
    std::fill(r + 2 * k, r + 4 * k, limb_t(0));
    add(r + k, r + k, rn - k, c1, std::min(wn, rn - k));
    add(r + 2 * k, r + 2 * k, rn - 2 * k, c2, std::min(wn, rn - 2 * k));
    add(r + 3 * k, r + 3 * k, rn - 3 * k, c3, normalized_size(c3, std::min(wn, rn - 3 * k)));
}

void toom3_mul_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* s) {
    const Toom3Layout L = Toom3Layout::for_size(n);
    const size_t k = L.k, k2 = L.k2, vn = k + 1, wn = L.wn;

    limb_t* w1 = s;
    limb_t* wm1 = w1 + wn;
    limb_t* w2 = wm1 + wn;
    limb_t* tmp = w2 + wn;  // wn + 1 limbs
    limb_t* ea = tmp + wn + 1;
    limb_t* eb = ea + vn;
    limb_t* fa = eb + vn;
    limb_t* fb = fa + vn;
    limb_t* deeper = fb + vn;

    // Values at 1 and -1.
    ea[k] = add(ea, a, k, a + 2 * k, k2);  // a0 + a2
    eb[k] = add(eb, b, k, b + 2 * k, k2);
    const bool na = eval_minus1(fa, ea, a + k, k);
    const bool nb = eval_minus1(fb, eb, b + k, k);
    mul_toom_value(wm1, fa, fb, k, deeper);
    ea[k] += add_n(ea, ea, a + k, k);
    eb[k] += add_n(eb, eb, b + k, k);
    mul_toom_value(w1, ea, eb, k, deeper);
    eval_two(ea, a, k, k2);
    eval_two(eb, b, k, k2);
    mul_toom_value(w2, ea, eb, k, deeper);
    mul_n(r, a, b, k, deeper);                                       // w0
    if (k2 > 0) mul_n(r + 4 * k, a + 2 * k, b + 2 * k, k2, deeper);  // winf
    toom3_interpolate(r, 2 * n, k, w1, wm1, na != nb, w2, tmp);
}

void toom3_sqr_n(limb_t* r, const limb_t* a, size_t n, limb_t* s) {
    const Toom3Layout L = Toom3Layout::for_size(n);
    const size_t k = L.k, k2 = L.k2, vn = k + 1, wn = L.wn;

    limb_t* w1 = s;
    limb_t* wm1 = w1 + wn;
    limb_t* w2 = wm1 + wn;
    limb_t* tmp = w2 + wn;
    limb_t* ea = tmp + wn + 1;
    limb_t* fa = ea + vn;
    limb_t* deeper = fa + 3 * vn;

    ea[k] = add(ea, a, k, a + 2 * k, k2);
    eval_minus1(fa, ea, a + k, k);
    sqr_toom_value(wm1, fa, k, deeper);
    ea[k] += add_n(ea, ea, a + k, k);
    sqr_toom_value(w1, ea, k, deeper);
    eval_two(ea, a, k, k2);
    sqr_toom_value(w2, ea, k, deeper);
    sqr_n(r, a, k, deeper);
    if (k2 > 0) sqr_n(r + 4 * k, a + 2 * k, k2, deeper);
    toom3_interpolate(r, 2 * n, k, w1, wm1, false, w2, tmp);
}

// ---- Dispatch --------------------------------------------------------------------

void mul_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* s) {
    if (n < kMulKaratsubaThreshold) {
        mul_basecase(r, a, n, b, n);
    } else if (n < kMulToom3Threshold || karatsuba_onto_fixed(n, kMulThresholds)) {
        // The engine's fixed Karatsuba of 32 or 64 limbs where it has one.
        if (!engine_mul_fixed(r, a, b, n)) kara_mul_n(r, a, b, n, s);
    } else if (toom4_preferred(n, kMulThresholds)) {
        toom4_mul(r, a, b, n, s);
    } else {
        toom3_mul_n(r, a, b, n, s);
    }
}

void sqr_n(limb_t* r, const limb_t* a, size_t n, limb_t* s) {
    if (n < kSqrBasecaseThreshold) {
        mul_basecase(r, a, n, a, n);
    } else if (n < kSqrKaratsubaThreshold) {
        sqr_basecase(r, a, n);
    } else if (n < kSqrToom3Threshold) {
        // The engine's fixed Karatsuba of 64 limbs where it has one (32 is a
        // fixed square of the schoolbook range).
        if (!engine_sqr_fixed(r, a, n)) kara_sqr_n(r, a, n, s);
    } else if (toom4_preferred(n, kSqrThresholds)) {
        toom4_sqr(r, a, n, s);
    } else {
        toom3_sqr_n(r, a, n, s);
    }
}

// Whether the transform takes an an x bn product (an >= bn), see tuning.h.
bool ntt_preferred(size_t an, size_t bn, size_t threshold) noexcept {
    if (bn < threshold || !ntt_fits(an, bn)) return false;
    if (bn >= 2 * threshold) return true;
    const size_t limbs_per_coeff = 64 / kLimbBits;
    return (an + bn) / limbs_per_coeff * 8 >= ntt_length(an, bn) * 7;
}

size_t mul_scratch(size_t n) noexcept { return scratch_for(n, kMulThresholds); }
size_t sqr_scratch(size_t n) noexcept { return scratch_for(n, kSqrThresholds); }

// ---- Unbalanced products -------------------------------------------------------
//
// a (an limbs) times b (bn limbs), an > bn, by the shape an : bn:
//   below 5 : 4        the balanced bn x bn product and a short piece
//   5 : 4 to 7 : 4     Toom-3/2: a in three pieces, b in two, four products
//                      of the piece size (values at 0, 1, -1, infinity)
//   7 : 4 to 2 : 1     Toom-4/2: a in four pieces, b in two, five products
//                      (values at 0, 1, -1, 2, infinity; the product has
//                      degree 4, as Toom-3's, and shares its interpolation)
//   above              a in pieces of 2 bn (Toom-4/2 each; below its
//                      threshold: of bn), each product added at its
//                      offset, the last piece by the same rules.

enum class Shape { basecase, balanced, toom32, toom42, pieces };

size_t pieces_scratch(size_t an, size_t bn) noexcept;
void mul_pieces(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, limb_t* s);

// The scratch and the product of x (xn limbs) and y (yn limbs) in either
// order, both at least one limb.
size_t any_scratch(size_t xn, size_t yn) noexcept {
    return xn >= yn ? pieces_scratch(xn, yn) : pieces_scratch(yn, xn);
}
void mul_any(limb_t* r, const limb_t* x, size_t xn, const limb_t* y, size_t yn, limb_t* s) {
    xn >= yn ? mul_pieces(r, x, xn, y, yn, s) : mul_pieces(r, y, yn, x, xn, s);
}

// The piece size of Toom-3/2 for an x bn: the least that splits a into
// three pieces and b into two, or a little more where that lands the
// pieces' recursion on the fixed schoolbook sizes (16 2^i or 24 2^i limbs),
// which are faster than the sizes just below them; 0 where the shapes do
// not fit three and two pieces.
size_t toom32_piece(size_t an, size_t bn) noexcept {
    const size_t p = std::max((an + 2) / 3, (bn + 1) / 2);
    if (!(an > 2 * p && bn > p)) return 0;
    if constexpr (kMulToom32PadPercent != 0) {
        size_t c = 16;
        while (c < p) c = c % 3 == 0 ? c / 3 * 4 : c / 2 * 3;  // 16, 24, 32, 48, 64, ...
        if (c * 100 <= p * (100 + kMulToom32PadPercent) && an > 2 * c && bn > c) return c;
    }
    return p;
}

// The piece size of Toom-4/2: four pieces of a, two of b; 0 where they do
// not fit.
size_t toom42_piece(size_t an, size_t bn) noexcept {
    const size_t k = std::max((an + 3) / 4, (bn + 1) / 2);
    return an > 3 * k && bn > k ? k : 0;
}

// Whether Toom-4/2 takes an x bn (7 : 4 to 2 : 1): not exactly 2 : 1 where
// the two balanced products are Karatsuba down to the fixed leaves (128
// limbs: 1.01 of their time at 2 : 1, 1.04 at 4 : 1).
bool toom42_fits(size_t an, size_t bn) noexcept {
    if (bn < kMulToom42Threshold || 4 * an < 7 * bn || an > 2 * bn) return false;
    if (an == 2 * bn && bn < kMulToom3Threshold && on_fixed_leaves(bn, kMulThresholds)) return false;
    return toom42_piece(an, bn) != 0;
}

Shape shape_of(size_t an, size_t bn) noexcept {
    if (bn < kMulKaratsubaThreshold) return Shape::basecase;
    if (an == bn) return Shape::balanced;
    if (bn >= kMulToom32Threshold && 4 * an >= 5 * bn && 4 * an < 7 * bn && toom32_piece(an, bn) != 0)
        return Shape::toom32;
    if (toom42_fits(an, bn)) return Shape::toom42;
    return Shape::pieces;
}

// The length of a's pieces where shape_of gives pieces.
size_t piece_length(size_t an, size_t bn) noexcept {
    return an > 2 * bn && toom42_fits(2 * bn, bn) ? 2 * bn : bn;
}

// Toom-3/2 scratch: the four values (p + 1 limbs each), three products of
// 2p + 2, then the deeper products'.
size_t toom32_scratch(size_t an, size_t bn, size_t p) noexcept {
    const size_t m = p + 1;
    return 4 * m + 3 * (2 * m) + std::max(mul_scratch(p), any_scratch(an - 2 * p, bn - p));
}

// r := a * b (an + bn limbs) for a of three pieces and b of two of p limbs
// (toom32_piece), the top pieces a2 (an - 2p limbs) and b1 (bn - p) at most
// p and not empty: a(x) b(x) at x = 0, 1, -1 and infinity, x = B^p. The
// values at 1 and -1 have p + 1 limbs with a small top limb, so their
// products stay p x p (mul_toom_value); c0 = a0 b0 and c3 = a2 b1 go to
// their places in r.
void toom32_mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, size_t p, limb_t* s) {
    const limb_t* a0 = a;
    const limb_t* a1 = a + p;
    const limb_t* a2 = a + 2 * p;
    const limb_t* b0 = b;
    const limb_t* b1 = b + p;
    const size_t a2n = an - 2 * p;
    const size_t b1n = bn - p;
    const size_t m = p + 1;
    const size_t wn = 2 * m;
    limb_t* const ea1 = s;  // a(1), |a(-1)|, b(1), |b(-1)|
    limb_t* const eam1 = ea1 + m;
    limb_t* const eb1 = eam1 + m;
    limb_t* const ebm1 = eb1 + m;
    limb_t* const w1 = ebm1 + m;  // a(1) b(1), then (w1 -+ wm1) / 2
    limb_t* const wm1 = w1 + wn;  // |a(-1) b(-1)|, then (w1 +- wm1) / 2
    limb_t* const sum = wm1 + wn;
    limb_t* const deeper = sum + wn;
    // a0 + a2 into eam1 (m limbs), then a(1) = that + a1, a(-1) = that - a1.
    std::copy(a0, a0 + p, eam1);
    eam1[p] = add(eam1, eam1, p, a2, a2n);
    std::copy(a1, a1 + p, ea1);  // a1 with a zero limb on top
    ea1[p] = 0;
    bool neg = abs_diff(ebm1, eam1, m, ea1, m);
    add_n(ea1, eam1, ea1, m);
    std::copy(ebm1, ebm1 + m, eam1);
    std::fill(ebm1, ebm1 + m, limb_t(0));
    std::copy(b1, b1 + b1n, ebm1);  // b1 padded to p limbs
    eb1[p] = add_n(eb1, b0, ebm1, p);
    neg ^= abs_diff(ebm1, b0, p, ebm1, p);
    ebm1[p] = 0;

    // Tops: a(1) < 3 B^p, |a(-1)| < 2 B^p, b(1) < 2 B^p, |b(-1)| < B^p.
    mul_toom_value(w1, ea1, eb1, p, deeper);
    mul_toom_value(wm1, eam1, ebm1, p, deeper);
    limb_t* const c0 = r;
    limb_t* const c3 = r + 3 * p;
    mul_n(c0, a0, b0, p, deeper);
    mul_any(c3, a2, a2n, b1, b1n, deeper);
    std::fill(r + 2 * p, r + 3 * p, limb_t(0));
    // With a(-1) b(-1) = s |wm1|: c1 + c3 = (w1 - s wm1) / 2, c0 + c2 = (w1 + s wm1) / 2.
    add_n(sum, w1, wm1, wn);  // w1 + |wm1|
    sub_n(wm1, w1, wm1, wn);  // w1 - |wm1| >= 0
    if (neg) {
        rshift(w1, sum, wn, 1);
        rshift(wm1, wm1, wn, 1);
    } else {
        rshift(w1, wm1, wn, 1);
        rshift(wm1, sum, wn, 1);
    }
    sub(w1, w1, wn, c3, a2n + b1n);  // c1
    sub(wm1, wm1, wn, c0, 2 * p);    // c2
    const size_t rn = an + bn;
    const size_t c1n = normalized_size(w1, wn), c2n = normalized_size(wm1, wn);
    if (c1n != 0) add(r + p, r + p, rn - p, w1, c1n);
    if (c2n != 0) add(r + 2 * p, r + 2 * p, rn - 2 * p, wm1, c2n);
}

// Toom-4/2 scratch, as Toom-3's: three values of 2k + 2 limbs, a temporary
// of 2k + 3, four evaluations of k + 1, then the deeper products'.
size_t toom42_scratch(size_t an, size_t bn, size_t k) noexcept {
    const size_t vn = k + 1, wn = 2 * k + 2;
    return 4 * wn + 1 + 4 * vn + std::max(mul_scratch(k), any_scratch(an - 3 * k, bn - k));
}

// r := a * b (an + bn limbs), a = a3 X^3 + a2 X^2 + a1 X + a0 and
// b = b1 X + b0 with X = B^k (toom42_piece), a3 of an - 3k limbs and b1 of
// bn - k, both at most k and not empty. The values at 1, -1 and 2 are below
// 15 B^k for a and 3 B^k for b: k + 1 limbs with a small top limb.
void toom42_mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, size_t k, limb_t* s) {
    const size_t a3n = an - 3 * k, b1n = bn - k;
    const size_t vn = k + 1, wn = 2 * k + 2;
    limb_t* const w1 = s;
    limb_t* const wm1 = w1 + wn;
    limb_t* const w2 = wm1 + wn;
    limb_t* const tmp = w2 + wn;  // wn + 1 limbs
    limb_t* const ea = tmp + wn + 1;
    limb_t* const fa = ea + vn;
    limb_t* const eb = fa + vn;
    limb_t* const fb = eb + vn;
    limb_t* const deeper = fb + vn;

    // a(1) = (a0 + a2) + (a1 + a3), a(-1) = (a0 + a2) - (a1 + a3).
    ea[k] = add_n(ea, a, a + 2 * k, k);
    fa[k] = add(fa, a + k, k, a + 3 * k, a3n);
    const bool na = abs_diff(tmp, ea, vn, fa, vn);
    add_n(ea, ea, fa, vn);
    std::copy(tmp, tmp + vn, fa);
    // b(1) = b0 + b1, b(-1) = b0 - b1.
    eb[k] = add(eb, b, k, b + k, b1n);
    const bool nb = abs_diff(fb, b, k, b + k, b1n);
    fb[k] = 0;
    mul_toom_value(wm1, fa, fb, k, deeper);
    mul_toom_value(w1, ea, eb, k, deeper);
    // a(2) = ((2 a3 + a2) 2 + a1) 2 + a0; b(2) = b(1) + b1.
    std::fill(ea, ea + vn, limb_t(0));
    std::copy(a + 3 * k, a + an, ea);
    for (size_t i = 3; i-- > 0;) {
        lshift(ea, ea, vn, 1);
        add(ea, ea, vn, a + i * k, k);
    }
    add(eb, eb, vn, b + k, b1n);
    mul_toom_value(w2, ea, eb, k, deeper);
    mul_n(r, a, b, k, deeper);                               // w0
    mul_any(r + 4 * k, a + 3 * k, a3n, b + k, b1n, deeper);  // winf
    toom3_interpolate(r, an + bn, k, w1, wm1, na != nb, w2, tmp);
}

// Scratch of mul_pieces for an >= bn >= 1, as its path uses it; for pieces:
// the first piece's product, the product of a piece, and the scratch of the
// shorter last piece.
size_t pieces_scratch(size_t an, size_t bn) noexcept {
    switch (shape_of(an, bn)) {
        case Shape::basecase:
            return 0;
        case Shape::balanced:
            return mul_scratch(bn);
        case Shape::toom32:
            return toom32_scratch(an, bn, toom32_piece(an, bn));
        case Shape::toom42:
            return toom42_scratch(an, bn, toom42_piece(an, bn));
        case Shape::pieces:
            break;
    }
    const size_t len = piece_length(an, bn);
    const size_t last = an % len;
    return pieces_scratch(len, bn) + len + bn + (last != 0 ? any_scratch(last, bn) : 0);
}

// r := a * b, an >= bn >= 1, not a square, on s of pieces_scratch(an, bn).
void mul_pieces(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, limb_t* s) {
    switch (shape_of(an, bn)) {
        case Shape::basecase:
            mul_basecase(r, a, an, b, bn);
            return;
        case Shape::balanced:
            mul_n(r, a, b, bn, s);
            return;
        case Shape::toom32:
            toom32_mul(r, a, an, b, bn, toom32_piece(an, bn), s);
            return;
        case Shape::toom42:
            toom42_mul(r, a, an, b, bn, toom42_piece(an, bn), s);
            return;
        case Shape::pieces:
            break;
    }
    // a in pieces of len limbs, each product added at its offset.
    const size_t len = piece_length(an, bn);
    if (len == bn)
        mul_n(r, a, b, bn, s);
    else
        mul_pieces(r, a, len, b, bn, s);
    limb_t* const piece = s + pieces_scratch(len, bn);
    for (size_t off = len; off < an; off += len) {
        const size_t n = std::min(len, an - off);
        if (n == bn)
            mul_n(piece, a + off, b, bn, s);
        else if (n == len)
            mul_pieces(piece, a + off, len, b, bn, s);
        else
            mul_any(piece, a + off, n, b, bn, piece + len + bn);
        // r[off .. off + bn) holds the top of the products so far.
        std::copy(piece + bn, piece + bn + n, r + off + bn);
        const limb_t c = add_n(r + off, r + off, piece, bn);
        add_1(r + off + bn, r + off + bn, n, c);
    }
}

}  // namespace

void mul_toom_value(limb_t* r, const limb_t* x, const limb_t* y, size_t k, limb_t* s) {
    // (x' + tx B^k)(y' + ty B^k) = x' y' + (tx y' + ty x') B^k + tx ty B^2k;
    // the whole fits in 2k + 2 limbs.
    const limb_t tx = x[k], ty = y[k];
    mul_n(r, x, y, k, s);
    r[2 * k] = tx * ty;
    r[2 * k + 1] = 0;
    if (tx != 0) add_1(r + 2 * k, r + 2 * k, 2, addmul_1(r + k, y, k, tx));
    if (ty != 0) add_1(r + 2 * k, r + 2 * k, 2, addmul_1(r + k, x, k, ty));
}

void sqr_toom_value(limb_t* r, const limb_t* x, size_t k, limb_t* s) {
    // (x' + t B^k)^2 = x'^2 + 2 t x' B^k + t^2 B^2k.
    const limb_t t = x[k];
    sqr_n(r, x, k, s);
    r[2 * k] = t * t;
    r[2 * k + 1] = 0;
    if (t != 0) add_1(r + 2 * k, r + 2 * k, 2, addmul_1(r + k, x, k, 2 * t));
}

namespace {

// One exact division x / d by Hensel's method: multiply by the inverse of d
// modulo B (Newton: correct to 3 bits, doubling each step), with the borrow
// of x - d q: d q = y + B * (high part), and the high part is what the next
// limb owes.
struct ExactDivision {
    limb_t d, inv, borrow = 0;

    explicit ExactDivision(limb_t divisor) noexcept : d(divisor), inv(divisor) {
        for (int i = 0; i < 6; ++i) inv *= 2 - d * inv;
    }
    limb_t next(limb_t xi) noexcept {
        const limb_t y = xi - borrow;
        const limb_t b1 = xi < borrow;
        const limb_t q = y * inv;
        borrow = static_cast<limb_t>((dlimb_t(q) * d) >> kLimbBits) + b1;
        return q;
    }
};

}  // namespace

void divexact_1(limb_t* x, size_t n, limb_t d) noexcept {
    ExactDivision e(d);
    for (size_t i = 0; i < n; ++i) x[i] = e.next(x[i]);
}

void divexact_2(limb_t* x, limb_t dx, limb_t* y, limb_t dy, size_t n) noexcept {
    // Each limb's quotient waits for the borrow of the one before, two
    // multiplications deep: two independent chains in one loop overlap.
    ExactDivision ex(dx), ey(dy);
    for (size_t i = 0; i < n; ++i) {
        x[i] = ex.next(x[i]);
        y[i] = ey.next(y[i]);
    }
}

size_t mul_scratch_limbs(size_t an, size_t bn) noexcept {
    if (an < bn) std::swap(an, bn);
    if (bn == 0) return 0;
    return an == bn ? std::max(mul_scratch(bn), sqr_scratch_limbs(bn)) : pieces_scratch(an, bn);
}

size_t sqr_scratch_limbs(size_t n) noexcept { return n < kSqrKaratsubaThreshold ? 0 : sqr_scratch(n); }

void mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, limb_t* scratch) {
    // Outside the contract, but cheap to make safe: the longer operand first,
    // and an empty operand gives zero.
    if (an < bn) {
        std::swap(a, b);
        std::swap(an, bn);
    }
    if (bn == 0) {
        std::fill(r, r + an, limb_t(0));
        return;
    }
    if (a == b && an == bn && bn >= kMulKaratsubaThreshold) {
        sqr(r, a, an, scratch);
        return;
    }
    mul_pieces(r, a, an, b, bn, scratch);
}

void mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (std::min(an, bn) < kMulKaratsubaThreshold) {
        mul(r, a, an, b, bn, nullptr);
        return;
    }
    if (an < bn) {
        std::swap(a, b);
        std::swap(an, bn);
    }
    if (a == b && an == bn) {
        sqr(r, a, an);
        return;
    }
    // The engine's fixed sizes need no scratch: no allocation for them.
    if (an == bn && engine_mul_fixed(r, a, b, an)) return;
    if (ntt_preferred(an, bn, kMulNttThreshold)) {
        mul_ntt(r, a, an, b, bn);
        return;
    }
    const auto scratch = limb_buffer(mul_scratch_limbs(an, bn));
    mul(r, a, an, b, bn, scratch.get());
}

void sqr(limb_t* r, const limb_t* a, size_t n, limb_t* scratch) {
    if (n != 0) sqr_n(r, a, n, scratch);
}

void sqr(limb_t* r, const limb_t* a, size_t n) {
    if (n < kSqrKaratsubaThreshold) {
        sqr(r, a, n, nullptr);
        return;
    }
    if (engine_sqr_fixed(r, a, n)) return;
    if (ntt_preferred(n, n, kSqrNttThreshold)) {
        mul_ntt(r, a, n, nullptr, n);
        return;
    }
    const auto scratch = limb_buffer(sqr_scratch_limbs(n));
    sqr(r, a, n, scratch.get());
}

}  // namespace limbs

namespace {

using limbs::kWordsPerLimb;
using limbs::limb_t;

// The longest operand, in limbs, of z_Mul's schoolbook path.
constexpr size_t kQuickLimbs = 48;

// The significant words of s (limbs::significant_words), the common case of
// a nonzero top word without the call.
size_t top_words(BytesView s) noexcept {
    const size_t w = s.size() / 4;
    if (w != 0 && load_le32(s.data() + 4 * (w - 1)) != 0) [[likely]]
        return w;
    return limbs::significant_words(s);
}

// Whether the first w words of s (its significant words) can be read in
// place as limbs: on little-endian machines the bytes are the limbs, when
// the storage is aligned for them and the top limb is whole, its last word
// being one of s's words (a zero word above the significant ones, when w is
// odd with 64-bit limbs) rather than trailing bytes or beyond the end.
bool operand_in_place(BytesView s, size_t w) noexcept {
    return std::endian::native == std::endian::little && limbs::limb_aligned(s.data()) &&
           (w % kWordsPerLimb == 0 || s.size() >= 4 * (w + 1));
}

// The significant words (w) of s as limbs: s itself where operand_in_place
// allows, else a copy in `copy`.
const limb_t* operand_limbs(BytesView s, size_t w, limb_t* copy) noexcept {
    if (operand_in_place(s, w)) return reinterpret_cast<const limb_t*>(s.data());
    limbs::load_bytes(copy, s.substr(0, 4 * w));
    return copy;
}

// Whether a product of pn limbs (at least `words` 32-bit words once trimmed)
// can be computed in r's storage, the limbs being the register bytes there:
// on little-endian machines, when r has the room, no more than twice the
// trimmed product (fits_in_place), storage of its own from the allocator
// (not the short-string buffer inside the object), suitably aligned, and
// holds neither operand.
bool product_in_place(const Bytes& r, size_t pn, size_t words, BytesView a, BytesView b) noexcept {
    const size_t bytes = sizeof(limb_t) * pn;
    return std::endian::native == std::endian::little && bytes > 15 && r.capacity() >= bytes &&
           r.capacity() / 2 <= 4 * words && limbs::limb_aligned(r.data()) && !limbs::overlaps(r, a) &&
           !limbs::overlaps(r, b);
}

// The operands of a product: their significant words and limbs, and whether
// they hold one value.
struct Factors {
    BytesView a, b;
    size_t xw, yw, xn, yn;
    bool square;
};

// Whether r's storage can take the product of f (product_in_place).
[[gnu::always_inline]] inline bool product_fits(const Bytes& r, const Factors& f) noexcept {
    return product_in_place(r, f.xn + f.yn, f.xw + f.yw - 1, f.a, f.b);
}

// r's storage as the limbs of the product of f, where product_fits.
[[gnu::always_inline]] inline limb_t* product_room(Bytes& r, const Factors& f) noexcept {
    r.resize(sizeof(limb_t) * (f.xn + f.yn));  // within the capacity: no allocation
    return reinterpret_cast<limb_t*>(r.data());
}

// r := the trimmed product of f, computed in r's storage by product_room.
// Of significant top words, the product has xw + yw - 1 or xw + yw words:
// one word tells. It is read as part of the limb the kernel stored, so the
// load forwards from that store.
[[gnu::always_inline]] inline void trim_in_place(Bytes& r, const Factors& f) noexcept {
    const size_t top = f.xw + f.yw - 1;
    limb_t limb;
    std::memcpy(&limb, r.data() + sizeof(limb_t) * (top / kWordsPerLimb), sizeof(limb));
    const auto word = static_cast<uint32_t>(limb >> (32 * (top % kWordsPerLimb)));
    r.resize(4 * (word != 0 ? top + 1 : top));
}

// p := x * y (square: x^2) on the schoolbook kernels, as mul_basecase and
// sqr_basecase choose them; the fixed-size kernels of 8 to 32 limbs are
// called directly where the engine in use runs them.
[[gnu::always_inline]] inline void schoolbook(limb_t* p, const limb_t* x, size_t xn, const limb_t* y,
                                              size_t yn, bool square) noexcept {
    using namespace limbs;
#ifdef ZELPH_KERNELS_X86_64
    if (xn == yn && xn >= 8 && current_engine() == Engine::x86_64_adx) {
        if (square) {
            if (const x86::FixedSqr kernel = x86::fixed_sqr(xn)) return kernel(p, x);
        } else {
            if (const x86::FixedMul kernel = x86::fixed_mul(xn)) return kernel(p, x, y);
        }
    }
#endif
    if (square)
        xn < kSqrBasecaseThreshold ? mul_basecase(p, x, xn, x, xn) : sqr_basecase(p, x, xn);
    else
        xn >= yn ? mul_basecase(p, x, xn, y, yn) : mul_basecase(p, y, yn, x, xn);
}

// The schoolbook sizes (1024-bit operands among them): the schoolbook
// kernels at once, as the size dispatch would choose them, without scratch.
[[gnu::always_inline]] inline void mul_quick(const Factors& f, Bytes& r) {
    limb_t x_room[kQuickLimbs], y_room[kQuickLimbs], local[2 * kQuickLimbs];
    const limb_t* const x = operand_limbs(f.a, f.xw, x_room);
    const limb_t* const y = f.square ? x : operand_limbs(f.b, f.yw, y_room);
    const bool in_place = product_fits(r, f);
    limb_t* const p = in_place ? product_room(r, f) : local;
    schoolbook(p, x, f.xn, y, f.yn, f.square);
    if (in_place)
        trim_in_place(r, f);
    else
        limbs::assign_trimmed(r, p, f.xn + f.yn);  // the sources are read: it may be their register
}

// The larger sizes: one block holds what is not read or computed in place
// (the operands' copies, the product) and the scratch. The transform
// allocates storage of its own and may fail for want of it after r would
// have been changed: its product is never in r.
[[gnu::noinline]] void mul_long(const Factors& f, Bytes& r) {
    using namespace limbs;
    const size_t xn = f.xn, yn = f.yn, pn = xn + yn;
    const bool huge = f.square ? xn >= kSqrNttThreshold : std::min(xn, yn) >= kMulNttThreshold;
    const size_t scratch = huge ? 0 : f.square ? sqr_scratch_limbs(xn) : mul_scratch_limbs(xn, yn);
    const bool x_copy = !operand_in_place(f.a, f.xw);
    const bool y_copy = !f.square && !operand_in_place(f.b, f.yw);
    const bool in_place = !huge && product_fits(r, f);
    LimbBlock block((x_copy ? xn : 0) + (y_copy ? yn : 0) + (in_place ? 0 : pn) + scratch);
    limb_t* const x_room = block.get();
    limb_t* const y_room = x_room + (x_copy ? xn : 0);
    limb_t* const s = y_room + (y_copy ? yn : 0);
    const limb_t* const x = operand_limbs(f.a, f.xw, x_room);
    const limb_t* const y = f.square ? x : operand_limbs(f.b, f.yw, y_room);
    limb_t* const p = in_place ? product_room(r, f) : s + scratch;
    if (huge)
        f.square ? sqr(p, x, xn) : mul(p, x, xn, y, yn);
    else if (f.square)
        sqr(p, x, xn, s);
    else
        mul(p, x, xn, y, yn, s);
    if (in_place)
        trim_in_place(r, f);
    else
        assign_trimmed(r, p, pn);
}

}  // namespace

void z_Mul(BytesView a, BytesView b, Bytes& r) {
    using namespace limbs;
    // Equal values are squared, whether they come from one register or from
    // two (the long products run on copies of the registers): the comparison
    // stops at the first differing byte, and the square costs about two
    // thirds of the product.
    const bool one_operand = a.data() == b.data() && a.size() == b.size();
    const size_t xw = top_words(a);
    const size_t yw = one_operand ? xw : top_words(b);
    if (xw == 0 || yw == 0) {
        r = one_limb(0);
        return;
    }
    const bool square =
        one_operand ||
        (xw == yw && load_le32(a.data() + 4 * (xw - 1)) == load_le32(b.data() + 4 * (xw - 1)) &&
         std::memcmp(a.data(), b.data(), 4 * xw) == 0);
    const size_t xn = (xw + kWordsPerLimb - 1) / kWordsPerLimb;
    const size_t yn = (yw + kWordsPerLimb - 1) / kWordsPerLimb;
    if (xn <= kQuickLimbs && yn <= kQuickLimbs && std::min(xn, yn) < kMulKaratsubaThreshold &&
        (!square || xn < kSqrKaratsubaThreshold))
        mul_quick(Factors{a, b, xw, yw, xn, yn, square}, r);
    else
        mul_long(Factors{a, b, xw, yw, xn, yn, square}, r);
}

}  // namespace zelph
