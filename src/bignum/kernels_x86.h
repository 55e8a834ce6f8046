// The x86-64 engine of the limb kernels (64-bit limbs, GCC or Clang).
//
// add_n / sub_n: the add-with-carry intrinsics for short runs, an unrolled
// ADC/SBB assembly loop from kAddSubAsmMinLimbs limbs (tuning.h). These need
// nothing beyond x86-64 itself.
//
// mul_1 / addmul_1 / submul_1 (the *_adx loops): MULX (BMI2) and the two
// independent carry chains of ADCX/ADOX (ADX), so the carry of the low halves
// and the carry of the accumulation run side by side. Only called on
// processors that have both (kernels.cpp chooses). The schoolbook product and
// square run their rows on these loops directly.
#pragma once

#include "bignum/kernels_engine.h"

#ifdef ZELPH_KERNELS_X86_64

#include <x86intrin.h>

#include "bignum/limbs.h"
#include "bignum/tuning.h"

namespace zelph::limbs::x86 {

// r[0 .. n) += a[0 .. n) * b, n >= 1; returns the carry limb.
inline limb_t addmul_1_loop(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t hi_prev, lo0, hi0, lo1, hi1;
    size_t quads = n / 4;
    size_t rest = n % 4;
    __asm__ volatile(
        "xor %k[hp], %k[hp]\n\t"  // hi_prev := 0; clears CF and OF
        "mov %[rest], %%rcx\n\t"  // mov, lea and jrcxz leave the flags alone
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
// chain runs on CF as in addmul_1_loop; the subtraction r - t - borrow runs on
// OF as r + ~t + (1 - borrow), so OF starts at 1 and means "no borrow". NOT,
// MOV and LEA leave both flags alone. As addmul_1_loop: the n % 4 odd limbs
// first, then four limbs a round (the division's inner loop).
inline limb_t submul_1_loop(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    limb_t hi_prev, lo0, hi0, lo1, hi1;
    size_t quads = n / 4;
    size_t rest = n % 4;
    __asm__ volatile(
        "mov $0x7fffffffffffffff, %[hp]\n\t"
        "add $1, %[hp]\n\t"  // OF := 1, CF := 0
        "mov $0, %k[hp]\n\t"
        "mov %[rest], %%rcx\n\t"
        "jrcxz 2f\n"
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
        "mov %[quads], %%rcx\n\t"
        "jrcxz 4f\n"
        "3:\n\t"
        "mulx (%[a]), %[lo0], %[hi0]\n\t"
        "mulx 8(%[a]), %[lo1], %[hi1]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "not %[lo0]\n\t"
        "adox (%[r]), %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "not %[lo1]\n\t"
        "adox 8(%[r]), %[lo1]\n\t"
        "mov %[lo1], 8(%[r])\n\t"
        "mulx 16(%[a]), %[lo0], %[hi0]\n\t"
        "mulx 24(%[a]), %[lo1], %[hp]\n\t"
        "adcx %[hi1], %[lo0]\n\t"
        "not %[lo0]\n\t"
        "adox 16(%[r]), %[lo0]\n\t"
        "mov %[lo0], 16(%[r])\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "not %[lo1]\n\t"
        "adox 24(%[r]), %[lo1]\n\t"
        "mov %[lo1], 24(%[r])\n\t"
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 4f\n\t"
        "jmp 3b\n"
        "4:\n\t"
        "mov $0, %k[lo0]\n\t"
        "adcx %[lo0], %[hp]\n\t"  // hp += CF
        "seto %b[lo0]\n\t"
        "xor $1, %k[lo0]\n\t"  // the final borrow, 1 - OF
        "add %[lo0], %[hp]\n\t"
        : [hp] "=&r"(hi_prev), [lo0] "=&q"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1),
          [a] "+r"(a), [r] "+r"(r), [rest] "+r"(rest), [quads] "+r"(quads)
        : "d"(b)
        : "rcx", "cc", "memory");
    return hi_prev;
}

// r[0 .. n) := a[0 .. n) * b, n >= 1; returns the high limb.
inline limb_t mul_1_loop(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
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
// r[0 .. 2n) := 2 r + sum a[i]^2 B^(2i), n >= 1, for r holding the cross
// products of a square (the result fits 2n limbs). The doubling runs on CF
// (ADCX of a limb to itself shifts the top bit of the limb below in), the
// squares on OF.
inline void sqr_diagonal_loop(limb_t* r, const limb_t* a, size_t n) noexcept {
    limb_t lo, hi, t0, t1;
    __asm__ volatile(
        "xor %k[lo], %k[lo]\n"  // CF := OF := 0
        "1:\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov (%[r]), %[t0]\n\t"
        "mov 8(%[r]), %[t1]\n\t"
        "adcx %[t0], %[t0]\n\t"
        "adcx %[t1], %[t1]\n\t"
        "adox %[lo], %[t0]\n\t"
        "adox %[hi], %[t1]\n\t"
        "mov %[t0], (%[r])\n\t"
        "mov %[t1], 8(%[r])\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 16(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [t0] "=&r"(t0), [t1] "=&r"(t1), [a] "+r"(a), [r] "+r"(r), "+c"(n)
        :
        : "rdx", "cc", "memory");
}

// The schoolbook product and square on the loops above, without a dispatch
// per row (kernels.cpp; the arguments as mul_basecase / sqr_basecase).
inline void mul_basecase_adx(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) noexcept {
    r[an] = mul_1_loop(r, a, an, b[0]);
    for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1_loop(r + j, a, an, b[j]);
}

inline void sqr_basecase_adx(limb_t* r, const limb_t* a, size_t n) noexcept {
    // Cross products a[i] a[j], i < j, once: row i adds a[i] * a[i+1 .. n).
    r[0] = 0;
    r[2 * n - 1] = 0;
    if (n > 1) {
        r[n] = mul_1_loop(r + 1, a + 1, n - 1, a[0]);
        for (size_t i = 1; i + 1 < n; ++i)
            r[n + i] = addmul_1_loop(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    sqr_diagonal_loop(r, a, n);
}

// r := a + b (or a - b) over n >= 1 limbs with one carry chain; DEC and LEA
// leave the carry flag alone between the limbs. Returns the carry out.
#define ZELPH_ADDSUB_N_ASM(OP)                                                                      \
    limb_t c;                                                                                       \
    size_t quads = n / 4, rest = n % 4;                                                             \
    limb_t t0, t1;                                                                                  \
    __asm__ volatile(                                                                               \
        "clc\n\t"                                                                                   \
        "test %[rest], %[rest]\n\t"                                                                 \
        "jz 2f\n"                                                                                   \
        "1:\n\t"                                                                                    \
        "mov (%[a]), %[t0]\n\t" OP                                                                  \
        " (%[b]), %[t0]\n\t"                                                                        \
        "mov %[t0], (%[r])\n\t"                                                                     \
        "lea 8(%[a]), %[a]\n\tlea 8(%[b]), %[b]\n\tlea 8(%[r]), %[r]\n\t"                           \
        "dec %[rest]\n\t"                                                                           \
        "jnz 1b\n"                                                                                  \
        "2:\n\t"                                                                                    \
        "inc %[quads]\n\t" /* keeps CF; quads + 1 > 0 */                                            \
        "dec %[quads]\n\t"                                                                          \
        "jz 4f\n"                                                                                   \
        "3:\n\t"                                                                                    \
        "mov (%[a]), %[t0]\n\tmov 8(%[a]), %[t1]\n\t" OP " (%[b]), %[t0]\n\t" OP                    \
        " 8(%[b]), %[t1]\n\t"                                                                       \
        "mov %[t0], (%[r])\n\tmov %[t1], 8(%[r])\n\t"                                               \
        "mov 16(%[a]), %[t0]\n\tmov 24(%[a]), %[t1]\n\t" OP " 16(%[b]), %[t0]\n\t" OP               \
        " 24(%[b]), %[t1]\n\t"                                                                      \
        "mov %[t0], 16(%[r])\n\tmov %[t1], 24(%[r])\n\t"                                            \
        "lea 32(%[a]), %[a]\n\tlea 32(%[b]), %[b]\n\tlea 32(%[r]), %[r]\n\t"                        \
        "dec %[quads]\n\t"                                                                          \
        "jnz 3b\n"                                                                                  \
        "4:\n\t"                                                                                    \
        "mov $0, %k[t0]\n\t"                                                                        \
        "adc $0, %k[t0]\n\t"                                                                        \
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [rest] "+r"(rest), \
          [quads] "+r"(quads)                                                                       \
        :                                                                                           \
        : "cc", "memory");                                                                          \
    c = t0;                                                                                         \
    return c

inline limb_t add_n_asm(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    ZELPH_ADDSUB_N_ASM("adc");
}
inline limb_t sub_n_asm(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    ZELPH_ADDSUB_N_ASM("sbb");
}
#undef ZELPH_ADDSUB_N_ASM

inline limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    if (n >= kAddSubAsmMinLimbs) return add_n_asm(r, a, b, n);
    unsigned char c = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned long long s;
        c = _addcarry_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
}

inline limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    if (n >= kAddSubAsmMinLimbs) return sub_n_asm(r, a, b, n);
    unsigned char c = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned long long s;
        c = _subborrow_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
}

inline limb_t mul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    return n == 0 ? 0 : mul_1_loop(r, a, n, b);
}

inline limb_t addmul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    return n == 0 ? 0 : addmul_1_loop(r, a, n, b);
}

inline limb_t submul_1_adx(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    return n == 0 ? 0 : submul_1_loop(r, a, n, b);
}

}  // namespace zelph::limbs::x86

#endif  // ZELPH_KERNELS_X86_64
