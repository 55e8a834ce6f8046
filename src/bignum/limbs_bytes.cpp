// Conversion between register bytes (32-bit little-endian limbs) and machine
// limbs. On little-endian machines both forms have the same bytes, so the
// conversion is a copy.
#include <algorithm>
#include <bit>
#include <cstring>

#include "bignum/limbs.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace zelph::limbs {

namespace {

// The 32-bit register word i of the limb array a (which must hold it).
[[maybe_unused]] inline uint32_t word_at(const limb_t* a, size_t i) noexcept {
    if constexpr (kWordsPerLimb == 1) {
        return static_cast<uint32_t>(a[i]);
    } else {
        return static_cast<uint32_t>(a[i / 2] >> (32 * (i % 2)));
    }
}

// memcpy for the register boundary. Some C libraries copy mid-sized blocks
// (a few KB) with "rep movsb", which is many times slower than vector moves
// on some processors and virtual machines; the 16-byte SSE2 loop below is
// never turned back into a library call.
[[maybe_unused]] inline void copy_bytes(void* dst, const void* src, size_t n) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    auto* d = static_cast<char*>(dst);
    const auto* p = static_cast<const char*>(src);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (i < n) std::memcpy(d + i, p + i, n - i);
#else
    // An empty limb array may have no storage at all (a null pointer), and
    // memcpy's pointers must be valid even for a count of 0.
    if (n != 0) std::memcpy(dst, src, n);
#endif
}

}  // namespace

size_t significant_words(BytesView s) noexcept {
    size_t w = s.size() / 4;
    while (w > 0 && load_le32(s.data() + 4 * (w - 1)) == 0) --w;
    return w;
}

bool words_less(BytesView x, size_t xw, BytesView y, size_t yw) noexcept {
    if (xw != yw) return xw < yw;
    for (size_t i = xw; i-- > 0;) {
        const uint32_t a = load_le32(x.data() + 4 * i);
        const uint32_t b = load_le32(y.data() + 4 * i);
        if (a != b) return a < b;
    }
    return false;
}

void load_bytes(limb_t* out, BytesView s) noexcept {
    const size_t words = s.size() / 4;
    const size_t n = limbs_for_bytes(s.size());
    if (n == 0) return;
    out[n - 1] = 0;  // the half limb above an odd word count
    if constexpr (std::endian::native == std::endian::little) {
        copy_bytes(out, s.data(), words * 4);
    } else {
        std::fill(out, out + n, limb_t(0));
        for (size_t i = 0; i < words; ++i) {
            const limb_t w = load_le32(s.data() + 4 * i);
            out[i / kWordsPerLimb] |= w << (32 * (i % kWordsPerLimb));
        }
    }
}

Limbs from_bytes(BytesView s, size_t* words_out) {
    if (words_out != nullptr) *words_out = s.size() / 4;
    Limbs out(limbs_for_bytes(s.size()));
    load_bytes(out.data(), s);
    return out;
}

namespace {

// The 32-bit words of a trimmed: no zero word on top, at least one.
size_t trimmed_words(const limb_t* a, size_t& n) noexcept {
    n = normalized_size(a, n);
    size_t words = n * kWordsPerLimb;
    if (kWordsPerLimb == 2 && n != 0 && (a[n - 1] >> 32) == 0) --words;
    return std::max<size_t>(words, 1);
}

// The first `words` words of a (n limbs, zero above) into out.
void store_words(char* out, const limb_t* a, size_t n, size_t words) noexcept {
    const size_t have = std::min(words, n * kWordsPerLimb);
    if constexpr (std::endian::native == std::endian::little) {
        copy_bytes(out, a, have * 4);
    } else {
        for (size_t i = 0; i < have; ++i) store_le32(out + 4 * i, word_at(a, i));
    }
    if (words > have) std::memset(out + have * 4, 0, (words - have) * 4);
}

}  // namespace

Bytes to_bytes(const limb_t* a, size_t n, size_t words) {
    Bytes out(words * 4, '\0');
    store_words(out.data(), a, n, words);
    return out;
}

Bytes to_bytes_trimmed(const limb_t* a, size_t n) {
    const size_t words = trimmed_words(a, n);
    return to_bytes(a, n, words);
}

size_t trimmed_bytes(const limb_t* a, size_t n) noexcept { return 4 * trimmed_words(a, n); }

bool fits_in_place(const Bytes& dst, size_t bytes) noexcept {
    return dst.capacity() >= bytes && dst.capacity() / 2 <= bytes;
}

void store_trimmed(Bytes& dst, const limb_t* a, size_t n) noexcept {
    const size_t words = trimmed_words(a, n);
    dst.resize(words * 4);  // within the capacity: no allocation
    store_words(dst.data(), a, n, words);
}

void assign_trimmed(Bytes& dst, const limb_t* a, size_t n) {
    const size_t words = trimmed_words(a, n);  // n becomes the significant limbs
    if (fits_in_place(dst, words * 4)) {
        dst.resize(words * 4);  // within the capacity: no allocation
        store_words(dst.data(), a, n, words);
    } else {
        dst = to_bytes(a, n, words);
    }
}

}  // namespace zelph::limbs
