// The two AES engines behind the block routines and the mode loops; private
// to src/cipher. Every routine takes an expanded context (decryption: mode 2)
// and whole 16-byte blocks; input and output may be the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/cipher.h"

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

}  // namespace zelph::aes
