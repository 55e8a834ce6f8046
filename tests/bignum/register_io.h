// Register access for the division, power and gcd tests: put bytes into a
// register and read them back through the exports, as a host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "frame/bytes.h"
#include "zelph.h"

namespace zelph::regio {

inline void put(int32_t r, const Bytes& v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    ASSERT_EQ(ZP_PUTREGADD(&p, &n, &r), 0);
}

inline Bytes get(int32_t r) {
    intptr_t p = 0;
    int32_t n = 0;
    EXPECT_EQ(ZP_GETREGADD(&r, &p, &n), 0);
    return Bytes(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// Register bytes from 32-bit limbs, least significant first.
inline Bytes limbs_le(std::initializer_list<uint32_t> words) {
    Bytes s;
    for (const uint32_t w : words) s += one_limb(w);
    return s;
}

inline uint32_t error_word() { return static_cast<uint32_t>(ZP_GETGLOBALERROR()); }

}  // namespace zelph::regio
