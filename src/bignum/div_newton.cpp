// Division of large numbers by a Newton reciprocal.
//
// For a normalised divisor of n limbs the reciprocal X ~ B^(2n) / d comes
// from the reciprocal Xh ~ B^(2h) / dh of its top h = n/2 + 1 limbs by one
// step of Newton's iteration: E = B^(n+h) - d Xh, X = Xh B^(n-h) + Xh E /
// B^(2h), two products and no division per step. The quotient then comes
// in blocks from the top (at least two: a reciprocal of half the size
// costs less than it saves), each the top of one product of the partial
// remainder by the reciprocal of the divisor's top limbs (Barrett), off by
// a few units at most; subtracting the block times the divisor and a
// bounded number of add-back / subtract steps make it exact. Should a bound
// not hold, the long division of div.cpp gives the result instead, so the
// outcome never rests on the error analysis.
#include <algorithm>

#include "bignum/divide.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"

namespace zelph::limbs {

namespace {

// Reciprocals of at most this many limbs come from one long division.
constexpr size_t kBaseLimbs = 64;
// Correction steps allowed after the Barrett quotient.
constexpr int kMaxCorrections = 8;
// Quotient blocks at least: two halves, each on a reciprocal of half the
// size, beat one block on a full-size reciprocal (42200 / 22600 limbs: 17-21
// against 23-27 ms); three no longer do.
constexpr size_t kNewtonBlocks = 2;

// x (n + 2 limbs) := floor(B^(2n) / d) for the normalised d (n >= 2 limbs).
void reciprocal_exact(limb_t* x, const limb_t* d, size_t n) {
    Limbs u(2 * n + 1, 0);
    u[2 * n] = 1;
    Limbs rem(n);
    divrem_long(x, rem.data(), u.data(), 2 * n + 1, d, n);
}

// x (n + 2 limbs, the top one zero) := an approximation of B^(2n) / d within
// a few units, for the normalised d (n >= 2 limbs).
void reciprocal(limb_t* x, const limb_t* d, size_t n) {
    if (n <= kBaseLimbs) {
        reciprocal_exact(x, d, n);
        return;
    }
    const size_t h = n / 2 + 1;  // one guard limb over half: h < n
    Limbs xh(h + 2);
    reciprocal(xh.data(), d + (n - h), h);
    const size_t xhn = h + 1;

    // e := |B^(n+h) - d xh|, a value of about n - h + 2 limbs.
    Limbs e(n + xhn);
    mul(e.data(), d, n, xh.data(), xhn);
    const size_t top = n + h;
    bool below;  // d xh < B^(n+h): the correction is added
    if (e[top] != 0) {
        below = false;
        e[top] -= 1;
    } else {
        below = true;
        for (size_t i = 0; i < top; ++i) e[i] = ~e[i];
        add_1(e.data(), e.data(), top, 1);
    }
    const size_t en = normalized_size(e.data(), top + 1);

    std::fill(x, x + n + 2, limb_t(0));
    std::copy(xh.begin(), xh.begin() + xhn, x + (n - h));
    if (en == 0) return;
    if (en > n + 1) {
        reciprocal_exact(x, d, n);
        return;
    }
    // c := floor(xh e / B^(2h)), at most en + 1 - h limbs.
    Limbs p(xhn + en);
    mul(p.data(), xh.data(), xhn, e.data(), en);
    if (xhn + en <= 2 * h) return;
    const size_t cn = xhn + en - 2 * h;
    const limb_t* c = p.data() + 2 * h;
    if (cn > n + 2) {
        reciprocal_exact(x, d, n);
        return;
    }
    const limb_t fail = below ? add(x, x, n + 2, c, cn) : sub(x, x, n + 2, c, cn);
    if (fail != 0 || x[n + 1] != 0) reciprocal_exact(x, d, n);
}

}  // namespace

void reciprocal_newton(limb_t* x, const limb_t* d, size_t n) { reciprocal(x, d, n); }

void divrem_newton(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (bn <= kBaseLimbs) return divrem_long(q, r, a, an, b, bn);
    // Normalised copies: the divisor's top bit set, the dividend shifted by
    // as much into an + 1 limbs, whose top bn limbs are then below the
    // divisor. The quotient is unchanged.
    const unsigned s = leading_zeros(b[bn - 1]);
    Limbs bs(bn);
    Limbs as(an + 1);
    if (s != 0) {
        lshift(bs.data(), b, bn, s);
        as[an] = lshift(as.data(), a, an, s);
    } else {
        std::copy(b, b + bn, bs.begin());
        std::copy(a, a + an, as.begin());
        as[an] = 0;
    }
    const size_t qn = an + 1 - bn;  // quotient limbs

    // The quotient in blocks of at most k limbs from the top, each from the
    // reciprocal of the top m = k + 2 limbs of the divisor: the rest of it
    // moves a block's quotient by less than a unit.
    const size_t blocks = std::max<size_t>(kNewtonBlocks, (qn + bn - 3) / (bn - 2));
    const size_t k = (qn + blocks - 1) / blocks;
    const size_t m = k + 2;
    Limbs x(m + 2);
    reciprocal(x.data(), bs.data() + (bn - m), m);

    Limbs prod(k + m + 2);
    Limbs qe(k + 1);
    Limbs pb(bn + k);
    for (size_t done = qn; done > 0;) {
        const size_t kk = done % k != 0 ? done % k : k;
        done -= kk;
        limb_t* const w = as.data() + done;  // bn + kk limbs, the top bn below b
        const size_t wn = bn + kk;
        // qe := floor(ah x / B^(m+1)), ah the top kk + 1 limbs of w.
        mul(prod.data(), w + (bn - 1), kk + 1, x.data(), m + 1);
        std::copy(prod.begin() + (m + 1), prod.begin() + (m + 1) + (kk + 1), qe.begin());
        if (normalized_size(qe.data(), kk + 1) > kk) {
            // Beyond any block: start from the largest, B^kk - 1.
            std::fill(qe.begin(), qe.begin() + kk, ~limb_t(0));
        }
        // w := w - qe b, brought into [0, b) by whole steps.
        mul(pb.data(), bs.data(), bn, qe.data(), kk);
        int steps = 0;
        while (cmp(pb.data(), w, wn) > 0) {
            if (++steps > kMaxCorrections) return divrem_long(q, r, a, an, b, bn);
            sub_1(qe.data(), qe.data(), kk, 1);
            sub(pb.data(), pb.data(), wn, bs.data(), bn);
        }
        sub_n(w, w, pb.data(), wn);
        if (normalized_size(w, wn) > bn) return divrem_long(q, r, a, an, b, bn);
        while (cmp(w, bs.data(), bn) >= 0) {
            if (++steps > kMaxCorrections) return divrem_long(q, r, a, an, b, bn);
            add_1(qe.data(), qe.data(), kk, 1);
            sub_n(w, w, bs.data(), bn);
        }
        std::copy(qe.begin(), qe.begin() + kk, q + done);
    }
    if (s != 0)
        rshift(r, as.data(), bn, s);
    else
        std::copy(as.begin(), as.begin() + bn, r);
}

}  // namespace zelph::limbs
