// Limb-array kernels under the huge-integer routines.
//
// Registers hold 32-bit little-endian limbs. Internally the arithmetic runs on
// machine limbs: 64 bits where the compiler offers a 64x64->128-bit product
// (and ZELPH_LIMB32 is not defined), 32 bits otherwise. from_bytes/to_bytes
// are the only places where one form turns into the other.
//
// Conventions (as in the classic mpn layer): a number is a pointer and a limb
// count, least significant limb first. Unless a function says otherwise,
// results may not overlap the inputs except exactly (r == a), and counts may
// be zero only where stated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frame/bytes.h"

namespace zelph::limbs {

#if defined(__SIZEOF_INT128__) && !defined(ZELPH_LIMB32)
using limb_t = uint64_t;
__extension__ typedef unsigned __int128 dlimb_t;  // __extension__: no -Wpedantic
#else
using limb_t = uint32_t;
using dlimb_t = uint64_t;
#endif
constexpr unsigned kLimbBits = sizeof(limb_t) * 8;
constexpr size_t kWordsPerLimb = sizeof(limb_t) / 4;  // 32-bit register limbs per machine limb

using Limbs = std::vector<limb_t>;

// n limbs of storage that the caller writes before reading (no zero fill);
// throws std::bad_alloc like any allocation.
inline std::unique_ptr<limb_t[]> limb_buffer(size_t n) {
    return std::make_unique_for_overwrite<limb_t[]>(n == 0 ? 1 : n);
}

// n limbs of storage that the caller writes before reading: inside the
// object (on the stack) up to kLocalLimbs, from the heap above that (throws
// std::bad_alloc). For the working blocks of one export call, which are
// mostly small: no allocation for them.
class LimbBlock {
public:
    static constexpr size_t kLocalLimbs = 512;
    explicit LimbBlock(size_t n) : heap_(n > kLocalLimbs ? limb_buffer(n) : nullptr) {}
    LimbBlock(const LimbBlock&) = delete;
    LimbBlock& operator=(const LimbBlock&) = delete;
    limb_t* get() noexcept { return heap_ != nullptr ? heap_.get() : local_; }

private:
    limb_t local_[kLocalLimbs];
    std::unique_ptr<limb_t[]> heap_;
};

// ---- Conversion at the register boundary -------------------------------------

// The whole 32-bit limbs of s (trailing 1 to 3 bytes ignored), as machine
// limbs; the top machine limb is zero-padded. words_out receives the number of
// 32-bit limbs read.
Limbs from_bytes(BytesView s, size_t* words_out = nullptr);

// Machine limbs that hold the whole 32-bit limbs of a string of `bytes`.
constexpr size_t limbs_for_bytes(size_t bytes) noexcept {
    return (bytes / 4 + kWordsPerLimb - 1) / kWordsPerLimb;
}

// The 32-bit words of s up to its highest non-zero whole word (trailing 1
// to 3 bytes ignored).
size_t significant_words(BytesView s) noexcept;

// x < y for strings of xw and yw significant words (significant_words):
// only equal sizes compare words, from the top.
bool words_less(BytesView x, size_t xw, BytesView y, size_t yw) noexcept;

// from_bytes into caller storage of limbs_for_bytes(s.size()) limbs.
void load_bytes(limb_t* out, BytesView s) noexcept;

// Exactly `words` 32-bit limbs of a (zero-extended when a is shorter).
Bytes to_bytes(const limb_t* a, size_t n, size_t words);

// a trimmed: no zero 32-bit limb on top, zero as one zero limb.
Bytes to_bytes_trimmed(const limb_t* a, size_t n);

// Byte length of to_bytes_trimmed(a, n).
size_t trimmed_bytes(const limb_t* a, size_t n) noexcept;

// Whether dst can take a result of `bytes` bytes in its own storage: it has
// the room, and no more than twice that (so a register does not keep a huge
// buffer for a small number).
bool fits_in_place(const Bytes& dst, size_t bytes) noexcept;

// Whether p is aligned for limbs: register bytes read or written as limbs.
inline bool limb_aligned(const char* p) noexcept {
    return reinterpret_cast<uintptr_t>(p) % alignof(limb_t) == 0;
}

// Whether s's storage (all of its capacity) overlaps the bytes of v.
inline bool overlaps(const Bytes& s, BytesView v) noexcept {
    const std::less<const char*> before;
    return before(v.data(), s.data() + s.capacity()) && before(s.data(), v.data() + v.size());
}

// dst := to_bytes_trimmed(a, n) in dst's own storage; only where
// fits_in_place(dst, trimmed_bytes(a, n)): then nothing is allocated.
void store_trimmed(Bytes& dst, const limb_t* a, size_t n) noexcept;

// dst := to_bytes_trimmed(a, n), in dst's storage where it fits, else in a
// new string; dst is unchanged when that allocation fails. a must not lie in
// dst.
void assign_trimmed(Bytes& dst, const limb_t* a, size_t n);

// Count of limbs without the zero limbs at the top (0 for zero).
size_t normalized_size(const limb_t* a, size_t n) noexcept;

// ---- Linear kernels ------------------------------------------------------------
//
// add_n, sub_n, mul_1, addmul_1 and submul_1 run on the engine chosen for
// this processor when the library loads (kernels_engine.h); the others are
// portable loops. Size thresholds of the methods below: tuning.h.

// r := a + b over n limbs (n >= 0); returns the carry out (0 or 1).
limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
// r := a - b over n limbs; returns the borrow out (0 or 1).
limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept;
// r := a + b, an >= bn; returns the carry out of limb an - 1.
limb_t add(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
// r := a - b, an >= bn; returns the borrow out of limb an - 1.
limb_t sub(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
// r := a + b (single limb b) over n limbs; returns the carry out.
limb_t add_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
// r := a - b (single limb b) over n limbs; returns the borrow out.
limb_t sub_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;

// r := a << cnt, 0 < cnt < kLimbBits, n >= 1; returns the bits shifted out.
// r may equal a or lie above it (r >= a).
limb_t lshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept;
// r := a >> cnt, 0 < cnt < kLimbBits, n >= 1; returns the bits shifted out, in
// the top of the limb. r may equal a or lie below it (r <= a).
limb_t rshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept;

// Sign of a - b, both n limbs.
int cmp(const limb_t* a, const limb_t* b, size_t n) noexcept;

// r := a * b; returns the high limb.
limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
// r := r + a * b; returns the carry limb.
limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;
// r := r - a * b; returns the borrow limb.
limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept;

// ---- Multiplication --------------------------------------------------------------

// r := a * b with an >= bn >= 1; r has an + bn limbs and overlaps neither input
// (a and b may be the same array). Picks schoolbook, Karatsuba, Toom-3,
// Toom-4 or the transform (mul_ntt) by size; the operands may also come in
// the other order, and bn = 0 gives zero. Needs scratch of about 8 bn limbs
// from the heap above the schoolbook size, less than 10 times the product's
// size for the transform (std::bad_alloc when there is none).
void mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn);
// r := a * a, n >= 1; r has 2n limbs and does not overlap a.
void sqr(limb_t* r, const limb_t* a, size_t n);

// mul and sqr on caller scratch (nothing allocated, nothing thrown): at least
// mul_scratch_limbs(an, bn) / sqr_scratch_limbs(n) limbs for exactly these
// sizes (0: none needed, scratch may be null).
size_t mul_scratch_limbs(size_t an, size_t bn) noexcept;
size_t sqr_scratch_limbs(size_t n) noexcept;
void mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, limb_t* scratch);
void sqr(limb_t* r, const limb_t* a, size_t n, limb_t* scratch);

// Number-theoretic-transform product (mul_ntt.cpp), at any size where
// ntt_fits(an, bn): r := a * b (an + bn limbs), or r := a * a when b is null
// (then bn is ignored); r overlaps no input. Scratch: 4 n + 2 C 64-bit
// words (3 n + 2 C for squares; one C more where the product takes a
// length-n and a short convolution), C the product's coefficient count (at
// most its size in 64-bit words) and n the transform length, below 2 C
// (at most C with the short convolution): below 10 times the product's
// size. ntt_length(an, bn) is that n.
bool ntt_fits(size_t an, size_t bn) noexcept;
size_t ntt_length(size_t an, size_t bn) noexcept;
void mul_ntt(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn);
// Wrap-around product on the transform: r := a * b mod (B^rn - 1) (rn
// limbs, a representative in [0, B^rn), B^rn - 1 possible for 0) for an, bn
// <= rn and rn = ntt_wrap_size(m) for some m: one cyclic convolution of the
// length of rn limbs, half the length of the full product of two such.
// ntt_wrap_size(m) >= m is the least size with such a convolution.
size_t ntt_wrap_size(size_t m) noexcept;
void mul_ntt_wrap(limb_t* r, size_t rn, const limb_t* a, size_t an, const limb_t* b, size_t bn);
// Test-only: true runs the transform's butterflies four at a time with AVX2
// (the default where this processor has it), false the portable loops.
// Returns whether AVX2 is now in use. Not for concurrent use with products.
bool ntt_select_avx2(bool on) noexcept;

// Toom-4 (mul_toom4.cpp), balanced, n >= 16: r := a * b, r := a * a (2n
// limbs); r overlaps no input. Its seven products go through the scratch
// forms of mul / sqr. On caller scratch of toom4_scratch_limbs(n, square)
// limbs (about 3 n per level), or allocating it.
size_t toom4_scratch_limbs(size_t n, bool square) noexcept;
void toom4_mul(limb_t* r, const limb_t* a, const limb_t* b, size_t n, limb_t* scratch);
void toom4_sqr(limb_t* r, const limb_t* a, size_t n, limb_t* scratch);
void toom4_mul(limb_t* r, const limb_t* a, const limb_t* b, size_t n);
void toom4_sqr(limb_t* r, const limb_t* a, size_t n);

// The products of the Toom evaluations: r (2k + 2 limbs) := x * y, x * x for
// x and y of k + 1 limbs whose top limbs are below 2^(kLimbBits / 2 - 1). The
// k-limb product on mul_scratch_limbs(k, k) / sqr_scratch_limbs(k), then the
// top limbs' rows by addmul_1: the recursion stays on k limbs (and on the
// fixed leaf sizes where k is one).
void mul_toom_value(limb_t* r, const limb_t* x, const limb_t* y, size_t k, limb_t* scratch);
void sqr_toom_value(limb_t* r, const limb_t* x, size_t k, limb_t* scratch);

// x (n limbs) := x / d for an odd d that divides x exactly (the Toom
// interpolations' divisions by 3 and 5).
void divexact_1(limb_t* x, size_t n, limb_t d) noexcept;
// x := x / dx and y := y / dy (n limbs each, exact, dx and dy odd) in one
// pass, faster than two divexact_1.
void divexact_2(limb_t* x, limb_t dx, limb_t* y, limb_t dy, size_t n) noexcept;

// The schoolbook methods on their own, at any size (for tests and tuning):
// r := a * b with an >= bn >= 1, r := a * a; r overlaps no input.
void mul_basecase(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept;
void sqr_basecase(limb_t* r, const limb_t* a, size_t n) noexcept;

// ---- Division --------------------------------------------------------------------

// q := a div d, returns a mod d; d != 0, n >= 1. q may equal a. (A divisor
// used many times: Divisor1 and divrem_1 / mod_1 of divide.h.)
limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, limb_t d) noexcept;
// q := a div b (an - bn + 1 limbs), r := a mod b (bn limbs), with an >= bn >= 1
// and b[bn - 1] != 0. q and r overlap no input.
void divrem(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn);

}  // namespace zelph::limbs
