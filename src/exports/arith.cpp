// Arithmetic exports: addition, subtraction, tests, doubling, halving and
// multiplication. Each body reads its source registers in place, computes
// into locals and moves the results into the destination registers last.
#include "bignum/bignum.h"
#include "exports/guard.h"
#include "zelph.h"

using namespace zelph;

namespace {

const Bytes& one_value() {
    static const Bytes one = one_limb(1);
    return one;
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_ADD(const int32_t* a, const int32_t* b, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& dest = reg(r);
        Bytes sum;
        z_Add(x, y, sum);
        dest = std::move(sum);
        return 0;
    });
}

int32_t ZP_API ZP_SUB(const int32_t* a, const int32_t* b, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& dest = reg(r);
        Bytes diff;
        const int less = z_IsLess(x, y);
        if (less)
            z_Sub(y, x, diff);
        else
            z_Sub(x, y, diff);
        dest = std::move(diff);
        if (less) raise_error(kErrSubNegative);
        return less;
    });
}

int32_t ZP_API ZP_INCR(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        Bytes& dest = reg(r);
        Bytes sum;
        z_Add(x, one_value(), sum);
        dest = std::move(sum);
        return 0;
    });
}

int32_t ZP_API ZP_DECR(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        Bytes& dest = reg(r);
        Bytes diff;
        z_Sub(x, one_value(), diff);
        dest = std::move(diff);
        return 0;
    });
}

int32_t ZP_API ZP_ISZERO(const int32_t* a) {
    return guarded([&] { return z_IsZero(reg(a)); });
}

int32_t ZP_API ZP_ISODD(const int32_t* a) {
    return guarded([&] { return z_IsOdd(reg(a)); });
}

int32_t ZP_API ZP_ISEQUAL(const int32_t* a, const int32_t* b) {
    return guarded([&] { return reg(a) == reg(b) ? 1 : 0; });
}

int32_t ZP_API ZP_ISNOTEQUAL(const int32_t* a, const int32_t* b) {
    return guarded([&] { return reg(a) == reg(b) ? 0 : 1; });
}

int32_t ZP_API ZP_ISLESS(const int32_t* a, const int32_t* b) {
    return guarded([&] { return z_IsLess(reg(a), reg(b)); });
}

int32_t ZP_API ZP_MULBY2(const int32_t* a, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        Bytes& dest = reg(r);
        Bytes twice;
        z_MulBy2(x, twice);
        dest = std::move(twice);
        return 0;
    });
}

int32_t ZP_API ZP_DIVBY2(const int32_t* a, const int32_t* q, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        Bytes& quot = reg(q);
        Bytes& rem = reg(r);
        Bytes qv;
        Bytes rv;
        z_DivBy2(x, qv, rv);
        rem = std::move(rv);  // remainder first, quotient last
        quot = std::move(qv);
        return 0;
    });
}

int32_t ZP_API ZP_MUL(const int32_t* a, const int32_t* b, const int32_t* r) {
    return guarded([&] {
        const Bytes& x = reg(a);
        const Bytes& y = reg(b);
        Bytes& dest = reg(r);
        Bytes product;
        z_Mul(x, y, product);
        dest = std::move(product);
        return 0;
    });
}

}  // extern "C"
