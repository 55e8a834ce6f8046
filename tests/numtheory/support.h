// Shared pieces of the number-theory tests: register helpers, the system
// generator replaced by zeros (so the specified sequences show), and GMP
// values of registers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/platform.h"
#include "numtheory/numtheory.h"
#include "support/bytes.h"
#include "support/gmp.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph::nt {

using namespace zelph::regio;
using test::Mpz;
using test::mpz_of;
using test::trimmed_bytes_of;

// Runs start-up, then makes the system generator deliver zeros and fixes
// the uniform state: what the exports draw is then the bare sequence.
inline void zero_system_random(uint32_t uniform) {
    platform::set_system_random_hook([](void* out, size_t n) {
        std::memset(out, 0, n);
        return true;
    });
    ZP_VERSION();
    uniform_set_state(uniform);
}

inline void failing_system_random() {
    platform::set_system_random_hook([](void*, size_t) { return false; });
}

using test::hex;

// The value of a register as a GMP integer.
struct RegValue {
    Mpz v;
    explicit RegValue(int32_t r) { mpz_of(v, get(r)); }
};

inline int32_t call1(int32_t (*fn)(const int32_t*), int32_t a) { return fn(&a); }
inline int32_t call2(int32_t (*fn)(const int32_t*, const int32_t*), int32_t a, int32_t b) {
    return fn(&a, &b);
}
inline int32_t call3(int32_t (*fn)(const int32_t*, const int32_t*, const int32_t*), int32_t a, int32_t b,
                     int32_t c) {
    return fn(&a, &b, &c);
}
inline int32_t call4(int32_t (*fn)(const int32_t*, const int32_t*, const int32_t*, const int32_t*), int32_t a,
                     int32_t b, int32_t c, int32_t d) {
    return fn(&a, &b, &c, &d);
}
inline int32_t call6(int32_t (*fn)(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                                   const int32_t*, const int32_t*),
                     int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    return fn(&a, &b, &c, &d, &e, &f);
}

}  // namespace zelph::nt
