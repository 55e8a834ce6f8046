// Register access through the exports, as a host does it: bytes in with
// ZP_PUTREGADD, out with ZP_GETREGADD. Only the public header is needed, so
// the unit tests (linked with the library's objects) and the ABI tests
// (linked with the shared library) use the same helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zelph.h"

namespace zelph::regio {

inline void put(int32_t r, std::string_view v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    ASSERT_EQ(ZP_PUTREGADD(&p, &n, &r), 0) << "put register " << r;
}

// The register's bytes; "<bad>" (besides the failed expectation) when the
// export reports no address or no length.
inline std::string get(int32_t r) {
    intptr_t p = 0;
    int32_t n = -1;
    EXPECT_EQ(ZP_GETREGADD(&r, &p, &n), 0) << "get register " << r;
    if (p == 0 || n < 0) return "<bad>";
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// Register bytes from 32-bit limbs, least significant first, each limb
// little-endian.
inline std::string limbs_le(std::initializer_list<uint32_t> words) {
    std::string s;
    for (const uint32_t w : words)
        for (int k = 0; k < 32; k += 8) s.push_back(static_cast<char>((w >> k) & 0xFF));
    return s;
}

inline uint32_t error_word() { return static_cast<uint32_t>(ZP_GETGLOBALERROR()); }

}  // namespace zelph::regio
