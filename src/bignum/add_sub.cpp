// Comparison, zero and parity tests, addition, subtraction, doubling and
// halving of huge integers held as register bytes.
//
// Only whole 32-bit limbs count; an operand without one is zero. The tests
// read the register bytes in place; the arithmetic converts each operand once
// into machine limbs and the result once back into bytes.
#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/limbs.h"
#include "bignum/natural.h"

namespace zelph {

namespace {

using namespace limbs;

// The 32-bit register word i of a limb array that holds it.
uint32_t word_at(const limb_t* a, size_t i) noexcept {
    return static_cast<uint32_t>(a[i / kWordsPerLimb] >> (32 * (i % kWordsPerLimb)));
}

// Clears the bits of the n-limb array a at and above 32-bit word `words`.
void truncate_words(limb_t* a, size_t n, size_t words) noexcept {
    const size_t k = words / kWordsPerLimb;
    if (k >= n) return;
    if (words % kWordsPerLimb != 0) {
        a[k] &= 0xFFFFFFFFu;
        std::fill(a + k + 1, a + n, limb_t(0));
    } else {
        std::fill(a + k, a + n, limb_t(0));
    }
}

}  // namespace

int z_IsLess(BytesView a, BytesView b) noexcept {
    return words_less(a, significant_words(a), b, significant_words(b)) ? 1 : 0;
}

int z_IsZero(BytesView x) noexcept { return significant_words(x) == 0 ? 1 : 0; }

int z_IsOdd(BytesView x) noexcept {
    // The parity is the lowest bit of the first byte, whatever the length:
    // a register of 1 to 3 bytes has a parity although the arithmetic, which
    // reads whole limbs, takes it for zero.
    if (x.empty()) return 1;  // no first byte: the byte reader's all-ones value
    return byte_at(x, 0) & 1;
}

void z_Add(BytesView a, BytesView b, Bytes& dest) {
    if (a.size() / 4 < b.size() / 4) std::swap(a, b);
    const size_t m = a.size() / 4;
    if (m == 0) {
        dest = one_limb(0);
        return;
    }
    // a's limbs with room for the carry, then b's limbs; the sum in place.
    const size_t xn = limbs_for_bytes(a.size());
    const size_t yn = limbs_for_bytes(b.size());
    const auto block = limb_buffer(xn + 1 + yn);
    limb_t* const x = block.get();
    limb_t* const y = x + xn + 1;
    load_bytes(x, a);
    x[xn] = 0;
    load_bytes(y, b);
    add(x, x, xn + 1, y, yn);
    const size_t words = word_at(x, m) != 0 ? m + 1 : m;
    dest = to_bytes(x, xn + 1, words);
}

void z_Sub(BytesView a, BytesView b, Bytes& dest) {
    const size_t m = std::max(a.size() / 4, b.size() / 4);
    const size_t xn = std::max(limbs_for_bytes(a.size()), limbs_for_bytes(b.size()));
    const size_t yn = limbs_for_bytes(b.size());
    const auto block = limb_buffer(xn + yn);
    limb_t* const x = block.get();
    limb_t* const y = x + xn;
    const size_t an = limbs_for_bytes(a.size());
    load_bytes(x, a);
    std::fill(x + an, x + xn, limb_t(0));  // a extended to b's length
    load_bytes(y, b);
    sub(x, x, xn, y, yn);
    truncate_words(x, xn, m);  // the difference wraps to m limbs
    dest = to_bytes_trimmed(x, xn);
}

void z_MulBy2(BytesView x, Bytes& dest) {
    const size_t n = x.size() / 4;
    if (n == 0) {
        dest = one_limb(0);
        return;
    }
    const size_t wn = limbs_for_bytes(x.size());
    const auto block = limb_buffer(wn + 1);
    limb_t* const w = block.get();
    load_bytes(w, x);
    w[wn] = 0;
    const size_t words = (word_at(w, n - 1) >> 31) != 0 ? n + 1 : n;
    lshift(w, w, wn + 1, 1);
    dest = to_bytes(w, wn + 1, words);
}

void z_DivBy2(BytesView x, Bytes& quot, Bytes& rem) {
    Natural w = Natural::from_register(x);
    Bytes r = one_limb(w.is_odd() ? 1 : 0);
    if (!w.is_zero()) {
        rshift(w.data(), w.data(), w.size(), 1);
        w.set_size(w.size());
    }
    Bytes q = w.to_register();
    rem = std::move(r);
    quot = std::move(q);
}

}  // namespace zelph
