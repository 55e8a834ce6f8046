// Division, powers, modular powers, greatest common divisor and inverse as
// exports. Each body resolves every register first, computes into locals and
// moves the results into the destination registers last.
#include "bignum/bignum.h"
#include "exports/guard.h"
#include "zelph.h"

using namespace zelph;

extern "C" {

int32_t ZP_API ZP_DIV(const int32_t* a, const int32_t* b, const int32_t* q, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& quot = reg(q);
        Bytes& rem = reg(r);
        if (z_IsZero(y)) {
            raise_error(kErrDivByZero);
            return 1;
        }
        // z_DivMod writes both destinations last, in the specified order, so
        // q == r and destinations that are also sources work.
        z_DivMod(x, y, quot, rem);
        return 0;
    });
}

int32_t ZP_API ZP_MOD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& rem = reg(r);
        if (z_IsZero(y)) return 1;
        z_Mod(x, y, rem);
        return 0;
    });
}

int32_t ZP_API ZP_POW(const int32_t* a, const int32_t* e, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(e);
        Bytes& dest = reg(r);
        z_Pow(x, y, dest);
        return 0;
    });
}

int32_t ZP_API ZP_POWMOD(const int32_t* a, const int32_t* e, const int32_t* m, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(e);
        const Bytes& mod = reg(m);
        Bytes& dest = reg(r);
        if (z_IsZero(mod)) return 1;
        z_PowMod(x, y, mod, dest);
        return 0;
    });
}

int32_t ZP_API ZP_GCD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& dest = reg(r);
        z_Gcd(x, y, dest);
        return 0;
    });
}

int32_t ZP_API ZP_MODINV(const int32_t* a, const int32_t* m, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& mod = reg(m);
        Bytes& dest = reg(r);
        // z_ModInv finds an inverse exactly when z_Gcd(a, m) is byte for byte
        // the one-limb 1: both run Euclid from the same pair, and the gcd is
        // an operand as stored in the same cases (one operand dividing the
        // other). So the separate gcd test is not repeated here.
        int32_t found = 0;
        Bytes inv;
        z_ModInv(x, mod, inv, found);
        if (found == 0) {
            raise_error(kErrModInv);
            dest = one_limb(0);
            return 1;
        }
        dest = std::move(inv);
        return 0;
    });
}

}  // extern "C"
