// Text conversion exports, each one routine over its registers
// (exports/shapes.h); source and destination may be one register. The
// decimal conversions are superlinear and compute on copies without the
// export lock; the others are linear and keep it.
#include "convert/convert.h"

#include "exports/shapes.h"
#include "frame/length_limit.h"
#include "zelph.h"

using namespace zelph;

namespace {

// An encoder whose text may reach bound(n) bytes for n bytes of input.
template <uint64_t (*bound)(uint64_t), void (*encode)(BytesView, Bytes&)>
void bounded(BytesView in, Bytes& text) {
    require_fits(bound(in.size()));
    encode(in, text);
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_DEC2HUGE(const int32_t* s, const int32_t* r) { return on_copies<1>(z_Dec2Huge, s, r); }

int32_t ZP_API ZP_HUGE2DEC(const int32_t* a, const int32_t* r) {
    return on_copies<1>(bounded<decimal_bound, z_Huge2Dec>, a, r);
}

int32_t ZP_API ZP_HEX2HUGE(const int32_t* s, const int32_t* r) { return on_registers(s, r, z_Hex2Huge); }

int32_t ZP_API ZP_HUGE2HEX(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, bounded<hex_bound, z_Huge2Hex>);
}

int32_t ZP_API ZP_BIN2HUGE(const int32_t* s, const int32_t* r) { return on_registers(s, r, z_Bin2Huge); }

int32_t ZP_API ZP_HUGE2BIN(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, bounded<bin_bound, z_Huge2Bin>);
}

int32_t ZP_API ZP_HUGE2BASE64(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, bounded<base64_bound, z_Huge2Base64>);
}

int32_t ZP_API ZP_BASE642HUGE(const int32_t* s, const int32_t* r) {
    // The decoded bytes are stored whether or not the length is reported.
    return on_registers(s, r, [](BytesView text, Bytes& bytes) {
        return reported(base64_decode_kept(text, bytes) ? 0 : 1, kErrBase64Length);
    });
}

}  // extern "C"
