// AES and ARC4 exports, and the two cipher self-tests. Each body checks the
// register lengths in the documented order before any work, so the mode
// routines' own checks (and their message boxes) never fire from here. The
// data and key registers are copied under the export lock, the cipher runs on
// the copies without it, and the result is committed last (exports/guard.h),
// so any register may be data, key and destination at once.
#include "cipher/cipher.h"

#include <utility>

#include "exports/guard.h"
#include "frame/length_limit.h"
#include "zelph.h"

using namespace zelph;

namespace {

size_t padded_length(size_t n) { return n - n % BLOCKSIZE_AES + BLOCKSIZE_AES; }

// The shape of five of the six AES exports: key check (1), data check (2),
// then register r := the routine's result.
template <class DataOk>
int32_t aes_export(const int32_t* d, const int32_t* k, const int32_t* r, uint32_t bit, DataOk data_ok,
                   Bytes (*routine)(BytesView, BytesView)) {
    return guarded([&](CallLock& call) {
        const Bytes data = reg(d);
        Bytes key = reg(k);
        WipeBytesOnExit wipe{&key};
        const int32_t dest = index_of(r);
        if (!aes_key_length_ok(key.size())) {
            raise_error(bit);
            return 1;
        }
        if (!data_ok(data.size())) {
            raise_error(bit);
            return 2;
        }
        // An encryption adds its pad: a result over the register limit is
        // refused before any work.
        if (routine == AES_Encrypt_ECB) require_fits(padded_length(data.size()));
        Bytes out = call.unlocked([&] { return routine(data, key); });
        commit({{dest, &out}});
        return 0;
    });
}

bool one_block(size_t n) { return n == BLOCKSIZE_AES; }
bool whole_blocks(size_t n) { return n % BLOCKSIZE_AES == 0; }
bool any_length(size_t) { return true; }

int32_t arc4_export(const int32_t* d, const int32_t* k, const int32_t* r, const int32_t* n) {
    return guarded([&](CallLock& call) {
        const Bytes data = reg(d);
        Bytes key = reg(k);
        WipeBytesOnExit wipe{&key};
        const int32_t ki = index_of(k), dest = index_of(r);
        const int32_t discard = arg(n);
        // ARC4 reads no key byte past the 256th, so the result is made from
        // the uncut key, and data that is also the key is read before the cut.
        const bool cut = key.size() > 256;
        // Empty data with a discard still enciphers the discarded bytes: the
        // result is then empty, but it is no failure.
        const bool nothing = key.empty() || (data.empty() && discard <= 0);
        Bytes out = call.unlocked([&] { return arc4_with_discard(data, key, discard); });
        if (cut) {
            key.resize(256);
            commit({{ki, &key}, {dest, &out}});
            raise_error(kErrArc4);
        } else {
            commit({{dest, &out}});
        }
        if (nothing) {
            raise_error(kErrArc4);
            return 1;
        }
        return cut ? 2 : 0;
    });
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_ENCRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r) {
    return aes_export(d, k, r, kErrEncryptAes1Block, one_block, AES_Encrypt_1Block);
}

int32_t ZP_API ZP_DECRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r) {
    return aes_export(d, k, r, kErrDecryptAes1Block, one_block, AES_Decrypt_1Block);
}

int32_t ZP_API ZP_ENCRYPT_AES_ECB(const int32_t* d, const int32_t* k, const int32_t* r) {
    return aes_export(d, k, r, kErrEncryptAesEcb, any_length, AES_Encrypt_ECB);
}

int32_t ZP_API ZP_DECRYPT_AES_ECB(const int32_t* d, const int32_t* k, const int32_t* r) {
    return aes_export(d, k, r, kErrDecryptAesEcb, whole_blocks, AES_Decrypt_ECB);
}

int32_t ZP_API ZP_ENCRYPT_AES_CBC(const int32_t* d, const int32_t* k, const int32_t* v, const int32_t* r) {
    return guarded([&](CallLock& call) {
        const Bytes data = reg(d), iv = reg(v);
        Bytes key = reg(k);
        WipeBytesOnExit wipe{&key};
        const int32_t dest = index_of(r);
        if (!aes_key_length_ok(key.size())) {
            raise_error(kErrEncryptAesCbc);
            return 1;
        }
        if (!iv.empty() && iv.size() != BLOCKSIZE_AES) {
            raise_error(kErrEncryptAesCbc);
            return 2;
        }
        require_fits(padded_length(data.size()) + BLOCKSIZE_AES);  // pad and IV
        Bytes out = call.unlocked([&] { return AES_Encrypt_CBC(data, key, iv); });
        commit({{dest, &out}});
        return 0;
    });
}

int32_t ZP_API ZP_DECRYPT_AES_CBC(const int32_t* d, const int32_t* k, const int32_t* r) {
    return aes_export(d, k, r, kErrDecryptAesCbc, whole_blocks, AES_Decrypt_CBC);
}

int32_t ZP_API ZP_ENCRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r, const int32_t* n) {
    return arc4_export(d, k, r, n);
}

int32_t ZP_API ZP_DECRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r, const int32_t* n) {
    return arc4_export(d, k, r, n);
}

int32_t ZP_API ZP_CHECKTESTVECTORS_AES() {
    return guarded([] { return z_CheckTestVectorsAES(); });
}

int32_t ZP_API ZP_CHECKTESTVECTORS_ARC4() {
    return guarded([] { return z_CheckTestVectorsARC4(); });
}

}  // extern "C"
