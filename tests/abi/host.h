// Helpers for calling the shared library the way a host does: every argument
// by reference, bytes in and out through the transfer exports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/registers.h"
#include "zelph.h"

namespace host {

using Bytes = std::string;

inline int32_t upper_index() {
    int32_t opt = 2, v = -7;
    EXPECT_EQ(ZP_GETOPTION(&opt, &v), 0);
    return v;
}

inline int32_t prime_count() {
    int32_t opt = 1, v = -7;
    EXPECT_EQ(ZP_GETOPTION(&opt, &v), 0);
    return v;
}

using zelph::regio::get;
using zelph::regio::put;

inline int32_t len(int32_t r) { return ZP_REGGETLEN(&r); }

// Every register's bytes, 0 .. upper index.
inline std::vector<Bytes> snapshot() {
    std::vector<Bytes> all;
    const int32_t upper = upper_index();
    for (int32_t r = 0; r <= upper; ++r) all.push_back(get(r));
    return all;
}

// Registers 0 .. upper hold distinct contents, some with zero bytes.
inline void fill_registers() {
    const int32_t upper = upper_index();
    for (int32_t r = 0; r <= upper; ++r) {
        Bytes b = std::to_string(r);  // appends, not operator+: GCC 12 warns falsely on the latter
        b.insert(0, 1, 'R');
        b.append(static_cast<size_t>(r % 5), '\0');
        b.push_back('#');
        put(r, b);
    }
}

inline Bytes handle_bytes(ZP_BSTR h) {
    if (h == nullptr) return "<null>";
    return Bytes(reinterpret_cast<const char*>(h), SysStringByteLen(h));
}

}  // namespace host
