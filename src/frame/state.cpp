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

SubsystemState& adopt_subsystem(size_t slot, std::unique_ptr<SubsystemState> part) {
    LibraryState& s = state();
    if (s.subsystem_slots.size() <= slot) s.subsystem_slots.resize(slot + 1, nullptr);
    s.subsystems.reserve(s.subsystems.size() + 1);
    SubsystemState& made = *part;
    s.subsystem_slots[slot] = &made;
    s.subsystems.push_back(std::move(part));  // no reallocation after the reserve
    return made;
}

void release_state() noexcept {
    LibraryState& s = state();
    s.registers.release();
    // Newest first, so a state goes before the ones it was built on. Each is
    // unlisted before its destructor runs, so nothing finds it half-destroyed.
    while (!s.subsystems.empty()) {
        std::unique_ptr<SubsystemState> last = std::move(s.subsystems.back());
        s.subsystems.pop_back();
        for (SubsystemState*& p : s.subsystem_slots)
            if (p == last.get()) p = nullptr;
        last.reset();
    }
    std::vector<std::unique_ptr<SubsystemState>>().swap(s.subsystems);
    std::vector<SubsystemState*>().swap(s.subsystem_slots);
    s.error_word = 0;
    s.started = false;
}

}  // namespace zelph
