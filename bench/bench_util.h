// Shared pieces of the benchmarks: seeded operand bytes, register transfers
// through the exports, and GMP integers from the same bytes.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "zelph.h"

namespace zelph::bench {

// n bytes from a generator seeded with `seed`.
inline std::string random_fill(size_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

enum class Low { any, odd, even };

// A number of exactly `bits` bits (a multiple of 8) as little-endian bytes:
// random, top bit set, the lowest bit as `low` asks.
inline std::string random_number(size_t bits, uint64_t seed, Low low = Low::any) {
    std::string s = random_fill(bits / 8, seed);
    s.back() = static_cast<char>(s.back() | 0x80);
    if (low == Low::odd) s[0] = static_cast<char>(s[0] | 1);
    if (low == Low::even) s[0] = static_cast<char>(s[0] & ~1);
    return s;
}

inline void put(int32_t r, std::string_view v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    ZP_PUTREGADD(&p, &n, &r);
}

inline std::string get(int32_t r) {
    intptr_t p = 0;
    int32_t n = 0;
    ZP_GETREGADD(&r, &p, &n);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// z = the little-endian bytes s.
inline void set_mpz(mpz_t z, std::string_view s) { mpz_import(z, s.size(), -1, 1, 0, 0, s.data()); }

}  // namespace zelph::bench
