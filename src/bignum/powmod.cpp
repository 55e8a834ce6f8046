// Powers and modular powers.
//
// powmod (declared in montgomery.h) scans the exponent from the top with a
// sliding window over a table of odd powers of the base (window_pow.h). Odd
// moduli use the Montgomery context (product or square, then one REDC pass:
// no division at all). An even modulus 2^k mo is split: the power modulo the
// odd part mo by Montgomery, modulo 2^k by truncated products with the
// exponent reduced by the order of the group, then the two are recombined
// (Chinese remainder theorem). Every path gives a^e mod m exactly, so
// z_PowMod's result is the same as the plain square-and-multiply with a full
// division after every product: trimmed and below m, and the one-limb 1 for
// e = 0 whatever m is.
//
// z_Pow squares and multiplies from the top of the exponent on full-size
// numbers; the result is trimmed, a^0 = 1.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "bignum/bignum.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "bignum/natural.h"
#include "bignum/window_pow.h"

namespace zelph {

namespace {

using limbs::kLimbBits;
using limbs::limb_t;
using limbs::Limbs;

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
        limbs::window_pow(ring, r, base.data(), e, 1);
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
    limbs::window_pow(ring, r, base.data(), er.data(), ern);
}

// x^e mod m for even m = 2^k mo (mn limbs) and x below m, e >= 1: the
// power modulo the odd part by Montgomery, modulo 2^k by truncated products,
// recombined as x1 + mo ((x2 - x1) mo^-1 mod 2^k).
Natural powmod_even(const Natural& x, const Natural& e, const Natural& m) {
    const size_t mn = m.size();
    size_t k = 0;
    while (m[k / kLimbBits] == 0) k += kLimbBits;
    k += static_cast<size_t>(std::countr_zero(m[k / kLimbBits]));
    // The odd part mo and x1 = x^e mod mo.
    Natural mo = Natural::with_room(mn);
    const size_t skip = k / kLimbBits;
    if (k % kLimbBits != 0) {
        limbs::rshift(mo.data(), m.data() + skip, mn - skip, static_cast<unsigned>(k % kLimbBits));
    } else {
        std::copy(m.data() + skip, m.data() + mn, mo.data());
    }
    mo.set_size(mn);
    const size_t mon = mo.size();
    Natural x1 = Natural::with_room(mon);
    if (!mo.is_one()) x1 = Montgomery(mo).pow(x, e);
    x1.reserve(mon);
    x1.zero_above(mon);
    // x2 = x^e mod 2^k.
    Pow2Ring ring(k);
    const size_t kn = ring.size();
    Limbs x2(kn);
    powmod_pow2(x2.data(), x.data(), std::max<size_t>(x.size(), 1), e.data(), e.size(), k);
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
    Natural sum = Natural::with_room(mon + kn + 1);
    if (yn != 0) limbs::mul(sum.data(), mo.data(), mon, y.data(), yn);
    limbs::add(sum.data(), sum.data(), sum.capacity(), x1.data(), mon);
    sum.set_size(mn);
    return sum;
}

}  // namespace

Natural powmod(const Natural& a, const Natural& e, const Natural& m) {
    if (e.is_zero()) return Natural(1);
    if (m.is_zero()) throw std::invalid_argument("powmod: modulus zero");
    if (m.is_one()) return Natural();
    const Natural x = a % m;
    if (x.is_zero()) return Natural();
    if (m.is_odd()) return Montgomery(m).pow(x, e);
    return powmod_even(x, e, m);
}

void z_PowMod(BytesView a, BytesView e, BytesView m, Bytes& r) {
    const Natural ev = Natural::from_register(e);
    if (ev.is_zero()) {
        r = one_limb(1);
        return;
    }
    const Natural mv = Natural::from_register(m);
    if (mv.is_zero()) return;  // no modulus: nothing is written
    r = powmod(Natural::from_register(a), ev, mv).to_register();
}

namespace {

// Whether a^e (a >= 2) may have more than `limit` bits. The bit count is
// floor(e log2 a) + 1; with t the top 64 bits of a and s the bits below them,
// a < (t + 1) 2^s, so e (s + log2(t + 1)), taken a little high to cover the
// rounding of the floating-point logarithm (relative error far below 2^-40),
// bounds it from above. A result within that margin of the limit is refused
// although it might fit: a few bits in 2^34.
bool power_bits_above(const Natural& a, uint64_t e, uint64_t limit) {
    using namespace limbs;
    const size_t bits = a.bit_length();
    const size_t s = bits > 64 ? bits - 64 : 0;
    // The top 64 bits of a (all of it when it is shorter).
    uint64_t t = 0;
    for (size_t i = bits; i-- > s;) {
        t = t << 1 | ((a[i / kLimbBits] >> (i % kLimbBits)) & 1);
    }
    const long double log_a =
        static_cast<long double>(s) + std::log2(static_cast<long double>(t) + (s > 0 ? 1.0L : 0.0L));
    const long double upper = static_cast<long double>(e) * log_a * (1.0L + 0x1p-40L) + 1.0L;
    return upper > static_cast<long double>(limit);
}

}  // namespace

void z_Pow(BytesView a, BytesView e, Bytes& r) {
    using namespace limbs;
    const Natural ev = Natural::from_register(e);
    if (ev.is_zero()) {
        r = one_limb(1);
        return;
    }
    const Natural av = Natural::from_register(a);
    const size_t an = av.size();
    if (av.is_zero() || av.is_one()) {
        r = one_limb(av.is_zero() ? 0 : 1);
        return;
    }
    // A register length is a signed 32-bit count of bytes, and the result is
    // whole limbs: a^e must fit in 2^31 - 4 bytes. Its length is refused
    // before any work from a safe upper bound of its bit count (below).
    const size_t abits = av.bit_length();
    constexpr uint64_t kMaxBits = (uint64_t(std::numeric_limits<int32_t>::max()) / 4) * 32;
    if (ev.bit_length() > 40) throw std::bad_alloc();
    uint64_t exp = ev[0];  // at most 40 bits: one 64-bit limb or two 32-bit ones
    if constexpr (kLimbBits == 32) {
        if (ev.size() > 1) exp |= uint64_t(ev[1]) << 32;
    }
    if (abits - 1 > (kMaxBits - 1) / exp) throw std::bad_alloc();  // even the lower bound is too long
    if (power_bits_above(av, exp, kMaxBits)) throw std::bad_alloc();
    // A power of two: the result is a single bit.
    if (std::count_if(av.data(), av.data() + an, [](limb_t l) { return l != 0; }) == 1 &&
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
    std::copy(av.data(), av.data() + an, acc.begin());
    size_t accn = an;
    for (unsigned k = static_cast<unsigned>(std::bit_width(exp)) - 1; k-- > 0;) {
        sqr(tmp.data(), acc.data(), accn);
        accn = normalized_size(tmp.data(), 2 * accn);
        if (((exp >> k) & 1) != 0) {
            mul(acc.data(), tmp.data(), accn, av.data(), an);
            accn = normalized_size(acc.data(), accn + an);
        } else {
            acc.swap(tmp);
        }
    }
    r = to_bytes_trimmed(acc.data(), accn);
}

}  // namespace zelph
