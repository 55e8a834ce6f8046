// Reduction matrices for the gcd and the inverse: Lehmer steps from two
// leading limbs, and the subquadratic half-gcd (Moeller 2008, "On
// Schoenhage's algorithm and subquadratic integer GCD computation").
//
// A reduction replaces a pair (a, b) by (alpha, beta) with
// (a; b) = M (alpha; beta), where M is a product of the elementary matrices
// [1 q; 0 1] (alpha := alpha - q beta) and [1 0; q 1] (beta := beta - q alpha):
// non-negative entries, determinant 1. So gcd(a, b) = gcd(alpha, beta), and
// alpha = m22 a - m12 b, beta = m11 b - m21 a.
//
// Numbers are limb arrays of a common length n, both zero-padded to n; the
// routines read nothing at or above n, and write at most the limb at n.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "bignum/limbs.h"

namespace zelph::gcd {

using limbs::dlimb_t;
using limbs::limb_t;

// A matrix with single-limb entries.
struct Step {
    limb_t m11, m12, m21, m22;
};

// Subtractive Euclid on the two-limb leading parts A, B of a pair, taken at
// one bit position k with the top bit of max(A, B) set, while both stay at
// or above 2^(w+1) (w = limb bits): first on their top limbs alone, then on
// both limbs, and once both are below 2^(3w/2) on their top w bits again.
// Every entry is a single limb, and applied to the whole
// numbers (which are A 2^k + less than 2^k, B 2^k + ...) the matrix leaves
// both above 2^(w-1+k). On whole values (k = 0, no lower part) the top bit
// need not be set: the matrix then reduces them exactly. False when not
// one step is possible.
bool lehmer_step(dlimb_t A, dlimb_t B, Step& m) noexcept;

// Euclid on single limbs to the end (a or b zero), the matrix to m: its
// entries stay single limbs (at most max(a, b) / gcd(a, b)). False when a
// or b was zero already (m is then the identity).
bool word_euclid(limb_t& a, limb_t& b, Step& m) noexcept;

// Tests only: the word steps of lehmer_step and word_euclid by the
// processor's division (on = true; where cpu_features().fast_divide, the
// default there) or by subtraction loops (the default elsewhere), which
// give the same matrices. Returns whether the one asked for is in use;
// word_division() tells which.
bool use_word_division(bool on) noexcept;
bool word_division() noexcept;

// The leading parts of a and b (n >= 3 limbs, a[n-1] or b[n-1] non-zero)
// for lehmer_step.
void leading_parts(const limb_t* a, const limb_t* b, size_t n, dlimb_t& A, dlimb_t& B) noexcept;

// (r0, r1) := (x, y) M over n + 2 limbs: r0 = x m11 + y m21, r1 = x m12 +
// y m22 (x, y of n limbs; r0 distinct from both, r1 may be y). With entries
// up to B - 1 the two products can carry into limb n + 1.
void mul_rows(limb_t* r0, limb_t* r1, const limb_t* x, const limb_t* y, const Step& m, size_t n) noexcept;

// The larger normalised size of x and y (n limbs each).
inline size_t top_size(const limb_t* x, const limb_t* y, size_t n) noexcept {
    while (n != 0 && (x[n - 1] | y[n - 1]) == 0) --n;
    return n;
}

// (a, b) := M^-1 (a, b) over n limbs for a step that leaves both
// non-negative; t is scratch of n limbs. Returns the larger new size.
size_t apply_step(const Step& m, limb_t* a, limb_t* b, size_t n, limb_t* t) noexcept;

// A matrix with multi-limb entries of one common length (all four zero-padded
// to size()), at most `room` limbs each.
class HMatrix {
public:
    explicit HMatrix(size_t room);
    HMatrix(HMatrix&&) noexcept = default;
    HMatrix& operator=(HMatrix&&) noexcept = default;

    size_t size() const noexcept { return n_; }
    const limb_t* at(int i, int j) const noexcept { return e_[2 * i + j]; }

    // M := M Step.
    void mul_step(const Step& s) noexcept;
    // Column j += q times the other column (q of qn >= 1 limbs).
    void add_column(int j, const limb_t* q, size_t qn);
    // M := M N.
    void mul(const HMatrix& other);

private:
    limb_t* e(int i, int j) noexcept { return e_[2 * i + j]; }
    void renormalize(size_t upto) noexcept;

    size_t room_, n_ = 1;
    std::unique_ptr<limb_t[]> buf_;
    limb_t* e_[4];
    limb_t* t_;  // scratch entry, swapped with the one replaced
};

// (a, b) := M^-1 (a, b) after the limbs from p up (nn limbs each now) were
// reduced by M in place; room for p + nn + 1 limbs. Returns the larger new
// size.
size_t adjust(limb_t* a, limb_t* b, size_t p, size_t nn, const HMatrix& M);

// The half-gcd: a and b of n limbs (one of them with a non-zero top limb),
// room for n + 1 limbs each. Reduces the pair in place as far as possible
// while both stay at or above B^s, s = floor(n/2) + 1 (B = 2^w), ending at
// most s + 1 limbs long. M, when given, is the identity of at least n + 2
// limbs of room and receives the matrix. Returns the new length, or 0 when
// no reduction was possible (a and b unchanged).
size_t hgcd(limb_t* a, limb_t* b, size_t n, HMatrix* M);

// The same reduction, with each of the matrices it is the product of handed
// to `apply` in order as it arises (the caller multiplies its own vector by
// them) instead of forming the product: at the top level that saves the
// product of the two halves' matrices.
size_t hgcd_each(limb_t* a, limb_t* b, size_t n, const std::function<void(const HMatrix&)>& apply);

// Half-gcd and base-case sizes live in tuning.h.

}  // namespace zelph::gcd
