// Left-to-right sliding-window powers in a residue ring: the one power loop
// of the Montgomery context and of the truncated ring modulo 2^k.
//
// A Ring has size() (limbs of a residue) and mul(r, x, y) / sqr(r, x) on
// residues of that many limbs, r allowed to equal x or y.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "bignum/limbs.h"
#include "bignum/tuning.h"

namespace zelph::limbs {

// Window width with the fewest multiplications: about one per window of the
// exponent plus the table of 2^(w-1) odd powers.
inline unsigned window_bits(size_t ebits) noexcept {
    unsigned best = 1;
    double best_cost = static_cast<double>(ebits) / 2.0;
    for (unsigned w = 2; w <= 8; ++w) {
        const double cost = static_cast<double>(ebits) / (w + 1) + static_cast<double>(size_t(1) << (w - 1));
        if (cost < best_cost) {
            best_cost = cost;
            best = w;
        }
    }
    return best;
}

// r := x^e in the ring, for e of en >= 1 limbs with its top limb non-zero
// and x a residue; r must not overlap x.
template <class Ring>
void window_pow(Ring& ring, limb_t* r, const limb_t* x, const limb_t* e, size_t en) {
    const auto bit_at = [e](size_t k) { return ((e[k / kLimbBits] >> (k % kLimbBits)) & 1) != 0; };
    const size_t n = ring.size();
    const size_t ebits = en * kLimbBits - static_cast<size_t>(std::countl_zero(e[en - 1]));
    unsigned w = window_bits(ebits);
    while (w > 1 && (size_t(1) << (w - 1)) * n > kPowTableMaxLimbs) --w;
    const size_t entries = size_t(1) << (w - 1);
    // table[i] = x^(2i + 1)
    Limbs table(entries * n);
    std::memcpy(table.data(), x, n * sizeof(limb_t));
    if (entries > 1) {
        Limbs x2(n);
        ring.sqr(x2.data(), x);
        for (size_t i = 1; i < entries; ++i) ring.mul(&table[i * n], &table[(i - 1) * n], x2.data());
    }
    bool first = true;
    size_t i = ebits;  // bits i - 1 down to 0 remain
    while (i > 0) {
        if (!bit_at(i - 1)) {
            ring.sqr(r, r);
            --i;
            continue;
        }
        // Window from bit i - 1 down to the lowest set bit within w bits.
        size_t lo = i >= w ? i - w : 0;
        while (!bit_at(lo)) ++lo;
        size_t value = 0;
        for (size_t k = i; k-- > lo;) value = (value << 1) | (bit_at(k) ? 1 : 0);
        if (first) {
            std::memcpy(r, &table[(value >> 1) * n], n * sizeof(limb_t));
            first = false;
        } else {
            for (size_t k = lo; k < i; ++k) ring.sqr(r, r);
            ring.mul(r, r, &table[(value >> 1) * n]);
        }
        i = lo;
    }
}

}  // namespace zelph::limbs
