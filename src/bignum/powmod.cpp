// Powers and modular powers.
//
// z_PowMod scans the exponent from the top with a sliding window over a
// table of odd powers of the base. Odd moduli use Montgomery arithmetic
// (product or square, then one REDC pass: no division at all); even moduli
// reduce every product by a long division with a divisor normalised once.
// Both give a^e mod m exactly, so the result is the same as the plain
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

using limbs::dlimb_t;
using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

inline bool bit_at(const limb_t* e, size_t k) noexcept { return ((e[k / kLimbBits] >> (k % kLimbBits)) & 1) != 0; }

inline size_t bit_length(const limb_t* a, size_t n) noexcept {
    return n == 0 ? 0 : n * kLimbBits - limbs::leading_zeros(a[n - 1]);
}

// Window width that minimises squarings-per-multiply plus table cost.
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

// Residues modulo any m of n limbs, each product reduced by a long division
// with the divisor normalised once.
class DivisionReducer {
public:
    DivisionReducer(const limb_t* m, size_t n)
        : n_(n), shift_(limbs::leading_zeros(m[n - 1])), d_(m, m + n), t_(2 * n + 1), q_(n + 2), d1_(m[n - 1]) {
        if (shift_ != 0) limbs::lshift(d_.data(), m, n, shift_);
        v_ = n >= 2 ? limbs::reciprocal_3by2(d_[n - 1], d_[n - 2]) : 0;
    }

    size_t size() const noexcept { return n_; }

    void mul(limb_t* r, const limb_t* x, const limb_t* y) {
        limbs::mul(t_.data(), x, n_, y, n_);
        reduce(r);
    }
    void sqr(limb_t* r, const limb_t* x) {
        limbs::sqr(t_.data(), x, n_);
        reduce(r);
    }
    void to_form(limb_t* r, const limb_t* x) { std::memcpy(r, x, n_ * sizeof(limb_t)); }
    void from_form(limb_t* r, const limb_t* x) { std::memcpy(r, x, n_ * sizeof(limb_t)); }

private:
    // r := t mod m for the product t (2n limbs, below m^2).
    void reduce(limb_t* r) {
        const size_t n = n_;
        if (n == 1) {
            r[0] = limbs::mod_1(t_.data(), 2, d1_);
            return;
        }
        limb_t* t = t_.data();
        if (shift_ != 0) {
            t[2 * n] = limbs::lshift(t, t, 2 * n, shift_);
        } else {
            t[2 * n] = 0;
        }
        limbs::div_schoolbook(q_.data(), t, 2 * n + 1, d_.data(), n, v_);
        if (shift_ != 0) {
            limbs::rshift(r, t, n, shift_);
        } else {
            std::memcpy(r, t, n * sizeof(limb_t));
        }
    }

    size_t n_;
    unsigned shift_;
    Limbs d_;
    Limbs t_;
    Limbs q_;
    limbs::Divisor1 d1_;  // the modulus itself when it is a single limb
    limb_t v_ = 0;
};

// r := x^e (e with en >= 1 limbs, top limb non-zero) in the ring's form,
// x already in that form and reduced; left-to-right sliding window.
template <class Ring>
void window_pow(Ring& ring, limb_t* r, const limb_t* x, const limb_t* e, size_t en) {
    const size_t n = ring.size();
    const size_t ebits = bit_length(e, en);
    const unsigned w = window_bits(ebits);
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
    Limbs y(mn), out(mn);
    if ((mv[0] & 1) != 0) {
        Montgomery ring(mv.data(), mn);
        ring.to_form(y.data(), x.data());
        Limbs acc(mn);
        window_pow(ring, acc.data(), y.data(), ev.data(), en);
        ring.from_form(out.data(), acc.data());
    } else {
        DivisionReducer ring(mv.data(), mn);
        window_pow(ring, out.data(), x.data(), ev.data(), en);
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
    uint64_t exp = 0;
    for (size_t i = en; i-- > 0;) exp = (exp << (kLimbBits % 64)) | ev[i];
    if (abits - 1 > (kMaxBits - 1) / exp) throw std::bad_alloc();
    // A power of two: the result is a single bit.
    if (std::count_if(av.begin(), av.begin() + static_cast<std::ptrdiff_t>(an), [](limb_t l) { return l != 0; }) == 1 &&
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
