// The six AES mode routines: single block, ECB and CBC, each way.
//
// Each routine reads its inputs through views and builds one output string of
// the final length; whole blocks go straight from the input into the output,
// only the padded last block is put together in a local. The round keys in
// the context are wiped whichever way a routine ends.
#include <cstring>
#include <string_view>

#include "cipher/aes_engine.h"
#include "cipher/cipher.h"
#include "frame/platform.h"
#include "frame/secure.h"
#include "frame/sysrandom.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

void show(std::string_view text) { platform::message_box(text, "ZELPH"); }

// Wipes the round keys when the routine ends: the words key expansion wrote
// (it zero-fills the rest of both areas, so they are all zero afterwards).
class KeyWipe {
public:
    explicit KeyWipe(AES_Context& c) noexcept : c_(c) {}
    KeyWipe(const KeyWipe&) = delete;
    KeyWipe& operator=(const KeyWipe&) = delete;
    ~KeyWipe() {
        const size_t n = sizeof(uint32_t) * static_cast<size_t>(c_.scheduleWords);
        secure_wipe(c_.encKeys, n);
        if (c_.mode == 2) secure_wipe(c_.decKeys, n);
    }

private:
    AES_Context& c_;
};

// Fills the caller's fields and expands the key; false for a bad key length.
bool expand(AES_Context& ctx, int32_t mode, BytesView key) {
    ctx.mode = mode;
    ctx.keyLength = key.size() > 64 ? -1 : static_cast<int32_t>(key.size());
    ctx.keyAddress = key.data();
    return AES_KeyExpansion(ctx) != 0;
}

// The last block of the padded plaintext: the bytes after the last whole
// block, n - 1 filler bytes drawn from the uniform source in order, and n,
// where n = 16 - (length mod 16) is 1 to 16.
void pad_block(BytesView plain, char (&block)[16]) {
    const size_t tail = plain.size() % 16;
    const size_t n = 16 - tail;
    std::memcpy(block, plain.data() + (plain.size() - tail), tail);
    for (size_t k = 0; k + 1 < n; ++k) block[tail + k] = static_cast<char>(uniform_draw(0, 255));
    block[15] = static_cast<char>(n);
}

// Removes as many bytes as the last byte says, when that is 1 to the length;
// otherwise (0, or more than there is) nothing.
void remove_pad(Bytes& out) {
    if (out.empty()) return;
    const size_t a = byte_at(out, out.size() - 1);
    if (a >= 1 && a <= out.size()) out.resize(out.size() - a);
}

// The two single-block routines: the length check, then 16 zero bytes that
// the key check leaves as they are or one block call fills.
Bytes one_block(int32_t mode, BytesView in, BytesView key, std::string_view length_message,
                std::string_view key_message) {
    if (in.size() != BLOCKSIZE_AES) {
        show(length_message);
        return {};
    }
    Bytes out(BLOCKSIZE_AES, '\0');
    AES_Context ctx;
    KeyWipe wipe(ctx);
    if (!expand(ctx, mode, key)) {
        show(key_message);
        return out;
    }
    ctx.inputAddress = in.data();
    ctx.outputAddress = out.data();
    if (mode == 1)
        AES_EncryptBlock(ctx);
    else
        AES_DecryptBlock(ctx);
    return out;
}

}  // namespace

Bytes AES_Encrypt_1Block(BytesView plain, BytesView key) {
    return one_block(1, plain, key, "AES_Encrypt_1Block: PlainTextlength not equal to blocksize",
                     "AES_Encrypt_1Block: Passwordlength is not equal to 16, 24 or 32 bytes!");
}

Bytes AES_Decrypt_1Block(BytesView cipher, BytesView key) {
    return one_block(2, cipher, key, "AES_Decrypt_1Block: CipherText not equal to blocksize",
                     "AES_Decrypt_1Block: Passwordlength is not equal to 16, 24 or 32 bytes!");
}

Bytes AES_Encrypt_ECB(BytesView plain, BytesView key) {
    char last[16];
    WipeOnExit wipe_last(last);
    pad_block(plain, last);
    const size_t whole = plain.size() / 16;
    Bytes out(16 * (whole + 1), '\0');
    AES_Context ctx;
    KeyWipe wipe(ctx);
    if (!expand(ctx, 1, key)) {
        show("AES_Encrypt_ECB: Passwordlength is not equal to 16, 24 or 32 bytes!");
        return out;
    }
    const aes::Engine& e = aes::engine();
    e.ecb_encrypt(ctx, plain.data(), out.data(), whole);
    e.ecb_encrypt(ctx, last, out.data() + 16 * whole, 1);
    return out;
}

Bytes AES_Decrypt_ECB(BytesView cipher, BytesView key) {
    if (cipher.size() % BLOCKSIZE_AES != 0) {
        show("AES_Decrypt_ECB: Decryption error! CipherText length was not a multiple of '%BLOCKSIZE_AES'");
        return {};
    }
    Bytes out(cipher.size(), '\0');
    AES_Context ctx;
    KeyWipe wipe(ctx);
    if (!expand(ctx, 2, key)) {
        show("AES_Decrypt_ECB: Passwordlength is not equal to 16, 24 or 32 bytes!");
        return out;
    }
    aes::engine().ecb_decrypt(ctx, cipher.data(), out.data(), cipher.size() / 16);
    remove_pad(out);
    return out;
}

Bytes AES_Encrypt_CBC(BytesView plain, BytesView key, BytesView iv) {
    // A random IV mixes in system bytes; they are fetched first, so a failing
    // generator throws before the uniform source has moved.
    unsigned char mix[16] = {};
    WipeOnExit wipe_mix(mix);
    if (iv.empty()) system_random_bytes(mix, sizeof mix);
    char last[16];
    WipeOnExit wipe_last(last);
    pad_block(plain, last);
    char chain[16];
    if (iv.empty()) {
        for (size_t k = 0; k < 16; ++k) chain[k] = static_cast<char>(uniform_draw(0, 255) ^ mix[k]);
    } else if (iv.size() != BLOCKSIZE_AES) {
        show("AES_Encrypt_CBC: IVlength is not equal to 0 or 16 bytes!");
        return {};
    } else {
        std::memcpy(chain, iv.data(), 16);
    }
    AES_Context ctx;
    KeyWipe wipe(ctx);
    if (!expand(ctx, 1, key)) {
        show("AES_Encrypt_CBC: Passwordlength is not equal to 16, 24 or 32 bytes!");
        return {};
    }
    const size_t whole = plain.size() / 16;
    Bytes out(16 * (whole + 2), '\0');
    char* const kept_iv = out.data() + 16 * (whole + 1);
    std::memcpy(kept_iv, chain, 16);
    const aes::Engine& e = aes::engine();
    e.cbc_encrypt(ctx, chain, plain.data(), out.data(), whole);
    e.cbc_encrypt(ctx, chain, last, out.data() + 16 * whole, 1);
    return out;
}

Bytes AES_Decrypt_CBC(BytesView cipher, BytesView key) {
    if (cipher.size() % BLOCKSIZE_AES != 0) {
        show("AES_Decrypt_CBC: Decryption error! CipherText length was not a multiple of %BLOCKSIZE_AES");
        return {};
    }
    AES_Context ctx;
    KeyWipe wipe(ctx);
    if (!expand(ctx, 2, key)) {
        show("AES_Decrypt_CBC: Passwordlength is not equal to 16, 24 or 32 bytes!");
        return {};
    }
    // The last 16 bytes are the IV; 0 or 16 bytes leave nothing to decrypt.
    if (cipher.size() < 32) return {};
    const size_t body = cipher.size() - 16;
    Bytes out(body, '\0');
    aes::engine().cbc_decrypt(ctx, cipher.data() + body, cipher.data(), out.data(), body / 16);
    remove_pad(out);
    return out;
}

}  // namespace zelph
