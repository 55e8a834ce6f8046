// The process-wide library state: register file, started flag, global error
// word. Every access happens under the export lock taken by the export guard
// (src/exports/guard.h); nothing here locks on its own.
#pragma once

#include <cstdint>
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
    // empty. Returns false (and changes nothing) for n < 0, n above the
    // maximum, or when the storage cannot be had.
    bool resize(int32_t n);

    // Drops every register; the file is empty until the next resize.
    void release() noexcept;

private:
    std::vector<Bytes> regs_;
};

struct LibraryState {
    bool started = false;
    RegisterFile registers;
    uint32_t error_word = 0;
};

// The single instance. Created on first use; release_state() (module unload)
// returns it to the state at load, so a later first call starts up again.
LibraryState& state();
void release_state() noexcept;

inline void raise_error(uint32_t bit) noexcept { state().error_word |= bit; }

}  // namespace zelph
