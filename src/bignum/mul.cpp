// Multiplication: schoolbook below the thresholds, Karatsuba above.
#include "bignum/bignum.h"
#include "bignum/limbs.h"

namespace zelph {
namespace limbs {

void mul(limb_t* r, const limb_t* a, size_t an, const limb_t* b, size_t bn) {
    r[an] = mul_1(r, a, an, b[0]);
    for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1(r + j, a, an, b[j]);
}

void sqr(limb_t* r, const limb_t* a, size_t n) { mul(r, a, n, a, n); }

}  // namespace limbs

void z_Mul(BytesView a, BytesView b, Bytes& r) {
    using namespace limbs;
    Limbs x = from_bytes(a);
    Limbs y = from_bytes(b);
    size_t xn = normalized_size(x.data(), x.size());
    size_t yn = normalized_size(y.data(), y.size());
    if (xn == 0 || yn == 0) {
        r = one_limb(0);
        return;
    }
    Limbs p(xn + yn);
    if (xn < yn) {
        std::swap(x, y);
        std::swap(xn, yn);
    }
    if (&a == &b || (a.data() == b.data() && a.size() == b.size()))
        sqr(p.data(), x.data(), xn);
    else
        mul(p.data(), x.data(), xn, y.data(), yn);
    r = to_bytes_trimmed(p.data(), p.size());
}

}  // namespace zelph
