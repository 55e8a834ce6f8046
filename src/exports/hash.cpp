// Digest exports and the digest self-tests. Each digest works on a copy of
// the data register without the export lock and replaces the destination
// last (exports/guard.h), so the two may be one register.
#include "hash/hash.h"

#include "exports/guard.h"
#include "frame/regops.h"
#include "zelph.h"

using namespace zelph;

namespace {

// register r := digest(register a).
template <class Digest>
int32_t digest_register(const int32_t* a, const int32_t* r, Digest digest) {
    return guarded([&](CallLock& call) {
        const Bytes data = reg(a);
        const int32_t dest = index_of(r);
        Bytes result = call.unlocked([&] { return digest(BytesView(data)); });
        commit({{dest, &result}});
        return 0;
    });
}

Bytes crc32_msb_first(BytesView data) {
    // The CRC least significant byte first, then every word byte-reversed:
    // the register holds it most significant byte first.
    return *change_endian(one_limb(z_CRC32(data.data(), data.size(), 0)));
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_HASH_CRC32(const int32_t* a, const int32_t* r) {
    return digest_register(a, r, crc32_msb_first);
}

int32_t ZP_API ZP_HASH_MD5(const int32_t* a, const int32_t* r) { return digest_register(a, r, md5_of); }

int32_t ZP_API ZP_HASH_SHA_1(const int32_t* a, const int32_t* r) { return digest_register(a, r, z_SHA1); }

int32_t ZP_API ZP_HASH_SHA_256(const int32_t* a, const int32_t* r) {
    return digest_register(a, r, sha256_of);
}

// The self-tests read and write no register and no error bit.

int32_t ZP_API ZP_CHECKTESTVECTORS_MD5() { return guarded(z_CheckTestVectorsMD5); }

int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_1() { return guarded(z_CheckTestVectorsSHA1); }

int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_256() { return guarded(z_CheckTestVectorsSHA256); }

}  // extern "C"
