// Linear limb kernels and the conversion between register bytes and machine
// limbs.
//
// The loops are written so that the compiler sees one carry chain per loop;
// on x86-64 the add/sub chains use the add-with-carry intrinsics, elsewhere a
// portable two-compare form.
#include <algorithm>
#include <bit>
#include <cstring>

#include "bignum/limbs.h"

#if defined(__x86_64__) && !defined(ZELPH_LIMB32)
#include <x86intrin.h>
#define ZELPH_ADC64 1
#endif

namespace zelph::limbs {

namespace {

// The 32-bit register word i of the limb array a (which must hold it).
inline uint32_t word_at(const limb_t* a, size_t i) noexcept {
    if constexpr (kWordsPerLimb == 1) {
        return static_cast<uint32_t>(a[i]);
    } else {
        return static_cast<uint32_t>(a[i / 2] >> (32 * (i % 2)));
    }
}

inline limb_t addc(limb_t a, limb_t b, limb_t& carry) noexcept {
    const limb_t s = a + b;
    const limb_t c1 = s < a;
    const limb_t r = s + carry;
    const limb_t c2 = r < s;
    carry = c1 | c2;
    return r;
}

inline limb_t subb(limb_t a, limb_t b, limb_t& borrow) noexcept {
    const limb_t d = a - b;
    const limb_t b1 = a < b;
    const limb_t r = d - borrow;
    const limb_t b2 = d < borrow;
    borrow = b1 | b2;
    return r;
}

}  // namespace

// ---- Conversion at the register boundary -------------------------------------

Limbs from_bytes(BytesView s, size_t* words_out) {
    const size_t words = s.size() / 4;
    if (words_out != nullptr) *words_out = words;
    Limbs out((words + kWordsPerLimb - 1) / kWordsPerLimb);
    if constexpr (std::endian::native == std::endian::little) {
        if (words != 0) std::memcpy(out.data(), s.data(), words * 4);
    } else {
        for (size_t i = 0; i < words; ++i) {
            const limb_t w = load_le32(s.data() + 4 * i);
            out[i / kWordsPerLimb] |= w << (32 * (i % kWordsPerLimb));
        }
    }
    return out;
}

Bytes to_bytes(const limb_t* a, size_t n, size_t words) {
    Bytes out(words * 4, '\0');
    const size_t have = std::min(words, n * kWordsPerLimb);
    if constexpr (std::endian::native == std::endian::little) {
        if (have != 0) std::memcpy(out.data(), a, have * 4);
    } else {
        for (size_t i = 0; i < have; ++i) store_le32(out.data() + 4 * i, word_at(a, i));
    }
    return out;
}

Bytes to_bytes_trimmed(const limb_t* a, size_t n) {
    n = normalized_size(a, n);
    size_t words = n * kWordsPerLimb;
    if (kWordsPerLimb == 2 && n != 0 && (a[n - 1] >> 32) == 0) --words;
    return to_bytes(a, n, std::max<size_t>(words, 1));
}

size_t normalized_size(const limb_t* a, size_t n) noexcept {
    while (n != 0 && a[n - 1] == 0) --n;
    return n;
}

// ---- Linear kernels ------------------------------------------------------------

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
#ifdef ZELPH_ADC64
    unsigned char c = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned long long s;
        c = _addcarry_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
#else
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = addc(a[i], b[i], c);
    return c;
#endif
}

limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
#ifdef ZELPH_ADC64
    unsigned char c = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned long long s;
        c = _subborrow_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
#else
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) r[i] = subb(a[i], b[i], c);
    return c;
#endif
}

limb_t add_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    size_t i = 0;
    for (; i < n; ++i) {
        const limb_t s = a[i] + b;
        r[i] = s;
        if (s >= b) {  // no carry: the rest is a copy
            ++i;
            if (r != a) std::copy(a + i, a + n, r + i);
            return 0;
        }
        b = 1;
    }
    return n == 0 ? b : 1;
}

limb_t sub_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    size_t i = 0;
    for (; i < n; ++i) {
        const limb_t x = a[i];
        r[i] = x - b;
        if (x >= b) {
            ++i;
            if (r != a) std::copy(a + i, a + n, r + i);
            return 0;
        }
        b = 1;
    }
    return n == 0 ? b : 1;
}

limb_t add(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = add_n(r, a, b, bn);
    return add_1(r + bn, a + bn, an - bn, c);
}

limb_t sub(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    const limb_t c = sub_n(r, a, b, bn);
    return sub_1(r + bn, a + bn, an - bn, c);
}

limb_t lshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    const unsigned back = kLimbBits - cnt;
    const limb_t out = a[n - 1] >> back;
    for (size_t i = n - 1; i > 0; --i) r[i] = (a[i] << cnt) | (a[i - 1] >> back);
    r[0] = a[0] << cnt;
    return out;
}

limb_t rshift(limb_t* r, const limb_t* a, size_t n, unsigned cnt) noexcept {
    const unsigned back = kLimbBits - cnt;
    const limb_t out = a[0] << back;
    for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> cnt) | (a[i + 1] << back);
    r[n - 1] = a[n - 1] >> cnt;
    return out;
}

int cmp(const limb_t* a, const limb_t* b, size_t n) noexcept {
    while (n != 0) {
        --n;
        if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
    }
    return 0;
}

limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + r[i] + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        const limb_t lo = static_cast<limb_t>(p);
        const limb_t x = r[i];
        r[i] = x - lo;
        c = static_cast<limb_t>(p >> kLimbBits) + (x < lo);
    }
    return c;
}

}  // namespace zelph::limbs
