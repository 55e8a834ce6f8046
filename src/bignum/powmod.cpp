// Powers and modular powers.
//
// z_PowMod scans the exponent from the top with a sliding window over a
// table of odd powers of the base. Odd moduli use Montgomery arithmetic
// (product or square, then one REDC pass: no division at all). An even
// modulus 2^k mo is split: the power modulo the odd part mo by Montgomery,
// modulo 2^k by truncated products with the exponent reduced by the order of
// the group, then the two are recombined (Chinese remainder theorem).
// Every path gives a^e mod m exactly, so the result is the same as the plain
// square-and-multiply with a full division after every product: trimmed and
// below m, and the one-limb 1 for e = 0 whatever m is.
//
// z_Pow squares and multiplies from the top of the exponent on full-size
// numbers; the result is trimmed, a^0 = 1.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/limbs.h"

namespace zelph {

namespace {

using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

inline bool bit_at(const limb_t* e, size_t k) noexcept {
    return ((e[k / kLimbBits] >> (k % kLimbBits)) & 1) != 0;
}

inline size_t bit_length(const limb_t* a, size_t n) noexcept {
    return n == 0 ? 0 : n * kLimbBits - limbs::leading_zeros(a[n - 1]);
}

// Window width with the fewest multiplications: about one per window of the
// exponent plus the table of 2^(w-1) odd powers.
unsigned window_bits(size_t ebits) noexcept {
    unsigned best = 1;
    double best_cost = static_cast<double>(ebits) / 2.0;
    for (unsigned w = 2; w <= 8; ++w) {
        const double cost = static_cast<double>(ebits) / (w + 1) + static_cast<double>(size_t(1) << (w - 1));
        if (cost < best_cost) {
            best_cost = cost;
            best = w;
        }
    }
    return best;
}

// -m0^-1 mod B for odd m0, by Newton's iteration (each step doubles the
// number of correct low bits; m0 itself is right to 3 bits).
limb_t neg_inverse(limb_t m0) noexcept {
    limb_t x = m0;
    for (int i = 0; i < 6; ++i) x *= 2 - m0 * x;
    return ~x + 1;
}

// Residues modulo an odd m of n limbs in Montgomery form (x R mod m,
// R = B^n). t is scratch of 2n limbs.
class Montgomery {
public:
    Montgomery(const limb_t* m, size_t n) : m_(m), n_(n), minv_(neg_inverse(m[0])), t_(2 * n) {}

    size_t size() const noexcept { return n_; }

    // r := x y / R mod m.
    void mul(limb_t* r, const limb_t* x, const limb_t* y) {
        limbs::mul(t_.data(), x, n_, y, n_);
        redc(r, t_.data());
    }
    void sqr(limb_t* r, const limb_t* x) {
        limbs::sqr(t_.data(), x, n_);
        redc(r, t_.data());
    }

    // r := x R mod m for x < m.
    void to_form(limb_t* r, const limb_t* x) {
        Limbs wide(2 * n_, 0);
        std::memcpy(wide.data() + n_, x, n_ * sizeof(limb_t));
        Limbs q(n_ + 1);
        limbs::divrem(q.data(), r, wide.data(), 2 * n_, m_, n_);
    }
    // r := x / R mod m, fully reduced.
    void from_form(limb_t* r, const limb_t* x) {
        std::memcpy(t_.data(), x, n_ * sizeof(limb_t));
        std::fill(t_.begin() + static_cast<std::ptrdiff_t>(n_), t_.end(), limb_t(0));
        redc(r, t_.data());
    }

private:
    // r := t / R mod m for t < m R (2n limbs, destroyed). Each pass clears
    // the lowest limb; its carry is kept in the cleared limb and all carries
    // are added at the end.
    void redc(limb_t* r, limb_t* t) {
        const size_t n = n_;
        for (size_t i = 0; i < n; ++i) {
            const limb_t u = t[i] * minv_;
            t[i] = limbs::addmul_1(t + i, m_, n, u);
        }
        const limb_t cy = limbs::add_n(r, t + n, t, n);
        if (cy != 0 || limbs::cmp(r, m_, n) >= 0) limbs::sub_n(r, r, m_, n);
    }

    const limb_t* m_;
    size_t n_;
    limb_t minv_;
    Limbs t_;
};

// Residues modulo 2^k in ceil(k / B) limbs: products truncated.
class Pow2Ring {
public:
    explicit Pow2Ring(size_t k)
        : n_((k + kLimbBits - 1) / kLimbBits),
          mask_(k % kLimbBits == 0 ? ~limb_t(0) : (limb_t(1) << (k % kLimbBits)) - 1),
          t_(2 * n_) {}

    size_t size() const noexcept { return n_; }

    void mul(limb_t* r, const limb_t* x, const limb_t* y) {
        limbs::mul(t_.data(), x, n_, y, n_);
        truncate(r);
    }
    void sqr(limb_t* r, const limb_t* x) {
        limbs::sqr(t_.data(), x, n_);
        truncate(r);
    }
    // x mod 2^k from the first xn limbs of x, into n limbs.
    void reduce(limb_t* r, const limb_t* x, size_t xn) const noexcept {
        const size_t c = std::min(xn, n_);
        std::copy(x, x + c, r);
        std::fill(r + c, r + n_, limb_t(0));
        r[n_ - 1] &= mask_;
    }
    void mask(limb_t* r) const noexcept { r[n_ - 1] &= mask_; }

private:
    void truncate(limb_t* r) noexcept {
        std::copy(t_.begin(), t_.begin() + static_cast<std::ptrdiff_t>(n_), r);
        r[n_ - 1] &= mask_;
    }

    size_t n_;
    limb_t mask_;
    Limbs t_;
};

// r := x^e (e with en >= 1 limbs, top limb non-zero) in the ring's form,
// x already in that form and reduced; left-to-right sliding window.
template <class Ring>
void window_pow(Ring& ring, limb_t* r, const limb_t* x, const limb_t* e, size_t en) {
    const size_t n = ring.size();
    const size_t ebits = bit_length(e, en);
    // The table stays within a few tens of megabytes for huge moduli.
    constexpr size_t kMaxTableLimbs = size_t(1) << 22;
    unsigned w = window_bits(ebits);
    while (w > 1 && (size_t(1) << (w - 1)) * n > kMaxTableLimbs) --w;
    const size_t entries = size_t(1) << (w - 1);
    // table[i] = x^(2i + 1)
    Limbs table(entries * n);
    std::memcpy(table.data(), x, n * sizeof(limb_t));
    if (entries > 1) {
        Limbs x2(n);
        ring.sqr(x2.data(), x);
        for (size_t i = 1; i < entries; ++i) ring.mul(&table[i * n], &table[(i - 1) * n], x2.data());
    }
    bool first = true;
    size_t i = ebits;  // bits i - 1 down to 0 remain
    while (i > 0) {
        if (!bit_at(e, i - 1)) {
            ring.sqr(r, r);
            --i;
            continue;
        }
        // Window from bit i - 1 down to the lowest set bit within w bits.
        size_t lo = i >= w ? i - w : 0;
        while (!bit_at(e, lo)) ++lo;
        size_t value = 0;
        for (size_t k = i; k-- > lo;) value = (value << 1) | (bit_at(e, k) ? 1 : 0);
        if (first) {
            std::memcpy(r, &table[(value >> 1) * n], n * sizeof(limb_t));
            first = false;
        } else {
            for (size_t k = lo; k < i; ++k) ring.sqr(r, r);
            ring.mul(r, r, &table[(value >> 1) * n]);
        }
        i = lo;
    }
}

bool is_value_one(const limb_t* a, size_t n) noexcept { return n == 1 && a[0] == 1; }

// r := x^e mod m for odd m (mn limbs, normalised), x below m; e of en >= 1
// limbs with its top limb non-zero.
void powmod_odd(limb_t* r, const limb_t* x, const limb_t* e, size_t en, const limb_t* m, size_t mn) {
    Montgomery ring(m, mn);
    Limbs y(mn), acc(mn);
    ring.to_form(y.data(), x);
    window_pow(ring, acc.data(), y.data(), e, en);
    ring.from_form(r, acc.data());
}

// r := x^e mod 2^k (ceil(k / B) limbs); x of xn limbs, e >= 1.
void powmod_pow2(limb_t* r, const limb_t* x, size_t xn, const limb_t* e, size_t en, size_t k) {
    Pow2Ring ring(k);
    const size_t n = ring.size();
    Limbs base(n);
    ring.reduce(base.data(), x, xn);
    std::fill(r, r + n, limb_t(0));
    const size_t bn = limbs::normalized_size(base.data(), n);
    if (bn == 0) return;
    if ((base[0] & 1) == 0) {
        // x = 2^v u: x^e is 0 mod 2^k once e v >= k, so only e < k is left.
        size_t v = 0;
        while (base[v / kLimbBits] == 0) v += kLimbBits;
        v += static_cast<size_t>(std::countr_zero(base[v / kLimbBits]));
        if (en > 1 || e[0] >= k || uint64_t(e[0]) * v >= k) return;
        window_pow(ring, r, base.data(), e, 1);
        return;
    }
    // Odd x: its order divides 2^t, t = k - 2 (k >= 3), 1 (k = 2), 0 (k = 1).
    const size_t t = k >= 3 ? k - 2 : k - 1;
    Limbs er((t + kLimbBits - 1) / kLimbBits + 1, 0);
    const size_t copy = std::min(en, er.size());
    std::copy(e, e + copy, er.begin());
    for (size_t i = 0; i < er.size(); ++i) {
        const size_t lo = i * kLimbBits;
        if (lo >= t) {
            er[i] = 0;
        } else if (t - lo < kLimbBits) {
            er[i] &= (limb_t(1) << (t - lo)) - 1;
        }
    }
    const size_t ern = limbs::normalized_size(er.data(), er.size());
    if (ern == 0) {
        r[0] = 1;
        return;
    }
    window_pow(ring, r, base.data(), er.data(), ern);
}

// r := x^e mod m for even m = 2^k mo (mn limbs, normalised), x below m: the
// power modulo the odd part by Montgomery, modulo 2^k by truncated products,
// recombined as x1 + mo ((x2 - x1) mo^-1 mod 2^k).
void powmod_even(limb_t* r, const limb_t* x, const limb_t* e, size_t en, const limb_t* m, size_t mn) {
    size_t k = 0;
    while (m[k / kLimbBits] == 0) k += kLimbBits;
    k += static_cast<size_t>(std::countr_zero(m[k / kLimbBits]));
    const size_t xn = limbs::normalized_size(x, mn);
    // The odd part mo and x1 = x^e mod mo.
    Limbs mo(mn, 0);
    const size_t skip = k / kLimbBits;
    if (k % kLimbBits != 0) {
        limbs::rshift(mo.data(), m + skip, mn - skip, static_cast<unsigned>(k % kLimbBits));
    } else {
        std::copy(m + skip, m + mn, mo.begin());
    }
    const size_t mon = limbs::normalized_size(mo.data(), mn);
    Limbs x1(mon, 0);
    if (!is_value_one(mo.data(), mon)) {
        Limbs b(mon, 0);
        if (xn < mon || (xn == mon && limbs::cmp(x, mo.data(), mon) < 0)) {
            std::copy(x, x + xn, b.begin());
        } else {
            Limbs q(xn - mon + 1);
            limbs::divrem(q.data(), b.data(), x, xn, mo.data(), mon);
        }
        powmod_odd(x1.data(), b.data(), e, en, mo.data(), mon);
    }
    // x2 = x^e mod 2^k.
    Pow2Ring ring(k);
    const size_t kn = ring.size();
    Limbs x2(kn);
    powmod_pow2(x2.data(), x, std::max<size_t>(xn, 1), e, en, k);
    // inv = mo^-1 mod 2^k by Newton's iteration, from the inverse mod B.
    Limbs mok(kn), inv(kn, 0), t(kn), two(kn, 0);
    ring.reduce(mok.data(), mo.data(), mon);
    inv[0] = ~neg_inverse(mo[0]) + 1;
    ring.mask(inv.data());
    two[0] = 2;
    for (size_t bits = kLimbBits; bits < k; bits *= 2) {
        ring.mul(t.data(), mok.data(), inv.data());
        limbs::sub_n(t.data(), two.data(), t.data(), kn);
        ring.mask(t.data());
        ring.mul(inv.data(), inv.data(), t.data());
    }
    // y = (x2 - x1) inv mod 2^k; r = x1 + mo y.
    Limbs d(kn);
    ring.reduce(t.data(), x1.data(), mon);
    limbs::sub_n(d.data(), x2.data(), t.data(), kn);
    ring.mask(d.data());
    Limbs y(kn);
    ring.mul(y.data(), d.data(), inv.data());
    const size_t yn = limbs::normalized_size(y.data(), kn);
    Limbs sum(mon + kn + 1, 0);
    if (yn != 0) {
        if (mon >= yn) {
            limbs::mul(sum.data(), mo.data(), mon, y.data(), yn);
        } else {
            limbs::mul(sum.data(), y.data(), yn, mo.data(), mon);
        }
    }
    limbs::add(sum.data(), sum.data(), sum.size(), x1.data(), mon);
    std::copy(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(mn), r);
}

}  // namespace

void z_PowMod(BytesView a, BytesView e, BytesView m, Bytes& r) {
    using namespace limbs;
    const Limbs ev = from_bytes(e);
    const size_t en = normalized_size(ev.data(), ev.size());
    if (en == 0) {
        r = one_limb(1);
        return;
    }
    const Limbs mv = from_bytes(m);
    const size_t mn = normalized_size(mv.data(), mv.size());
    if (mn == 0) return;  // no modulus: nothing is written
    if (is_value_one(mv.data(), mn)) {
        r = one_limb(0);
        return;
    }
    // The base reduced below m, in mn limbs.
    const Limbs av = from_bytes(a);
    const size_t an = normalized_size(av.data(), av.size());
    Limbs x(mn, 0);
    if (an < mn || (an == mn && cmp(av.data(), mv.data(), mn) < 0)) {
        std::copy(av.begin(), av.begin() + static_cast<std::ptrdiff_t>(an), x.begin());
    } else {
        Limbs q(an - mn + 1);
        divrem(q.data(), x.data(), av.data(), an, mv.data(), mn);
    }
    if (normalized_size(x.data(), mn) == 0) {
        r = one_limb(0);
        return;
    }
    Limbs out(mn);
    if ((mv[0] & 1) != 0) {
        powmod_odd(out.data(), x.data(), ev.data(), en, mv.data(), mn);
    } else {
        powmod_even(out.data(), x.data(), ev.data(), en, mv.data(), mn);
    }
    r = to_bytes_trimmed(out.data(), mn);
}

void z_Pow(BytesView a, BytesView e, Bytes& r) {
    using namespace limbs;
    const Limbs ev = from_bytes(e);
    const size_t en = normalized_size(ev.data(), ev.size());
    if (en == 0) {
        r = one_limb(1);
        return;
    }
    const Limbs av = from_bytes(a);
    const size_t an = normalized_size(av.data(), av.size());
    if (an == 0 || is_value_one(av.data(), an)) {
        r = one_limb(an == 0 ? 0 : 1);
        return;
    }
    // The result has at least (abits - 1) e + 1 bits; a register length is a
    // signed 32-bit count of bytes, so anything longer cannot be held.
    const size_t abits = bit_length(av.data(), an);
    constexpr uint64_t kMaxBits = uint64_t(std::numeric_limits<int32_t>::max()) * 8;
    if (bit_length(ev.data(), en) > 40) throw std::bad_alloc();
    uint64_t exp = ev[0];  // at most 40 bits: one 64-bit limb or two 32-bit ones
    if constexpr (kLimbBits == 32) {
        if (en > 1) exp |= uint64_t(ev[1]) << 32;
    }
    if (abits - 1 > (kMaxBits - 1) / exp) throw std::bad_alloc();
    // A power of two: the result is a single bit.
    if (std::count_if(av.begin(), av.begin() + static_cast<std::ptrdiff_t>(an),
                      [](limb_t l) { return l != 0; }) == 1 &&
        std::has_single_bit(av[an - 1])) {
        const uint64_t pos = uint64_t(abits - 1) * exp;
        Limbs out(static_cast<size_t>(pos / kLimbBits) + 1, 0);
        out.back() = limb_t(1) << (pos % kLimbBits);
        r = to_bytes_trimmed(out.data(), out.size());
        return;
    }
    // Limbs of the result, with room: every intermediate a^p (p a prefix of
    // the exponent) and its square fit.
    const size_t cap = static_cast<size_t>((uint64_t(abits) * exp) / kLimbBits + 3);
    Limbs acc(cap), tmp(cap);
    std::copy(av.begin(), av.begin() + static_cast<std::ptrdiff_t>(an), acc.begin());
    size_t accn = an;
    for (unsigned k = static_cast<unsigned>(std::bit_width(exp)) - 1; k-- > 0;) {
        sqr(tmp.data(), acc.data(), accn);
        accn = normalized_size(tmp.data(), 2 * accn);
        if (((exp >> k) & 1) != 0) {
            if (accn >= an) {
                mul(acc.data(), tmp.data(), accn, av.data(), an);
            } else {
                mul(acc.data(), av.data(), an, tmp.data(), accn);
            }
            accn = normalized_size(acc.data(), accn + an);
        } else {
            acc.swap(tmp);
        }
    }
    r = to_bytes_trimmed(acc.data(), accn);
}

}  // namespace zelph
