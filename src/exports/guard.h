// The export wrapper. Every export body runs inside guarded(): it takes the
// process-wide lock, runs start-up on the first call, and turns every failure
// (a bad register index, a null argument, exhausted storage, anything thrown)
// into a result code, so no exception ever crosses the ABI.
//
// Bodies resolve their registers with reg()/arg(), compute into locals and
// commit to the destination registers last; a failure before the commit leaves
// every register as it was.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>

#include "frame/state.h"

namespace zelph {

// Thrown by the argument readers; caught by guarded().
struct BadArgument final : std::exception {
    const char* what() const noexcept override { return "bad export argument"; }
};

std::mutex& export_mutex();

// Start-up: register file of 20, seed of the uniform source, 1500 primes.
// Runs once; the caller holds the export lock.
void ensure_started();

// Returns the library to its state at load (module unload): registers, prime
// table and error word released, so the next call starts up again.
void release_process_state() noexcept;

// Reads an integer argument through its pointer.
inline int32_t arg(const int32_t* p) {
    if (p == nullptr) throw BadArgument{};
    return *p;
}

// The register whose index *p holds.
inline Bytes& reg(const int32_t* p) {
    Bytes* r = state().registers.find(arg(p));
    if (r == nullptr) throw BadArgument{};
    return *r;
}

// Runs body() as an export: returns its result, or `failed` when it throws.
template <class Result = int32_t, class Body>
Result guarded(Body&& body, Result failed = Result(-1)) noexcept {
    try {
        std::lock_guard lock(export_mutex());
        ensure_started();
        return body();
    } catch (...) {
        return failed;
    }
}

}  // namespace zelph
