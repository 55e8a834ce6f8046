// Shared by the fuzz targets: register access through the exports, as a host
// does it, and a check that stops the run with a message (libFuzzer then
// saves the input that broke it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zelph.h"

namespace zelph::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond)                                             \
    do {                                                             \
        if (!(cond)) ::zelph::fuzz::fail(__FILE__, __LINE__, #cond); \
    } while (0)

inline void put(int32_t r, std::string_view v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const auto n = static_cast<int32_t>(v.size());
    FUZZ_CHECK(ZP_PUTREGADD(&p, &n, &r) == 0);
}

inline std::string get(int32_t r) {
    intptr_t p = 0;
    int32_t n = -1;
    FUZZ_CHECK(ZP_GETREGADD(&r, &p, &n) == 0);
    FUZZ_CHECK(p != 0 && n >= 0);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

inline uint32_t error_word() { return static_cast<uint32_t>(ZP_GETGLOBALERROR()); }

// n as one 32-bit limb.
inline std::string one_limb(uint32_t n) {
    std::string s;
    for (int k = 0; k < 32; k += 8) s.push_back(static_cast<char>((n >> k) & 0xFF));
    return s;
}

// The whole limbs of s; the one-limb 0 when there is none ("as stored").
inline std::string as_stored(std::string_view s) {
    if (s.size() < 4) return one_limb(0);
    return std::string(s.substr(0, s.size() / 4 * 4));
}

}  // namespace zelph::fuzz
