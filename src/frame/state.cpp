#include "frame/state.h"

#include <new>

namespace zelph {

bool RegisterFile::resize(int32_t n) {
    if (n < 0 || n > kMaxUpperIndex) return false;
    try {
        const auto count = static_cast<size_t>(n) + 1;
        if (count < regs_.size()) {
            regs_.resize(count);
            regs_.shrink_to_fit();
        } else {
            regs_.resize(count);
        }
    } catch (const std::bad_alloc&) {
        // std::vector::resize gives the strong guarantee: nothing changed.
        return false;
    }
    return true;
}

void RegisterFile::release() noexcept { std::vector<Bytes>().swap(regs_); }

LibraryState& state() {
    static LibraryState s;
    return s;
}

void release_state() noexcept {
    LibraryState& s = state();
    s.registers.release();
    s.error_word = 0;
    s.started = false;
}

}  // namespace zelph
