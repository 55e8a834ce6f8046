// Modular arithmetic for many operations modulo one number: the Montgomery
// context for odd moduli, and the plain modular power for any modulus.
//
// Montgomery form (Montgomery 1985): with n the limb count of the odd
// modulus m and R = B^n, the residue of x is x R mod m. A product of two
// residues followed by one REDC pass (t -> t / R mod m) is the residue of
// the product, with no division. Set the context up once per modulus
// (Rabin-Miller rounds, Blum-Blum-Shub squarings, Diffie-Hellman) and keep
// the numbers in Montgomery form between the operations.
//
// Residues are arrays of size() limbs, always fully reduced (below m), as
// every operation below returns them. The context holds scratch: one context
// per thread, and no context used by two operations at once.
#pragma once

#include <cstddef>

#include "bignum/limbs.h"
#include "bignum/montgomery_x86.h"
#include "bignum/natural.h"

namespace zelph {

class Montgomery {
public:
    using limb_t = limbs::limb_t;

    // m must be odd (std::invalid_argument otherwise; m = 1 is allowed and
    // makes every residue 0). Costs one division of n + 1 by n limbs.
    explicit Montgomery(const Natural& m);

    // n: the limbs of m and of every residue.
    size_t size() const noexcept { return n_; }
    const Natural& modulus() const noexcept { return m_; }
    // The residue of 1 (R mod m).
    const limb_t* one() const noexcept { return one_.data(); }

    // r := x R mod m for any natural x (x need not be below m). r has size()
    // limbs.
    void to_form(limb_t* r, const Natural& x);
    limbs::Limbs to_form(const Natural& x);
    // The plain value of the residue x: x / R mod m, below m.
    Natural from_form(const limb_t* x);

    // r := x y / R mod m and r := x x / R mod m for residues x, y (below m:
    // what to_form, mul, sqr and pow return; a value of m or more gives an
    // unspecified residue). r may be x or y (or both); otherwise it overlaps
    // neither.
    void mul(limb_t* r, const limb_t* x, const limb_t* y);
    void sqr(limb_t* r, const limb_t* x);

    // r := x^e in Montgomery form for the residue x (below m; sliding
    // window); e = 0 gives one(). r must not overlap x.
    void pow(limb_t* r, const limb_t* x, const Natural& e);
    // x^e mod m for any natural x, in and out in plain form (below m; for
    // m = 1 always 0).
    Natural pow(const Natural& x, const Natural& e);

private:
    // r := t / R mod m for t < m R (2n limbs, destroyed).
    void redc(limb_t* r, limb_t* t) noexcept;

    Natural m_;
    size_t n_;
    limb_t minv_;  // -m^-1 mod B
    limbs::Limbs one_;
    limbs::Limbs t_;  // 3n limbs of product scratch
#ifdef ZELPH_KERNELS_X86_64
    // The unrolled kernels of this size, when the MULX/ADX engine is active.
    const limbs::x86::FixedMontgomery* fixed_ = nullptr;
#endif
};

// -m0^-1 mod B for odd m0 (Newton's iteration).
limbs::limb_t neg_inverse(limbs::limb_t m0) noexcept;

// a^e mod m for any m, the result below m: Montgomery for odd m; for even
// m = 2^k m' the power modulo m' by Montgomery and modulo 2^k by truncated
// products, joined by the Chinese remainder theorem. e = 0 gives 1 whatever
// m is (also m = 1 and m = 0); otherwise m must not be zero
// (std::invalid_argument).
Natural powmod(const Natural& a, const Natural& e, const Natural& m);

}  // namespace zelph
