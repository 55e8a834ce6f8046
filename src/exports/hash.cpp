// Digest exports and the digest self-tests. Each digest reads the data
// register in place and replaces the destination last, so the two may be one
// register.
#include "hash/hash.h"

#include "exports/guard.h"
#include "frame/regops.h"
#include "zelph.h"

using namespace zelph;

extern "C" {

int32_t ZP_API ZP_HASH_CRC32(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& data = reg(a);
        Bytes& dest = reg(r);
        // The CRC least significant byte first, then every word byte-reversed:
        // the register holds it most significant byte first.
        Bytes crc = *change_endian(one_limb(z_CRC32(data.data(), data.size(), 0)));
        dest = std::move(crc);
        return 0;
    });
}

int32_t ZP_API ZP_HASH_MD5(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& data = reg(a);
        Bytes& dest = reg(r);
        Bytes digest(16, '\0');
        MD5_Context ctx;
        z_MD5Init(ctx);
        z_MD5Update(ctx, data.data(), data.size());
        z_MD5Final(reinterpret_cast<unsigned char*>(digest.data()), ctx);
        dest = std::move(digest);
        return 0;
    });
}

int32_t ZP_API ZP_HASH_SHA_1(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& data = reg(a);
        Bytes& dest = reg(r);
        Bytes digest = z_SHA1(data);
        dest = std::move(digest);
        return 0;
    });
}

int32_t ZP_API ZP_HASH_SHA_256(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& data = reg(a);
        Bytes& dest = reg(r);
        Bytes digest(32, '\0');
        z_SHA256(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()));
        dest = std::move(digest);
        return 0;
    });
}

// The self-tests read and write no register and no error bit.

int32_t ZP_API ZP_CHECKTESTVECTORS_MD5() { return guarded(z_CheckTestVectorsMD5); }

int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_1() { return guarded(z_CheckTestVectorsSHA1); }

int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_256() { return guarded(z_CheckTestVectorsSHA256); }

}  // extern "C"
