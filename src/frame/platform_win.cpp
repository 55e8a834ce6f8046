// Windows platform services: OLE byte strings, local time, message box,
// system random bytes.
// <windows.h> defines the types the other system headers use, so it comes
// first (include sorting would move it).
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <oleauto.h>
// clang-format on

#include <string>

#include "frame/platform.h"

namespace zelph::platform {

ZP_BSTR alloc_handle(const char* bytes, uint32_t len) {
    return reinterpret_cast<ZP_BSTR>(::SysAllocStringByteLen(bytes, len));
}

uint32_t handle_len(ZP_BSTR h) noexcept { return ::SysStringByteLen(reinterpret_cast<BSTR>(h)); }

const char* handle_bytes(ZP_BSTR h) noexcept { return reinterpret_cast<const char*>(h); }

TimeOfDay local_time_of_day() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return {st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

void native_message_box(std::string_view text, std::string_view caption) {
    const std::string t(text), c(caption);
    ::MessageBoxA(nullptr, t.c_str(), c.c_str(), MB_OK);
}

bool native_system_random(void* out, size_t n) noexcept {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        const ULONG chunk = n < 0x10000000u ? static_cast<ULONG>(n) : 0x10000000u;
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        p += chunk;
        n -= chunk;
    }
    return true;
}

}  // namespace zelph::platform
