#include "frame/state.h"

#include <cstdlib>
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

namespace detail {

constinit std::atomic<LibraryState*> made_state{nullptr};

LibraryState& make_state() {
    // Thread-safe construction on the first call; racing first calls agree.
    static LibraryState s;
    made_state.store(&s, std::memory_order_release);
    return s;
}

}  // namespace detail

size_t next_subsystem_slot() noexcept {
    static std::atomic<size_t> next{0};
    const size_t slot = next.fetch_add(1);
    if (slot >= kMaxSubsystemKinds) std::abort();  // a build with more kinds than slots: raise the constant
    return slot;
}

SubsystemState& adopt_subsystem(size_t slot, std::unique_ptr<SubsystemState> part) {
    LibraryState& s = state();
    s.subsystems.reserve(s.subsystems.size() + 1);
    SubsystemState& made = *part;
    s.subsystems.push_back(std::move(part));  // no reallocation after the reserve
    s.subsystem_slots[slot].store(&made, std::memory_order_release);
    return made;
}

void release_state() noexcept {
    LibraryState& s = state();
    std::lock_guard lock(s.subsystem_mutex);
    s.registers.release();
    // Newest first, so a state goes before the ones it was built on. Each is
    // unlisted before its destructor runs, so nothing finds it half-destroyed.
    while (!s.subsystems.empty()) {
        std::unique_ptr<SubsystemState> last = std::move(s.subsystems.back());
        s.subsystems.pop_back();
        for (auto& p : s.subsystem_slots)
            if (p.load() == last.get()) p.store(nullptr);
        last.reset();
    }
    std::vector<std::unique_ptr<SubsystemState>>().swap(s.subsystems);
    s.error_word = 0;
    s.started = false;
}

}  // namespace zelph
