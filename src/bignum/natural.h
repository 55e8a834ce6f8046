// Natural numbers in machine limbs: the one number type the huge-integer
// routines, the number theory and the conversions share between the
// register bytes at their boundary.
//
// A Natural is a limb buffer (least significant limb first) and its size:
// the count of significant limbs, so the top counted limb is never zero and
// zero has size 0. The buffer may be longer than the size (capacity()); the
// limbs above the size are zero when reserve() made them and keep whatever a
// caller wrote there otherwise. Routines that write limbs directly call
// set_size() afterwards.
#pragma once

#include <bit>
#include <cstddef>
#include <utility>

#include "bignum/limbs.h"
#include "frame/bytes.h"

namespace zelph {

class Natural {
public:
    using limb_t = limbs::limb_t;

    Natural() = default;
    // v as a number.
    explicit Natural(limb_t v) : v_(1, v), n_(v != 0 ? 1 : 0) {}
    // a[0 .. n), normalised.
    Natural(const limb_t* a, size_t n) : v_(a, a + n), n_(limbs::normalized_size(a, n)) {}
    // Zero with `room` limbs of zeroed storage.
    static Natural with_room(size_t room) {
        Natural x;
        x.v_.assign(room, 0);
        return x;
    }

    // The whole 32-bit limbs of register bytes (a trailing 1 to 3 bytes
    // ignored; no whole limb is zero).
    static Natural from_register(BytesView s) {
        Natural x;
        x.v_ = limbs::from_bytes(s);
        x.n_ = limbs::normalized_size(x.v_.data(), x.v_.size());
        return x;
    }
    // Register bytes, trimmed: no zero 32-bit limb on top, zero as the
    // one-limb 0.
    Bytes to_register() const { return limbs::to_bytes_trimmed(v_.data(), n_); }

    size_t size() const noexcept { return n_; }
    size_t capacity() const noexcept { return v_.size(); }
    const limb_t* data() const noexcept { return v_.data(); }
    limb_t* data() noexcept { return v_.data(); }
    limb_t operator[](size_t i) const noexcept { return v_[i]; }

    bool is_zero() const noexcept { return n_ == 0; }
    bool is_one() const noexcept { return n_ == 1 && v_[0] == 1; }
    bool is_odd() const noexcept { return n_ != 0 && (v_[0] & 1) != 0; }
    // Position of the top set bit plus one (0 for zero).
    size_t bit_length() const noexcept {
        return n_ == 0 ? 0 : n_ * limbs::kLimbBits - static_cast<size_t>(std::countl_zero(v_[n_ - 1]));
    }
    // Bit k (k < size() limbs' bits).
    bool bit(size_t k) const noexcept {
        return ((v_[k / limbs::kLimbBits] >> (k % limbs::kLimbBits)) & 1) != 0;
    }

    // Storage of at least `room` limbs; limbs added are zero, the value and
    // the limbs already there stay.
    void reserve(size_t room) {
        if (v_.size() < room) v_.resize(room, 0);
    }
    // Clears the limbs from size() up to `end` (end <= capacity()).
    void zero_above(size_t end) noexcept {
        for (size_t i = n_; i < end; ++i) v_[i] = 0;
    }
    // After limbs were written directly: the size is the significant part of
    // the first n limbs (n <= capacity()).
    void set_size(size_t n) noexcept { n_ = limbs::normalized_size(v_.data(), n); }

    void swap(Natural& o) noexcept {
        v_.swap(o.v_);
        std::swap(n_, o.n_);
    }
    friend void swap(Natural& a, Natural& b) noexcept { a.swap(b); }

private:
    limbs::Limbs v_;
    size_t n_ = 0;
};

// Sign of a - b for normalised limb arrays (an, bn significant sizes).
int compare(const limbs::limb_t* a, size_t an, const limbs::limb_t* b, size_t bn) noexcept;
inline int compare(const Natural& a, const Natural& b) noexcept {
    return compare(a.data(), a.size(), b.data(), b.size());
}

// r := x mod m into mn limbs (zero-extended), for normalised x (xn limbs)
// and m (mn >= 1 limbs); x itself when it is below m. r overlaps neither
// input. Returns the remainder's significant size.
size_t reduce_below(limbs::limb_t* r, const limbs::limb_t* x, size_t xn, const limbs::limb_t* m, size_t mn);
// x mod m, m not zero; x when it is below m.
Natural operator%(const Natural& x, const Natural& m);
// q := x div m, r := x mod m, m not zero; x >= m is not required.
void divmod(const Natural& x, const Natural& m, Natural& q, Natural& r);
// a * b (operands in either order; zero when one is zero).
Natural operator*(const Natural& a, const Natural& b);

}  // namespace zelph
