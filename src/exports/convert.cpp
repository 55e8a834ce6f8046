// Text conversion exports. The conversion routines read their source as a view
// and move the finished result into the destination as their last step, so
// each body hands them the registers directly; source and destination may be
// one register.
#include "convert/convert.h"

#include "exports/guard.h"
#include "zelph.h"

using namespace zelph;

namespace {

// The body of every conversion export without a result code of its own.
template <class Convert>
int32_t convert_register(const int32_t* a, const int32_t* r, Convert convert) {
    return guarded([&] {
        const Bytes& src = reg(a);
        Bytes& dest = reg(r);
        convert(src, dest);
        return 0;
    });
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_DEC2HUGE(const int32_t* s, const int32_t* r) { return convert_register(s, r, z_Dec2Huge); }

int32_t ZP_API ZP_HUGE2DEC(const int32_t* a, const int32_t* r) { return convert_register(a, r, z_Huge2Dec); }

int32_t ZP_API ZP_HEX2HUGE(const int32_t* s, const int32_t* r) { return convert_register(s, r, z_Hex2Huge); }

int32_t ZP_API ZP_HUGE2HEX(const int32_t* a, const int32_t* r) { return convert_register(a, r, z_Huge2Hex); }

int32_t ZP_API ZP_BIN2HUGE(const int32_t* s, const int32_t* r) { return convert_register(s, r, z_Bin2Huge); }

int32_t ZP_API ZP_HUGE2BIN(const int32_t* a, const int32_t* r) { return convert_register(a, r, z_Huge2Bin); }

int32_t ZP_API ZP_HUGE2BASE64(const int32_t* a, const int32_t* r) {
    return convert_register(a, r, z_Huge2Base64);
}

int32_t ZP_API ZP_BASE642HUGE(const int32_t* s, const int32_t* r) {
    return guarded([&] {
        const Bytes& src = reg(s);
        Bytes& dest = reg(r);
        if (base64_decode_kept(src, dest)) return 0;
        raise_error(kErrBase64Length);
        return 1;
    });
}

}  // extern "C"
