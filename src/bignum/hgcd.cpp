// Lehmer steps on two leading limbs and the recursive half-gcd (hgcd.h).
//
// Correctness rests on one bound (Moeller 2008, section 4; Jebelean 1995):
// if the leading parts A, B of a pair are reduced to alpha, beta by M while
// both stay at or above 2^t, the entries of M are below max(A, B) / 2^t;
// applied to the whole numbers (A 2^k + a0, B 2^k + b0, a0, b0 < 2^k) the
// matrix gives alpha 2^k + (m22 a0 - m12 b0) and beta 2^k + (m11 b0 - m21 a0),
// which stay above (2^t - max entry) 2^k. With t above half the length of
// the parts that is positive, and at least 2^(t-1+k).
#include "bignum/hgcd.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "bignum/divide.h"
#include "bignum/tuning.h"
#include "frame/cpu.h"

namespace zelph::gcd {

namespace {

using limbs::kLimbBits;

// floor(d / y) for d >= 8 y and y >= 2^(w+1), so below 2^(w-1). On x86-64
// one 128-by-64 division of both shifted right until y fits a limb: the
// estimate is the quotient or one more (the divisor lost less than one unit
// of its top limb, and the quotient is below 2^63).
inline limb_t big_quotient(dlimb_t d, dlimb_t y) noexcept {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
    const unsigned shift = kLimbBits - limbs::leading_zeros(static_cast<limb_t>(y >> kLimbBits));
    const limb_t ys = static_cast<limb_t>(y >> shift);
    const dlimb_t ds = d >> shift;
    limb_t q, rem;
    __asm__("divq %4"
            : "=a"(q), "=d"(rem)
            : "a"(static_cast<limb_t>(ds)), "d"(static_cast<limb_t>(ds >> 64)), "rm"(ys));
    if (dlimb_t(q) * y > d) --q;  // (q + 1) y <= d + y < 2^128: no overflow
    return q;
#else
    return static_cast<limb_t>(d / y);
#endif
}

// The quotient of a large case of div_small: a single division on one limb.
inline limb_t big_quotient(limb_t d, limb_t y) noexcept { return d / y; }

// d := d mod y, returns d div y, for d >= y > 0, on two-limb values (the
// quotient then below 2^(w-1)) or single limbs. Small quotients, the common
// case (Gauss-Kuzmin: 1 to 3 in two cases of three), by subtraction.
template <class Word>
inline limb_t div_small(Word& d, Word y) noexcept {
    if ((d >> 3) < y) {
        limb_t q = 1;
        d -= y;
        while (d >= y) {
            d -= y;
            ++q;
        }
        return q;
    }
    const limb_t q = big_quotient(d, y);
    d -= Word(q) * y;
    return q;
}

// r := x u + y v over n + 2 limbs (x, y of n limbs; r may equal x, not y).
// With entries up to B - 1 the two products can carry into limb n + 1.
void mul2_add(limb_t* r, const limb_t* x, limb_t u, const limb_t* y, limb_t v, size_t n) noexcept {
    const limb_t c1 = limbs::mul_1(r, x, n, u);
    const limb_t c2 = limbs::addmul_1(r, y, n, v);
    r[n] = c1 + c2;
    r[n + 1] = r[n] < c1 ? 1 : 0;
}

// r := x * y over exactly `width` >= xn + yn limbs.
void mul_into(limb_t* r, size_t width, const limb_t* x, size_t xn, const limb_t* y, size_t yn) {
    xn = limbs::normalized_size(x, xn);
    yn = limbs::normalized_size(y, yn);
    if (xn == 0 || yn == 0) {
        std::fill(r, r + width, limb_t(0));
        return;
    }
    limbs::mul(r, x, xn, y, yn);
    std::fill(r + xn + yn, r + width, limb_t(0));
}

// One division step that keeps both numbers at or above B^s: the larger x
// becomes x - q y for the largest q with x - q y >= B^s. 0 when there is
// none (the smaller is below B^s, or x - y is). t: 2n + 2 limbs.
size_t division_step(limb_t* a, limb_t* b, size_t n, size_t s, HMatrix* M, limb_t* t) {
    const bool a_larger = limbs::cmp(a, b, n) >= 0;
    limb_t* const x = a_larger ? a : b;
    const limb_t* const y = a_larger ? b : a;
    const size_t xn = limbs::normalized_size(x, n);
    const size_t yn = limbs::normalized_size(y, n);
    if (yn <= s) return 0;
    limb_t* const q = t;
    limb_t* const r = t + (xn - yn + 1);
    limbs::divrem(q, r, x, xn, y, yn);
    size_t qn = limbs::normalized_size(q, xn - yn + 1);
    r[yn] = 0;
    if (limbs::normalized_size(r, yn) <= s) {
        limbs::sub_1(q, q, qn, 1);
        qn = limbs::normalized_size(q, qn);
        if (qn == 0) return 0;
        r[yn] = limbs::add_n(r, r, y, yn);
    }
    // r < x < B^n, so r[n] (when yn = n) is zero.
    const size_t rn = std::min(yn + 1, n);
    std::copy(r, r + rn, x);
    std::fill(x + rn, x + n, limb_t(0));
    if (M != nullptr) M->add_column(a_larger ? 1 : 0, q, qn);
    return top_size(a, b, n);
}

// One reduction for hgcd: a Lehmer step from the leading limbs, or a
// division step where that makes none. n >= s + 2, so k >= (n - 3) w + 1
// and the Lehmer step leaves both above 2^(w - 1 + k) >= B^s. t: 2n + 2
// limbs.
size_t hgcd_step(limb_t* a, limb_t* b, size_t n, size_t s, HMatrix* M, limb_t* t) {
    dlimb_t A, B;
    leading_parts(a, b, n, A, B);
    Step st;
    if (lehmer_step(A, B, st)) {
        const size_t nn = apply_step(st, a, b, n, t);
        std::copy(t, t + n, a);
        if (M != nullptr) M->mul_step(st);
        return nn;
    }
    return division_step(a, b, n, s, M, t);
}

}  // namespace

// (a, b) := M^-1 (a, b) where the limbs from p up were reduced by M to
// alpha, beta of nn limbs: a := alpha B^p + m22 a_lo - m12 b_lo,
// b := beta B^p + m11 b_lo - m21 a_lo (a_lo, b_lo the low p limbs).
size_t adjust(limb_t* a, limb_t* b, size_t p, size_t nn, const HMatrix& M) {
    const size_t ms = M.size();
    const size_t pw = p + ms;
    const size_t width = p + std::max(nn, ms) + 1;
    const auto buf = limbs::limb_buffer(4 * pw);
    limb_t* const p22 = buf.get();
    limb_t* const p12 = p22 + pw;
    limb_t* const p21 = p12 + pw;
    limb_t* const p11 = p21 + pw;
    mul_into(p22, pw, a, p, M.at(1, 1), ms);
    mul_into(p12, pw, b, p, M.at(0, 1), ms);
    mul_into(p21, pw, a, p, M.at(1, 0), ms);
    mul_into(p11, pw, b, p, M.at(0, 0), ms);
    for (limb_t* x : {a, b}) {
        std::fill(x, x + p, limb_t(0));
        std::fill(x + p + nn, x + width, limb_t(0));
    }
    limbs::add(a, a, width, p22, pw);
    limbs::sub(a, a, width, p12, pw);
    limbs::add(b, b, width, p11, pw);
    limbs::sub(b, b, width, p21, pw);
    return top_size(a, b, width);
}

namespace {

// The word quotients of top_steps and word_euclid: where the processor
// divides words in a dozen cycles or so (cpu_features().fast_divide), one
// division per quotient, which costs less than the mispredicted branches of
// the subtraction loops (the quotients 1, 2, 3 and more follow no pattern:
// on fresh operands the division takes half the time of top_steps); on
// other processors, and before the choice has run, div_small. Both give the
// same quotients.
constinit bool divide_words = false;
[[maybe_unused]] const bool chosen = (divide_words = cpu_features().fast_divide, true);

// d := d mod y, returns d div y (d >= y > 0, single limbs).
template <bool kDivide>
inline limb_t word_quotient(limb_t& d, limb_t y) noexcept {
    if constexpr (kDivide) {
        const limb_t q = d / y;
        d %= y;
        return q;
    } else {
        return div_small(d, y);
    }
}

// Subtractive Euclid on a, b (single limbs or two-limb values) while both
// stay at or above T and more() holds: the larger becomes larger - t
// smaller for the largest t that keeps it at or above T, the quotients by
// div_small, the matrix accumulated in m. True when it ended because no
// step was possible; `any` is set when one was made.
template <class Word, class More>
bool subtract_steps(Word& a, Word& b, Word T, Step& m, bool& any, More more) noexcept {
    while (more()) {
        if (a >= b) {
            if (a - b < T) return true;
            Word d = a - T;
            const limb_t t = div_small(d, b);
            a = d + T;
            m.m12 += t * m.m11;
            m.m22 += t * m.m21;
        } else {
            if (b - a < T) return true;
            Word d = b - T;
            const limb_t t = div_small(d, a);
            b = d + T;
            m.m11 += t * m.m12;
            m.m21 += t * m.m22;
        }
        any = true;
    }
    return false;
}

// Subtractive Euclid on single limbs a, b while both stay at or above
// 2^(h+1) (h = w/2); false when not one step is possible (m is then the
// identity).
template <bool kDivide>
bool top_steps(limb_t a, limb_t b, Step& m) noexcept {
    constexpr limb_t T1 = limb_t(1) << (kLimbBits / 2 + 1);
    m = Step{1, 0, 0, 1};
    bool any = false;
    if (a < T1 || b < T1) return false;
    if constexpr (kDivide) {
        // x := x - t y with the plain quotient t = x div y, which leaves
        // x mod y; where that is below T1 the step takes t - 1 instead (y >=
        // T1, so x mod y + y >= T1) and is the last, as x stays at or above
        // y. The next division waits only for this one's remainder. The
        // steps alternate, a step on x leaving it below y.
        const auto reduce = [&](limb_t& x, limb_t y, limb_t& u, limb_t u1, limb_t& v, limb_t v1) {
            const limb_t t = x / y, rem = x % y;
            if (rem < T1) {
                if (t > 1) {
                    x = rem + y;
                    u += (t - 1) * u1;
                    v += (t - 1) * v1;
                    any = true;
                }
                return false;
            }
            x = rem;
            u += t * u1;
            v += t * v1;
            any = true;
            return true;
        };
        limb_t p = 1, q = 0, r = 0, s = 1;
        if (a >= b || reduce(b, a, p, q, r, s))
            while (reduce(a, b, q, p, s, r) && reduce(b, a, p, q, r, s)) {
            }
        m = Step{p, q, r, s};
    } else {
        subtract_steps(a, b, T1, m, any, [] { return true; });
    }
    return any;
}

template <bool kDivide>
bool lehmer_step_with(dlimb_t A, dlimb_t B, Step& m) noexcept {
    constexpr dlimb_t T = dlimb_t(1) << (kLimbBits + 1);
    constexpr unsigned h = kLimbBits / 2;
    constexpr dlimb_t kSingle = dlimb_t(1) << (kLimbBits + h);
    if (A < T || B < T) return false;
    // First the top limbs alone (A = a 2^w + a0, a0 < 2^w), kept at or above
    // 2^(h+1): that matrix has entries below 2^w / 2^(h+1) = 2^(h-1), so the
    // exact values it gives (wrapping arithmetic is exact here: they are
    // not above A and B) stay above (2^(h+1) - 2^(h-1)) 2^w > T. Word steps
    // do most of the two-limb part's work.
    Step m0;
    bool any =
        top_steps<kDivide>(static_cast<limb_t>(A >> kLimbBits), static_cast<limb_t>(B >> kLimbBits), m0);
    if (any) {
        const dlimb_t A0 = A;
        A = dlimb_t(m0.m22) * A0 - dlimb_t(m0.m12) * B;
        B = dlimb_t(m0.m11) * B - dlimb_t(m0.m21) * A0;
    }
    // Two-limb values until both are below 2^(w + h).
    Step acc = m0;
    if (subtract_steps(A, B, T, acc, any, [&] { return A >= kSingle || B >= kSingle; })) {
        m = acc;
        return any;
    }
    // Then their top limbs A', B' (A = A' 2^h + a', a' < 2^h), kept at or
    // above T' = 2^(h+1): this matrix M' has entries below 2^(h-1), so the
    // exact values it gives stay above 2^(w+1) - 2^(w-1); M M' then has
    // entries below 2^(2w) / (1.5 2^w) < 2^w, and on the whole numbers the
    // values stay above (1.5 2^w - 2^w) 2^k = 2^(w-1+k).
    Step m1;
    any = top_steps<kDivide>(static_cast<limb_t>(A >> h), static_cast<limb_t>(B >> h), m1) || any;
    m = Step{acc.m11 * m1.m11 + acc.m12 * m1.m21, acc.m11 * m1.m12 + acc.m12 * m1.m22,
             acc.m21 * m1.m11 + acc.m22 * m1.m21, acc.m21 * m1.m12 + acc.m22 * m1.m22};
    return any;
}

}  // namespace

bool lehmer_step(dlimb_t A, dlimb_t B, Step& m) noexcept {
    return divide_words ? lehmer_step_with<true>(A, B, m) : lehmer_step_with<false>(A, B, m);
}

bool word_euclid(limb_t& a, limb_t& b, Step& m) noexcept {
    const auto run = [&]<bool kDivide>() {
        limb_t p = 1, q = 0, r = 0, s = 1;
        bool any = false;
        // The steps alternate: a step on a leaves it below b.
        for (;;) {
            if (a >= b) {
                if (b == 0) break;
                const limb_t t = word_quotient<kDivide>(a, b);
                q += t * p;
                s += t * r;
                any = true;
            }
            if (a == 0) break;
            const limb_t t = word_quotient<kDivide>(b, a);
            p += t * q;
            r += t * s;
            any = true;
        }
        m = Step{p, q, r, s};
        return any;
    };
    return divide_words ? run.template operator()<true>() : run.template operator()<false>();
}

bool use_word_division(bool on) noexcept {
    divide_words = on && cpu_features().fast_divide;
    return divide_words == on;
}

bool word_division() noexcept { return divide_words; }

void leading_parts(const limb_t* a, const limb_t* b, size_t n, dlimb_t& A, dlimb_t& B) noexcept {
    const unsigned sh = limbs::leading_zeros(a[n - 1] | b[n - 1]);
    const auto part = [&](const limb_t* x) {
        limb_t h = x[n - 1], l = x[n - 2];
        if (sh != 0) {
            h = (h << sh) | (l >> (kLimbBits - sh));
            l = (l << sh) | (x[n - 3] >> (kLimbBits - sh));
        }
        return (dlimb_t(h) << kLimbBits) | l;
    };
    A = part(a);
    B = part(b);
}

void mul_rows(limb_t* r0, limb_t* r1, const limb_t* x, const limb_t* y, const Step& m, size_t n) noexcept {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
    if (n != 0 && n <= limbs::kFusedRowsLimit) {
        // Both rows in one pass, four carry chains: x u + c (c < B), then
        // y v + that low limb + c' (at most B^2 - 1).
        limb_t c0x = 0, c0y = 0, c1x = 0, c1y = 0, lo, ax, dx;
        auto i = -static_cast<std::ptrdiff_t>(n);  // counts up to 0 over the ends of the rows
        __asm__ volatile(
            "1:\n\t"
            "movq (%[x],%[i],8), %%rax\n\t"
            "mulq 0(%[m])\n\t"
            "addq %[c0x], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, %[lo]\n\t"
            "movq %%rdx, %[c0x]\n\t"
            "movq (%[y],%[i],8), %%rax\n\t"
            "mulq 16(%[m])\n\t"
            "addq %[lo], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "addq %[c0y], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, (%[r0],%[i],8)\n\t"
            "movq %%rdx, %[c0y]\n\t"
            "movq (%[x],%[i],8), %%rax\n\t"
            "mulq 8(%[m])\n\t"
            "addq %[c1x], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, %[lo]\n\t"
            "movq %%rdx, %[c1x]\n\t"
            "movq (%[y],%[i],8), %%rax\n\t"
            "mulq 24(%[m])\n\t"
            "addq %[lo], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "addq %[c1y], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, (%[r1],%[i],8)\n\t"
            "movq %%rdx, %[c1y]\n\t"
            "incq %[i]\n\t"
            "jnz 1b"
            : [c0x] "+r"(c0x), [c0y] "+r"(c0y), [c1x] "+r"(c1x), [c1y] "+r"(c1y), [i] "+r"(i), [lo] "=&r"(lo),
              "=&a"(ax), "=&d"(dx)
            : [x] "r"(x + n), [y] "r"(y + n), [r0] "r"(r0 + n), [r1] "r"(r1 + n), [m] "r"(&m)
            : "cc", "memory");
        r0[n] = c0x + c0y;
        r0[n + 1] = r0[n] < c0x ? 1 : 0;
        r1[n] = c1x + c1y;
        r1[n + 1] = r1[n] < c1x ? 1 : 0;
        return;
    }
#endif
    mul2_add(r0, x, m.m11, y, m.m21, n);
    mul2_add(r1, y, m.m22, x, m.m12, n);
}

size_t apply_step(const Step& m, limb_t* a, limb_t* b, size_t n, limb_t* t) noexcept {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZELPH_LIMB32)
    if (n != 0 && n <= limbs::kFusedRowsLimit) {
        // Both results in one pass, each x u - y v: a carry for x u + c
        // (c < B) and one for y v + c' that also takes the borrow of the low
        // limbs (y v + c' reaches B^2 - B only with a zero low limb, so it
        // stays below B). Both results lie in [0, B^n): the last carries
        // cancel.
        limb_t pa = 0, na = 0, pb = 0, nb = 0, lo, ax, dx;
        auto i = -static_cast<std::ptrdiff_t>(n);  // counts up to 0 over the ends of the rows
        __asm__ volatile(
            "1:\n\t"
            "movq (%[a],%[i],8), %%rax\n\t"
            "mulq 24(%[m])\n\t"
            "addq %[pa], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, %[lo]\n\t"
            "movq %%rdx, %[pa]\n\t"
            "movq (%[b],%[i],8), %%rax\n\t"
            "mulq 8(%[m])\n\t"
            "addq %[na], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "subq %%rax, %[lo]\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %[lo], (%[t],%[i],8)\n\t"
            "movq %%rdx, %[na]\n\t"
            "movq (%[b],%[i],8), %%rax\n\t"
            "mulq 0(%[m])\n\t"
            "addq %[pb], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %%rax, %[lo]\n\t"
            "movq %%rdx, %[pb]\n\t"
            "movq (%[a],%[i],8), %%rax\n\t"
            "mulq 16(%[m])\n\t"
            "addq %[nb], %%rax\n\t"
            "adcq $0, %%rdx\n\t"
            "subq %%rax, %[lo]\n\t"
            "adcq $0, %%rdx\n\t"
            "movq %[lo], (%[b],%[i],8)\n\t"
            "movq %%rdx, %[nb]\n\t"
            "incq %[i]\n\t"
            "jnz 1b"
            : [pa] "+r"(pa), [na] "+r"(na), [pb] "+r"(pb), [nb] "+r"(nb), [i] "+r"(i), [lo] "=&r"(lo),
              "=&a"(ax), "=&d"(dx)
            : [a] "r"(a + n), [b] "r"(b + n), [t] "r"(t + n), [m] "r"(&m)
            : "cc", "memory");
        return top_size(t, b, n);
    }
#endif
    limbs::mul_1(t, a, n, m.m22);
    limbs::submul_1(t, b, n, m.m12);
    limbs::mul_1(b, b, n, m.m11);
    limbs::submul_1(b, a, n, m.m21);
    return top_size(t, b, n);
}

HMatrix::HMatrix(size_t room) : room_(room), buf_(std::make_unique<limb_t[]>(5 * room)) {
    for (size_t k = 0; k < 4; ++k) e_[k] = buf_.get() + k * room;
    t_ = buf_.get() + 4 * room;
    e(0, 0)[0] = 1;
    e(1, 1)[0] = 1;
}

void HMatrix::renormalize(size_t upto) noexcept {
    size_t n = 1;
    for (const limb_t* x : e_) n = std::max(n, limbs::normalized_size(x, upto));
    n_ = n;
}

void HMatrix::mul_step(const Step& st) noexcept {
    const size_t n = n_;
    for (int i = 0; i < 2; ++i) {
        limb_t* const x = e(i, 0);
        limb_t* const y = e(i, 1);
        mul_rows(t_, y, x, y, st, n);
        std::swap(e_[2 * i], t_);
    }
    renormalize(n + 2);
}

void HMatrix::add_column(int j, const limb_t* q, size_t qn) {
    const size_t n = n_;
    const size_t pw = qn + n;
    for (int i = 0; i < 2; ++i) {
        limb_t* const other = e(i, 1 - j);
        mul_into(t_, pw, q, qn, other, n);
        t_[pw] = limbs::add(t_, t_, pw, e(i, j), n);
        std::swap(e_[2 * i + j], t_);
        std::fill(other + n, other + pw + 1, limb_t(0));
    }
    renormalize(pw + 1);
}

void HMatrix::mul(const HMatrix& o) {
    const size_t n = n_, on = o.n_;
    const size_t pw = n + on;
    HMatrix r(room_);
    limb_t* const prod = r.t_;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            limb_t* const out = r.e(i, j);
            mul_into(out, pw, e(i, 0), n, o.at(0, j), on);
            mul_into(prod, pw, e(i, 1), n, o.at(1, j), on);
            out[pw] = limbs::add_n(out, out, prod, pw);
        }
    }
    r.renormalize(pw + 1);
    *this = std::move(r);
}

namespace {

// hgcd() with its matrix to M (when apply is null), or in parts to *apply:
// each stretch of steps gathered in a matrix of its own, and the two halves'
// matrices as they are, in the order they reduce the pair. The pair sees the
// same reductions either way.
size_t hgcd_core(limb_t* a, limb_t* b, size_t n, HMatrix* M,
                 const std::function<void(const HMatrix&)>* apply) {
    const size_t s = n / 2 + 1;
    if (n <= s + 1) return 0;
    if (std::min(limbs::normalized_size(a, n), limbs::normalized_size(b, n)) <= s) return 0;
    const auto scratch = limbs::limb_buffer(2 * n + 2);
    limb_t* const t = scratch.get();
    size_t cur = n;
    bool progress = false;
    const auto steps_down_to = [&](size_t target) {
        std::optional<HMatrix> local;
        HMatrix* Ms = M;
        if (apply != nullptr) Ms = &local.emplace(n + 2);
        bool ok = true, any = false;
        while (cur > target) {
            const size_t nn = hgcd_step(a, b, cur, s, Ms, t);
            if (nn == 0) {
                ok = false;
                break;
            }
            cur = nn;
            any = true;
        }
        if (any && apply != nullptr) (*apply)(*Ms);
        progress = progress || any;
        return ok;
    };
    // The half-gcd of the limbs from p up, applied to the whole pair. The
    // first half's matrix goes straight to M when there is one.
    const auto half = [&](size_t p, bool first) {
        std::optional<HMatrix> local;
        HMatrix* Mh = first && apply == nullptr ? M : nullptr;
        if (Mh == nullptr) Mh = &local.emplace(cur - p + 2);
        const size_t nn = hgcd(a + p, b + p, cur - p, Mh);
        if (nn == 0) return;
        cur = adjust(a, b, p, nn, *Mh);
        if (apply != nullptr) {
            (*apply)(*Mh);
        } else if (!first && M != nullptr) {
            M->mul(*Mh);
        }
        progress = true;
    };
    if (n < limbs::kHgcdThreshold) {
        steps_down_to(s + 1);
        return progress ? cur : 0;
    }
    // The top half first: its reduction, applied to the whole numbers,
    // keeps them above B^(p + s1 - 1) >= B^s.
    half(n / 2, true);
    if (!steps_down_to(3 * n / 4 + 1)) return progress ? cur : 0;
    // Then the top 2 (cur - s) - 1 limbs: there s' = cur - s and p + s' - 1 = s.
    if (cur > s + 2) half(2 * s - cur + 1, false);
    steps_down_to(s + 1);
    return progress ? cur : 0;
}

}  // namespace

size_t hgcd(limb_t* a, limb_t* b, size_t n, HMatrix* M) { return hgcd_core(a, b, n, M, nullptr); }

size_t hgcd_each(limb_t* a, limb_t* b, size_t n, const std::function<void(const HMatrix&)>& apply) {
    return hgcd_core(a, b, n, nullptr, &apply);
}

}  // namespace zelph::gcd
