#include "frame/state.h"

#include <new>

namespace zelph {

bool RegisterFile::resize(int32_t n) {
    if (n < 0 || n > kMaxUpperIndex) return false;
    const auto count = static_cast<size_t>(n) + 1;
    // std::vector::resize gives the strong guarantee: when the storage cannot
    // be had it throws std::bad_alloc and nothing has changed.
    const bool shrinking = count < regs_.size();
    regs_.resize(count);
    if (shrinking) {
        try {
            regs_.shrink_to_fit();
        } catch (const std::bad_alloc&) {
            // Only the spare capacity stays; the contents are right.
        }
    }
    return true;
}

void RegisterFile::release() noexcept { std::vector<Bytes>().swap(regs_); }

LibraryState& state() {
    static LibraryState s;
    return s;
}

size_t next_subsystem_slot() noexcept {
    static size_t next = 0;
    return next++;
}

void release_state() noexcept {
    LibraryState& s = state();
    s.registers.release();
    // Newest first, so a subsystem's state goes before the ones it was built on.
    while (!s.subsystems.empty()) s.subsystems.pop_back();
    s.error_word = 0;
    s.started = false;
}

}  // namespace zelph
