// The two AES engines behind the block routines and the mode loops; private
// to src/cipher. Every routine takes an expanded context (decryption: mode 2)
// and whole 16-byte blocks; input and output may be the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/cipher.h"
#include "frame/bytes.h"

namespace zelph::aes {

struct Engine {
    // Fills encKeys (and decKeys for mode 2) from the key; rounds and
    // scheduleWords are set already.
    void (*expand)(AES_Context& ctx);
    void (*ecb_encrypt)(const AES_Context& ctx, const char* in, char* out, size_t blocks);
    void (*ecb_decrypt)(const AES_Context& ctx, const char* in, char* out, size_t blocks);
    // chain: the IV on entry, the last ciphertext block on return.
    void (*cbc_encrypt)(const AES_Context& ctx, char* chain, const char* in, char* out, size_t blocks);
    // iv: the 16 bytes before the first block.
    void (*cbc_decrypt)(const AES_Context& ctx, const char* iv, const char* in, char* out, size_t blocks);
};

extern const Engine kTableEngine;
#if defined(__i386__) || defined(__x86_64__)
extern const Engine kAesNiEngine;
#endif

// The engine in use.
const Engine& engine();

// The stored S-box of FIPS-197 (Figure 7).
extern const uint8_t kSbox[256];

// The round constants: x^(i) in GF(2^8) in the top byte.
inline constexpr uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                       0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

// The key expansion of FIPS-197 5.2 into ctx.encKeys (rounds and
// scheduleWords set), with the engine's SubWord: each byte of a word through
// the S-box.
template <class SubWord>
void expand_encryption_keys(AES_Context& c, SubWord sub_word) {
    const int nk = c.rounds - 6;
    uint32_t* w = c.encKeys;
    for (int i = 0; i < nk; ++i) w[i] = load_be32(c.keyAddress + 4 * i);
    for (int i = nk; i < c.scheduleWords; ++i) {
        uint32_t t = w[i - 1];
        if (i % nk == 0)
            t = sub_word((t << 8) | (t >> 24)) ^ kRcon[i / nk - 1];  // RotWord, SubWord, Rcon
        else if (nk == 8 && i % 8 == 4)
            t = sub_word(t);
        w[i] = w[i - nk] ^ t;
    }
}

}  // namespace zelph::aes
