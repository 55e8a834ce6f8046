// Arithmetic exports on operands cut from the input (ragged lengths, high
// zero limbs, anything), against GMP and the identities that tie the
// operations together: exact bytes, result codes and error bits, and the
// same result when the destination is a source register.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "support/gmp.h"

namespace {

using namespace zelph::fuzz;
using zelph::test::bytes_of;
using zelph::test::Mpz;
using zelph::test::mpz_of;
using zelph::test::trimmed_bytes_of;

constexpr int32_t kA = 1, kB = 2, kM = 3, kR = 4, kQ = 5, kT = 6;

// An operand: up to `max` bytes, sometimes with zero limbs put on top, and
// sometimes made of the bytes 00, 01, 7F, 80, FF only (limbs at the edges
// of carries and quotient estimates).
std::string operand(FuzzedDataProvider& in, size_t max) {
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    std::string s = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, max));
    if (shape & 0x20) {
        static const char kEdge[] = {'\x00', '\x01', '\x7F', '\x80', '\xFF', '\xFF', '\xFF', '\x00'};
        for (char& c : s) c = kEdge[static_cast<uint8_t>(c) & 7];
    }
    if ((shape & 0xC0) == 0xC0 && s.size() % 4 == 0) s.append(4 * (shape & 3) + 4, '\0');
    return s;
}

size_t whole_limbs(const std::string& s) { return s.size() / 4; }

// Runs op(x, y, d) once into a fresh register and once with the destination
// being the register of x; both must give the same bytes and result.
template <class Op>
std::string binary(Op op, const std::string& x, const std::string& y, int32_t* ret) {
    put(kA, x);
    put(kB, y);
    put(kR, "stale");
    error_word();
    *ret = op(&kA, &kB, &kR);
    const uint32_t err = error_word();
    const std::string out = get(kR);
    FUZZ_CHECK(get(kA) == x && get(kB) == y);
    put(kT, x);
    const int32_t ret2 = op(&kT, &kB, &kT);
    FUZZ_CHECK(ret2 == *ret);
    FUZZ_CHECK(error_word() == err);
    if (*ret >= 0 && get(kR) != "stale") FUZZ_CHECK(get(kT) == out);
    error_word();
    *ret = op(&kA, &kB, &kR);  // leave the error word as the first call did
    return out;
}

void check_add_sub(const std::string& a, const std::string& b, mpz_srcptr A, mpz_srcptr B) {
    Mpz s, d;
    mpz_add(s, A, B);
    int32_t ret = 0;
    const size_t n = std::max<size_t>({whole_limbs(a), whole_limbs(b), 1});
    const size_t carry = mpz_sizeinbase(s, 2) > 32 * n ? 1 : 0;
    FUZZ_CHECK(binary(ZP_ADD, a, b, &ret) == bytes_of(s, n + carry));
    FUZZ_CHECK(ret == 0);

    const bool below = mpz_cmp(A, B) < 0;
    mpz_sub(d, A, B);
    mpz_abs(d, d);
    FUZZ_CHECK(binary(ZP_SUB, a, b, &ret) == trimmed_bytes_of(d));
    FUZZ_CHECK(ret == (below ? 1 : 0));
    FUZZ_CHECK(error_word() == (below ? 0x8u : 0u));

    // (a + b) - b == a, trimmed.
    put(kA, a);
    put(kB, b);
    FUZZ_CHECK(ZP_ADD(&kA, &kB, &kR) == 0 && ZP_SUB(&kR, &kB, &kR) == 0);
    FUZZ_CHECK(get(kR) == trimmed_bytes_of(A));

    FUZZ_CHECK(ZP_ISLESS(&kA, &kB) == (below ? 1 : 0));
    FUZZ_CHECK(ZP_ISEQUAL(&kA, &kB) == (a == b ? 1 : 0));
    FUZZ_CHECK(ZP_ISNOTEQUAL(&kA, &kB) == (a == b ? 0 : 1));
}

void check_unary(const std::string& a, mpz_srcptr A) {
    const size_t na = whole_limbs(a);
    const size_t n = std::max<size_t>(na, 1);
    Mpz x;
    put(kA, a);
    FUZZ_CHECK(ZP_ISZERO(&kA) == (mpz_sgn(A) == 0 ? 1 : 0));
    FUZZ_CHECK(ZP_ISODD(&kA) == (a.empty() ? 1 : (static_cast<unsigned char>(a[0]) & 1)));

    mpz_add_ui(x, A, 1);
    FUZZ_CHECK(ZP_INCR(&kA, &kR) == 0);
    FUZZ_CHECK(get(kR) == bytes_of(x, n + (mpz_sizeinbase(x, 2) > 32 * n ? 1 : 0)));

    FUZZ_CHECK(ZP_DECR(&kA, &kR) == 0);
    if (mpz_sgn(A) != 0) {
        mpz_sub_ui(x, A, 1);
        FUZZ_CHECK(get(kR) == trimmed_bytes_of(x));
    } else {
        FUZZ_CHECK(get(kR) == std::string(4 * n, '\xFF'));
    }

    mpz_mul_2exp(x, A, 1);
    FUZZ_CHECK(ZP_MULBY2(&kA, &kR) == 0);
    FUZZ_CHECK(get(kR) == bytes_of(x, n + (mpz_sizeinbase(x, 2) > 32 * n ? 1 : 0)));

    mpz_tdiv_q_2exp(x, A, 1);
    FUZZ_CHECK(ZP_DIVBY2(&kA, &kQ, &kR) == 0);
    FUZZ_CHECK(get(kQ) == trimmed_bytes_of(x));
    FUZZ_CHECK(get(kR) == one_limb(mpz_odd_p(A) ? 1 : 0));
    put(kT, a);
    FUZZ_CHECK(ZP_DIVBY2(&kT, &kT, &kT) == 0);
    FUZZ_CHECK(get(kT) == trimmed_bytes_of(x));
}

void check_mul_div(const std::string& a, const std::string& b, mpz_srcptr A, mpz_srcptr B) {
    Mpz p, q, r;
    int32_t ret = 0;
    mpz_mul(p, A, B);
    FUZZ_CHECK(binary(ZP_MUL, a, b, &ret) == trimmed_bytes_of(p));
    FUZZ_CHECK(ret == 0);
    // Squares: one register for both factors.
    mpz_mul(p, A, A);
    put(kA, a);
    FUZZ_CHECK(ZP_MUL(&kA, &kA, &kR) == 0 && get(kR) == trimmed_bytes_of(p));
    FUZZ_CHECK(ZP_MUL(&kA, &kA, &kA) == 0 && get(kA) == trimmed_bytes_of(p));

    put(kA, a);
    put(kB, b);
    put(kQ, "q");
    put(kR, "r");
    error_word();
    ret = ZP_DIV(&kA, &kB, &kQ, &kR);
    if (mpz_sgn(B) == 0) {
        FUZZ_CHECK(ret == 1 && error_word() == 0x1);
        FUZZ_CHECK(get(kQ) == "q" && get(kR) == "r");
        FUZZ_CHECK(ZP_MOD(&kA, &kB, &kR) == 1 && error_word() == 0 && get(kR) == "r");
        return;
    }
    FUZZ_CHECK(ret == 0 && error_word() == 0);
    mpz_tdiv_qr(q, r, A, B);
    const std::string want_r = mpz_cmp(A, B) < 0 ? as_stored(a) : trimmed_bytes_of(r);
    FUZZ_CHECK(get(kQ) == trimmed_bytes_of(q));
    FUZZ_CHECK(get(kR) == want_r);
    // q * b + r == a with r < b, through the exports.
    FUZZ_CHECK(ZP_ISLESS(&kR, &kB) == 1);
    FUZZ_CHECK(ZP_MUL(&kQ, &kB, &kT) == 0 && ZP_ADD(&kT, &kR, &kT) == 0);
    Mpz back;
    mpz_of(back, get(kT));
    FUZZ_CHECK(mpz_cmp(back, A) == 0);
    // The same register for both: the quotient, or the remainder when a < b.
    put(kT, a);
    FUZZ_CHECK(ZP_DIV(&kT, &kB, &kT, &kT) == 0);
    FUZZ_CHECK(get(kT) == (mpz_cmp(A, B) < 0 ? want_r : trimmed_bytes_of(q)));
    FUZZ_CHECK(binary(ZP_MOD, a, b, &ret) == want_r);
    FUZZ_CHECK(ret == 0);
    // a * b / b == a.
    put(kT, a);
    FUZZ_CHECK(ZP_MUL(&kT, &kB, &kT) == 0 && ZP_DIV(&kT, &kB, &kQ, &kR) == 0);
    FUZZ_CHECK(get(kQ) == trimmed_bytes_of(A) && get(kR) == one_limb(0));
}

void check_gcd_modinv(const std::string& a, const std::string& m, mpz_srcptr A, mpz_srcptr M) {
    // The smaller is a unless m is below it.
    const bool a_small = !(mpz_cmp(M, A) < 0);
    mpz_srcptr S = a_small ? A : M;
    mpz_srcptr O = a_small ? M : A;
    const std::string& s = a_small ? a : m;
    const std::string& o = a_small ? m : a;
    std::string want;
    if (mpz_sgn(S) == 0) {
        want = as_stored(o);
    } else if (mpz_divisible_p(O, S)) {
        want = as_stored(s);
    } else {
        Mpz g;
        mpz_gcd(g, A, M);
        want = trimmed_bytes_of(g);
    }
    int32_t ret = 0;
    const std::string g = binary(ZP_GCD, a, m, &ret);
    FUZZ_CHECK(ret == 0 && g == want);

    put(kA, a);
    put(kB, m);
    error_word();
    ret = ZP_MODINV(&kA, &kB, &kR);
    const uint32_t err = error_word();
    if (g != one_limb(1)) {
        FUZZ_CHECK(ret == 1 && err == 0x2 && get(kR) == one_limb(0));
        return;
    }
    FUZZ_CHECK(ret == 0 && err == 0);
    Mpz inv;
    if (mpz_sgn(M) == 0) {
        mpz_set_ui(inv, 1);
    } else if (mpz_cmp_ui(M, 1) == 0) {
        mpz_set_ui(inv, 0);
    } else {
        FUZZ_CHECK(mpz_invert(inv, A, M) != 0);
    }
    FUZZ_CHECK(get(kR) == trimmed_bytes_of(inv));
    if (mpz_cmp_ui(M, 1) > 0) {
        // inverse * a mod m == 1
        FUZZ_CHECK(ZP_MUL(&kR, &kA, &kT) == 0 && ZP_MOD(&kT, &kB, &kT) == 0);
        FUZZ_CHECK(get(kT) == one_limb(1));
    }
}

void check_powmod(const std::string& a, const std::string& e, const std::string& m, mpz_srcptr A,
                  mpz_srcptr E, mpz_srcptr M) {
    put(kA, a);
    put(kB, e);
    put(kM, m);
    put(kR, "r");
    error_word();
    const int32_t ret = ZP_POWMOD(&kA, &kB, &kM, &kR);
    FUZZ_CHECK(error_word() == 0);
    if (mpz_sgn(M) == 0) {
        FUZZ_CHECK(ret == 1 && get(kR) == "r");
        return;
    }
    FUZZ_CHECK(ret == 0);
    Mpz want;
    if (mpz_sgn(E) == 0) {
        mpz_set_ui(want, 1);
    } else {
        mpz_powm(want, A, E, M);
    }
    FUZZ_CHECK(get(kR) == trimmed_bytes_of(want));
    // Every register the same one as the result.
    put(kT, a);
    FUZZ_CHECK(ZP_POWMOD(&kT, &kB, &kM, &kT) == 0 && get(kT) == trimmed_bytes_of(want));
    put(kT, m);
    FUZZ_CHECK(ZP_POWMOD(&kA, &kB, &kT, &kT) == 0 && get(kT) == trimmed_bytes_of(want));
}

void check_pow(const std::string& a, const std::string& e, mpz_srcptr A, mpz_srcptr E) {
    put(kA, a);
    put(kB, e);
    put(kR, "r");
    const size_t bits = mpz_sizeinbase(A, 2);
    const bool trivial = mpz_cmp_ui(A, 1) <= 0 || mpz_sgn(E) == 0;
    if (trivial || (mpz_cmp_ui(E, 1u << 16) <= 0 && mpz_get_ui(E) * bits <= 1u << 16)) {
        Mpz want;
        if (mpz_sgn(E) == 0) {
            mpz_set_ui(want, 1);
        } else if (trivial) {
            mpz_set(want, A);
        } else {
            mpz_pow_ui(want, A, mpz_get_ui(E));
        }
        FUZZ_CHECK(ZP_POW(&kA, &kB, &kR) == 0 && get(kR) == trimmed_bytes_of(want));
    } else if (mpz_sizeinbase(E, 2) > 40) {
        // Far beyond what a register holds: refused before any work.
        FUZZ_CHECK(ZP_POW(&kA, &kB, &kR) == -1 && get(kR) == "r");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string e = operand(in, 24);
    const std::string b = operand(in, 2048);
    const std::string a = operand(in, 4096);
    Mpz A, B, E;
    mpz_of(A, a);
    mpz_of(B, b);
    mpz_of(E, e);
    check_unary(a, A);
    check_add_sub(a, b, A, B);
    check_mul_div(a, b, A, B);
    check_gcd_modinv(a, b, A, B);
    check_powmod(a, e, b, A, E, B);
    check_pow(a, e, A, E);
    return 0;
}
