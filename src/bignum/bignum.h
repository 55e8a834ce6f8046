// Huge-integer routines: what the exports, the conversions and the number
// theory call. Inputs are views of register bytes; outputs are written whole
// into the destination string at the end, so a destination may be the same
// string an input view looks at. Operands with no whole 32-bit limb count as
// zero; bytes after the last whole limb are ignored.
//
// Representation rules (observable by hosts, so exact):
//   z_Add, z_MulBy2        not trimmed (see each routine)
//   z_Sub, z_DivBy2, z_Mul trimmed, at least one limb
//   z_DivMod               trimmed, except a < b: q = 0, r = a byte for byte
//   z_PowMod               trimmed, below m; e = 0 gives exactly the one-limb 1
//   z_Gcd                  the larger operand as stored when the smaller is
//                          zero; the smaller as stored when it divides the
//                          larger (equal values: the first operand)
#pragma once

#include <cstdint>

#include "frame/bytes.h"

namespace zelph {

int z_IsLess(BytesView a, BytesView b) noexcept;
int z_IsZero(BytesView x) noexcept;
int z_IsOdd(BytesView x) noexcept;

// dest := a + b: the longer operand's limb count (high zero limbs kept), plus
// a limb holding 1 when a carry leaves the top.
void z_Add(BytesView a, BytesView b, Bytes& dest);
// dest := a - b wrapped to max(limbs) limbs, trimmed (a >= b is the caller's
// duty).
void z_Sub(BytesView a, BytesView b, Bytes& dest);
// dest := 2x, one zero limb appended first when the top bit is set; the empty
// operand gives the one-limb 0.
void z_MulBy2(BytesView x, Bytes& dest);
// rem := x mod 2 (one limb) first, then quot := x div 2, trimmed.
void z_DivBy2(BytesView x, Bytes& quot, Bytes& rem);

void z_Mul(BytesView a, BytesView b, Bytes& r);

// b must not be zero (callers test it). r is written before q.
void z_DivMod(BytesView a, BytesView b, Bytes& q, Bytes& r);
void z_Mod(BytesView a, BytesView b, Bytes& r);

void z_Pow(BytesView a, BytesView e, Bytes& r);
// m must not be zero unless e is zero.
void z_PowMod(BytesView a, BytesView e, BytesView m, Bytes& r);
void z_Gcd(BytesView a, BytesView b, Bytes& r);
// found := 1 and r := a^-1 mod m when it exists, else found := 0 and r is
// untouched.
void z_ModInv(BytesView a, BytesView m, Bytes& r, int32_t& found);

}  // namespace zelph
