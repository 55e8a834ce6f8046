// Division with remainder.
//
// Long division is Knuth's algorithm D: the divisor is shifted until its top
// bit is set (and the dividend by the same amount), then every quotient limb
// is estimated from the top three limbs of the partial remainder and the top
// two of the divisor with a precomputed 3-by-2 reciprocal. The estimate is
// exact or one too large; one multiply-subtract over the divisor and, rarely,
// one add-back give the limb and the new partial remainder. Single-limb
// divisors take the 2-by-1 reciprocal path. Large balanced divisions are split
// recursively (divide and conquer) so that they ride on the fast
// multiplication.
//
// z_DivMod's representation rules: a dividend below the divisor comes back as
// the remainder as stored (whole limbs) with quotient 0; otherwise both
// results are trimmed, the remainder written first.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "bignum/bignum.h"
#include "bignum/divide.h"
#include "bignum/limbs.h"
#include "bignum/tuning.h"

namespace zelph {
namespace limbs {

namespace {

// The products of the divide and conquer: below Toom-4 on the caller's
// scratch (mul's own dispatch without its allocation), from there on the
// methods that take their own storage.
bool product_owns_storage(size_t an, size_t bn) noexcept { return std::min(an, bn) >= kMulToom4Threshold; }

size_t product_scratch(size_t an, size_t bn) noexcept {
    return product_owns_storage(an, bn) ? 0 : mul_scratch_limbs(an, bn);
}

void product(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn, limb_t* s) {
    if (product_owns_storage(an, bn))
        mul(r, a, an, b, bn);
    else
        mul(r, a, an, b, bn, s);
}

// Scratch of div_dc_n for dn limbs beyond its dn limbs of product: the
// largest product scratch over the recursion.
size_t dc_product_scratch(size_t dn) noexcept {
    const size_t lo = dn / 2;
    const size_t hi = dn - lo;
    size_t s = product_scratch(hi, lo);
    if (hi >= kDcDivThreshold) s = std::max(s, dc_product_scratch(hi));
    if (lo >= kDcDivThreshold) s = std::max(s, dc_product_scratch(lo));
    return s;
}

// Divide and conquer: the normalised n (2 dn limbs) by the normalised d (dn
// limbs). Quotient: low dn limbs to q, top bit returned; the remainder
// replaces the low dn limbs of n (the limbs above are left undefined). Each
// half of the quotient comes from dividing the top limbs by the top half of
// d, corrected with one product by the other half. tp holds dn limbs for
// the product and dc_product_scratch(dn) after them for its scratch (the
// recursion reuses the same storage).
limb_t div_dc_n(limb_t* q, limb_t* n, const limb_t* d, size_t dn, limb_t v, limb_t* tp) {
    const size_t lo = dn / 2;
    const size_t hi = dn - lo;
    limb_t* const ps = tp + dn;

    limb_t qh = hi < kDcDivThreshold ? div_schoolbook(q + lo, n + 2 * lo, 2 * hi, d + lo, hi, v)
                                     : div_dc_n(q + lo, n + 2 * lo, d + lo, hi, v, tp);
    product(tp, q + lo, hi, d, lo, ps);
    limb_t cy = sub_n(n + lo, n + lo, tp, dn);
    if (qh != 0) cy += sub_n(n + dn, n + dn, d, lo);
    while (cy != 0) {
        qh -= sub_1(q + lo, q + lo, hi, 1);
        cy -= add_n(n + lo, n + lo, d, dn);
    }

    const limb_t ql = lo < kDcDivThreshold ? div_schoolbook(q, n + hi, 2 * lo, d + hi, lo, v)
                                           : div_dc_n(q, n + hi, d + hi, lo, v, tp);
    product(tp, d, hi, q, lo, ps);
    cy = sub_n(n, n, tp, dn);
    if (ql != 0) cy += sub_n(n + lo, n + lo, d, hi);
    while (cy != 0) {
        sub_1(q, q, lo, 1);
        cy -= add_n(n, n, d, dn);
    }
    return qh;
}

// Scratch of div_block for a quotient of k limbs by dn limbs, beyond its dn
// limbs of product.
size_t block_product_scratch(size_t k, size_t dn) noexcept {
    if (k < kDcDivThreshold) return 0;
    return std::max(dc_product_scratch(k), k < dn ? product_scratch(k, dn - k) : 0);
}

// n (dn + k limbs, its top dn limbs below d) by d, 0 < k <= dn: a quotient
// of k limbs. For large k the top 2k limbs are divided by the top k limbs of
// d and the estimate is corrected with the product by the remaining limbs.
// tp: dn + block_product_scratch(k, dn) limbs.
void div_block(limb_t* q, limb_t* n, size_t k, const limb_t* d, size_t dn, limb_t v, limb_t* tp) {
    if (k < kDcDivThreshold) {
        div_schoolbook(q, n, dn + k, d, dn, v);
        return;
    }
    const size_t lo = dn - k;
    limb_t qh = div_dc_n(q, n + lo, d + lo, k, v, tp);
    if (lo == 0) return;
    product(tp, q, k, d, lo, tp + dn);
    limb_t cy = sub_n(n, n, tp, dn);
    if (qh != 0) cy += sub_n(n + k, n + k, d, lo);
    while (cy != 0) {
        qh -= sub_1(q, q, k, 1);
        cy -= add_n(n, n, d, dn);
    }
}

bool divides_in_blocks(size_t an, size_t bn) noexcept {
    return bn >= kDcDivThreshold && an - bn + 1 >= kDcDivThreshold;
}

}  // namespace

namespace {

// divrem_1 and mod_1 in one loop: the dividend shifted by d.shift on the
// fly, one 2-by-1 step per limb; the quotient limbs are stored only when
// kQuotient is set. The dividend comes from a Source: a.top() is its top
// limb, a[i] for i below it the others (a limb array, or the words of a
// register read in place). (Out of line: the loop needs every register.)
template <bool kQuotient, class Source>
[[gnu::noinline]] limb_t divide_1(limb_t* q, const Source a, size_t n, const Divisor1& d) noexcept {
    const unsigned s = d.shift;
    limb_t hi = a.top();
    limb_t r = 0;
    if (s == 0) {
        const limb_t qt = div_2by1(r, 0, hi, d.dn, d.v);
        if constexpr (kQuotient) q[n - 1] = qt;
        for (size_t i = n - 1; i-- > 0;) {
            const limb_t qi = div_2by1(r, r, a[i], d.dn, d.v);
            if constexpr (kQuotient) q[i] = qi;
        }
        return r;
    }
    r = hi >> (kLimbBits - s);
    for (size_t i = n - 1; i > 0; --i) {
        const limb_t next = a[i - 1];
        const limb_t qi = div_2by1(r, r, (hi << s) | (next >> (kLimbBits - s)), d.dn, d.v);
        if constexpr (kQuotient) q[i] = qi;
        hi = next;
    }
    const limb_t q0 = div_2by1(r, r, hi << s, d.dn, d.v);
    if constexpr (kQuotient) q[0] = q0;
    return r >> s;
}

// The remainder alone, two limbs a step: with c_k = B^k mod D for the
// normalised D = d 2^shift, the state <t, h, l> (t <= 3) and the next two
// limbs <x1, x0> fold into t c4 + h c3 + l c2 + <x1, x0>, the same value
// mod D and below 4 B^2, so its top limb is again at most 3. The three
// products are independent, so the loop's critical path is one product and
// the sums instead of two dependent products a limb. At the end the state
// is reduced by two 2-by-1 steps, and a mod d = ((a mod D) 2^shift mod D) /
// 2^shift. (The same Source as divide_1.)
template <class Source>
[[gnu::noinline]] limb_t mod_1_fold(const Source a, size_t n, const Divisor1& d) noexcept {
    const limb_t dn = d.dn;
    const limb_t v = d.v;
    limb_t c1, c2, c3, c4;
    div_2by1(c1, 1, 0, dn, v);
    div_2by1(c2, c1, 0, dn, v);
    div_2by1(c3, c2, 0, dn, v);
    div_2by1(c4, c3, 0, dn, v);
    limb_t t = 0, h = 0, l = a.top();
    size_t i = n - 1;  // limbs below the state; even
    if (n % 2 == 0) {
        h = l;
        l = a[n - 2];
        i = n - 2;
    }
    while (i > 0) {
        const limb_t x1 = a[i - 1];
        const limb_t x0 = a[i - 2];
        i -= 2;
        limb_t p1, p0, q1, q0, r1, r0;
        umul(h, c3, p1, p0);
        umul(l, c2, q1, q0);
        umul(t, c4, r1, r0);
        limb_t s0 = p0 + q0;
        limb_t k = limb_t(s0 < q0);
        s0 += r0;
        k += limb_t(s0 < r0);
        s0 += x0;
        k += limb_t(s0 < x0);
        limb_t s1 = p1 + q1;
        t = limb_t(s1 < q1);
        s1 += r1;
        t += limb_t(s1 < r1);
        s1 += x1;
        t += limb_t(s1 < x1);
        s1 += k;
        t += limb_t(s1 < k);
        h = s1;
        l = s0;
    }
    limb_t r;
    div_2by1(r, t, h, dn, v);
    div_2by1(r, r, l, dn, v);
    if (d.shift == 0) return r;
    div_2by1(r, r >> (kLimbBits - d.shift), r << d.shift, dn, v);
    return r >> d.shift;
}

// n >= 1 limbs as a Source of divide_1.
struct LimbArray {
    const limb_t* p;
    size_t n;
    limb_t top() const noexcept { return p[n - 1]; }
    limb_t operator[](size_t i) const noexcept { return p[i]; }
};

// The limbs of a register value of w >= 1 significant words as a Source of
// divide_1, read from its bytes where they stand: limb i is words
// kWordsPerLimb i and up, the missing half of an odd top limb zero. Spares
// the division by one limb the working copy.
class WordLimbs {
public:
    WordLimbs(BytesView x, size_t w) noexcept : p_(x.data()), w_(w) {}
    size_t size() const noexcept { return (w_ + kWordsPerLimb - 1) / kWordsPerLimb; }
    limb_t top() const noexcept {
        const size_t i = size() - 1;
        return w_ % kWordsPerLimb != 0 ? limb_t(load_le32(p_ + 4 * (w_ - 1))) : (*this)[i];
    }
    limb_t operator[](size_t i) const noexcept {
        if constexpr (kLimbBits == 64)
            return limb_t(load_le32(p_ + 8 * i)) | limb_t(load_le32(p_ + 8 * i + 4)) << 32;
        else
            return load_le32(p_ + 4 * i);
    }

private:
    const char* p_;
    size_t w_;
};

// a mod d for any Source: two limbs a step from kMod1FoldMinLimbs, where the
// fold's set-up pays.
template <class Source>
limb_t remainder_1(const Source a, size_t n, const Divisor1& d) noexcept {
    return n >= kMod1FoldMinLimbs ? mod_1_fold(a, n, d) : divide_1<false>(nullptr, a, n, d);
}

}  // namespace

limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, const Divisor1& d) noexcept {
    return divide_1<true>(q, LimbArray{a, n}, n, d);
}

limb_t mod_1(const limb_t* a, size_t n, const Divisor1& d) noexcept {
    return remainder_1(LimbArray{a, n}, n, d);
}

limb_t divrem_1(limb_t* q, const limb_t* a, size_t n, limb_t d) noexcept {
    return divrem_1(q, a, n, Divisor1(d));
}

namespace {

// The divide and conquer's part of divrem_scratch (out of line: the
// divisions below its sizes only test for it).
[[gnu::noinline]] size_t dc_scratch(size_t an, size_t bn) noexcept {
    const size_t first = (an - bn + 1) % bn;
    return std::max(block_product_scratch(bn, bn), first != 0 ? block_product_scratch(first, bn) : 0);
}

}  // namespace

size_t divrem_scratch(size_t an, size_t bn) noexcept {
    const size_t s = an + 1 + 2 * bn;
    return divides_in_blocks(an, bn) ? s + dc_scratch(an, bn) : s;
}

void divrem_normalised(limb_t* q, limb_t* n, size_t an, const limb_t* d, size_t bn, limb_t* tp) {
    const limb_t v = reciprocal_3by2(d[bn - 1], d[bn - 2]);
    const size_t qn = an - bn + 1;
    if (!divides_in_blocks(an, bn)) {
        div_schoolbook(q, n, an + 1, d, bn, v);
        return;
    }
    // Quotient blocks of at most bn limbs from the top; each window's top
    // bn limbs are the previous block's remainder.
    size_t done = qn;
    const size_t first = qn % bn;
    if (first != 0) {
        div_block(q + (done - first), n + (done - first), first, d, bn, v, tp);
        done -= first;
    }
    while (done > 0) {
        div_block(q + (done - bn), n + (done - bn), bn, d, bn, v, tp);
        done -= bn;
    }
}

void divrem_in_place(limb_t* q, limb_t* r, limb_t* n, size_t an, limb_t* d, size_t bn, limb_t* tp) {
    if (bn == 1) {
        r[0] = divrem_1(q, n, an, d[0]);
        return;
    }
    // Normalised: d shifted until its top bit is set, n by as much, with one
    // more limb on top so the top bn limbs of the first window are below d.
    const unsigned s = leading_zeros(d[bn - 1]);
    if (s != 0) {
        lshift(d, d, bn, s);
        n[an] = lshift(n, n, an, s);
    } else {
        n[an] = 0;
    }
    divrem_normalised(q, n, an, d, bn, tp);
    if (s != 0) {
        rshift(r, n, bn, s);
    } else if (r != n) {
        std::memcpy(r, n, bn * sizeof(limb_t));
    }
}

void divrem(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    if (bn == 1) {
        r[0] = divrem_1(q, a, an, b[0]);
        return;
    }
    if (an - bn >= kDivNewtonThreshold && bn >= kDivNewtonThreshold / 3)
        return divrem_newton(q, r, a, an, b, bn);
    divrem_long(q, r, a, an, b, bn);
}

void divrem_long(limb_t* q, limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    const auto work = limb_buffer(divrem_scratch(an, bn));
    limb_t* const n = work.get();
    limb_t* const d = n + an + 1;
    std::memcpy(n, a, an * sizeof(limb_t));
    std::memcpy(d, b, bn * sizeof(limb_t));
    divrem_in_place(q, r, n, an, d, bn, d + bn);
}

}  // namespace limbs

namespace {

// Whether a quotient of qn limbs (at least `words` 32-bit words once
// trimmed) can be computed in q's own storage, the limbs being the
// register's bytes there (as z_Mul's products are), with no commit that
// could still fail after q is written: on little-endian machines, q has the
// room (no more than twice the trimmed quotient, its own aligned storage),
// shares no bytes with `read`, what the division still reads while it
// writes the quotient, and the remainder (rn limbs) can always go into r's
// storage, or q is r.
bool quotient_in_place(const Bytes& q, const Bytes& r, size_t qn, size_t words, size_t rn,
                       BytesView read) noexcept {
    const size_t bytes = sizeof(limbs::limb_t) * qn;
    return std::endian::native == std::endian::little && bytes > 15 && q.capacity() >= bytes &&
           q.capacity() / 2 <= 4 * words && limbs::limb_aligned(q.data()) && !limbs::overlaps(q, read) &&
           (&q == &r || r.capacity() >= sizeof(limbs::limb_t) * rn);
}

// A division of register operands x >= y (y of at least two limbs) in one
// block: the working copy of the dividend (read straight from the bytes,
// where the remainder is left), the divisor's, the quotient and the scratch
// of the divide and conquer. A divisor that is already normalised and whose
// bytes are whole, aligned limbs (on little-endian machines) is read where
// it stands: the division never writes it.
class RegisterDivision {
public:
    RegisterDivision(BytesView x, size_t xw, BytesView y, size_t yw)
        : xn((xw + limbs::kWordsPerLimb - 1) / limbs::kWordsPerLimb),
          yn((yw + limbs::kWordsPerLimb - 1) / limbs::kWordsPerLimb),
          qn(xn - yn + 1),
          y_(y),
          divisor_in_place_(std::endian::native == std::endian::little && yw % limbs::kWordsPerLimb == 0 &&
                            limbs::limb_aligned(y.data()) && (load_le32(y.data() + 4 * (yw - 1)) >> 31) != 0),
          block_(qn + limbs::divrem_scratch(xn, yn)) {
        limbs::load_bytes(work(), x.substr(0, 4 * xw));
        if (!divisor_in_place_) limbs::load_bytes(divisor_copy(), y.substr(0, 4 * yw));
    }

    // The quotient goes to q (qn limbs), the remainder to remainder().
    void run(limbs::limb_t* q) {
        limbs::limb_t* const tp = divisor_copy() + yn;
        if (divisor_in_place_) {
            work()[xn] = 0;
            limbs::divrem_normalised(q, work(), xn, reinterpret_cast<const limbs::limb_t*>(y_.data()), yn,
                                     tp);
        } else {
            limbs::divrem_in_place(q, work(), work(), xn, divisor_copy(), yn, tp);
        }
    }

    // quotient_in_place for this division, which allocates nothing below
    // the products of Toom-4 size and reads a divisor in place throughout.
    bool quotient_fits(const Bytes& q, const Bytes& r, size_t words) const noexcept {
        return yn < limbs::kMulToom4Threshold &&
               quotient_in_place(q, r, qn, words, yn, divisor_in_place_ ? y_ : BytesView());
    }

    limbs::limb_t* quotient() noexcept { return block_.get(); }
    const limbs::limb_t* remainder() noexcept { return work(); }

    const size_t xn, yn, qn;

private:
    limbs::limb_t* work() noexcept { return block_.get() + qn; }
    limbs::limb_t* divisor_copy() noexcept { return work() + xn + 1; }

    BytesView y_;
    bool divisor_in_place_;
    limbs::LimbBlock block_;
};

// The results of a division (quotient qn limbs, remainder rn) into q and r,
// trimmed. New strings first (the only steps that may fail), then the
// writes, the remainder first; one register for both ends with the
// quotient. The sources are not read again, so q and r may be their
// registers.
void commit_division(Bytes& q, Bytes& r, const limbs::limb_t* quo, size_t qn, const limbs::limb_t* rem,
                     size_t rn) {
    const bool one_register = &q == &r;
    const bool rem_in_place = one_register || limbs::fits_in_place(r, limbs::trimmed_bytes(rem, rn));
    const bool quo_in_place = limbs::fits_in_place(q, limbs::trimmed_bytes(quo, qn));
    Bytes rem_new = rem_in_place ? Bytes() : limbs::to_bytes_trimmed(rem, rn);
    // A new quotient string keeps the room of all qn limbs, so that the
    // next division into this register computes its quotient there.
    Bytes quo_new;
    if (!quo_in_place) {
        quo_new = limbs::to_bytes(quo, qn, qn * limbs::kWordsPerLimb);
        quo_new.resize(limbs::trimmed_bytes(quo, qn));
    }
    if (!one_register) {
        if (rem_in_place)
            limbs::store_trimmed(r, rem, rn);
        else
            r = std::move(rem_new);
    }
    if (quo_in_place)
        limbs::store_trimmed(q, quo, qn);
    else
        q = std::move(quo_new);
}

// The division's results where the quotient was computed in q's storage
// (quotient_in_place): the remainder into r, then q trimmed.
// The remainder takes a string of its own where r's storage is more than
// twice its size, as everywhere; should that allocation fail, it stays in
// r's storage, which holds it, so the call still succeeds with both
// results.
void commit_in_place(Bytes& q, Bytes& r, size_t qn, const limbs::limb_t* rem, size_t rn) noexcept {
    if (&q != &r) {
        bool stored = false;
        if (!limbs::fits_in_place(r, limbs::trimmed_bytes(rem, rn))) {
            try {
                r = limbs::to_bytes_trimmed(rem, rn);
                stored = true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!stored) limbs::store_trimmed(r, rem, rn);
    }
    q.resize(limbs::trimmed_bytes(reinterpret_cast<const limbs::limb_t*>(q.data()), qn));
}

}  // namespace

void z_DivMod(BytesView a, BytesView b, Bytes& q, Bytes& r) {
    const size_t yw = limbs::significant_words(b);
    if (yw == 0) return;  // outside the contract: nothing is written
    const size_t xw = limbs::significant_words(a);
    if (limbs::words_less(a, xw, b, yw)) {
        Bytes rem = stored_limbs(a);
        q = one_limb(0);
        r = std::move(rem);
        return;
    }
    if (yw <= limbs::kWordsPerLimb) {
        // By one limb: straight from the dividend's bytes, no working copy.
        const limbs::WordLimbs x(a, xw);
        const size_t xn = x.size();
        const limbs::Divisor1 d(limbs::WordLimbs(b, yw).top());
        if (quotient_in_place(q, r, xn, std::max<size_t>(xw - yw, 1), 1, a)) {
            q.resize(sizeof(limbs::limb_t) * xn);  // within the capacity: no allocation
            const limbs::limb_t rem =
                limbs::divide_1<true>(reinterpret_cast<limbs::limb_t*>(q.data()), x, xn, d);
            commit_in_place(q, r, xn, &rem, 1);
            return;
        }
        limbs::LimbBlock quo(xn);
        const limbs::limb_t rem = limbs::divide_1<true>(quo.get(), x, xn, d);
        commit_division(q, r, quo.get(), xn, &rem, 1);
        return;
    }
    RegisterDivision div(a, xw, b, yw);
    if (div.quotient_fits(q, r, std::max<size_t>(xw - yw, 1))) {
        // Both operands are read: q may be one of their registers.
        q.resize(sizeof(limbs::limb_t) * div.qn);  // within the capacity: no allocation
        div.run(reinterpret_cast<limbs::limb_t*>(q.data()));
        commit_in_place(q, r, div.qn, div.remainder(), div.yn);
        return;
    }
    div.run(div.quotient());
    commit_division(q, r, div.quotient(), div.qn, div.remainder(), div.yn);
}

void z_Mod(BytesView a, BytesView b, Bytes& r) {
    const size_t yw = limbs::significant_words(b);
    if (yw == 0) return;
    const size_t xw = limbs::significant_words(a);
    if (limbs::words_less(a, xw, b, yw)) {
        r = stored_limbs(a);
        return;
    }
    if (yw <= limbs::kWordsPerLimb) {
        const limbs::WordLimbs x(a, xw);
        const limbs::Divisor1 d(limbs::WordLimbs(b, yw).top());
        const limbs::limb_t rem = limbs::remainder_1(x, x.size(), d);
        limbs::assign_trimmed(r, &rem, 1);
        return;
    }
    RegisterDivision div(a, xw, b, yw);
    div.run(div.quotient());
    limbs::assign_trimmed(r, div.remainder(), div.yn);
}

}  // namespace zelph
