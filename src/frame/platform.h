// The only door to the operating system. Everything else in the library is
// plain computation; the Windows build uses the real OLE byte strings, local
// time and message box, other systems get the small portable layer in
// platform_posix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "zelph.h"

namespace zelph::platform {

// String handles: a pointer to the first byte of a block whose 32-bit byte
// count sits in the 4 bytes before it and which is followed by a zero byte.
// A null handle is the empty string.
ZP_BSTR alloc_handle(const char* bytes, uint32_t len);  // null on exhausted storage
uint32_t handle_len(ZP_BSTR h) noexcept;
const char* handle_bytes(ZP_BSTR h) noexcept;

struct TimeOfDay {
    int hours, minutes, seconds, milliseconds;
};
TimeOfDay local_time_of_day();

// A modal message box with the given text and caption. The portable layer
// writes "caption: text" as one line to standard error.
void message_box(std::string_view text, std::string_view caption);

// Test hook: while set, message boxes go to the hook instead of the screen.
using MessageHook = std::function<void(std::string_view text, std::string_view caption)>;
void set_message_hook(MessageHook hook);

// Fills n bytes from the operating system's cryptographic generator
// (getrandom on Linux, BCryptGenRandom on Windows). False when the generator
// cannot deliver; the buffer's contents are then unspecified.
bool system_random(void* out, size_t n) noexcept;

// Test hook: while set, system_random asks the hook instead of the system
// (tests make the generator fail, or return zeros to see the specified
// sequences underneath). Not reachable from any export.
using RandomHook = std::function<bool(void* out, size_t n)>;
void set_system_random_hook(RandomHook hook);

// The native services behind the two hooks, one per platform file.
void native_message_box(std::string_view text, std::string_view caption);
bool native_system_random(void* out, size_t n) noexcept;

}  // namespace zelph::platform
