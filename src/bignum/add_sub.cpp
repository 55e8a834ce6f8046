// Comparison, zero and parity tests, addition, subtraction, doubling and
// halving of huge integers held as register bytes.
//
// Only whole 32-bit limbs count; an operand without one is zero. The tests
// read the register bytes in place; the arithmetic converts each operand once
// into machine limbs and the result once back into bytes.
#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/limbs.h"

namespace zelph {

namespace {

using namespace limbs;

// Number of whole 32-bit limbs of s without the zero limbs at the top.
size_t significant_words(BytesView s) noexcept {
    size_t n = s.size() / 4;
    while (n != 0 && load_le32(s.data() + 4 * (n - 1)) == 0) --n;
    return n;
}

// The 32-bit register word i of a limb array (zero beyond it).
uint32_t word_of(const Limbs& a, size_t i) noexcept {
    const size_t k = i / kWordsPerLimb;
    if (k >= a.size()) return 0;
    return static_cast<uint32_t>(a[k] >> (32 * (i % kWordsPerLimb)));
}

// Clears the bits of a limb array at and above 32-bit word `words`.
void truncate_words(Limbs& a, size_t words) noexcept {
    const size_t k = words / kWordsPerLimb;
    if (k >= a.size()) return;
    if constexpr (kWordsPerLimb == 2) {
        if (words % 2 != 0) {
            a[k] &= 0xFFFFFFFFu;
            std::fill(a.begin() + static_cast<std::ptrdiff_t>(k) + 1, a.end(), limb_t(0));
            return;
        }
    }
    std::fill(a.begin() + static_cast<std::ptrdiff_t>(k), a.end(), limb_t(0));
}

}  // namespace

int z_IsLess(BytesView a, BytesView b) noexcept {
    const size_t na = significant_words(a);
    const size_t nb = significant_words(b);
    if (na != nb) return na < nb ? 1 : 0;
    for (size_t i = na; i-- > 0;) {
        const uint32_t x = load_le32(a.data() + 4 * i);
        const uint32_t y = load_le32(b.data() + 4 * i);
        if (x != y) return x < y ? 1 : 0;
    }
    return 0;
}

int z_IsZero(BytesView x) noexcept { return significant_words(x) == 0 ? 1 : 0; }

int z_IsOdd(BytesView x) noexcept {
    if (x.empty()) return 1;  // no first byte: the byte reader's all-ones value
    if (x.size() < 4) return 0;
    return byte_at(x, 0) & 1;
}

void z_Add(BytesView a, BytesView b, Bytes& dest) {
    if (a.size() / 4 < b.size() / 4) std::swap(a, b);
    size_t m = 0;
    size_t k = 0;
    Limbs x = from_bytes(a, &m);
    const Limbs y = from_bytes(b, &k);
    if (m == 0) {
        dest = one_limb(0);
        return;
    }
    x.push_back(0);
    add(x.data(), x.data(), x.size(), y.data(), y.size());
    const size_t words = word_of(x, m) != 0 ? m + 1 : m;
    dest = to_bytes(x.data(), x.size(), words);
}

void z_Sub(BytesView a, BytesView b, Bytes& dest) {
    size_t na = 0;
    size_t nb = 0;
    Limbs x = from_bytes(a, &na);
    Limbs y = from_bytes(b, &nb);
    const size_t m = std::max(na, nb);
    if (x.size() < y.size()) x.resize(y.size());
    sub(x.data(), x.data(), x.size(), y.data(), y.size());
    truncate_words(x, m);  // the difference wraps to m limbs
    dest = to_bytes_trimmed(x.data(), x.size());
}

void z_MulBy2(BytesView x, Bytes& dest) {
    size_t n = 0;
    Limbs w = from_bytes(x, &n);
    if (n == 0) {
        dest = one_limb(0);
        return;
    }
    const size_t words = (word_of(w, n - 1) >> 31) != 0 ? n + 1 : n;
    w.push_back(0);
    lshift(w.data(), w.data(), w.size(), 1);
    dest = to_bytes(w.data(), w.size(), words);
}

void z_DivBy2(BytesView x, Bytes& quot, Bytes& rem) {
    Limbs w = from_bytes(x);
    Bytes r = one_limb(0);
    if (!w.empty()) {
        if (w[0] & 1) r = one_limb(1);
        rshift(w.data(), w.data(), w.size(), 1);
    }
    Bytes q = to_bytes_trimmed(w.data(), w.size());
    rem = std::move(r);
    quot = std::move(q);
}

}  // namespace zelph
