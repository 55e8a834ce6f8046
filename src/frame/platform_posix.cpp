// Portable stand-ins for the Windows platform services.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#if defined(__linux__)
#include <sys/random.h>
#endif

#include "frame/platform.h"

namespace zelph::platform {

namespace {

// Handle blocks carry the byte count before the data and a zero byte after
// it. The count is stored in an aligned 8-byte header so the block start is
// aligned for the allocator; the count occupies the 4 bytes right before the
// data, as hosts expect.
constexpr size_t kHeader = 8;

}  // namespace

ZP_BSTR alloc_handle(const char* bytes, uint32_t len) {
    // Where size_t is 32 bits, header + len + 2 could wrap to a small block.
    if (size_t(len) > SIZE_MAX - kHeader - 2) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kHeader + size_t(len) + 2));
    if (block == nullptr) return nullptr;
    char* data = block + kHeader;
    std::memcpy(data - 4, &len, 4);
    if (bytes != nullptr && len != 0)
        std::memcpy(data, bytes, len);
    else if (len != 0)
        std::memset(data, 0, len);
    data[len] = '\0';
    data[len + 1] = '\0';
    return data;
}

uint32_t handle_len(ZP_BSTR h) noexcept {
    if (h == nullptr) return 0;
    uint32_t len;
    std::memcpy(&len, static_cast<const char*>(h) - 4, 4);
    return len;
}

const char* handle_bytes(ZP_BSTR h) noexcept { return static_cast<const char*>(h); }

void free_handle(ZP_BSTR h) noexcept {
    if (h != nullptr) std::free(static_cast<char*>(h) - kHeader);
}

TimeOfDay local_time_of_day() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

void native_message_box(std::string_view text, std::string_view caption) {
    std::string line;
    line.append(caption).append(": ").append(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool native_system_random(void* out, size_t n) noexcept {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
#if defined(__linux__)
        // getrandom blocks only until the system pool is first initialised;
        // reads above 256 bytes may return short, so loop.
        const ssize_t got = ::getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
#else
        const size_t chunk = n < 256 ? n : 256;  // getentropy's limit
        if (::getentropy(p, chunk) != 0) return false;
        p += chunk;
        n -= chunk;
#endif
    }
    return true;
}

}  // namespace zelph::platform

// The OLE byte-string functions, exported so that hosts on this system make
// and free handles exactly as Windows hosts do.
extern "C" {

ZP_DECL ZP_BSTR SysAllocStringByteLen(const char* psz, uint32_t len) {
    return zelph::platform::alloc_handle(psz, len);
}

ZP_DECL uint32_t SysStringByteLen(ZP_BSTR bstr) { return zelph::platform::handle_len(bstr); }

ZP_DECL void SysFreeString(ZP_BSTR bstr) { zelph::platform::free_handle(bstr); }
}
