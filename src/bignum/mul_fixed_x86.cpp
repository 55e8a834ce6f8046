// Fixed-size schoolbook products with MULX/ADCX/ADOX (mul_fixed_x86.h).
//
// a * b for a and b of N limbs, N a multiple of 8, is N / 8 blocks: block k
// adds a[8k .. 8k + 8) * b at r + 8k. A block is N rows; row i adds
// a[8k .. 8k + 8) * b[i] to a window of eight registers that holds
// r[8k + i .. 8k + i + 8):
//
//   mulx a[j], lo, hi;  adox lo, w[j];  adcx hi, w[j + 1]      (j = 0 .. 7)
//
// OF carries the sums of the low halves from limb to limb, CF those of the
// high halves; w[0] is final after its ADOX and is stored, and its register
// becomes the window's new top limb, hi + CF + OF (the sum of the window and
// a row is below B^9, so that limb does not overflow). After eight rows the
// registers are back in their first roles, so the assembler repeats a group
// of eight rows N / 8 times with constant offsets and no loop counter.
//
// The window starts from the limbs the blocks before wrote at r + 8k (zero
// for the first block); their limbs r[8k + 8 .. 8k + N) are set aside
// before the rows overwrite them and added afterwards. The 16-limb product,
// the leaf of the larger methods, is one block of code: the set-aside limbs
// wait in the top of r, which the last window alone writes.
#include "bignum/mul_fixed_x86.h"

#ifdef ZELPH_KERNELS_X86_64

#include <algorithm>

#include "bignum/kernels_x86.h"

namespace zelph::limbs::x86 {

namespace {

// The memory operand the rows add their carries from (a register would be
// one too many where the frame pointer is kept).
constexpr limb_t kZeroLimb = 0;

// One row on the window W0 .. W7 (W0 the lowest limb), a, b and r at the
// assembler offsets zelph_a, zelph_b and zelph_r; leaves the new top in W0.
// The top is the last high half plus both carries (it cannot overflow, see
// above), added into that half and moved, not cleared and added to.
#define ZELPH_FIXED_ROW(W0, W1, W2, W3, W4, W5, W6, W7) \
    "mov zelph_b(%[b]), %%rdx\n\t"                      \
    "xor %k[lo], %k[lo]\n\t" /* CF := OF := 0 */        \
    "mulx zelph_a(%[a]), %[lo], %[hi]\n\t"              \
    "adox %[lo], %[" W0                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W1                                 \
    "]\n\t"                                             \
    "mov %[" W0                                         \
    "], zelph_r(%[r])\n\t"                              \
    "mulx zelph_a+8(%[a]), %[lo], %[hi]\n\t"            \
    "adox %[lo], %[" W1                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W2                                 \
    "]\n\t"                                             \
    "mulx zelph_a+16(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W2                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W3                                 \
    "]\n\t"                                             \
    "mulx zelph_a+24(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W3                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W4                                 \
    "]\n\t"                                             \
    "mulx zelph_a+32(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W4                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W5                                 \
    "]\n\t"                                             \
    "mulx zelph_a+40(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W5                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W6                                 \
    "]\n\t"                                             \
    "mulx zelph_a+48(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W6                                 \
    "]\n\t"                                             \
    "adcx %[hi], %[" W7                                 \
    "]\n\t"                                             \
    "mulx zelph_a+56(%[a]), %[lo], %[hi]\n\t"           \
    "adox %[lo], %[" W7                                 \
    "]\n\t"                                             \
    "adcx %[z], %[hi]\n\t"                              \
    "adox %[z], %[hi]\n\t"                              \
    "mov %[hi], %[" W0                                  \
    "]\n\t"                                             \
    ".set zelph_b, zelph_b + 8\n\t"                     \
    ".set zelph_r, zelph_r + 8\n\t"

// Eight rows: the registers are back in their first roles after them.
#define ZELPH_FIXED_GROUP                                           \
    ZELPH_FIXED_ROW("w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7") \
    ZELPH_FIXED_ROW("w1", "w2", "w3", "w4", "w5", "w6", "w7", "w0") \
    ZELPH_FIXED_ROW("w2", "w3", "w4", "w5", "w6", "w7", "w0", "w1") \
    ZELPH_FIXED_ROW("w3", "w4", "w5", "w6", "w7", "w0", "w1", "w2") \
    ZELPH_FIXED_ROW("w4", "w5", "w6", "w7", "w0", "w1", "w2", "w3") \
    ZELPH_FIXED_ROW("w5", "w6", "w7", "w0", "w1", "w2", "w3", "w4") \
    ZELPH_FIXED_ROW("w6", "w7", "w0", "w1", "w2", "w3", "w4", "w5") \
    ZELPH_FIXED_ROW("w7", "w0", "w1", "w2", "w3", "w4", "w5", "w6")

// r[0 .. N + 8) := w + a[0 .. 8) * b[0 .. N), w the eight limbs in w on
// entry (returned in w: r[N .. N + 8)).
template <size_t N>
inline void block_rows(limb_t* r, const limb_t* a, const limb_t* b, limb_t (&w)[8]) noexcept {
    limb_t lo, hi;
    __asm__ volatile(
        ".set zelph_a, 0\n\t"
        ".set zelph_b, 0\n\t"
        ".set zelph_r, 0\n\t"
        ".rept %c[groups]\n\t"  //
        ZELPH_FIXED_GROUP       //
        ".endr\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [w0] "+r"(w[0]), [w1] "+r"(w[1]), [w2] "+r"(w[2]), [w3] "+r"(w[3]),
          [w4] "+r"(w[4]), [w5] "+r"(w[5]), [w6] "+r"(w[6]), [w7] "+r"(w[7])
        : [a] "r"(a), [b] "r"(b), [r] "r"(r), [z] "m"(kZeroLimb), [groups] "i"(N / 8)
        : "rdx", "cc", "memory");
}

// The squares of 8 and 16 limbs, every cross product on the register window.
//
// The cross products a[j] a[i], j < i, run by rows of their larger index i:
// row i adds a[0 .. min(i, 8)) * a[i] to the window, which holds
// r[i .. i + 8) in the registers w(p mod 8), p the limb's position. Rows 1 to
// 7 are the triangle of the first block: row i reaches position 2i, and the
// rows before it left the positions from 2i - 1 up at zero (their sum is below
// B^(2i - 1)), so the row ends at its top limb with no carry beyond. Rows 8 to
// 15 of a 16-limb square are full rows as in block_rows. The triangle of
// a[8 .. 16) among themselves then runs as the first one, one block up, on a
// cleared window: the limbs r[17 .. 24) the full rows left in the window are
// set aside in r[24 .. 31), which nothing writes before the last window, and
// added back at the end with one carry chain into the window (the sum is
// below B^31, so the carry stops there). That costs 15 additions where rows
// carrying through the filled window cost 42. Positions leave the window in
// order and are stored when final; r[0] and r[2N - 1] are zero. A last
// unrolled pass doubles the cross products (ADCX of a limb to itself, on CF)
// and adds the squares a[i]^2 (on OF).
//
// Offsets: zelph_t is the triangle's block of a (bytes), zelph_s the byte
// offset of its first position in r.
#define ZELPH_SQR_ROW(OFF) \
    "mov zelph_t+" OFF     \
    "(%[a]), %%rdx\n\t"    \
    "xor %k[lo], %k[lo]\n\t" /* CF := OF := 0 */
#define ZELPH_SQR_PRODUCT(OFF, WL, WH) \
    "mulx zelph_t+" OFF                \
    "(%[a]), %[lo], %[hi]\n\t"         \
    "adox %[lo], %[" WL                \
    "]\n\t"                            \
    "adcx %[hi], %[" WH "]\n\t"
#define ZELPH_SQR_STORE(W, OFF) "mov %[" W "], zelph_s+" OFF "(%[r])\n\t"
#define ZELPH_SQR_TOP(W)                           \
    "mov $0, %k[lo]\n\t" /* MOV keeps CF and OF */ \
    "adox %[lo], %[" W "]\n\t"
#define ZELPH_SQR_CLEAR(W) "mov $0, %k[" W "]\n\t"

// Rows 1 to 7 of the triangle of eight limbs at zelph_t.
#define ZELPH_SQR_TRIANGLE              \
    ZELPH_SQR_ROW("8")                  \
    ZELPH_SQR_PRODUCT("0", "w1", "w2")  \
    ZELPH_SQR_STORE("w1", "8")          \
    ZELPH_SQR_TOP("w2")                 \
    ZELPH_SQR_CLEAR("w1")               \
    ZELPH_SQR_ROW("16")                 \
    ZELPH_SQR_PRODUCT("0", "w2", "w3")  \
    ZELPH_SQR_STORE("w2", "16")         \
    ZELPH_SQR_PRODUCT("8", "w3", "w4")  \
    ZELPH_SQR_TOP("w4")                 \
    ZELPH_SQR_CLEAR("w2")               \
    ZELPH_SQR_ROW("24")                 \
    ZELPH_SQR_PRODUCT("0", "w3", "w4")  \
    ZELPH_SQR_STORE("w3", "24")         \
    ZELPH_SQR_PRODUCT("8", "w4", "w5")  \
    ZELPH_SQR_PRODUCT("16", "w5", "w6") \
    ZELPH_SQR_TOP("w6")                 \
    ZELPH_SQR_CLEAR("w3")               \
    ZELPH_SQR_ROW("32")                 \
    ZELPH_SQR_PRODUCT("0", "w4", "w5")  \
    ZELPH_SQR_STORE("w4", "32")         \
    ZELPH_SQR_PRODUCT("8", "w5", "w6")  \
    ZELPH_SQR_PRODUCT("16", "w6", "w7") \
    ZELPH_SQR_PRODUCT("24", "w7", "w0") \
    ZELPH_SQR_TOP("w0")                 \
    ZELPH_SQR_CLEAR("w4")               \
    ZELPH_SQR_ROW("40")                 \
    ZELPH_SQR_PRODUCT("0", "w5", "w6")  \
    ZELPH_SQR_STORE("w5", "40")         \
    ZELPH_SQR_PRODUCT("8", "w6", "w7")  \
    ZELPH_SQR_PRODUCT("16", "w7", "w0") \
    ZELPH_SQR_PRODUCT("24", "w0", "w1") \
    ZELPH_SQR_PRODUCT("32", "w1", "w2") \
    ZELPH_SQR_TOP("w2")                 \
    ZELPH_SQR_CLEAR("w5")               \
    ZELPH_SQR_ROW("48")                 \
    ZELPH_SQR_PRODUCT("0", "w6", "w7")  \
    ZELPH_SQR_STORE("w6", "48")         \
    ZELPH_SQR_PRODUCT("8", "w7", "w0")  \
    ZELPH_SQR_PRODUCT("16", "w0", "w1") \
    ZELPH_SQR_PRODUCT("24", "w1", "w2") \
    ZELPH_SQR_PRODUCT("32", "w2", "w3") \
    ZELPH_SQR_PRODUCT("40", "w3", "w4") \
    ZELPH_SQR_TOP("w4")                 \
    ZELPH_SQR_CLEAR("w6")               \
    ZELPH_SQR_ROW("56")                 \
    ZELPH_SQR_PRODUCT("0", "w7", "w0")  \
    ZELPH_SQR_STORE("w7", "56")         \
    ZELPH_SQR_PRODUCT("8", "w0", "w1")  \
    ZELPH_SQR_PRODUCT("16", "w1", "w2") \
    ZELPH_SQR_PRODUCT("24", "w2", "w3") \
    ZELPH_SQR_PRODUCT("32", "w3", "w4") \
    ZELPH_SQR_PRODUCT("40", "w4", "w5") \
    ZELPH_SQR_PRODUCT("48", "w5", "w6") \
    ZELPH_SQR_TOP("w6")                 \
    ZELPH_SQR_CLEAR("w7")

template <size_t N>
[[gnu::noinline]] void sqr_unrolled(limb_t* r, const limb_t* a) noexcept {
    static_assert(N == 8 || N == 16);
    limb_t lo, hi, w0, w1, w2, w3, w4, w5, w6, w7;
    __asm__ volatile(
        "xor %k[w0], %k[w0]\n\t"
        "xor %k[w1], %k[w1]\n\t"
        "xor %k[w2], %k[w2]\n\t"
        "xor %k[w3], %k[w3]\n\t"
        "xor %k[w4], %k[w4]\n\t"
        "xor %k[w5], %k[w5]\n\t"
        "xor %k[w6], %k[w6]\n\t"
        "xor %k[w7], %k[w7]\n\t"
        "movq $0, (%[r])\n\t"
        ".set zelph_t, 0\n\t"
        ".set zelph_s, 0\n\t"  //
        ZELPH_SQR_TRIANGLE     //
        ".if %c[n] == 16\n\t"
        ".set zelph_a, 0\n\t"
        ".set zelph_b, 64\n\t"
        ".set zelph_r, 64\n\t"  //
        ZELPH_FIXED_GROUP       //
        // r[16] is final; r[17 .. 24) wait in r[24 .. 31).
        "mov %[w0], 128(%[r])\n\t"
        "mov %[w1], 192(%[r])\n\t"
        "mov %[w2], 200(%[r])\n\t"
        "mov %[w3], 208(%[r])\n\t"
        "mov %[w4], 216(%[r])\n\t"
        "mov %[w5], 224(%[r])\n\t"
        "mov %[w6], 232(%[r])\n\t"
        "mov %[w7], 240(%[r])\n\t"
        "xor %k[w0], %k[w0]\n\t"
        "xor %k[w1], %k[w1]\n\t"
        "xor %k[w2], %k[w2]\n\t"
        "xor %k[w3], %k[w3]\n\t"
        "xor %k[w4], %k[w4]\n\t"
        "xor %k[w5], %k[w5]\n\t"
        "xor %k[w6], %k[w6]\n\t"
        "xor %k[w7], %k[w7]\n\t"
        ".set zelph_t, 64\n\t"
        ".set zelph_s, 128\n\t"  //
        ZELPH_SQR_TRIANGLE       //
        // r[17 .. 24) += the limbs set aside, the carry on into the window.
        "mov 192(%[r]), %[lo]\n\t"
        "add %[lo], 136(%[r])\n\t"
        "mov 200(%[r]), %[lo]\n\t"
        "adc %[lo], 144(%[r])\n\t"
        "mov 208(%[r]), %[lo]\n\t"
        "adc %[lo], 152(%[r])\n\t"
        "mov 216(%[r]), %[lo]\n\t"
        "adc %[lo], 160(%[r])\n\t"
        "mov 224(%[r]), %[lo]\n\t"
        "adc %[lo], 168(%[r])\n\t"
        "mov 232(%[r]), %[lo]\n\t"
        "adc %[lo], 176(%[r])\n\t"
        "mov 240(%[r]), %[lo]\n\t"
        "adc %[lo], 184(%[r])\n\t"
        "adc $0, %[w0]\n\t"
        "adc $0, %[w1]\n\t"
        "adc $0, %[w2]\n\t"
        "adc $0, %[w3]\n\t"
        "adc $0, %[w4]\n\t"
        "adc $0, %[w5]\n\t"
        "adc $0, %[w6]\n\t"
        "adc $0, %[w7]\n\t"
        ".endif\n\t"
        // The window: r[N .. N + 8) or r[24 .. 32).
        ".set zelph_s, 8 * (2 * %c[n] - 8)\n\t"
        "mov %[w0], zelph_s(%[r])\n\t"
        "mov %[w1], zelph_s+8(%[r])\n\t"
        "mov %[w2], zelph_s+16(%[r])\n\t"
        "mov %[w3], zelph_s+24(%[r])\n\t"
        "mov %[w4], zelph_s+32(%[r])\n\t"
        "mov %[w5], zelph_s+40(%[r])\n\t"
        "mov %[w6], zelph_s+48(%[r])\n\t"
        "mov %[w7], zelph_s+56(%[r])\n\t"
        // r := 2 r + the squares.
        ".set zelph_t, 0\n\t"
        "xor %k[lo], %k[lo]\n\t"
        ".rept %c[n]\n\t"
        "mov zelph_t(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov 2*zelph_t(%[r]), %[w0]\n\t"
        "mov 2*zelph_t+8(%[r]), %[w1]\n\t"
        "adcx %[w0], %[w0]\n\t"
        "adcx %[w1], %[w1]\n\t"
        "adox %[lo], %[w0]\n\t"
        "adox %[hi], %[w1]\n\t"
        "mov %[w0], 2*zelph_t(%[r])\n\t"
        "mov %[w1], 2*zelph_t+8(%[r])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3),
          [w4] "=&r"(w4), [w5] "=&r"(w5), [w6] "=&r"(w6), [w7] "=&r"(w7)
        : [a] "r"(a), [b] "r"(a), [r] "r"(r), [z] "m"(kZeroLimb), [n] "i"(N)
        : "rdx", "cc", "memory");
}

// The 16-limb product in one block of code: the first block's rows leave
// r[16 .. 24) in the window, which waits in r[24 .. 32) (nothing writes there
// before the last window) while the second block runs from r[8 .. 16); one
// carry chain then adds it back and on into the last window (the product is
// below B^32, so the carry stops there).
[[gnu::noinline]] void mul_fixed_16(limb_t* r, const limb_t* a, const limb_t* b) noexcept {
    limb_t lo, hi, w0, w1, w2, w3, w4, w5, w6, w7;
    __asm__ volatile(
        "xor %k[w0], %k[w0]\n\t"
        "xor %k[w1], %k[w1]\n\t"
        "xor %k[w2], %k[w2]\n\t"
        "xor %k[w3], %k[w3]\n\t"
        "xor %k[w4], %k[w4]\n\t"
        "xor %k[w5], %k[w5]\n\t"
        "xor %k[w6], %k[w6]\n\t"
        "xor %k[w7], %k[w7]\n\t"
        ".set zelph_a, 0\n\t"
        ".set zelph_b, 0\n\t"
        ".set zelph_r, 0\n\t"  //
        ".rept 2\n\t"          //
        ZELPH_FIXED_GROUP      //
        ".endr\n\t"
        "mov %[w0], 192(%[r])\n\t"
        "mov %[w1], 200(%[r])\n\t"
        "mov %[w2], 208(%[r])\n\t"
        "mov %[w3], 216(%[r])\n\t"
        "mov %[w4], 224(%[r])\n\t"
        "mov %[w5], 232(%[r])\n\t"
        "mov %[w6], 240(%[r])\n\t"
        "mov %[w7], 248(%[r])\n\t"
        "mov 64(%[r]), %[w0]\n\t"
        "mov 72(%[r]), %[w1]\n\t"
        "mov 80(%[r]), %[w2]\n\t"
        "mov 88(%[r]), %[w3]\n\t"
        "mov 96(%[r]), %[w4]\n\t"
        "mov 104(%[r]), %[w5]\n\t"
        "mov 112(%[r]), %[w6]\n\t"
        "mov 120(%[r]), %[w7]\n\t"
        ".set zelph_a, 64\n\t"
        ".set zelph_b, 0\n\t"
        ".set zelph_r, 64\n\t"
        ".rept 2\n\t"      //
        ZELPH_FIXED_GROUP  //
        ".endr\n\t"
        "mov 192(%[r]), %[lo]\n\t"
        "add %[lo], 128(%[r])\n\t"
        "mov 200(%[r]), %[lo]\n\t"
        "adc %[lo], 136(%[r])\n\t"
        "mov 208(%[r]), %[lo]\n\t"
        "adc %[lo], 144(%[r])\n\t"
        "mov 216(%[r]), %[lo]\n\t"
        "adc %[lo], 152(%[r])\n\t"
        "mov 224(%[r]), %[lo]\n\t"
        "adc %[lo], 160(%[r])\n\t"
        "mov 232(%[r]), %[lo]\n\t"
        "adc %[lo], 168(%[r])\n\t"
        "mov 240(%[r]), %[lo]\n\t"
        "adc %[lo], 176(%[r])\n\t"
        "mov 248(%[r]), %[lo]\n\t"
        "adc %[lo], 184(%[r])\n\t"
        "adc $0, %[w0]\n\t"
        "adc $0, %[w1]\n\t"
        "adc $0, %[w2]\n\t"
        "adc $0, %[w3]\n\t"
        "adc $0, %[w4]\n\t"
        "adc $0, %[w5]\n\t"
        "adc $0, %[w6]\n\t"
        "adc $0, %[w7]\n\t"
        "mov %[w0], 192(%[r])\n\t"
        "mov %[w1], 200(%[r])\n\t"
        "mov %[w2], 208(%[r])\n\t"
        "mov %[w3], 216(%[r])\n\t"
        "mov %[w4], 224(%[r])\n\t"
        "mov %[w5], 232(%[r])\n\t"
        "mov %[w6], 240(%[r])\n\t"
        "mov %[w7], 248(%[r])\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3),
          [w4] "=&r"(w4), [w5] "=&r"(w5), [w6] "=&r"(w6), [w7] "=&r"(w7)
        : [a] "r"(a), [b] "r"(b), [r] "r"(r), [z] "m"(kZeroLimb)
        : "rdx", "cc", "memory");
}

#undef ZELPH_SQR_TRIANGLE
#undef ZELPH_SQR_CLEAR
#undef ZELPH_SQR_TOP
#undef ZELPH_SQR_STORE
#undef ZELPH_SQR_PRODUCT
#undef ZELPH_SQR_ROW
#undef ZELPH_FIXED_GROUP
#undef ZELPH_FIXED_ROW

template <size_t N>
[[gnu::noinline]] void mul_fixed(limb_t* r, const limb_t* a, const limb_t* b) noexcept {
    static_assert(N % 8 == 0 && N >= 8);
    limb_t w[8] = {};
    block_rows<N>(r, a, b, w);
    std::copy(w, w + 8, r + N);
    for (size_t k = 8; k < N; k += 8) {
        // r[k .. k + N) holds the top of a[0 .. k) * b.
        limb_t kept[N];
        std::copy(r + k + 8, r + k + N, kept);
        std::copy(r + k, r + k + 8, w);
        block_rows<N>(r + k, a + k, b, w);
        std::copy(w, w + 8, r + k + N);
        const limb_t c = add_n(r + k + 8, r + k + 8, kept, N - 8);
        for (size_t i = k + N; c != 0 && i < 2 * N; ++i)
            if (++r[i] != 0) break;
    }
}

// r[0 .. M) += 2 t[0 .. M); returns the carry out (0, 1 or 2). Each limb of
// t is added twice, once on OF and once on CF, so the doubling costs no
// extra pass and no shift.
template <size_t M>
inline limb_t add_twice(limb_t* r, const limb_t* t) noexcept {
    limb_t x, y, c;
    __asm__ volatile(
        "xor %k[c], %k[c]\n\t" /* CF := OF := 0 */
        ".set zelph_t, 0\n\t"
        ".rept %c[m]\n\t"
        "mov zelph_t(%[t]), %[x]\n\t"
        "mov zelph_t(%[r]), %[y]\n\t"
        "adox %[x], %[y]\n\t"
        "adcx %[x], %[y]\n\t"
        "mov %[y], zelph_t(%[r])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n\t"
        "mov $0, %k[x]\n\t" /* MOV keeps CF and OF */
        "adcx %[x], %[c]\n\t"
        "adox %[x], %[c]\n\t"
        : [x] "=&r"(x), [y] "=&r"(y), [c] "=&r"(c)
        : [r] "r"(r), [t] "r"(t), [m] "i"(M)
        : "cc", "memory");
    return c;
}

// a * a for N = 17 to 31 limbs, a = a1 B^16 + a0 with a1 of M = N - 16
// limbs, by halves: a0^2 and a1^2 in place, a0 a1 (on the register window
// where M is 8, by rows otherwise), then 2 a0 a1 added at r + 16 (the sum
// fits in r, so the last carry stops inside it).
template <size_t N>
[[gnu::noinline]] void sqr_halves(limb_t* r, const limb_t* a) noexcept {
    constexpr size_t M = N - 16;
    static_assert(M >= 1 && M < 16);
    sqr_unrolled<16>(r, a);
    if constexpr (M == 8)
        sqr_unrolled<M>(r + 32, a + 16);
    else
        sqr_basecase_adx(r + 32, a + 16, M);
    limb_t t[16 + M];
    if constexpr (M == 8) {
        limb_t w[8] = {};
        block_rows<16>(t, a + 16, a, w);
        std::copy(w, w + 8, t + 16);
    } else {
        mul_basecase_adx(t, a, 16, a + 16, M);
    }
    add_1(r + 32 + M, r + 32 + M, M, add_twice<16 + M>(r + 16, t));
}

// d := |x - y| over H limbs; returns true when x < y.
template <size_t H>
inline bool diff_halves(limb_t* d, const limb_t* x, const limb_t* y) noexcept {
    size_t i = H;
    while (i > 0 && x[i - 1] == y[i - 1]) --i;
    const bool less = i > 0 && x[i - 1] < y[i - 1];
    if (less) std::swap(x, y);
    limb_t v;
    __asm__ volatile(
        "clc\n\t"
        ".set zelph_t, 0\n\t"
        ".rept %c[h]\n\t"
        "mov zelph_t(%[x]), %[v]\n\t"
        "sbb zelph_t(%[y]), %[v]\n\t"
        "mov %[v], zelph_t(%[d])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n\t"
        : [v] "=&r"(v)
        : [d] "r"(d), [x] "r"(x), [y] "r"(y), [h] "i"(H)
        : "cc", "memory");
    return less;
}

// Karatsuba's middle for 2H limbs: r[H .. 4H) += z0 + z2 + t (add_t) or
// z0 + z2 - t, z0 = r[0 .. 2H) and z2 = r[2H .. 4H) the half products and t
// the 2H-limb product of the halves' differences. Two unrolled passes: u =
// z0 + z2 +- t into t (z0 + z2 on CF, t or its complement on OF, which starts
// at 1 for the difference: x - t = x + ~t + 1 - B^2H), then u and its top
// limb added at r + H on CF. The middle is a0 b1 + a1 b0 < 2 B^2H, so u's top
// is 0 or 1, and the product is below B^4H, so the last carry stops in r.
template <size_t H>
inline void kara_middle(limb_t* r, limb_t* t, bool add_t) noexcept {
    const limb_t mask = add_t ? 0 : ~limb_t(0);
    for (size_t j = 0; j < 2 * H; ++j) t[j] ^= mask;
    const limb_t sub = add_t ? 0 : 1;
    limb_t x, c;
    __asm__ volatile(
        // OF := sub, CF := 0.
        "mov $0x7fffffffffffffff, %[x]\n\t"
        "add %[sub], %[x]\n\t"
        ".set zelph_t, 0\n\t"
        ".rept 2 * %c[h]\n\t"
        "mov zelph_t(%[r]), %[x]\n\t"
        "adcx zelph_t+16*%c[h](%[r]), %[x]\n\t"
        "adox zelph_t(%[t]), %[x]\n\t"
        "mov %[x], zelph_t(%[t])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n\t"
        "mov $0, %k[c]\n\t" /* MOV keeps CF and OF */
        "adcx %[z], %[c]\n\t"
        "adox %[z], %[c]\n\t"
        "sub %[sub], %[c]\n\t"
        // r[H .. 3H) += u, r[3H .. 4H) += the top and the carry.
        "mov (%[t]), %[x]\n\t"
        "add %[x], 8*%c[h](%[r])\n\t"
        ".set zelph_t, 8\n\t"
        ".rept 2 * %c[h] - 1\n\t"
        "mov zelph_t(%[t]), %[x]\n\t"
        "adc %[x], zelph_t+8*%c[h](%[r])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n\t"
        "adc %[c], 24*%c[h](%[r])\n\t"
        "jnc 1f\n\t"
        ".set zelph_t, 24*%c[h]+8\n\t"
        ".rept %c[h] - 1\n\t"
        "adcq $0, zelph_t(%[r])\n\t"
        ".set zelph_t, zelph_t + 8\n\t"
        ".endr\n"
        "1:\n\t"
        : [x] "=&r"(x), [c] "=&r"(c)
        : [r] "r"(r), [t] "r"(t), [sub] "r"(sub), [z] "m"(kZeroLimb), [h] "i"(H)
        : "cc", "memory");
}

// a * b for N limbs by Karatsuba over three products of N / 2 limbs by Half
// (the 16-limb kernel for 32 limbs, that Karatsuba for 64), the differences
// of the halves and the middle by the unrolled passes above, no calls to the
// size dispatch or the linear kernels.
template <size_t N, auto Half>
[[gnu::noinline]] void mul_karatsuba(limb_t* r, const limb_t* a, const limb_t* b) noexcept {
    constexpr size_t H = N / 2;
    limb_t da[H], db[H], t[N];
    const bool na = diff_halves<H>(da, a, a + H);
    const bool nb = diff_halves<H>(db, b, b + H);
    Half(t, da, db);
    Half(r, a, b);
    Half(r + N, a + H, b + H);
    // a b = z0 + (z0 + z2 - (a0 - a1)(b0 - b1)) B^H + z2 B^N.
    kara_middle<H>(r, t, na != nb);
}

// a^2 for N limbs likewise over squares of N / 2 limbs, the middle as for
// products with t = (a0 - a1)^2 taken away.
template <size_t N, auto Half>
[[gnu::noinline]] void sqr_karatsuba(limb_t* r, const limb_t* a) noexcept {
    constexpr size_t H = N / 2;
    limb_t d[H], t[N];
    diff_halves<H>(d, a, a + H);
    Half(t, d);
    Half(r, a);
    Half(r + N, a + H);
    kara_middle<H>(r, t, false);
}

constexpr auto mul_karatsuba_32 = mul_karatsuba<32, mul_fixed_16>;
constexpr auto mul_karatsuba_64 = mul_karatsuba<64, mul_karatsuba_32>;
constexpr auto sqr_karatsuba_32 = sqr_karatsuba<32, sqr_unrolled<16>>;
constexpr auto sqr_karatsuba_64 = sqr_karatsuba<64, sqr_karatsuba_32>;

}  // namespace

FixedSqr fixed_sqr(size_t n) noexcept {
    // By halves where that beats the rows of sqr_basecase_adx: up to 20
    // limbs, where a1 is short, and at 24, where a0 a1 runs on the window
    // (21 to 31 limbs otherwise: the rows of a0 a1 cost as much as the
    // triangle they replace). 32 limbs: Karatsuba over the 16-limb square,
    // 0.9 of the halves' time (a0 a1 on the window and the pass adding it
    // twice); 64 limbs over that.
    switch (n) {
        case 8:
            return sqr_unrolled<8>;
        case 16:
            return sqr_unrolled<16>;
        case 17:
            return sqr_halves<17>;
        case 18:
            return sqr_halves<18>;
        case 19:
            return sqr_halves<19>;
        case 20:
            return sqr_halves<20>;
        case 24:
            return sqr_halves<24>;
        case 32:
            return sqr_karatsuba_32;
        case 64:
            return sqr_karatsuba_64;
        default:
            return nullptr;
    }
}

FixedMul fixed_mul(size_t n) noexcept {
    switch (n) {
        case 8:
            return mul_fixed<8>;
        case 16:
            return mul_fixed_16;
        case 24:
            return mul_fixed<24>;
        case 32:
            return mul_karatsuba_32;
        case 64:
            return mul_karatsuba_64;
        default:
            return nullptr;
    }
}

}  // namespace zelph::limbs::x86

#endif  // ZELPH_KERNELS_X86_64
