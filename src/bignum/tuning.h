// Size thresholds of the huge-integer methods, in one place.
//
// Every constant names the switch it controls; sizes are in machine limbs
// (64 or 32 bits, see limbs.h) unless stated otherwise. The values come from
// bench/ on an x86-64 server (GCC 12, Release): run the named benchmark rows
// and put the threshold where the faster method takes over. They only move
// speed, never results.
#pragma once

#include <cstddef>

#include "bignum/kernels_engine.h"
#include "bignum/limbs.h"

namespace zelph::limbs {

// ---- Linear kernels (kernels_x86.h) -----------------------------------------------

// add_n / sub_n on x86-64 run the unrolled ADC/SBB assembly loop from this
// many limbs; shorter runs take the add-with-carry intrinsic loop, which has
// no set-up. (The value the assembly loop has had from the start; no row
// forces one loop or the other, the add/ and sub/ rows and every product
// run through this choice.)
constexpr size_t kAddSubAsmMinLimbs = 8;

// Schoolbook products of 32-bit limbs on x86 take the column kernels
// (kernels_x86_32.h) when the smaller operand has at least this many limbs;
// below it the rows of mul_1 / addmul_1 are faster. (Measured on 120-limb
// operands times 1 to 8 limbs: the AVX2 columns win from 2, SSE2 from 3.)
constexpr size_t kColumnMulMinLimbs = 3;

// Whether this build has those column kernels: they move the schoolbook
// ranges of 32-bit limbs far up (the values after "kColumnKernels ?" below;
// the others are for the rows of the portable loops).
#ifdef ZELPH_KERNELS_X86_32
constexpr bool kColumnKernels = true;
#else
constexpr bool kColumnKernels = false;
#endif

// ---- Multiplication (mul.cpp) -----------------------------------------------------

// Products whose smaller operand has at least this many limbs use Karatsuba
// instead of schoolbook rows. (tune_mul: schoolbook alone against the size
// dispatch.)
constexpr size_t kMulKaratsubaThreshold = kLimbBits == 64 ? 32 : kColumnKernels ? 160 : 40;
// Balanced products of at least this many limbs use Toom-3. (tune_mul)
constexpr size_t kMulToom3Threshold = kLimbBits == 64 ? 200 : kColumnKernels ? 400 : 160;
// Unbalanced products an x bn whose smaller operand has at least this many
// limbs take Toom-3/2 for shapes 5 : 4 to 7 : 4 (mul.cpp, shape_of).
// (dec2huge/ rows; against the pieces of the smaller operand on the
// reader's shapes, one process: 40 x 28 limbs 0.98, 48 x 34 0.93, 64 x 45
// 0.89 of their time. -m32 build, zelph_ab mul rows against the pieces:
// 160 limbs 1.16, 320 limbs 0.96, 512 limbs 0.83. 32-bit limbs without the
// column kernels: not measured.)
constexpr size_t kMulToom32Threshold = kLimbBits == 64 ? 40 : kColumnKernels ? 300 : 80;
// Toom-3/2 pieces grow by up to this many per cent to land on the fixed
// 16- and 24-limb schoolbook kernels (x86-64 only): 48, 96, 384 and 768
// limbs cost less than 45, 89, 353 and 706. (dec2huge/ rows.)
#ifdef ZELPH_KERNELS_X86_64
constexpr size_t kMulToom32PadPercent = 9;
#else
constexpr size_t kMulToom32PadPercent = 0;
#endif
// Unbalanced products whose smaller operand has at least this many limbs
// take Toom-4/2 for shapes 7 : 4 to 2 : 1 (mul.cpp, toom42_fits), and
// longer ones are cut into pieces of twice the smaller operand, each a
// Toom-4/2. (zelph_ab mul rows, from 40 limbs on against this threshold,
// one process: 40 limbs 1.07 to 1.12 of the time at 7 : 4, 2 : 1 and 4 : 1;
// 80 limbs 1.09 at 7 : 4, 0.94 at 1.9 : 1, even at 2 : 1 and 4 : 1; 160 and
// 320 limbs 0.94 to 0.97 at 2 : 1 and 4 : 1. -m32 build: 160 limbs 1.45,
// 256 limbs 1.31 and 1.30 at 2 : 1 and 4 : 1, 512 limbs 0.96 at 4 : 1.
// 32-bit limbs without the column kernels: not measured.)
constexpr size_t kMulToom42Threshold = kLimbBits == 64 ? 100 : kColumnKernels ? 500 : 200;
// Balanced products of at least this many limbs use Toom-4 (mul_toom4.cpp)
// below the transform's sizes; from kMulToom3Threshold on also where its
// quarters land on the fixed 16- and 24-limb leaves and Toom-3's thirds do
// not (mul.cpp, toom4_preferred). (tune_toom4_mul rows, Toom-3 and Toom-4
// against each other in one process: Toom-3 ahead by 1 to 8 % at 240, 280
// and 300 limbs, Toom-4 by 1 to 7 % from 320 on. 32-bit limbs: not measured
// again.)
constexpr size_t kMulToom4Threshold = kLimbBits == 64 ? 320 : 600;
// Products whose smaller operand has at least this many limbs, and squares
// of at least this many, use the number-theoretic transform (mul_ntt.cpp),
// up to twice the size only where the product's words fill at least 7/8 of
// the transform's length (Toom-3 and Toom-4 grow smoothly, the transform in
// steps of 2^k and 3 2^k).
// (tune_ntt_mul and tune_ntt_sqr rows, run with these thresholds out of
// reach: Toom-4 and Toom-3 squaring in the dispatch rows. With AVX2, one
// run: products 1536 limbs 304 / 275 us, 2048: 458 / 378 us, 3072: 897 /
// 535 us; squares 1536: 207 / 206 us, 2048: 313 / 298 us, 3072: 565 / 461
// us.)
// Without a 64 x 64-bit product (32-bit targets, kWideProduct false) each
// transform step costs four multiplications, hence the larger size there.
#if defined(__SIZEOF_INT128__)
constexpr bool kWideProduct = true;
#else
constexpr bool kWideProduct = false;
#endif
constexpr size_t kMulNttThreshold = !kWideProduct ? 16000 : kLimbBits == 64 ? 1600 : 3200;
constexpr size_t kSqrNttThreshold = !kWideProduct ? 16000 : kLimbBits == 64 ? 2000 : 4000;
// Squares of at least this many limbs use the dedicated schoolbook squaring;
// below it the plain product is faster. (tune_sqr; with the column kernels
// the product of a by a keeps up with the square to about 48 limbs, where
// the square's masked steps near the diagonal and doubling still cost more.)
constexpr size_t kSqrBasecaseThreshold = kLimbBits == 64 ? 6 : kColumnKernels ? 48 : 8;
// Squares of at least this many limbs use Karatsuba squaring. (tune_sqr; on
// the ADX engine 33 to 39 limbs split onto the 17- to 20-limb squares by
// halves, 0.86 to 0.95 of the rows; 32 is a fixed square of its own.)
constexpr size_t kSqrKaratsubaThreshold = kLimbBits == 64 ? 33 : kColumnKernels ? 360 : 64;
// Squares of at least this many limbs use Toom-3 squaring. (tune_sqr and
// tune_toom4_sqr, the methods against each other in one process: Karatsuba
// 3 to 7 % ahead at 200 and 280 limbs, even with Toom-3 from 300 to 320.)
constexpr size_t kSqrToom3Threshold = kLimbBits == 64 ? 300 : kColumnKernels ? 720 : 200;
// Squares of at least this many limbs use Toom-4 squaring, and from
// kSqrToom3Threshold on also where its quarters land on the fixed leaves, as
// for products. (tune_toom4_sqr: Toom-3 ahead at 320 and 360 limbs, Toom-4
// 2 % ahead at 400, even at 450, 7 to 10 % ahead at 500 and 600.) 32-bit
// limbs: Toom-3 up to the transform, not measured.
constexpr size_t kSqrToom4Threshold = kLimbBits == 64 ? 400 : 2 * kSqrNttThreshold;

// ---- Division (div.cpp) -----------------------------------------------------------

// Divisions whose divisor and quotient both have at least this many limbs
// are split recursively (divide and conquer); the recursion also stops at
// this size. (div/ and mod/ rows, balanced and unbalanced shapes.)
constexpr size_t kDcDivThreshold = kLimbBits == 64 ? 48 : 32;
// Remainders by one limb of at least this many limbs fold two limbs a step
// (div.cpp mod_1_fold); below, its four 2-by-1 steps for the powers of B
// outweigh what it saves (about half the loop's latency a limb).
constexpr size_t kMod1FoldMinLimbs = 8;
// Divisions with at least this many quotient limbs, and a divisor of at
// least a third as many, take the Newton reciprocal (div_newton.cpp); below
// it the divide and conquer is faster (qn 5000, bn 4000: 4.7 against 3.6 ms;
// qn 12000, bn 13800: 12.5 against 14.5 ms).
constexpr size_t kDivNewtonThreshold = kLimbBits == 64 ? 12000 : 24000;

// ---- Greatest common divisor and inverse (gcd.cpp, hgcd.cpp) ---------------------

// The gcd and the inverse run the half-gcd on pairs of at least this many
// limbs, Lehmer steps below. (gcd/ and modinv/ rows; the two methods are
// within a few per cent of each other from about 150 to 400 limbs.)
constexpr size_t kGcdHgcdThreshold = kLimbBits == 64 ? 200 : 400;
// Inside the half-gcd, parts below this many limbs are reduced by Lehmer
// steps instead of two recursive calls. (gcd/ rows above kGcdHgcdThreshold.)
constexpr size_t kHgcdThreshold = kLimbBits == 64 ? 80 : 160;
// A Lehmer step's matrix is applied to the pair and to a row of cofactors
// in one pass over both numbers up to this many limbs (x86-64), by the
// mul_1 / addmul_1 / submul_1 kernels above: the one pass saves their calls
// on short rows, the kernels are faster per limb on long ones. (modinv/ rows
// at 1024 and 2048 bits.)
constexpr size_t kFusedRowsLimit = 32;

// ---- Modular powers (window_pow.h) ------------------------------------------------

// Upper bound, in limbs, of the table of odd powers of the sliding window:
// the window is narrowed until the table fits, so huge moduli keep the
// table within a few tens of megabytes. A memory bound, not a speed one.
constexpr size_t kPowTableMaxLimbs = size_t(1) << 22;

// ---- Fixed-size Montgomery kernels (montgomery_x86.cpp) ---------------------------

// The cross products of a Montgomery square of at most this many limbs are
// one unrolled block of code; larger squares split them into halves (two
// half-size triangles and a half-size product) down to this size. Beyond
// about 16 limbs the unrolled block no longer fits the processor's cache of
// decoded instructions and runs slower. (powmod/ rows, 1024 to 4096 bits.)
constexpr size_t kMontSqrUnrolledMaxLimbs = 16;

// ---- Decimal conversion (convert/decimal.cpp) -------------------------------------

// Digit texts (and numbers) of at most this many blocks of kBlockDigits
// digits are converted by the quadratic schoolbook loop, larger ones are
// split on powers of ten. (dec2huge/ and huge2dec/ rows.)
constexpr size_t kDecimalLeafBlocks = 16;
// The powers 5^(k 2^j) of the first this many levels are made once and kept
// for the life of the library, with the fraction writer's reciprocal of the
// levels it enters at (level 15: 22580 limbs, its reciprocal 64640 limbs;
// the powers 360 KiB and that reciprocal 505 KiB in 64-bit limbs). A memory
// bound.
constexpr size_t kDecimalSharedPowerLevels = 16;
// Numbers of at least this many blocks are written from a fraction (scaled
// remainders, products only) where their level's power is shared; smaller
// ones, and the top levels above the shared ones, by divisions. (zelph_ab
// huge2dec, this bound against 16385 in one process: the divisions on the
// kept reciprocals take 0.74, 0.81, 0.84, 0.95 and 0.98 of the time of the
// fractions at 320,000, 400,000, 500,000, 550,000 and 580,000 digits, 1.03
// at 600,000.)
constexpr size_t kDecimalFractionMinBlocks = 32769;
// The fraction writer's leaves: this many blocks peeled off by
// multiplications. (huge2dec/ rows.)
constexpr size_t kDecimalFractionLeafBlocks = 16;
// The conversions' products of at least this many limbs in all, the smaller
// operand at least kDecimalNttMinSmaller, go to the transform directly.
// (dec2huge/ and huge2dec/ rows; against mpn_mul, one process: 2824 x 1152
// limbs 1.07 on the transform, 1.32 by Toom-3/2; 2020 x 1412 1.30 and 1.22.)
// Without a 64 x 64-bit product the transform is slower (kMulNttThreshold):
// there the smaller operand alone decides, from 3000 limbs (-m32, zelph_ab
// against the rule above: dec2huge 10^5 digits 0.46, huge2dec 0.54 of the
// time).
constexpr size_t kDecimalNttMinProductLimbs = kWideProduct ? 3600 : 0;
constexpr size_t kDecimalNttMinSmaller = kWideProduct ? 1000 : 3000;
// The writer's divisions by a shared power of at least this many limbs take
// its reciprocal, made once (SharedPowers), in blocks of Barrett quotients
// instead of the long division, where the quotient has at least half as
// many limbs (a third on the wrap-around products). (huge2dec/ rows;
// divisions of the writer's shapes against limbs::divrem, one process:
// 859 / 353 limbs 0.89, 1717 / 706 0.86, 3433 / 1412 0.90, 3975 / 2824
// 0.80 of its time; 1988 / 1412 1.03, 425 / 353 1.15.)
// Without a 64 x 64-bit product (-m32: zelph_ab huge2dec, 10^6 digits 0.93
// of the time with them, 10^5 and 3 10^5 even) the long division throughout.
constexpr size_t kDecimalDivReciprocalMinLimbs = kWideProduct ? 300 : ~size_t(0);
// Their remainders by products modulo B^N - 1 on the transform from powers
// of this many limbs. (huge2dec/ rows: 3975 / 2824 limbs 0.96 of the time
// of the full products; 3433 / 1412 even.) Not without a 64 x 64-bit
// product, where the transform is slower.
constexpr size_t kDecimalDivWrapMinLimbs = kWideProduct ? 2000 : ~size_t(0);
// The fraction writer's products by powers of at least this many limbs are
// wrap-around products on the transform. (huge2dec/ rows.)
constexpr size_t kDecimalNttMinLimbs = 3000;

}  // namespace zelph::limbs
