#include "frame/secure.h"

namespace zelph {

void secure_wipe(void* p, size_t n) noexcept {
    if (p == nullptr) return;
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) v[i] = 0;
#if defined(__GNUC__) || defined(__clang__)
    // The memory "escapes" to an empty asm statement: the stores above must
    // have happened by then.
    __asm__ __volatile__("" : : "r"(p) : "memory");
#endif
}

}  // namespace zelph
