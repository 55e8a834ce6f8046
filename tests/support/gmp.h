// GMP as the oracle for register numbers: an owning mpz, and the value of
// register limbs (32-bit, little-endian, ragged bytes after the last whole
// limb ignored) in and out.
#pragma once

#include <gmp.h>

#include <cstdlib>
#include <string>

#include "frame/bytes.h"

namespace zelph::test {

struct Mpz {
    mpz_t z;
    Mpz() { mpz_init(z); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    ~Mpz() { mpz_clear(z); }
    operator mpz_ptr() { return z; }
    operator mpz_srcptr() const { return z; }
};

// The value of the whole 32-bit limbs of s.
inline void mpz_of(mpz_ptr out, BytesView s) { mpz_import(out, s.size() / 4, -1, 4, -1, 0, s.data()); }

// x as exactly `words` register limbs (x must fit).
inline Bytes bytes_of(mpz_srcptr x, size_t words) {
    Bytes out(4 * words, '\0');
    size_t count = 0;
    if (mpz_sgn(x) != 0) mpz_export(out.data(), &count, -1, 4, -1, 0, x);
    if (count > words) std::abort();
    return out;
}

// Number of register limbs of x without zero limbs on top, at least one.
inline size_t trimmed_words(mpz_srcptr x) {
    const size_t bits = mpz_sizeinbase(x, 2);
    return mpz_sgn(x) == 0 ? 1 : (bits + 31) / 32;
}

// x trimmed: zero is one zero limb.
inline Bytes trimmed_bytes_of(mpz_srcptr x) { return bytes_of(x, trimmed_words(x)); }

// x as GMP writes it in `base`.
inline std::string mpz_text(mpz_srcptr x, int base) {
    std::string s(mpz_sizeinbase(x, base) + 2, '\0');
    mpz_get_str(s.data(), base, x);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
}

}  // namespace zelph::test
