// Byte strings and byte-order helpers shared by every subsystem.
//
// A register, a huge integer, a text or a key is a `Bytes`: a std::string used
// as a container of raw bytes. std::string guarantees a zero byte after the
// last element, which is exactly the "register followed by one zero byte"
// layout the address-returning transfers hand to hosts.
//
// All little-endian loads and stores of the library go through load_le32 /
// store_le32 so there is no type punning anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zelph {

using Bytes = std::string;
using BytesView = std::string_view;

inline uint32_t load_le32(const char* p) noexcept {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

inline void store_le32(char* p, uint32_t v) noexcept {
    auto* u = reinterpret_cast<unsigned char*>(p);
    u[0] = static_cast<unsigned char>(v);
    u[1] = static_cast<unsigned char>(v >> 8);
    u[2] = static_cast<unsigned char>(v >> 16);
    u[3] = static_cast<unsigned char>(v >> 24);
}

// The compilers turn this into one byte-swap instruction.
constexpr uint32_t byte_swap32(uint32_t v) noexcept {
    return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
}

inline uint32_t load_be32(const char* p) noexcept { return byte_swap32(load_le32(p)); }

inline void store_be32(char* p, uint32_t v) noexcept { store_le32(p, byte_swap32(v)); }

// The one-limb huge integer holding v (4 bytes, little-endian).
inline Bytes one_limb(uint32_t v) {
    Bytes s(4, '\0');
    store_le32(s.data(), v);
    return s;
}

inline unsigned char byte_at(BytesView s, size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

}  // namespace zelph
