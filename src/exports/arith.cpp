// Arithmetic exports: addition, subtraction, tests, doubling, halving and
// multiplication, each one routine over its registers (exports/shapes.h).
// All but the product are linear in the operands, as a copy of them would
// be, so they keep the export lock for the whole call; the product of long
// operands computes on copies without it.
#include "bignum/bignum.h"
#include "exports/shapes.h"
#include "frame/length_limit.h"
#include "zelph.h"

using namespace zelph;

extern "C" {

int32_t ZP_API ZP_ADD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_registers(a, b, r, [](BytesView x, BytesView y, Bytes& sum) {
        require_fits(sum_bound(x.size(), y.size()));
        z_Add(x, y, sum);
    });
}

int32_t ZP_API ZP_SUB(const int32_t* a, const int32_t* b, const int32_t* r) {
    // |a - b|, and the report when a < b.
    return on_registers(a, b, r, [](BytesView x, BytesView y, Bytes& diff) {
        const int less = z_IsLess(x, y);
        z_Sub(less ? y : x, less ? x : y, diff);
        return reported(less, kErrSubNegative);
    });
}

int32_t ZP_API ZP_INCR(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView x, Bytes& sum) {
        require_fits(sum_bound(x.size(), 4));
        z_Add(x, one_limb(1), sum);
    });
}

int32_t ZP_API ZP_DECR(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView x, Bytes& diff) { z_Sub(x, one_limb(1), diff); });
}

int32_t ZP_API ZP_ISZERO(const int32_t* a) { return on_registers(a, z_IsZero); }

int32_t ZP_API ZP_ISODD(const int32_t* a) { return on_registers(a, z_IsOdd); }

int32_t ZP_API ZP_ISEQUAL(const int32_t* a, const int32_t* b) {
    return on_registers(a, b, [](BytesView x, BytesView y) { return x == y ? 1 : 0; });
}

int32_t ZP_API ZP_ISNOTEQUAL(const int32_t* a, const int32_t* b) {
    return on_registers(a, b, [](BytesView x, BytesView y) { return x == y ? 0 : 1; });
}

int32_t ZP_API ZP_ISLESS(const int32_t* a, const int32_t* b) { return on_registers(a, b, z_IsLess); }

int32_t ZP_API ZP_MULBY2(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView x, Bytes& twice) {
        require_fits(double_bound(x.size()));
        z_MulBy2(x, twice);
    });
}

int32_t ZP_API ZP_DIVBY2(const int32_t* a, const int32_t* q, const int32_t* r) {
    // The remainder is written first, the quotient last.
    return on_registers(a, q, r, z_DivBy2);
}

int32_t ZP_API ZP_MUL(const int32_t* a, const int32_t* b, const int32_t* r) {
    // Products of operands up to 2 KiB in all (two of 8192 bits included)
    // take microseconds: they keep the lock rather than pay for the copies.
    return on_copies<2, Commit::kOnSuccess, 2048>(
        [](BytesView x, BytesView y, Bytes& product) {
            require_fits(product_bound(x.size(), y.size()));
            z_Mul(x, y, product);
        },
        a, b, r);
}

}  // extern "C"
