// Size thresholds of the huge-integer methods, in one place.
//
// Every constant names the switch it controls; sizes are in machine limbs
// (64 or 32 bits, see limbs.h) unless stated otherwise. The values come from
// bench/ on an x86-64 server (GCC 12, Release): run the named benchmark rows
// and put the threshold where the faster method takes over. They only move
// speed, never results.
#pragma once

#include <cstddef>

#include "bignum/limbs.h"

namespace zelph::limbs {

// ---- Linear kernels (kernels_x86.h) -----------------------------------------------

// add_n / sub_n on x86-64 run the unrolled ADC/SBB assembly loop from this
// many limbs; shorter runs take the add-with-carry intrinsic loop, which has
// no set-up. (The value the assembly loop has had from the start; no row
// forces one loop or the other, the add/ and sub/ rows and every product
// run through this choice.)
constexpr size_t kAddSubAsmMinLimbs = 8;

// ---- Multiplication (mul.cpp) -----------------------------------------------------

// Products whose smaller operand has at least this many limbs use Karatsuba
// instead of schoolbook rows. (tune_mul: schoolbook alone against the size
// dispatch.)
constexpr size_t kMulKaratsubaThreshold = kLimbBits == 64 ? 40 : 40;
// Balanced products of at least this many limbs use Toom-3. (tune_mul)
constexpr size_t kMulToom3Threshold = kLimbBits == 64 ? 200 : 160;
// Squares of at least this many limbs use the dedicated schoolbook squaring;
// below it the plain product is faster. (tune_sqr)
constexpr size_t kSqrBasecaseThreshold = kLimbBits == 64 ? 6 : 8;
// Squares of at least this many limbs use Karatsuba squaring. (tune_sqr)
constexpr size_t kSqrKaratsubaThreshold = kLimbBits == 64 ? 64 : 64;
// Squares of at least this many limbs use Toom-3 squaring. (tune_sqr)
constexpr size_t kSqrToom3Threshold = kLimbBits == 64 ? 200 : 200;

// ---- Division (div.cpp) -----------------------------------------------------------

// Divisions whose divisor and quotient both have at least this many limbs
// are split recursively (divide and conquer); the recursion also stops at
// this size. (div/ and mod/ rows, balanced and unbalanced shapes.)
constexpr size_t kDcDivThreshold = 32;

// ---- Greatest common divisor and inverse (gcd.cpp, hgcd.cpp) ---------------------

// The gcd and the inverse run the half-gcd on pairs of at least this many
// limbs, Lehmer steps below. (gcd/ and modinv/ rows; the two methods are
// within a few per cent of each other from about 150 to 400 limbs.)
constexpr size_t kGcdHgcdThreshold = kLimbBits == 64 ? 200 : 400;
// Inside the half-gcd, parts below this many limbs are reduced by Lehmer
// steps instead of two recursive calls. (gcd/ rows above kGcdHgcdThreshold.)
constexpr size_t kHgcdThreshold = kLimbBits == 64 ? 80 : 160;

// ---- Modular powers (window_pow.h) ------------------------------------------------

// Upper bound, in limbs, of the table of odd powers of the sliding window:
// the window is narrowed until the table fits, so huge moduli keep the
// table within a few tens of megabytes. A memory bound, not a speed one.
constexpr size_t kPowTableMaxLimbs = size_t(1) << 22;

// ---- Decimal conversion (convert/decimal.cpp) -------------------------------------

// Digit texts (and numbers) of at most this many blocks of kBlockDigits
// digits are converted by the quadratic schoolbook loop, larger ones are
// split on powers of ten. (dec2huge/ and huge2dec/ rows.)
constexpr size_t kDecimalLeafBlocks = 32;

}  // namespace zelph::limbs
