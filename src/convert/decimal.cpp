// Decimal text of huge integers, both ways, in time M(n) log n.
//
// Digits are handled in blocks of kBlockDigits, the most that fit one machine
// limb (19 digits in 64-bit limbs, 9 in 32-bit ones), so a block value is below
// B = 10^kBlockDigits. Both directions split on the powers
// P[j] = B^(2^j) = 10^k with k = kBlockDigits * 2^j, made by repeated
// squaring (the low levels once per process, the others once per call):
//
//   reading:  the value of 2^j + h blocks is  high * P[j] + low,
//             low being the last 2^j blocks (converted recursively);
//   writing:  x < B^w is written as w blocks: q, r = x divmod P[j] with
//             2^j < w <= 2^(j+1); q gives the first w - 2^j blocks, r the
//             last 2^j, both recursively, leading zero blocks included.
//
// Since 10^k = 5^k * 2^k, the table holds F[j] = 5^k, about 30% shorter, and
// the factor 2^k is a shift: high * 10^k = (high * F[j]) << k, and
// x divmod 10^k comes from (x >> k) divmod F[j], the remainder taking the k
// low bits of x back below it.
//
// Large numbers are written from the fraction x / P[J] by products alone
// (see "Writing by fractions"), the levels above the shared powers by the
// divisions above.
//
// Below kLeafBlocks blocks both directions run the schoolbook loop (one
// multiply-add or one division by B per block), which is faster there. The
// reader's products high * F[j] are lopsided (a full half against 5^k, about
// 1.4 : 1): they take the transform or limbs::mul (product()). The writer's
// larger divisions by a shared F[j] run on a reciprocal of it kept with the
// powers, in Barrett blocks (divide_by_power).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "bignum/divide.h"
#include "bignum/limbs.h"
#include "bignum/natural.h"
#include "bignum/tuning.h"
#include "convert/convert.h"
#include "frame/bytes.h"
#include "frame/state.h"

namespace zelph {

namespace {

using limbs::limb_t;

constexpr size_t kBlockDigits = limbs::kLimbBits == 64 ? 19 : 9;

// base^kBlockDigits
constexpr limb_t block_power(limb_t base) {
    limb_t b = 1;
    for (size_t i = 0; i < kBlockDigits; ++i) b *= base;
    return b;
}
constexpr limb_t kBlockBase = block_power(10);
constexpr limbs::Divisor1 kBlockDivisor(kBlockBase);

constexpr size_t kLeafBlocks = limbs::kDecimalLeafBlocks;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// F[j] = F[j-1]^2, trimmed.
Natural square_of(const Natural& p) {
    Natural sq = Natural::with_room(2 * p.size());
    limbs::sqr(sq.data(), p.data(), p.size());
    sq.set_size(sq.capacity());
    return sq;
}

constexpr size_t kSharedLevels = limbs::kDecimalSharedPowerLevels;

// F[0] .. F[kSharedLevels - 1], kept for the life of the library once a
// conversion has made them: every conversion needs the low ones, and they
// take well under a megabyte together. An entry never changes once `made`
// counts it; the lock only orders making them.
struct SharedPowers final : SubsystemState {
    std::mutex lock;
    std::atomic<size_t> made{0};
    std::array<Natural, kSharedLevels> pow;
    // The reciprocals of the fraction writer (reciprocal()) and of the
    // divisions by F[j] (division_reciprocal()), made on first need; bit j of
    // recip_made / div_recip_made says recip[j] / div_recip[j] is there.
    std::atomic<uint64_t> recip_made{0};
    std::array<limbs::Limbs, kSharedLevels> recip;
    std::atomic<uint64_t> div_recip_made{0};
    std::array<limbs::Limbs, kSharedLevels> div_recip;

    const Natural& operator[](size_t j) {
        if (j < made.load(std::memory_order_acquire)) return pow[j];
        std::lock_guard guard(lock);
        size_t k = made.load(std::memory_order_relaxed);
        for (; k <= j; ++k) {
            pow[k] = k == 0 ? Natural(block_power(5)) : square_of(pow[k - 1]);
            made.store(k + 1, std::memory_order_release);
        }
        return pow[j];
    }

    const limbs::Limbs& reciprocal(size_t j);
    const limbs::Limbs& division_reciprocal(size_t j);

private:
    const limbs::Limbs& reciprocal_of(size_t j, size_t m, std::atomic<uint64_t>& made_bits,
                                      std::array<limbs::Limbs, kSharedLevels>& table);
};

// The odd parts F[j] = 5^(kBlockDigits * 2^j) of the powers P[j], each
// trimmed, made on demand: the low levels shared (SharedPowers), the others
// by this call. References handed out stay valid while higher powers are
// added. (A fixed array: F[63] would have more than 2^63 digits.)
class PowerTable {
public:
    const Natural& operator[](size_t j) {
        if (j < kSharedLevels) return subsystem<SharedPowers>()[j];
        for (; made_ <= j; ++made_)
            pow_[made_] = square_of(made_ == kSharedLevels ? (*this)[made_ - 1] : pow_[made_ - 1]);
        return pow_[j];
    }

private:
    std::array<Natural, 64> pow_;
    size_t made_ = kSharedLevels;
};

// The exponent k of P[j] = 10^k: P[j] = F[j] * 2^k.
size_t power_exponent(size_t j) noexcept { return kBlockDigits << j; }

// 2^j, the largest power of two below w (w >= 2), and j.
size_t split_point(size_t w, size_t& j) noexcept {
    j = 0;
    while ((size_t{2} << j) < w) ++j;
    return size_t{1} << j;
}

// r := a * b (an + bn limbs), an, bn >= 1. The products of the reader are
// lopsided (about 1.4 : 1, the 5^k against a full half, and any shape at
// the top): the transform from kDecimalNttMinProductLimbs limbs on (the
// general dispatch waits for a larger smaller operand), limbs::mul with its
// unbalanced methods otherwise.
void product(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (an < bn) {
        std::swap(a, b);
        std::swap(an, bn);
    }
    if (an + bn >= limbs::kDecimalNttMinProductLimbs && bn >= limbs::kDecimalNttMinSmaller &&
        limbs::ntt_fits(an, bn)) {
        limbs::mul_ntt(r, a, an, b, bn);
        return;
    }
    limbs::mul(r, a, an, b, bn);
}

// ---- Reading ------------------------------------------------------------------

// The value of the eight digits at p, the first the most significant, by
// lanes in one word: digit pairs, then groups of four, then all eight.
uint32_t eight_digits(const char* p) noexcept {
    uint64_t v = uint64_t{load_le32(p)} | uint64_t{load_le32(p + 4)} << 32;
    v = (v & 0x0F0F0F0F0F0F0F0F) * (10 * 256 + 1) >> 8;
    v = (v & 0x00FF00FF00FF00FF) * (100 * 65536 + 1) >> 16;
    return static_cast<uint32_t>((v & 0x0000FFFF0000FFFF) * ((uint64_t{10000} << 32) + 1) >> 32);
}

// The value of block i of a digit text of `len` digits, counted from the end
// (block 0 holds the last kBlockDigits digits; the first block may be short).
limb_t block_value(const char* digits, size_t len, size_t i) noexcept {
    const size_t end = len - i * kBlockDigits;
    size_t k = end > kBlockDigits ? end - kBlockDigits : 0;
    limb_t v = 0;
    for (; (end - k) % 8 != 0; ++k) v = v * 10 + static_cast<limb_t>(digits[k] - '0');
    for (; k < end; k += 8) v = v * 100000000 + eight_digits(digits + k);
    return v;
}

// r (room for `count` limbs) := blocks first .. first + count - 1, schoolbook:
// r := r B_10 + block, one pass of multiply-adds per block. Returns the limb
// count used.
size_t read_leaf(const char* digits, size_t len, size_t first, size_t count, limb_t* r) noexcept {
    size_t rn = 0;
    for (size_t i = first + count; i-- > first;) {
        limb_t carry = block_value(digits, len, i);
        for (size_t k = 0; k < rn; ++k) {
            const limbs::dlimb_t t = limbs::dlimb_t{r[k]} * kBlockBase + carry;
            r[k] = static_cast<limb_t>(t);
            carry = static_cast<limb_t>(t >> limbs::kLimbBits);
        }
        if (carry != 0) r[rn++] = carry;
    }
    return rn;
}

// The value of blocks first .. first + count - 1 (block first the least
// significant), in at most `count` limbs.
Natural read_blocks(const char* digits, size_t len, size_t first, size_t count, PowerTable& pow) {
    if (count <= kLeafBlocks) {
        Natural r = Natural::with_room(count);
        r.set_size(read_leaf(digits, len, first, count, r.data()));
        return r;
    }
    size_t j = 0;
    const size_t low_count = split_point(count, j);
    const Natural high = read_blocks(digits, len, first + low_count, count - low_count, pow);
    const Natural low = read_blocks(digits, len, first, low_count, pow);
    // r := (high * F[j]) << k + low
    const Natural& f = pow[j];
    const size_t k = power_exponent(j);
    const size_t off = k / limbs::kLimbBits;
    const unsigned sh = k % limbs::kLimbBits;
    Natural r = Natural::with_room(std::max(off + high.size() + f.size() + 1, low.size()) + 1);
    if (!high.is_zero()) {
        limb_t* t = r.data() + off;
        const size_t tn = high.size() + f.size();
        product(t, high.data(), high.size(), f.data(), f.size());
        if (sh != 0) t[tn] = limbs::lshift(t, t, tn, sh);
    }
    if (!low.is_zero()) limbs::add(r.data(), r.data(), r.capacity(), low.data(), low.size());
    r.set_size(r.capacity());
    return r;
}

// ---- Writing ------------------------------------------------------------------

// "00" .. "99"
constexpr std::array<std::array<char, 2>, 100> kDigitPairs = [] {
    std::array<std::array<char, 2>, 100> t{};
    for (int i = 0; i < 100; ++i) t[i] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    return t;
}();

// The kBlockDigits digits of v < B, leading zeros included, two at a time.
void write_block(limb_t v, char* out) noexcept {
    size_t k = kBlockDigits;
    for (; k >= 2; k -= 2) {
        std::memcpy(out + k - 2, kDigitPairs[v % 100].data(), 2);
        v /= 100;
    }
    if (k == 1) out[0] = static_cast<char>('0' + v);
}

// out := x (xn limbs, x < B^w) as exactly w blocks, schoolbook. x is consumed.
void write_leaf(limb_t* x, size_t xn, size_t w, char* out) {
    for (size_t i = w; i-- > 0;) {
        xn = limbs::normalized_size(x, xn);
        if (xn == 0) {
            std::memset(out, '0', (i + 1) * kBlockDigits);
            return;
        }
        write_block(limbs::divrem_1(x, x, xn, kBlockDivisor), out + i * kBlockDigits);
    }
}

void write_blocks(Natural& x, size_t w, char* out, PowerTable& pow);

// ---- Writing by fractions -------------------------------------------------------
//
// Above kDecimalFractionMinBlocks blocks, x < P[J] (2^(J-1) < w <= 2^J, J a
// shared level) is written from the fraction y = x / P[J] in [0, 1) instead of
// by divisions (a scaled remainder tree, Bernstein 2004). In this section B
// is the limb base 2^kLimbBits and B_10 = 10^kBlockDigits the block base. A
// node of e blocks holds y to n = fraction_limbs(e) limbs, Y / B^n. Split as
// the integer path splits but with the power of two on top (2^j high blocks,
// e - 2^j low ones), the high child's fraction is y itself cut to its own
// length, the low child's is frac(y P[j]): one product Y * F[j] per node, no
// division. A leaf peels its blocks off by multiplications by B_10 (the
// integer parts of y B_10, y B_10^2, ...).
//
// Every cut (and the unit a wrap-around product may carry into a fraction)
// is worth at most B^-(1 + kFractionGuardLimbs) units of the node's last
// block, and a unit of a node's last block is at most one of any
// descendant's: the value V' = Y B_10^e / B^n that a leaf reads differs
// from the exact V = D + phi (D the leaf's digits, phi in [0, 1) the digits to
// its right) by far less than eta = 2^(kLimbBits / 2) / B. Leaves run right to
// left, so the block t to the right is written: phi lies in [t, t + 1) /
// B_10, and D = floor(V' - t / B_10 + eta) mod B_10^e: the leaf's digits plus
// a carry in {-1, 0, 1}, applied to its text. At the right end of x phi is 0.

constexpr size_t kFractionGuardLimbs = 2;
constexpr size_t kFractionLeafBlocks = limbs::kDecimalFractionLeafBlocks;
// A node's low fraction lies below its high child's blocks only if
// 2^j blocks of fraction limbs outnumber the k bits of 2^k (k = kBlockDigits 2^j).
static_assert(kFractionLeafBlocks >= 8, "fraction nodes need 2^j >= 8 high blocks");

// n with B^n >= B_10^e B^(1 + kFractionGuardLimbs).
size_t fraction_limbs(size_t e) noexcept {
    constexpr double kLimbsPerBlock = kBlockDigits * 3.3219280948873623 / limbs::kLimbBits;
    return static_cast<size_t>(std::ceil(static_cast<double>(e) * kLimbsPerBlock)) + 1 + kFractionGuardLimbs;
}

// Limbs of the reciprocal of level j (one more with its top limb): enough
// for the numbers below P[j + 1], which write_by_reciprocal_split divides.
size_t reciprocal_limbs(size_t j, size_t fn) noexcept {
    return std::max(fraction_limbs(size_t{2} << j) + 2, fn + 1);
}

// r (rn limbs) := floor(a / 2^bit) mod B^rn, a of an limbs.
void take_bits(limb_t* r, size_t rn, const limb_t* a, size_t an, size_t bit) noexcept {
    const size_t off = bit / limbs::kLimbBits;
    const unsigned sh = bit % limbs::kLimbBits;
    for (size_t i = 0; i < rn; ++i) {
        const limb_t lo = off + i < an ? a[off + i] : 0;
        const limb_t hi = off + i + 1 < an ? a[off + i + 1] : 0;
        r[i] = sh != 0 ? (lo >> sh) | (hi << (limbs::kLimbBits - sh)) : lo;
    }
}

// The carry floor(frac / B - t / B_10 + eta) in {-1, 0, 1} of a leaf whose
// fraction left over has `frac` as its top limb, t being the block of text
// at `below` (0 at the right end of the number, below null).
int fraction_carry(limb_t frac, const char* below) noexcept {
    limb_t a = 0;
    if (below != nullptr) {
        limb_t t = 0;
        for (size_t i = 0; i < kBlockDigits; ++i) t = t * 10 + static_cast<limb_t>(below[i] - '0');
        a = static_cast<limb_t>((limbs::dlimb_t(t) << limbs::kLimbBits) / kBlockBase);  // floor(t B / B_10)
    }
    constexpr limb_t kEta = limb_t{1} << (limbs::kLimbBits / 2);
    const limb_t d = frac - a;
    const int borrow = frac < a;
    const int carry = d + kEta < d;
    return carry - borrow;
}

// The decimal text s (len digits) plus 1, or minus 1, modulo 10^len.
void add_unit(char* s, size_t len) noexcept {
    size_t i = len;
    while (i > 0 && s[i - 1] == '9') s[--i] = '0';
    if (i > 0) ++s[i - 1];
}
void sub_unit(char* s, size_t len) noexcept {
    size_t i = len;
    while (i > 0 && s[i - 1] == '0') s[--i] = '9';
    if (i > 0) --s[i - 1];
}

// out := the last w of the e blocks that the fraction y (n = fraction_limbs(e)
// limbs) stands for; `below` is the text right of them (null at the end).
void write_fraction(const limb_t* y, size_t n, size_t e, size_t w, char* out, const char* below,
                    PowerTable& pow) {
    if (e <= kFractionLeafBlocks) {
        std::array<char, kFractionLeafBlocks * kBlockDigits> text;
        limbs::Limbs t(y, y + n);
        for (size_t i = 0; i < e; ++i)
            write_block(limbs::mul_1(t.data(), t.data(), n, kBlockBase), &text[i * kBlockDigits]);
        const int carry = fraction_carry(t[n - 1], below);
        if (carry > 0) add_unit(text.data(), e * kBlockDigits);
        if (carry < 0) sub_unit(text.data(), e * kBlockDigits);
        std::memcpy(out, &text[(e - w) * kBlockDigits], w * kBlockDigits);
        return;
    }
    size_t j = 0;
    const size_t high_count = split_point(e, j);
    const size_t low_count = e - high_count;
    const size_t low_w = std::min(w, low_count);
    {
        // frac(y P[j]) = (Y F[j] 2^k mod B^n) / B^n: its top nl limbs are the
        // bits of Y F[j] from n - nl limbs less k bits up.
        const Natural& f = pow[j];
        const size_t k = power_exponent(j);
        const size_t nl = fraction_limbs(low_count);
        const size_t yn = limbs::normalized_size(y, n);
        limbs::Limbs yl(nl, 0);
        const size_t low_bit = (n - nl) * limbs::kLimbBits - k;
        if (yn != 0 && f.size() >= limbs::kDecimalNttMinLimbs) {
            // Only those bits are needed: modulo B^N - 1 the top of Y F[j]
            // (its integer part, from bit n limbs less k) folds onto the
            // bits below the low fraction, at most carrying a unit into it.
            const size_t nt = nl + f.size() + (k + limbs::kLimbBits - 1) / limbs::kLimbBits + 1;
            const size_t wn = limbs::ntt_wrap_size(std::max(n, nt));
            limbs::Limbs z(wn);
            limbs::mul_ntt_wrap(z.data(), wn, y, yn, f.data(), f.size());
            take_bits(yl.data(), nl, z.data(), wn, low_bit);
        } else if (yn != 0) {
            limbs::Limbs z(yn + f.size());
            product(z.data(), y, yn, f.data(), f.size());
            take_bits(yl.data(), nl, z.data(), z.size(), low_bit);
        }
        write_fraction(yl.data(), nl, low_count, low_w, out + (w - low_w) * kBlockDigits, below, pow);
    }
    if (w > low_count) {
        const size_t nh = fraction_limbs(high_count);
        const size_t high_w = w - low_count;
        write_fraction(y + (n - nh), nh, high_count, high_w, out, out + high_w * kBlockDigits, pow);
    }
}

// P := x X_p for the level's reciprocal X ~ B^(m + f) / (F[J] 2^s)
// (SharedPowers::reciprocal) cut to the top p limbs that x's length needs,
// so that floor(P / 2^shift) is x B^n / P[J] = x B^n / (F[J] 2^K) to within
// a unit of B^-(1 + guard) of x's last limb; returns shift.
size_t scaled_by_reciprocal(limbs::Limbs& prod, const Natural& x, size_t n, size_t level, PowerTable& pow) {
    const Natural& f = pow[level];
    const limbs::Limbs& rx = subsystem<SharedPowers>().reciprocal(level);
    const size_t m = rx.size() - 1;
    const size_t fn = f.size();
    const unsigned s = limbs::leading_zeros(f[fn - 1]);
    const size_t xn = x.size();
    // X's top p limbs: its relative error stays below B^-(xn + guard + 1),
    // and the shift stays positive.
    const size_t p = std::min(m + 1, std::max(xn + kFractionGuardLimbs + 3, n + 2 - std::min(n + 2, fn)));
    prod.assign(xn + p, 0);
    product(prod.data(), x.data(), xn, rx.data() + (m + 1 - p), p);
    // x X_p B^(m + 1 - p) 2^s B^n / (B^(m + f) 2^K)
    return (fn + p - 1) * limbs::kLimbBits + power_exponent(level) - s - n * limbs::kLimbBits;
}

// out := x (x < P[J], 1 <= w <= 2^J blocks) as exactly w blocks, from y = x
// / P[J].
void write_by_fraction(const Natural& x, size_t w, char* out, size_t level, PowerTable& pow) {
    const size_t e = size_t{1} << level;
    const size_t n = fraction_limbs(e);
    limbs::Limbs prod;
    const size_t shift = scaled_by_reciprocal(prod, x, n, level, pow);
    limbs::Limbs y(n);
    take_bits(y.data(), n, prod.data(), prod.size(), shift);
    write_fraction(y.data(), n, e, w, out, nullptr, pow);
}

// out := x (x < P[j + 1], 2^j < w <= 2^(j + 1) blocks) as exactly w blocks:
// x / P[j] by the reciprocal of level j, its fraction written as the low 2^j
// blocks, then its integer part q, made exact by the carry from the text of
// those blocks, as the high ones. x is consumed.
void write_by_reciprocal_split(Natural& x, size_t w, char* out, size_t j, PowerTable& pow) {
    const size_t low_count = size_t{1} << j;
    const size_t high_count = w - low_count;
    const size_t n = fraction_limbs(low_count);
    limbs::Limbs prod;
    const size_t shift = scaled_by_reciprocal(prod, x, n, j, pow);
    Natural().swap(x);
    char* const low_out = out + high_count * kBlockDigits;
    Natural q;
    {
        limbs::Limbs y(n);
        take_bits(y.data(), n, prod.data(), prod.size(), shift);
        const size_t qbit = shift + n * limbs::kLimbBits;
        const size_t qn = prod.size() - std::min(prod.size(), qbit / limbs::kLimbBits);
        q = Natural::with_room(qn + 1);
        take_bits(q.data(), qn, prod.data(), prod.size(), qbit);
        limbs::Limbs().swap(prod);
        write_fraction(y.data(), n, low_count, low_count, low_out, nullptr, pow);
        const int carry = fraction_carry(y[n - 1], low_out);
        if (carry > 0) q.data()[qn] = limbs::add_1(q.data(), q.data(), qn, 1);
        if (carry < 0 && qn != 0) limbs::sub_1(q.data(), q.data(), qn, 1);
        q.set_size(qn + 1);
    }
    write_blocks(q, high_count, out, pow);
}

// Correction steps allowed after a Barrett quotient block.
constexpr int kMaxCorrections = 8;

// w := (w - t) mod (B^n - 1) for residues w, t of n limbs (B^n - 1 may
// stand for 0): a borrow out is -B^n, which is -1 modulo B^n - 1.
void sub_mod_wrap(limb_t* w, const limb_t* t, size_t n) noexcept {
    if (limbs::sub_n(w, w, t, n) != 0) limbs::sub_1(w, w, n, 1);  // - B^n + (B^n - 1)
}

// q (an - f + 1 limbs) := a div F, r (f limbs) := a mod F for a shared
// power F (f limbs, a of an >= f limbs), on its reciprocal rx (f + 1 limbs,
// SharedPowers::division_reciprocal): Barrett's quotient in blocks of at
// most f - 2 limbs from the top, each the top of one product of the
// window's top limbs by the reciprocal's top limbs, then the window less
// the block times F, brought into [0, F) by a few steps. That product's top
// limbs are the window's own (the difference is below a few F), so on the
// transform it is taken modulo B^N - 1 with N just above f, and the
// difference read back from its residue. The reciprocal is within a unit
// of its last limb of B^(2f) / (F 2^s) (s the leading zeros of F's top
// limb); cut to the top m + 1 limbs it is within a few units of the
// reciprocal of d's top m limbs, and the block quotient within a few units
// of the true one, far inside what the residue tells apart (|v| < B^(f + 1)
// of B^N - 1; the check of the reciprocal when it is made is what rules out
// a far-off quotient there). Should a bound not hold, the long division
// runs instead.
void divide_by_power(limb_t* q, limb_t* r, const limb_t* a, size_t an, const Natural& f,
                     const limbs::Limbs& rx) {
    const size_t bn = f.size();
    const unsigned s = limbs::leading_zeros(f[bn - 1]);
    limbs::Limbs bs(bn);
    limbs::Limbs as(an + 1);
    if (s != 0) {
        limbs::lshift(bs.data(), f.data(), bn, s);
        as[an] = limbs::lshift(as.data(), a, an, s);
    } else {
        std::copy(f.data(), f.data() + bn, bs.begin());
        std::copy(a, a + an, as.begin());
        as[an] = 0;
    }
    const size_t qn = an + 1 - bn;
    const size_t blocks = (qn + bn - 3) / (bn - 2);
    const size_t k = (qn + blocks - 1) / blocks;
    const size_t m = k + 2;
    const limb_t* const x = rx.data() + (bn - m);  // m + 1 limbs
    const bool wrap = bn >= limbs::kDecimalDivWrapMinLimbs;
    const size_t nw = wrap ? limbs::ntt_wrap_size(bn + 2) : 0;

    limbs::Limbs prod(k + m + 2);
    limbs::Limbs qe(k + 1);
    limbs::Limbs pb(wrap ? 2 * nw : bn + k);
    const auto fallback = [&] { limbs::divrem(q, r, a, an, f.data(), bn); };
    for (size_t done = qn; done > 0;) {
        const size_t kk = done % k != 0 ? done % k : k;
        done -= kk;
        limb_t* const w = as.data() + done;  // bn + kk limbs, the top bn below bs
        const size_t wn = bn + kk;
        // qe := floor(ah x / B^(m+1)), ah the top kk + 1 limbs of w.
        product(prod.data(), w + (bn - 1), kk + 1, x, m + 1);
        std::copy(prod.begin() + (m + 1), prod.begin() + (m + 1) + (kk + 1), qe.begin());
        if (limbs::normalized_size(qe.data(), kk + 1) > kk)
            std::fill(qe.begin(), qe.begin() + kk, ~limb_t(0));
        const size_t qen = std::max<size_t>(limbs::normalized_size(qe.data(), kk), 1);
        int steps = 0;
        if (wrap) {
            // v = w - qe bs from residues modulo B^nw - 1: |v| < B^(bn + 1).
            limb_t* const t = pb.data();
            limb_t* const u = t + nw;
            limbs::mul_ntt_wrap(t, nw, bs.data(), bn, qe.data(), qen);
            std::fill(u, u + nw, limb_t(0));
            std::copy(w, w + std::min(wn, nw), u);
            if (wn > nw) {
                // w folded: its limbs from nw on add in at 0 (B^nw = 1), the carry around.
                const limb_t c = limbs::add(u, u, nw, w + nw, wn - nw);
                if (c != 0) limbs::add_1(u, u, nw, c);
            }
            sub_mod_wrap(u, t, nw);
            const bool negative = limbs::normalized_size(u, nw) > bn + 1;
            if (negative) {
                for (size_t i = 0; i < nw; ++i) u[i] = ~u[i];  // -v = B^nw - 1 - residue
                if (limbs::normalized_size(u, nw) > bn + 1) return fallback();
                // v < 0: add bs back until it is not.
                while (limbs::normalized_size(u, bn + 1) != 0) {
                    if (++steps > kMaxCorrections) return fallback();
                    limbs::sub_1(qe.data(), qe.data(), kk, 1);
                    if (u[bn] == 0 && limbs::cmp(u, bs.data(), bn) <= 0) {
                        limbs::sub_n(u, bs.data(), u, bn);  // bs - |v|
                        break;
                    }
                    limbs::sub(u, u, bn + 1, bs.data(), bn);
                }
            }
            std::copy(u, u + bn, w);
            const limb_t top = u[bn];
            std::fill(w + bn, w + wn, limb_t(0));
            w[bn] = negative ? 0 : top;
        } else {
            // w := w - qe bs, brought into [0, bs) by whole steps.
            product(pb.data(), bs.data(), bn, qe.data(), kk);
            while (limbs::cmp(pb.data(), w, wn) > 0) {
                if (++steps > kMaxCorrections) return fallback();
                limbs::sub_1(qe.data(), qe.data(), kk, 1);
                limbs::sub(pb.data(), pb.data(), wn, bs.data(), bn);
            }
            limbs::sub_n(w, w, pb.data(), wn);
        }
        if (limbs::normalized_size(w, wn) > bn + 1) return fallback();
        while (w[bn] != 0 || limbs::cmp(w, bs.data(), bn) >= 0) {
            if (++steps > kMaxCorrections) return fallback();
            limbs::add_1(qe.data(), qe.data(), kk, 1);
            w[bn] -= limbs::sub_n(w, w, bs.data(), bn);
        }
        std::copy(qe.begin(), qe.begin() + kk, q + done);
    }
    if (s != 0)
        limbs::rshift(r, as.data(), bn, s);
    else
        std::copy(as.begin(), as.begin() + bn, r);
}

// Whether a quotient of qn limbs by a shared power of fn limbs takes
// divide_by_power: the long division is faster for short quotients, which
// need only the top limbs of the divisor.
bool by_reciprocal(size_t qn, size_t fn) noexcept {
    if (fn < limbs::kDecimalDivReciprocalMinLimbs) return false;
    return 2 * qn >= fn || (fn >= limbs::kDecimalDivWrapMinLimbs && 3 * qn >= fn);
}

// out := x (x < B^w) as exactly w blocks of digits. x is consumed.
void write_blocks(Natural& x, size_t w, char* out, PowerTable& pow) {
    const size_t xn = x.size();
    if (w <= kLeafBlocks || xn == 0) {
        write_leaf(x.data(), xn, w, out);
        return;
    }
    if (w >= limbs::kDecimalFractionMinBlocks) {
        const auto level = static_cast<size_t>(std::bit_width(w - 1));  // 2^(level-1) < w <= 2^level
        if (level < kSharedLevels) {
            write_by_fraction(x, w, out, level, pow);
            return;
        }
        if (level == kSharedLevels) {
            write_by_reciprocal_split(x, w, out, level - 1, pow);
            return;
        }
    }
    size_t j = 0;
    const size_t low_count = split_point(w, j);
    const size_t high_count = w - low_count;
    const Natural& f = pow[j];
    const size_t k = power_exponent(j);
    const size_t off = k / limbs::kLimbBits;
    const unsigned sh = k % limbs::kLimbBits;
    // xh := x >> k
    const size_t xh_room = xn > off ? xn - off : 0;
    Natural xh = Natural::with_room(xh_room);
    if (xh_room != 0) {
        if (sh != 0)
            limbs::rshift(xh.data(), x.data() + off, xh_room, sh);
        else
            std::copy(x.data() + off, x.data() + xn, xh.data());
    }
    xh.set_size(xh_room);
    if (xh.size() < f.size()) {
        // x >> k < F[j], so x < P[j]: the high blocks are all zeros.
        std::memset(out, '0', high_count * kBlockDigits);
        write_blocks(x, low_count, out + high_count * kBlockDigits, pow);
        return;
    }
    // xh = q * F[j] + rh, and x = q * P[j] + (rh << k) + (x mod 2^k).
    Natural q = Natural::with_room(xh.size() - f.size() + 1);
    limbs::Limbs rh(f.size());
    if (j < kSharedLevels && by_reciprocal(xh.size() - f.size() + 1, f.size()))
        divide_by_power(q.data(), rh.data(), xh.data(), xh.size(), f,
                        subsystem<SharedPowers>().division_reciprocal(j));
    else
        limbs::divrem(q.data(), rh.data(), xh.data(), xh.size(), f.data(), f.size());
    q.set_size(q.capacity());
    Natural().swap(xh);
    Natural r = Natural::with_room(off + f.size() + 1);
    std::copy(x.data(), x.data() + off, r.data());
    if (sh != 0) {
        r.data()[off + f.size()] = limbs::lshift(r.data() + off, rh.data(), f.size(), sh);
        r.data()[off] |= x[off] & ((limb_t{1} << sh) - 1);
    } else {
        std::copy(rh.begin(), rh.end(), r.data() + off);
    }
    r.set_size(r.capacity());
    Natural().swap(x);  // x is no longer needed; free it before going deeper
    write_blocks(q, high_count, out, pow);
    write_blocks(r, low_count, out + high_count * kBlockDigits, pow);
}

// Level j's reciprocal X ~ B^(2m) / d, m + 1 limbs, for d = (F[j] 2^s)
// B^(m - f) (f limbs of F[j], s the leading zeros of its top limb); so
// 1 / F[j] ~ X 2^s / B^(m + f). The Newton reciprocal is checked (|B^(2m) -
// d X| < d B, so X is within a unit of the limb above its last); the long
// division makes it otherwise.
const limbs::Limbs& SharedPowers::reciprocal_of(size_t j, size_t m, std::atomic<uint64_t>& made_bits,
                                                std::array<limbs::Limbs, kSharedLevels>& table) {
    const uint64_t bit = uint64_t{1} << j;
    if ((made_bits.load(std::memory_order_acquire) & bit) != 0) return table[j];
    const Natural& f = (*this)[j];  // before the lock, which operator[] takes
    std::lock_guard guard(lock);
    if ((made_bits.load(std::memory_order_relaxed) & bit) != 0) return table[j];
    const size_t fn = f.size();
    limbs::Limbs d(m, 0);
    const unsigned s = limbs::leading_zeros(f[fn - 1]);
    if (s != 0)
        limbs::lshift(d.data() + (m - fn), f.data(), fn, s);
    else
        std::copy(f.data(), f.data() + fn, d.data() + (m - fn));
    limbs::Limbs x(m + 2);
    limbs::reciprocal_newton(x.data(), d.data(), m);
    limbs::Limbs dx(2 * m + 1);
    limbs::mul(dx.data(), x.data(), m + 1, d.data(), m);
    limbs::Limbs u(2 * m + 1, 0);  // B^(2m), then |B^(2m) - d X|
    u[2 * m] = 1;
    if (limbs::cmp(u.data(), dx.data(), 2 * m + 1) >= 0)
        limbs::sub_n(u.data(), u.data(), dx.data(), 2 * m + 1);
    else
        limbs::sub_n(u.data(), dx.data(), u.data(), 2 * m + 1);
    limbs::Limbs db(m + 1, 0);  // d B
    std::copy(d.begin(), d.end(), db.begin() + 1);
    if (limbs::normalized_size(u.data(), 2 * m + 1) > m + 1 || limbs::cmp(u.data(), db.data(), m + 1) >= 0) {
        std::fill(u.begin(), u.end(), limb_t(0));
        u[2 * m] = 1;
        limbs::Limbs rem(m);
        limbs::divrem_long(x.data(), rem.data(), u.data(), 2 * m + 1, d.data(), m);
    }
    x.resize(m + 1);
    table[j] = std::move(x);
    made_bits.fetch_or(bit, std::memory_order_release);
    return table[j];
}

// The fraction writer's: m = reciprocal_limbs(j).
const limbs::Limbs& SharedPowers::reciprocal(size_t j) {
    return reciprocal_of(j, reciprocal_limbs(j, (*this)[j].size()), recip_made, recip);
}

// The divisions': m = f, d = F[j] 2^s.
const limbs::Limbs& SharedPowers::division_reciprocal(size_t j) {
    return reciprocal_of(j, (*this)[j].size(), div_recip_made, div_recip);
}

}  // namespace

void decimal_product(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    product(r, a, an, b, bn);
}

void decimal_divide_by_power(limb_t* q, limb_t* r, const limb_t* a, size_t an, size_t level, int spoiled) {
    SharedPowers& shared = subsystem<SharedPowers>();
    limbs::Limbs rx = shared.division_reciprocal(level);
    if (spoiled != 0) std::fill(rx.begin(), rx.end(), spoiled > 0 ? ~limb_t(0) : limb_t(0));
    divide_by_power(q, r, a, an, shared[level], rx);
}

void z_Dec2Huge(BytesView s, Bytes& r) {
    if (s.empty() || s == "0") {
        r = one_limb(0);
        return;
    }
    size_t count = 0;
    for (char c : s) count += is_digit(c);
    if (count == 0) {
        r = one_limb(0);
        return;
    }
    Bytes filtered;
    if (count != s.size()) {
        filtered.reserve(count);
        for (char c : s)
            if (is_digit(c)) filtered.push_back(c);
        s = filtered;
    }
    // Leading zeros add nothing but blocks to the tree.
    const size_t zeros = std::min(s.find_first_not_of('0'), s.size());
    s.remove_prefix(zeros);
    if (s.empty()) {
        // All digits zero: the zero that chunked reading leaves, two limbs.
        r = Bytes(8, '\0');
        return;
    }
    PowerTable pow;
    const size_t blocks = (s.size() + kBlockDigits - 1) / kBlockDigits;
    r = read_blocks(s.data(), s.size(), 0, blocks, pow).to_register();
}

void z_Huge2Dec(BytesView n, Bytes& t) {
    Natural x = Natural::from_register(n);
    const size_t xn = x.size();
    if (xn == 0) {
        t.assign(1, '0');  // not t = "0": GCC 12 warns falsely (-Wrestrict) there
        return;
    }
    // x < 2^bits <= 10^digits with digits = ceil(bits * log10 2); one spare
    // block covers any rounding of the logarithm.
    const double bits = static_cast<double>((xn - 1) * limbs::kLimbBits + std::bit_width(x[xn - 1]));
    const auto digits = static_cast<size_t>(std::ceil(bits * 0.30102999566398120));
    const size_t w = digits / kBlockDigits + 2;
    Bytes out(w * kBlockDigits, '\0');
    PowerTable pow;
    write_blocks(x, w, out.data(), pow);
    out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
    t = std::move(out);
}

}  // namespace zelph
