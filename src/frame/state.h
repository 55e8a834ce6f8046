// The process-wide library state: register file, started flag, global error
// word. Every access happens under the export lock taken by the export guard
// (src/exports/guard.h); nothing here locks on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/bytes.h"

namespace zelph {

// Bits of the global error word, one per reporting operation.
enum ErrorBit : uint32_t {
    kErrDivByZero = 0x1,
    kErrModInv = 0x2,
    kErrRsaKeyBits = 0x4,
    kErrSubNegative = 0x8,
    kErrEncryptRsa = 0x10,
    kErrDecryptRsa = 0x20,
    kErrEncryptAesCbc = 0x40,
    kErrDecryptAesCbc = 0x80,
    kErrEncryptAesEcb = 0x100,
    kErrDecryptAesEcb = 0x200,
    kErrEncryptAes1Block = 0x400,
    kErrDecryptAes1Block = 0x800,
    kErrBase64Length = 0x1000,
    kErrDhRange = 0x2000,
    kErrConcatByte = 0x4000,
    kErrArc4 = 0x8000,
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

struct LibraryState {
    bool started = false;
    RegisterFile registers;
    uint32_t error_word = 0;
    // One slot per kind of subsystem state, in the order of first use.
    std::vector<std::unique_ptr<SubsystemState>> subsystems;
};

// The single instance. Created on first use; release_state() (module unload)
// returns it to the state at load, so a later first call starts up again.
LibraryState& state();
void release_state() noexcept;

inline void raise_error(uint32_t bit) noexcept { state().error_word |= bit; }

// A fresh slot number for each kind of subsystem state.
size_t next_subsystem_slot() noexcept;

// The process-wide instance of T (default-constructed on first use, and again
// after an unload released it). The caller holds the export lock.
template <class T>
T& subsystem() {
    static const size_t slot = next_subsystem_slot();
    auto& parts = state().subsystems;
    if (parts.size() <= slot) parts.resize(slot + 1);
    if (!parts[slot]) parts[slot] = std::make_unique<T>();
    return static_cast<T&>(*parts[slot]);
}

}  // namespace zelph
