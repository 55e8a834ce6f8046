// The process-wide library state: register file, started flag, global error
// word, subsystem states. The register file and the started flag are used
// under the export lock (src/exports/guard.h) only; the error word is atomic,
// and subsystem states are found without a lock and made under one of their
// own, so the long parts of calls (run without the export lock) may use both.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/bytes.h"
#include "zelph.h"

namespace zelph {

// Bits of the global error word, one per reporting operation: the public
// ZP_ERR_* list of zelph.h under the library's own names.
enum ErrorBit : uint32_t {
    kErrDivByZero = ZP_ERR_DIV_BY_ZERO,
    kErrModInv = ZP_ERR_MODINV,
    kErrRsaKeyBits = ZP_ERR_RSA_KEY_BITS,
    kErrSubNegative = ZP_ERR_SUB_NEGATIVE,
    kErrEncryptRsa = ZP_ERR_ENCRYPT_RSA,
    kErrDecryptRsa = ZP_ERR_DECRYPT_RSA,
    kErrEncryptAesCbc = ZP_ERR_ENCRYPT_AES_CBC,
    kErrDecryptAesCbc = ZP_ERR_DECRYPT_AES_CBC,
    kErrEncryptAesEcb = ZP_ERR_ENCRYPT_AES_ECB,
    kErrDecryptAesEcb = ZP_ERR_DECRYPT_AES_ECB,
    kErrEncryptAes1Block = ZP_ERR_ENCRYPT_AES_1BLOCK,
    kErrDecryptAes1Block = ZP_ERR_DECRYPT_AES_1BLOCK,
    kErrBase64Length = ZP_ERR_BASE64_LENGTH,
    kErrDhRange = ZP_ERR_DH_RANGE,
    kErrConcatByte = ZP_ERR_CONCAT_BYTE,
    kErrArc4 = ZP_ERR_ARC4,
};

// Largest upper index option 2 accepts. A register costs a few dozen bytes even
// when empty; this keeps a mistyped size from allocating gigabytes.
constexpr int32_t kMaxUpperIndex = 1'000'000;
constexpr int32_t kStartUpperIndex = 19;

class RegisterFile {
public:
    int32_t upper_index() const noexcept { return static_cast<int32_t>(regs_.size()) - 1; }

    // Null when i is outside 0 .. upper index.
    Bytes* find(int32_t i) noexcept {
        if (i < 0 || i > upper_index()) return nullptr;
        return &regs_[static_cast<size_t>(i)];
    }

    // New upper index n; registers above it are released, new ones start
    // empty. Returns false (and changes nothing) for n < 0 or n above the
    // maximum; throws std::bad_alloc (and changes nothing) when the storage
    // cannot be had.
    bool resize(int32_t n);

    // Drops every register; the file is empty until the next resize.
    void release() noexcept;

private:
    std::vector<Bytes> regs_;
};

// Process-wide state of one subsystem (the prime table, the uniform source,
// the random-byte shift register, cipher tables, ...). Each kind is a class
// derived from SubsystemState, created on its first use through
// subsystem<T>() and owned by the library state, which destroys every one of
// them when the module unloads; a destructor wipes whatever is secret. A new
// subsystem therefore needs no change to start-up or unload.
class SubsystemState {
public:
    virtual ~SubsystemState() = default;
};

// Kinds of subsystem state there can be (a handful are used).
constexpr size_t kMaxSubsystemKinds = 64;

struct LibraryState {
    bool started = false;
    RegisterFile registers;
    std::atomic<uint32_t> error_word{0};
    // The subsystem states, found by the slot of their kind (null until made)
    // and owned in the order they were completed: a state made while another
    // is being constructed (one built on the other) completes first. Slots
    // are read without a lock; states are made and adopted under
    // subsystem_mutex (recursive for that nesting).
    std::array<std::atomic<SubsystemState*>, kMaxSubsystemKinds> subsystem_slots{};
    std::vector<std::unique_ptr<SubsystemState>> subsystems;
    std::recursive_mutex subsystem_mutex;
};

namespace detail {
// The instance once made; null until the first state() call. Every export
// looks the state up several times: one load here instead of a call and the
// guard of a function-local static.
extern constinit std::atomic<LibraryState*> made_state;
LibraryState& make_state();
}  // namespace detail

// The single instance. Created on first use; release_state() (module unload)
// returns it to the state at load, so a later first call starts up again.
inline LibraryState& state() {
    if (LibraryState* s = detail::made_state.load(std::memory_order_acquire)) [[likely]]
        return *s;
    return detail::make_state();
}
void release_state() noexcept;

inline void raise_error(uint32_t bit) noexcept {
    state().error_word.fetch_or(bit, std::memory_order_relaxed);
}

// A fresh slot number for each kind of subsystem state.
size_t next_subsystem_slot() noexcept;

// Makes the library state own a newly completed subsystem state and find it
// at `slot`. When the storage for that cannot be had, part is destroyed and
// nothing else changes. The caller holds subsystem_mutex.
SubsystemState& adopt_subsystem(size_t slot, std::unique_ptr<SubsystemState> part);

// The process-wide instance of T (default-constructed on first use, and again
// after an unload released it). Safe from any thread; the state's own
// members are the state's to guard.
template <class T>
T& subsystem() {
    static const size_t slot = next_subsystem_slot();
    LibraryState& s = state();
    if (SubsystemState* p = s.subsystem_slots[slot].load(std::memory_order_acquire))
        return static_cast<T&>(*p);
    std::lock_guard lock(s.subsystem_mutex);
    if (SubsystemState* p = s.subsystem_slots[slot].load(std::memory_order_relaxed))
        return static_cast<T&>(*p);
    return static_cast<T&>(adopt_subsystem(slot, std::make_unique<T>()));
}

}  // namespace zelph
