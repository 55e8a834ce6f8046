// Division, powers, modular powers, greatest common divisor and inverse as
// exports, each one routine over its registers (exports/shapes.h).
#include "bignum/bignum.h"
#include "exports/shapes.h"
#include "zelph.h"

using namespace zelph;

extern "C" {

int32_t ZP_API ZP_DIV(const int32_t* a, const int32_t* b, const int32_t* q, const int32_t* r) {
    // z_DivMod writes both destinations last, in the documented order, so
    // q == r and destinations that are also sources work.
    return on_registers(a, b, q, r, [](BytesView x, BytesView y, Bytes& quot, Bytes& rem) {
        if (z_IsZero(y)) return reported(1, kErrDivByZero);
        z_DivMod(x, y, quot, rem);
        return 0;
    });
}

int32_t ZP_API ZP_MOD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_registers(a, b, r, [](BytesView x, BytesView y, Bytes& rem) {
        if (z_IsZero(y)) return 1;
        z_Mod(x, y, rem);
        return 0;
    });
}

int32_t ZP_API ZP_POW(const int32_t* a, const int32_t* e, const int32_t* r) {
    return on_registers(a, e, r, z_Pow);
}

int32_t ZP_API ZP_POWMOD(const int32_t* a, const int32_t* e, const int32_t* m, const int32_t* r) {
    return on_registers(a, e, m, r, [](BytesView x, BytesView y, BytesView mod, Bytes& power) {
        if (z_IsZero(mod)) return 1;
        z_PowMod(x, y, mod, power);
        return 0;
    });
}

int32_t ZP_API ZP_GCD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_registers(a, b, r, z_Gcd);
}

int32_t ZP_API ZP_MODINV(const int32_t* a, const int32_t* m, const int32_t* r) {
    // z_ModInv finds an inverse exactly when z_Gcd(a, m) is byte for byte
    // the one-limb 1: both run Euclid from the same pair, and the gcd is an
    // operand as stored in the same cases (one operand dividing the other).
    // So the separate gcd test is not repeated here.
    return on_registers(a, m, r, [](BytesView x, BytesView mod, Bytes& inv) {
        int32_t found = 0;
        z_ModInv(x, mod, inv, found);  // inv untouched when there is none
        if (found != 0) return 0;
        inv = one_limb(0);
        return reported(1, kErrModInv);
    });
}

}  // extern "C"
