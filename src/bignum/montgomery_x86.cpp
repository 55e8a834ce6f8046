// Fixed-size Montgomery products with MULX/ADCX/ADOX (montgomery_x86.h).
//
// x y / B^n mod m is a full product t = x y of 2n limbs, then REDC
// (Montgomery 1985; Handbook of Applied Cryptography 14.32): n rows
// t[i .. i + n] += m u with u = t[i] minv, each clearing t[i], and at most
// one subtraction of m from t[n .. 2n). The product is n rows
// t[i .. i + n) += x y[i]; a square adds each cross product x[i] x[j], i < j,
// once, then doubles the sum and adds the squares x[i]^2 in one pass.
//
// Inside a row the assembler repeats (.rept) the two-limb step n / 2 times:
// the offsets are constants and no loop counter breaks the two carry chains
// (CF for the high halves, OF for the accumulation). The row loop around it
// is DEC/JNZ once both chains are folded into the row's last limb.
#include "bignum/montgomery_x86.h"

#ifdef ZELPH_KERNELS_X86_64

#include <array>
#include <cstring>
#include <utility>

#include "bignum/kernels_x86.h"
#include "bignum/tuning.h"

namespace zelph::limbs::x86 {

namespace {

// Two-limb steps of a row t[j] += src[j] * rdx from byte offset zelph_off,
// the carry limb of the step before in hp; CF carries the high halves into
// the next limb, OF the sums into t.
#define ZELPH_MONT_PAIRS(SRC, COUNT)     \
    ".rept " COUNT                       \
    "\n\t"                               \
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
    ".endr\n\t"

// hp += CF + OF: the row's carry limb (no overflow: a row's sum fits in one
// limb more than the row).
#define ZELPH_MONT_FOLD      \
    "mov $0, %k[lo0]\n\t"    \
    "adcx %[lo0], %[hp]\n\t" \
    "adox %[lo0], %[hp]\n\t"

// t[0 .. 2N) := a * b, a and b of N limbs. The first row stores its
// products (one carry chain) where the others add theirs, so t need not be
// cleared first.
template <size_t N>
[[gnu::noinline]] void mul_rows(limb_t* t, const limb_t* a, const limb_t* b) noexcept {
    limb_t lo0, hi0, lo1, hp;
    size_t rows = N - 1;
    __asm__ volatile(
        "mov (%[b]), %%rdx\n\t"
        "xor %k[hp], %k[hp]\n\t"
        ".set zelph_off, 0\n\t"
        ".rept %c[half]\n\t"
        "mulx zelph_off(%[a]), %[lo0], %[hi0]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "mov %[lo0], zelph_off(%[t])\n\t"
        "mulx zelph_off+8(%[a]), %[lo1], %[hp]\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "mov %[lo1], zelph_off+8(%[t])\n\t"
        ".set zelph_off, zelph_off+16\n\t"
        ".endr\n\t"
        "mov $0, %k[lo0]\n\t"
        "adcx %[lo0], %[hp]\n\t"
        "mov %[hp], %c[top](%[t])\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "lea 8(%[b]), %[b]\n\t"
        "1:\n\t"
        "mov (%[b]), %%rdx\n\t"
        "xor %k[hp], %k[hp]\n\t"
        ".set zelph_off, 0\n\t" ZELPH_MONT_PAIRS("a", "%c[half]") ZELPH_MONT_FOLD
        "mov %[hp], %c[top](%[t])\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "lea 8(%[b]), %[b]\n\t"
        "dec %[rows]\n\t"
        "jnz 1b\n\t"
        : [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hp] "=&r"(hp), [t] "+r"(t), [b] "+r"(b),
          [rows] "+r"(rows)
        : [a] "r"(a), [half] "i"(N / 2), [top] "i"(N * sizeof(limb_t))
        : "rdx", "cc", "memory");
}

// REDC rows over t[0 .. 2N): row i adds m u, u = t[i] minv, to t[i .. i + N)
// and its carry limb, with the carry bit c of the row before, to t[i + N].
// The next row's u comes from the register that held t[i + 1] after the
// row's first pair, so that row need not wait for the store. Returns the bit
// above t[N .. 2N): t / B^N = c B^N + t[N .. 2N).
template <size_t N>
inline limb_t redc_rows(limb_t* t, const limb_t* m, limb_t minv) noexcept {
    limb_t lo0, hi0, lo1, hp, c = 0;
    limb_t u = t[0] * minv;
    size_t rows = N;
    __asm__ volatile(
        "1:\n\t"
        "mov %[u], %%rdx\n\t"
        "xor %k[hp], %k[hp]\n\t"
        "mulx (%[m]), %[lo0], %[hi0]\n\t"
        "adcx %[hp], %[lo0]\n\t"
        "adox (%[t]), %[lo0]\n\t"  // 0: the limb this row clears
        "mulx 8(%[m]), %[lo1], %[hp]\n\t"
        "adcx %[hi0], %[lo1]\n\t"
        "adox 8(%[t]), %[lo1]\n\t"
        "mov %[lo1], 8(%[t])\n\t"
        "mov %[lo1], %[u]\n\t"
        ".set zelph_off, 16\n\t" ZELPH_MONT_PAIRS("m", "%c[half] - 1") ZELPH_MONT_FOLD
        "imul %[minv], %[u]\n\t"  // the next row's u; IMUL changes CF and OF
        "neg %[c]\n\t"            // CF := c
        "adc %[hp], %c[top](%[t])\n\t"
        "mov $0, %k[c]\n\t"
        "adc $0, %k[c]\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "dec %[rows]\n\t"
        "jnz 1b\n\t"
        : [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hp] "=&r"(hp), [t] "+r"(t),
          [rows] "+r"(rows), [u] "+r"(u), [c] "+r"(c)
        : [m] "r"(m), [minv] "r"(minv), [half] "i"(N / 2), [top] "i"(N * sizeof(limb_t))
        : "rdx", "cc", "memory");
    return c;
}

#undef ZELPH_MONT_PAIRS
#undef ZELPH_MONT_FOLD

// t[1 .. 2N - 1) := the sum of a[i] a[j] B^(i + j) over i < j, fully
// unrolled: row i adds a[i] * a[i + 1 .. N) at t + 2i + 1 and stores its
// carry limb in t[i + N], which no row has written yet. Row 0 stores its
// products (one carry chain), so t[1 .. N) need not be cleared first.
template <size_t N>
[[gnu::noinline]] void cross_products_unrolled(limb_t* t, const limb_t* a) noexcept {
    limb_t lo, hi, hp;
    __asm__ volatile(
        "mov (%[a]), %%rdx\n\t"
        "xor %k[hp], %k[hp]\n\t"
        ".set zelph_j, 1\n\t"
        ".rept %c[n] - 1\n\t"
        "mulx 8*zelph_j(%[a]), %[lo], %[hi]\n\t"
        "adcx %[hp], %[lo]\n\t"
        "mov %[lo], 8*zelph_j(%[t])\n\t"
        "mov %[hi], %[hp]\n\t"
        ".set zelph_j, zelph_j + 1\n\t"
        ".endr\n\t"
        "mov $0, %k[lo]\n\t"
        "adcx %[lo], %[hp]\n\t"
        "mov %[hp], 8*%c[n](%[t])\n\t"
        ".set zelph_i, 1\n\t"
        ".rept %c[n] - 2\n\t"
        "mov 8*zelph_i(%[a]), %%rdx\n\t"
        "xor %k[hp], %k[hp]\n\t"
        ".set zelph_j, zelph_i + 1\n\t"
        ".rept %c[n] - 1 - zelph_i\n\t"
        "mulx 8*zelph_j(%[a]), %[lo], %[hi]\n\t"
        "adcx %[hp], %[lo]\n\t"
        "adox 8*(zelph_i + zelph_j)(%[t]), %[lo]\n\t"
        "mov %[lo], 8*(zelph_i + zelph_j)(%[t])\n\t"
        "mov %[hi], %[hp]\n\t"
        ".set zelph_j, zelph_j + 1\n\t"
        ".endr\n\t"
        "mov $0, %k[lo]\n\t"
        "adcx %[lo], %[hp]\n\t"
        "adox %[lo], %[hp]\n\t"
        "mov %[hp], 8*(zelph_i + %c[n])(%[t])\n\t"
        ".set zelph_i, zelph_i + 1\n\t"
        ".endr\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [hp] "=&r"(hp)
        : [a] "r"(a), [t] "r"(t), [n] "i"(N)
        : "rdx", "cc", "memory");
}

// t[1 .. 2N - 1) := the sum of a[i] a[j] B^(i + j) over i < j, with N limbs
// of scratch s. Above the unrolled size a = a0 + a1 B^H is split: the cross
// products of a0 and of a1 in place, and a0 a1 (a product of H limbs) added
// in at B^H; sizes that do not halve into an even H run rows of the
// single-limb loops.
template <size_t N>
inline void cross_products(limb_t* t, const limb_t* a, limb_t* s) noexcept {
    if constexpr (N <= kMontSqrUnrolledMaxLimbs) {
        cross_products_unrolled<N>(t, a);
    } else if constexpr (N % 4 == 0) {
        constexpr size_t H = N / 2;
        cross_products<H>(t, a, s);
        t[2 * H - 1] = 0;
        t[2 * H] = 0;
        cross_products<H>(t + 2 * H, a + H, s);
        mul_rows<H>(s, a, a + H);
        const limb_t cy = add_n(t + H, t + H, s, 2 * H);
        add_1(t + 3 * H, t + 3 * H, H - 1, cy);  // the sum is below B^(2N - 1)
    } else {
        t[N] = mul_1_loop(t + 1, a + 1, N - 1, a[0]);
        for (size_t i = 1; i + 1 < N; ++i)
            t[N + i] = addmul_1_loop(t + 2 * i + 1, a + i + 1, N - 1 - i, a[i]);
    }
}

// t[0 .. 2N) := a * a (N limbs of scratch s): the cross products a[i] a[j],
// i < j, once, then doubled with the diagonal squares added in one unrolled
// pass (CF doubles, OF adds the squares).
template <size_t N>
inline void sqr_rows(limb_t* t, const limb_t* a, limb_t* s) noexcept {
    t[0] = 0;
    t[2 * N - 1] = 0;
    cross_products<N>(t, a, s);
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

// r := t / B^N mod m after redc_rows returned c: below m.
template <size_t N>
inline void redc_finish(limb_t* r, const limb_t* t, limb_t c, const limb_t* m) noexcept {
    if (c != 0 || limbs::cmp(t + N, m, N) >= 0) {
        sub_n(r, t + N, m, N);
    } else {
        std::memcpy(r, t + N, N * sizeof(limb_t));
    }
}

template <size_t N>
void mont_mul(limb_t* r, const limb_t* x, const limb_t* y, const limb_t* m, limb_t minv, limb_t* t) noexcept {
    mul_rows<N>(t, x, y);
    redc_finish<N>(r, t, redc_rows<N>(t, m, minv), m);
}

template <size_t N>
void mont_sqr(limb_t* r, const limb_t* x, const limb_t* m, limb_t minv, limb_t* t) noexcept {
    sqr_rows<N>(t, x, t + 2 * N);
    redc_finish<N>(r, t, redc_rows<N>(t, m, minv), m);
}

template <size_t... I>
constexpr auto make_table(std::index_sequence<I...>) noexcept {
    return std::array<FixedMontgomery, sizeof...(I)>{
        FixedMontgomery{&mont_mul<4 * (I + 1)>, &mont_sqr<4 * (I + 1)>}...};
}

constexpr auto kTable = make_table(std::make_index_sequence<kFixedMontgomeryMaxLimbs / 4>());

// 8192 bits: the largest modulus of the usual Diffie-Hellman groups.
constexpr FixedMontgomery kFixed128{&mont_mul<128>, &mont_sqr<128>};

}  // namespace

const FixedMontgomery* fixed_montgomery(size_t n) noexcept {
    if (n == 128) return &kFixed128;
    if (n == 0 || n % 4 != 0 || n > kFixedMontgomeryMaxLimbs) return nullptr;
    return &kTable[n / 4 - 1];
}

}  // namespace zelph::limbs::x86

#endif  // ZELPH_KERNELS_X86_64
