// Greatest common divisor and modular inverse.
#include "bignum/bignum.h"
#include "bignum/divide.h"

namespace zelph {

void z_Gcd(BytesView a, BytesView b, Bytes& r) {
    Bytes x = stored_limbs(a), y = stored_limbs(b);
    if (z_IsLess(y, x)) std::swap(x, y);
    while (!z_IsZero(x)) {
        Bytes t;
        z_Mod(y, x, t);
        y = std::move(x);
        x = std::move(t);
    }
    r = std::move(y);
}

void z_ModInv(BytesView a, BytesView m, Bytes& r, int32_t& found) {
    found = 0;
    if (z_IsZero(a) || z_IsZero(m)) return;
    Bytes A = stored_limbs(a), B = stored_limbs(m), T0 = one_limb(0), T1 = one_limb(1), Q, R;
    z_DivMod(B, A, Q, R);
    while (!z_IsZero(R)) {
        Bytes P, N, t;
        z_Mul(Q, T1, P);
        if (z_IsLess(T0, P)) {
            z_Sub(P, T0, t);
            z_Mod(t, m, N);
            z_Sub(m, N, t);
            N = std::move(t);
        } else {
            z_Sub(T0, P, t);
            z_Mod(t, m, N);
        }
        T0 = std::move(T1);
        T1 = std::move(N);
        B = std::move(A);
        A = std::move(R);
        z_DivMod(B, A, Q, R);
    }
    if (A != one_limb(1)) return;
    z_Mod(T1, m, r);
    found = 1;
}

}  // namespace zelph
