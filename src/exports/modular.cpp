// Division, powers, modular powers, greatest common divisor and inverse as
// exports, each one routine on copies of its registers, computed without the
// export lock (exports/shapes.h).
#include "bignum/bignum.h"
#include "exports/shapes.h"
#include "zelph.h"

using namespace zelph;

namespace {

// Pairs of up to 512 bytes in all (two of 2048 bits) take the gcd or the
// inverse in under ten microseconds: they keep the lock rather than pay for
// the copies. Both routines write their destination last.
constexpr size_t kGcdKeepLockUpTo = 512;

}  // namespace

extern "C" {

int32_t ZP_API ZP_DIV(const int32_t* a, const int32_t* b, const int32_t* q, const int32_t* r) {
    // z_DivMod writes both destinations last, in the documented order, so
    // q == r and destinations that are also sources work. Operands up to
    // 2 KiB in all divide in a few microseconds: they keep the lock rather
    // than pay for the copies, and the results go into the destination
    // registers' own storage.
    return on_copies<2, Commit::kOnSuccess, 2048>(
        [](BytesView x, BytesView y, Bytes& quot, Bytes& rem) {
            if (z_IsZero(y)) return reported(1, kErrDivByZero);
            z_DivMod(x, y, quot, rem);
            return 0;
        },
        a, b, q, r);
}

int32_t ZP_API ZP_MOD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_copies<2, Commit::kOnSuccess, 2048>(
        [](BytesView x, BytesView y, Bytes& rem) {
            if (z_IsZero(y)) return 1;
            z_Mod(x, y, rem);
            return 0;
        },
        a, b, r);
}

int32_t ZP_API ZP_POW(const int32_t* a, const int32_t* e, const int32_t* r) {
    return on_copies<2>(z_Pow, a, e, r);
}

int32_t ZP_API ZP_POWMOD(const int32_t* a, const int32_t* e, const int32_t* m, const int32_t* r) {
    return on_copies<3>(
        [](BytesView x, BytesView y, BytesView mod, Bytes& power) {
            if (z_IsZero(mod)) return 1;
            z_PowMod(x, y, mod, power);
            return 0;
        },
        a, e, m, r);
}

int32_t ZP_API ZP_GCD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_copies<2, Commit::kOnSuccess, kGcdKeepLockUpTo>(z_Gcd, a, b, r);
}

int32_t ZP_API ZP_MODINV(const int32_t* a, const int32_t* m, const int32_t* r) {
    // z_ModInv finds an inverse exactly when z_Gcd(a, m) is byte for byte
    // the one-limb 1: both run Euclid from the same pair, and the gcd is an
    // operand as stored in the same cases (one operand dividing the other).
    // So the separate gcd test is not repeated here.
    return on_copies<2, Commit::kAlways, kGcdKeepLockUpTo>(
        [](BytesView x, BytesView mod, Bytes& inv) {
            int32_t found = 0;
            z_ModInv(x, mod, inv, found);  // inv untouched when there is none
            if (found != 0) return 0;
            inv = one_limb(0);
            return reported(1, kErrModInv);
        },
        a, m, r);
}

}  // extern "C"
