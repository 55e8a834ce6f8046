// The AES engine on the processor's AES instructions (AES-NI), for 32- and
// 64-bit x86. Constant-time: no look-up depends on key or data, key expansion
// included (SubWord through AESKEYGENASSIST, InvMixColumns through AESIMC).
//
// The context keeps its round keys as big-endian words; a round key in the
// instructions' byte order is those four words byte-swapped (PSHUFB). ECB and
// CBC decryption run several independent blocks at once to hide the latency
// of AESENC/AESDEC; CBC encryption is serial by nature.
#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include "cipher/aes_engine.h"
#include "cipher/cipher.h"

#define ZELPH_AESNI __attribute__((target("aes,sse2,ssse3")))
#define ZELPH_AESNI_INLINE __attribute__((target("aes,sse2,ssse3"), always_inline)) inline

namespace zelph {

namespace {

// Blocks in flight. The 32-bit build has eight vector registers.
#if defined(__x86_64__)
constexpr size_t kWide = 8;
#else
constexpr size_t kWide = 4;
#endif

ZELPH_AESNI_INLINE __m128i bswap_words() {
    return _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
}

ZELPH_AESNI_INLINE __m128i load_words(const uint32_t* w) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)), bswap_words());
}

ZELPH_AESNI_INLINE void store_words(uint32_t* w, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_shuffle_epi8(v, bswap_words()));
}

ZELPH_AESNI_INLINE __m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ZELPH_AESNI_INLINE void store(char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The round keys in instruction order, wiped when the scope ends.
struct RoundKeys {
    __m128i k[15];
    int nr;
    ZELPH_AESNI RoundKeys(const uint32_t* w, int rounds) : nr(rounds) {
        for (int r = 0; r <= nr; ++r) k[r] = load_words(w + 4 * r);
    }
    RoundKeys(const RoundKeys&) = delete;
    RoundKeys& operator=(const RoundKeys&) = delete;
    // Vector stores of zero, then the array escapes to an empty asm
    // statement, so the stores cannot be dropped as dead.
    ZELPH_AESNI ~RoundKeys() {
        for (int r = 0; r <= nr; ++r) k[r] = _mm_setzero_si128();
        __asm__ __volatile__("" : : "r"(k) : "memory");
    }
};

// SubWord (FIPS-197 5.2) of a word: AESKEYGENASSIST substitutes each byte of
// its second lane into the first. The byte order within the word does not
// matter to a byte-wise substitution.
ZELPH_AESNI uint32_t sub_word(uint32_t t) {
    const __m128i v = _mm_set_epi32(0, 0, static_cast<int>(t), 0);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(v, 0)));
}

ZELPH_AESNI void ni_expand(AES_Context& c) {
    aes::expand_encryption_keys(c, sub_word);
    const uint32_t* w = c.encKeys;
    if (c.mode != 2) return;
    const int nr = c.rounds;
    uint32_t* dk = c.decKeys;
    for (int j = 0; j < 4; ++j) {
        dk[j] = w[4 * nr + j];
        dk[4 * nr + j] = w[j];
    }
    for (int r = 1; r < nr; ++r) {
        store_words(dk + 4 * r, _mm_aesimc_si128(load_words(w + 4 * (nr - r))));
    }
}

ZELPH_AESNI_INLINE __m128i encrypt1(const RoundKeys& k, __m128i x) {
    x = _mm_xor_si128(x, k.k[0]);
    for (int r = 1; r < k.nr; ++r) x = _mm_aesenc_si128(x, k.k[r]);
    return _mm_aesenclast_si128(x, k.k[k.nr]);
}

ZELPH_AESNI_INLINE __m128i decrypt1(const RoundKeys& k, __m128i x) {
    x = _mm_xor_si128(x, k.k[0]);
    for (int r = 1; r < k.nr; ++r) x = _mm_aesdec_si128(x, k.k[r]);
    return _mm_aesdeclast_si128(x, k.k[k.nr]);
}

// kWide blocks through all rounds, each round key loaded once for all.
template <bool Decrypt>
ZELPH_AESNI_INLINE void crypt_wide(const RoundKeys& k, __m128i* x) {
    for (size_t i = 0; i < kWide; ++i) x[i] = _mm_xor_si128(x[i], k.k[0]);
    for (int r = 1; r < k.nr; ++r) {
        const __m128i rk = k.k[r];
        for (size_t i = 0; i < kWide; ++i)
            x[i] = Decrypt ? _mm_aesdec_si128(x[i], rk) : _mm_aesenc_si128(x[i], rk);
    }
    const __m128i rk = k.k[k.nr];
    for (size_t i = 0; i < kWide; ++i)
        x[i] = Decrypt ? _mm_aesdeclast_si128(x[i], rk) : _mm_aesenclast_si128(x[i], rk);
}

template <bool Decrypt>
ZELPH_AESNI void ni_ecb(const AES_Context& c, const char* in, char* out, size_t blocks) {
    const RoundKeys k(Decrypt ? c.decKeys : c.encKeys, c.rounds);
    size_t b = 0;
    for (; b + kWide <= blocks; b += kWide) {
        __m128i x[kWide];
        for (size_t i = 0; i < kWide; ++i) x[i] = load(in + 16 * (b + i));
        crypt_wide<Decrypt>(k, x);
        for (size_t i = 0; i < kWide; ++i) store(out + 16 * (b + i), x[i]);
    }
    for (; b < blocks; ++b) {
        const __m128i x = load(in + 16 * b);
        store(out + 16 * b, Decrypt ? decrypt1(k, x) : encrypt1(k, x));
    }
}

ZELPH_AESNI void ni_ecb_encrypt(const AES_Context& c, const char* in, char* out, size_t blocks) {
    ni_ecb<false>(c, in, out, blocks);
}

ZELPH_AESNI void ni_ecb_decrypt(const AES_Context& c, const char* in, char* out, size_t blocks) {
    ni_ecb<true>(c, in, out, blocks);
}

ZELPH_AESNI void ni_cbc_encrypt(const AES_Context& c, char* chain, const char* in, char* out, size_t blocks) {
    const RoundKeys k(c.encKeys, c.rounds);
    __m128i x = load(chain);
    for (size_t b = 0; b < blocks; ++b) {
        x = encrypt1(k, _mm_xor_si128(x, load(in + 16 * b)));
        store(out + 16 * b, x);
    }
    store(chain, x);
}

ZELPH_AESNI void ni_cbc_decrypt(const AES_Context& c, const char* iv, const char* in, char* out,
                                size_t blocks) {
    const RoundKeys k(c.decKeys, c.rounds);
    __m128i prev = load(iv);
    size_t b = 0;
    for (; b + kWide <= blocks; b += kWide) {
        __m128i cur[kWide], x[kWide];
        for (size_t i = 0; i < kWide; ++i) x[i] = cur[i] = load(in + 16 * (b + i));
        crypt_wide<true>(k, x);
        store(out + 16 * b, _mm_xor_si128(x[0], prev));
        for (size_t i = 1; i < kWide; ++i) store(out + 16 * (b + i), _mm_xor_si128(x[i], cur[i - 1]));
        prev = cur[kWide - 1];
    }
    for (; b < blocks; ++b) {
        const __m128i cur = load(in + 16 * b);
        store(out + 16 * b, _mm_xor_si128(decrypt1(k, cur), prev));
        prev = cur;
    }
}

}  // namespace

namespace aes {

const Engine kAesNiEngine = {ni_expand, ni_ecb_encrypt, ni_ecb_decrypt, ni_cbc_encrypt, ni_cbc_decrypt};

}  // namespace aes

}  // namespace zelph

#endif
