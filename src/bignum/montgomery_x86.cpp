// Fixed-size Montgomery products with MULX/ADCX/ADOX (montgomery_x86.h).
//
// A product is n rows t[i .. i + n) += a * b[i] of n limbs each, a REDC
// (Montgomery 1985; Handbook of Applied Cryptography 14.32) n rows
// t[i .. i + n) += m * u with u = t[i] * minv, which clears t[i]; the carry of
// each REDC row is kept in the limb it cleared and all of them are added at
// the end, t[n .. 2n) + t[0 .. n), followed by at most one subtraction of m.
// Inside a row the assembler repeats (.rept) the two-limb step n / 2 times,
// so the offsets are constants and neither carry chain is broken by a loop
// counter; the row loop around it is an ordinary DEC/JNZ once both chains
// have been folded into the row's last limb.
#include "bignum/montgomery_x86.h"

#ifdef ZELPH_KERNELS_X86_64

#include <array>
#include <cstring>
#include <utility>

#include "bignum/kernels_x86.h"

namespace zelph::limbs::x86 {

namespace {

// One row: t[0 .. n) += src[0 .. n) * rdx, leaving the carry limb in hp.
// CF carries the high halves into the next limb, OF the sums into t.
#define ZELPH_MONT_ROW(SRC)              \
    "xor %k[hp], %k[hp]\n\t"             \
    ".set zelph_off, 0\n\t"              \
    ".rept %c[half]\n\t"                 \
    "mulx zelph_off(%[" SRC              \
    "]), %[lo0], %[hi0]\n\t"             \
    "adcx %[hp], %[lo0]\n\t"             \
    "adox zelph_off(%[t]), %[lo0]\n\t"   \
    "mov %[lo0], zelph_off(%[t])\n\t"    \
    "mulx zelph_off+8(%[" SRC            \
    "]), %[lo1], %[hp]\n\t"              \
    "adcx %[hi0], %[lo1]\n\t"            \
    "adox zelph_off+8(%[t]), %[lo1]\n\t" \
    "mov %[lo1], zelph_off+8(%[t])\n\t"  \
    ".set zelph_off, zelph_off+16\n\t"   \
    ".endr\n\t"                          \
    "mov $0, %k[lo0]\n\t"                \
    "adcx %[lo0], %[hp]\n\t"             \
    "adox %[lo0], %[hp]\n\t"

// t[0 .. 2N) := a * b, a and b of N limbs.
template <size_t N>
inline void mul_rows(limb_t* t, const limb_t* a, const limb_t* b) noexcept {
    std::memset(t, 0, N * sizeof(limb_t));
    limb_t lo0, hi0, lo1, hp;
    size_t rows = N;
    __asm__ volatile(
        "1:\n\t"
        "mov (%[b]), %%rdx\n\t" ZELPH_MONT_ROW("a") "mov %[hp], %c[top](%[t])\n\t"
                                                     "lea 8(%[t]), %[t]\n\t"
                                                     "lea 8(%[b]), %[b]\n\t"
                                                     "dec %[rows]\n\t"
                                                     "jnz 1b\n\t"
        : [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hp] "=&r"(hp), [t] "+r"(t), [b] "+r"(b),
          [rows] "+r"(rows)
        : [a] "r"(a), [half] "i"(N / 2), [top] "i"(N * sizeof(limb_t))
        : "rdx", "cc", "memory");
}

// REDC rows over t[0 .. 2N): afterwards t[N .. 2N) + t[0 .. N) is t / B^N.
template <size_t N>
inline void redc_rows(limb_t* t, const limb_t* m, limb_t minv) noexcept {
    limb_t lo0, hi0, lo1, hp;
    size_t rows = N;
    __asm__ volatile(
        "1:\n\t"
        "mov (%[t]), %%rdx\n\t"
        "imul %[minv], %%rdx\n\t" ZELPH_MONT_ROW("m") "mov %[hp], (%[t])\n\t"
                                                       "lea 8(%[t]), %[t]\n\t"
                                                       "dec %[rows]\n\t"
                                                       "jnz 1b\n\t"
        : [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hp] "=&r"(hp), [t] "+r"(t), [rows] "+r"(rows)
        : [m] "r"(m), [minv] "r"(minv), [half] "i"(N / 2)
        : "rdx", "cc", "memory");
}

#undef ZELPH_MONT_ROW

// t[0 .. 2N) := a * a: the cross products a[i] a[j], i < j, once (rows of
// the single-limb loops, each row's carry into the next fresh limb), then
// doubled with the diagonal squares added in one unrolled pass (CF doubles,
// OF adds the squares).
template <size_t N>
inline void sqr_rows(limb_t* t, const limb_t* a) noexcept {
    t[0] = 0;
    t[2 * N - 1] = 0;
    t[N] = mul_1_loop(t + 1, a + 1, N - 1, a[0]);
    for (size_t i = 1; i + 1 < N; ++i) t[N + i] = addmul_1_loop(t + 2 * i + 1, a + i + 1, N - 1 - i, a[i]);
    limb_t lo, hi, x0, x1;
    __asm__ volatile(
        "xor %k[lo], %k[lo]\n\t"
        ".set zelph_off, 0\n\t"
        ".rept %c[n]\n\t"
        "mov zelph_off(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov 2*zelph_off(%[t]), %[x0]\n\t"
        "mov 2*zelph_off+8(%[t]), %[x1]\n\t"
        "adcx %[x0], %[x0]\n\t"
        "adcx %[x1], %[x1]\n\t"
        "adox %[lo], %[x0]\n\t"
        "adox %[hi], %[x1]\n\t"
        "mov %[x0], 2*zelph_off(%[t])\n\t"
        "mov %[x1], 2*zelph_off+8(%[t])\n\t"
        ".set zelph_off, zelph_off+8\n\t"
        ".endr\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1)
        : [a] "r"(a), [t] "r"(t), [n] "i"(N)
        : "rdx", "cc", "memory");
}

// r := t / B^N mod m after redc_rows: the carries added, then below m.
template <size_t N>
inline void redc_finish(limb_t* r, const limb_t* t, const limb_t* m) noexcept {
    const limb_t cy = add_n(r, t + N, t, N);
    if (cy != 0 || limbs::cmp(r, m, N) >= 0) sub_n(r, r, m, N);
}

template <size_t N>
void mont_mul(limb_t* r, const limb_t* x, const limb_t* y, const limb_t* m, limb_t minv, limb_t* t) noexcept {
    mul_rows<N>(t, x, y);
    redc_rows<N>(t, m, minv);
    redc_finish<N>(r, t, m);
}

template <size_t N>
void mont_sqr(limb_t* r, const limb_t* x, const limb_t* m, limb_t minv, limb_t* t) noexcept {
    sqr_rows<N>(t, x);
    redc_rows<N>(t, m, minv);
    redc_finish<N>(r, t, m);
}

template <size_t... I>
constexpr auto make_table(std::index_sequence<I...>) noexcept {
    return std::array<FixedMontgomery, sizeof...(I)>{
        FixedMontgomery{&mont_mul<4 * (I + 1)>, &mont_sqr<4 * (I + 1)>}...};
}

constexpr auto kTable = make_table(std::make_index_sequence<kFixedMontgomeryMaxLimbs / 4>());

}  // namespace

const FixedMontgomery* fixed_montgomery(size_t n) noexcept {
    if (n == 0 || n % 4 != 0 || n > kFixedMontgomeryMaxLimbs) return nullptr;
    return &kTable[n / 4 - 1];
}

}  // namespace zelph::limbs::x86

#endif  // ZELPH_KERNELS_X86_64
