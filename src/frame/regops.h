// Byte-string operations on register contents. Pure functions: inputs are
// views, results are new strings, so a destination may alias any input.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/bytes.h"

namespace zelph {

// Longest text the zero-terminated transfers move, in bytes.
constexpr size_t kAsciizLimit = 16'777'216;

// Largest result ZP_BREAKSTRING builds.
constexpr size_t kBreakStringLimit = size_t{256} << 20;

// The byte at 1-based position i (negative i counts from the end), or -1.
int32_t byte_at_position(BytesView s, int32_t i) noexcept;

Bytes reversed(BytesView s);

// Every 4-byte word byte-reversed in place; nullopt if the length is not a
// multiple of 4.
std::optional<Bytes> change_endian(BytesView s);

// Without leading "0" characters (0x30), or "0" if nothing is left.
Bytes trim_leading_zeroes(BytesView s);

// Groups of w bytes separated by s spaces, a "\r\n" after every g groups.
// w must already be adjusted (w = 0 taken as 1 by the caller). nullopt when
// the result would exceed kBreakStringLimit.
std::optional<Bytes> break_string(BytesView text, int32_t w, int32_t s, int32_t g);

}  // namespace zelph
