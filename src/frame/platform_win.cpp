// Windows platform services: OLE byte strings, local time, message box.
#include <windows.h>
#include <oleauto.h>

#include <mutex>
#include <string>

#include "frame/platform.h"

namespace zelph::platform {

namespace {

MessageHook& message_hook() {
    static MessageHook hook;
    return hook;
}

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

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

void message_box(std::string_view text, std::string_view caption) {
    {
        std::lock_guard lock(hook_mutex());
        if (message_hook()) {
            message_hook()(text, caption);
            return;
        }
    }
    const std::string t(text), c(caption);
    ::MessageBoxA(nullptr, t.c_str(), c.c_str(), MB_OK);
}

void set_message_hook(MessageHook hook) {
    std::lock_guard lock(hook_mutex());
    message_hook() = std::move(hook);
}

}  // namespace zelph::platform
