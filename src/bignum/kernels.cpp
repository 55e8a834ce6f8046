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

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(ZELPH_LIMB32)
#include <cpuid.h>
#include <x86intrin.h>
#define ZELPH_ADC64 1
#if defined(__GNUC__)
#define ZELPH_MULX_ASM 1
#endif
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

[[maybe_unused]] inline limb_t addc(limb_t a, limb_t b, limb_t& carry) noexcept {
    const limb_t s = a + b;
    const limb_t c1 = s < a;
    const limb_t r = s + carry;
    const limb_t c2 = r < s;
    carry = c1 | c2;
    return r;
}

[[maybe_unused]] inline limb_t subb(limb_t a, limb_t b, limb_t& borrow) noexcept {
    const limb_t d = a - b;
    const limb_t b1 = a < b;
    const limb_t r = d - borrow;
    const limb_t b2 = d < borrow;
    borrow = b1 | b2;
    return r;
}

#ifdef ZELPH_MULX_ASM
// The product loops below use MULX (BMI2) and the two independent carry
// chains of ADCX/ADOX (ADX) when the processor has them: the carry of the
// low halves and the carry of the accumulation then run side by side.
bool cpu_has_mulx_adx() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}

const bool kCpuMulxAdx = cpu_has_mulx_adx();
bool use_mulx_adx = kCpuMulxAdx;

// r[0 .. n) += a[0 .. n) * b, n >= 1; returns the carry limb.
limb_t addmul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t hi_prev, lo0, hi0, lo1, hi1;
    size_t quads = n / 4;
    size_t rest = n % 4;
    __asm__ volatile(
        "xor %k[hp], %k[hp]\n\t"  // hi_prev := 0; clears CF and OF
        "mov %[rest], %%rcx\n\t"   // mov, lea and jrcxz leave the flags alone
        "jrcxz 2f\n"
        "1:\n\t"
        "mulx (%[a]), %[lo0], %[hi0]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "adox (%[r]), %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "mov %[hi0], %[hp]\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 8(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov %[quads], %%rcx\n\t"
        "jrcxz 4f\n"
        "3:\n\t"
        "mulx (%[a]), %[lo0], %[hi0]\n\t"
        "mulx 8(%[a]), %[lo1], %[hi1]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "adox (%[r]), %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "adox 8(%[r]), %[lo1]\n\t"
        "mov %[lo1], 8(%[r])\n\t"
        "mulx 16(%[a]), %[lo0], %[hi0]\n\t"
        "mulx 24(%[a]), %[lo1], %[hp]\n\t"
        "adcx %[hi1], %[lo0]\n\t"
        "adox 16(%[r]), %[lo0]\n\t"
        "mov %[lo0], 16(%[r])\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "adox 24(%[r]), %[lo1]\n\t"
        "mov %[lo1], 24(%[r])\n\t"
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 4f\n\t"
        "jmp 3b\n"
        "4:\n\t"
        "mov $0, %k[lo0]\n\t"
        "adcx %[lo0], %[hp]\n\t"
        "adox %[lo0], %[hp]\n\t"
        : [hp] "=&r"(hi_prev), [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1),
          [a] "+r"(a), [r] "+r"(r), [rest] "+r"(rest), [quads] "+r"(quads)
        : "d"(b)
        : "rcx", "cc", "memory");
    return hi_prev;
}

// r[0 .. n) -= a[0 .. n) * b, n >= 1; returns the borrow limb. The product
// chain runs on CF as in addmul_1_adx; the subtraction r - t - borrow runs on
// OF as r + ~t + (1 - borrow), so OF starts at 1 and means "no borrow".
limb_t submul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t hi_prev, lo0, hi0;
    __asm__ volatile(
        "mov $0x7fffffffffffffff, %[hp]\n\t"
        "add $1, %[hp]\n\t"  // OF := 1, CF := 0
        "mov $0, %k[hp]\n"
        "1:\n\t"
        "mulx (%[a]), %[lo0], %[hi0]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "not %[lo0]\n\t"
        "adox (%[r]), %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "mov %[hi0], %[hp]\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 8(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov $0, %k[lo0]\n\t"
        "adcx %[lo0], %[hp]\n\t"  // hp += CF
        "seto %b[lo0]\n\t"
        "xor $1, %k[lo0]\n\t"     // the final borrow, 1 - OF
        "add %[lo0], %[hp]\n\t"
        : [hp] "=&r"(hi_prev), [lo0] "=&q"(lo0), [hi0] "=&r"(hi0), [a] "+r"(a), [r] "+r"(r), "+c"(n)
        : "d"(b)
        : "cc", "memory");
    return hi_prev;
}

// r[0 .. n) := a[0 .. n) * b, n >= 1; returns the high limb.
limb_t mul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t hi_prev, lo0, hi0;
    __asm__ volatile(
        "xor %k[hp], %k[hp]\n"
        "1:\n\t"
        "mulx (%[a]), %[lo0], %[hi0]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "mov %[hi0], %[hp]\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 8(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov $0, %k[lo0]\n\t"
        "adcx %[lo0], %[hp]\n\t"
        : [hp] "=&r"(hi_prev), [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [a] "+r"(a), [r] "+r"(r), "+c"(n)
        : "d"(b)
        : "cc", "memory");
    return hi_prev;
}
#endif

#ifdef ZELPH_MULX_ASM
// r := a + b (or a - b) over n >= 1 limbs with one carry chain; DEC and LEA
// leave the carry flag alone between the limbs. Returns the carry out.
#define ZELPH_ADDSUB_N_ASM(OP)                                          \
    limb_t c;                                                           \
    size_t quads = n / 4, rest = n % 4;                                  \
    limb_t t0, t1;                                                      \
    __asm__ volatile(                                                   \
        "clc\n\t"                                                       \
        "test %[rest], %[rest]\n\t"                                     \
        "jz 2f\n"                                                       \
        "1:\n\t"                                                        \
        "mov (%[a]), %[t0]\n\t" OP " (%[b]), %[t0]\n\t"                  \
        "mov %[t0], (%[r])\n\t"                                         \
        "lea 8(%[a]), %[a]\n\tlea 8(%[b]), %[b]\n\tlea 8(%[r]), %[r]\n\t" \
        "dec %[rest]\n\t"                                               \
        "jnz 1b\n"                                                      \
        "2:\n\t"                                                        \
        "inc %[quads]\n\t" /* keeps CF; quads + 1 > 0 */                \
        "dec %[quads]\n\t"                                              \
        "jz 4f\n"                                                       \
        "3:\n\t"                                                        \
        "mov (%[a]), %[t0]\n\tmov 8(%[a]), %[t1]\n\t"                     \
        OP " (%[b]), %[t0]\n\t" OP " 8(%[b]), %[t1]\n\t"                  \
        "mov %[t0], (%[r])\n\tmov %[t1], 8(%[r])\n\t"                     \
        "mov 16(%[a]), %[t0]\n\tmov 24(%[a]), %[t1]\n\t"                  \
        OP " 16(%[b]), %[t0]\n\t" OP " 24(%[b]), %[t1]\n\t"               \
        "mov %[t0], 16(%[r])\n\tmov %[t1], 24(%[r])\n\t"                  \
        "lea 32(%[a]), %[a]\n\tlea 32(%[b]), %[b]\n\tlea 32(%[r]), %[r]\n\t" \
        "dec %[quads]\n\t"                                              \
        "jnz 3b\n"                                                      \
        "4:\n\t"                                                        \
        "mov $0, %k[t0]\n\t"                                            \
        "adc $0, %k[t0]\n\t"                                            \
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), \
          [rest] "+r"(rest), [quads] "+r"(quads)                        \
        :                                                               \
        : "cc", "memory");                                              \
    c = t0;                                                             \
    return c

limb_t add_n_asm(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept { ZELPH_ADDSUB_N_ASM("adc"); }
limb_t sub_n_asm(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept { ZELPH_ADDSUB_N_ASM("sbb"); }
#undef ZELPH_ADDSUB_N_ASM
#endif

// memcpy for the register boundary. Some C libraries copy mid-sized blocks
// (a few KB) with "rep movsb", which is many times slower than vector moves
// on some processors and virtual machines; the 16-byte SSE2 loop below is
// never turned back into a library call.
inline void copy_bytes(void* dst, const void* src, size_t n) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    auto* d = static_cast<char*>(dst);
    const auto* p = static_cast<const char*>(src);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (i < n) std::memcpy(d + i, p + i, n - i);
#else
    // An empty limb array may have no storage at all (a null pointer), and
    // memcpy's pointers must be valid even for a count of 0.
    if (n != 0) std::memcpy(dst, src, n);
#endif
}

}  // namespace

bool select_product_loops(bool fast) noexcept {
#ifdef ZELPH_MULX_ASM
    use_mulx_adx = fast && kCpuMulxAdx;
    return use_mulx_adx;
#else
    (void)fast;
    return false;
#endif
}

// ---- Conversion at the register boundary -------------------------------------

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

Bytes to_bytes(const limb_t* a, size_t n, size_t words) {
    Bytes out(words * 4, '\0');
    const size_t have = std::min(words, n * kWordsPerLimb);
    if constexpr (std::endian::native == std::endian::little) {
        copy_bytes(out.data(), a, have * 4);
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
#ifdef ZELPH_MULX_ASM
    if (n >= 8) return add_n_asm(r, a, b, n);
#endif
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
#ifdef ZELPH_MULX_ASM
    if (n >= 8) return sub_n_asm(r, a, b, n);
#endif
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
#ifdef ZELPH_MULX_ASM
    if (use_mulx_adx && n != 0) return mul_1_adx(r, a, n, b);
#endif
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
#ifdef ZELPH_MULX_ASM
    if (use_mulx_adx && n != 0) return addmul_1_adx(r, a, n, b);
#endif
    limb_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const dlimb_t p = dlimb_t(a[i]) * b + r[i] + c;
        r[i] = static_cast<limb_t>(p);
        c = static_cast<limb_t>(p >> kLimbBits);
    }
    return c;
}

limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
#ifdef ZELPH_MULX_ASM
    if (use_mulx_adx && n != 0) return submul_1_adx(r, a, n, b);
#endif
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
