// The Montgomery context: REDC (Montgomery 1985; Handbook of Applied
// Cryptography 14.32) after full products from the size-dispatched
// multiplication, and the sliding-window power on residues. Where the
// MULX/ADX engine is active and the modulus has 4 to 64 limbs in steps of 4
// (256 to 4096 bits), products and squares run the unrolled kernels of that
// size instead (montgomery_x86.h), with the same results.
#include "bignum/montgomery.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "bignum/kernels_engine.h"
#include "bignum/kernels_select.h"
#include "bignum/window_pow.h"

namespace zelph {

using limbs::limb_t;
using limbs::Limbs;

limb_t neg_inverse(limb_t m0) noexcept {
    // Each step doubles the number of correct low bits; m0 itself is its own
    // inverse to 3 bits.
    limb_t x = m0;
    for (int i = 0; i < 6; ++i) x *= 2 - m0 * x;
    return ~x + 1;
}

Montgomery::Montgomery(const Natural& m) : m_(m), n_(m.size()), minv_(0) {
    if (!m.is_odd()) throw std::invalid_argument("Montgomery: modulus not odd");
    minv_ = neg_inverse(m[0]);
#ifdef ZELPH_KERNELS_X86_64
    if (limbs::current_engine() == limbs::Engine::x86_64_adx) fixed_ = limbs::x86::fixed_montgomery(n_);
#endif
    t_.assign(3 * n_, 0);
    one_.assign(n_, 0);
    to_form(one_.data(), Natural(1));
}

void Montgomery::to_form(limb_t* r, const Natural& x) {
    // x B^n mod m: the limbs of x moved up by n, one division.
    Limbs wide(x.size() + n_, 0);
    std::copy(x.data(), x.data() + x.size(), wide.data() + n_);
    const size_t wn = limbs::normalized_size(wide.data(), wide.size());
    reduce_below(r, wide.data(), wn, m_.data(), n_);
}

Limbs Montgomery::to_form(const Natural& x) {
    Limbs r(n_);
    to_form(r.data(), x);
    return r;
}

Natural Montgomery::from_form(const limb_t* x) {
    std::copy(x, x + n_, t_.begin());
    std::fill(t_.begin() + static_cast<std::ptrdiff_t>(n_), t_.begin() + static_cast<std::ptrdiff_t>(2 * n_),
              limb_t(0));
    Natural out = Natural::with_room(n_);
    redc(out.data(), t_.data());
    out.set_size(n_);
    return out;
}

void Montgomery::mul(limb_t* r, const limb_t* x, const limb_t* y) {
#ifdef ZELPH_KERNELS_X86_64
    if (fixed_ != nullptr) return fixed_->mul(r, x, y, m_.data(), minv_, t_.data());
#endif
    limbs::mul(t_.data(), x, n_, y, n_);
    redc(r, t_.data());
}

void Montgomery::sqr(limb_t* r, const limb_t* x) {
#ifdef ZELPH_KERNELS_X86_64
    if (fixed_ != nullptr) return fixed_->sqr(r, x, m_.data(), minv_, t_.data());
#endif
    limbs::sqr(t_.data(), x, n_);
    redc(r, t_.data());
}

void Montgomery::redc(limb_t* r, limb_t* t) noexcept {
    if (limbs::engine_redc(r, t, m_.data(), n_, minv_)) return;
    // Each pass clears the lowest limb; its carry is kept in the cleared limb
    // and all carries are added at the end.
    const limb_t* m = m_.data();
    const size_t n = n_;
    for (size_t i = 0; i < n; ++i) {
        const limb_t u = t[i] * minv_;
        t[i] = limbs::addmul_1(t + i, m, n, u);
    }
    const limb_t cy = limbs::add_n(r, t + n, t, n);
    if (cy != 0 || limbs::cmp(r, m, n) >= 0) limbs::sub_n(r, r, m, n);
}

void Montgomery::pow(limb_t* r, const limb_t* x, const Natural& e) {
    if (e.is_zero()) {
        std::copy(one_.begin(), one_.end(), r);
        return;
    }
    limbs::window_pow(*this, r, x, e.data(), e.size());
}

Natural Montgomery::pow(const Natural& x, const Natural& e) {
    const Limbs y = to_form(x);
    Limbs acc(n_);
    pow(acc.data(), y.data(), e);
    return from_form(acc.data());
}

}  // namespace zelph
