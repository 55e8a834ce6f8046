// The export wrapper. Every export body runs inside guarded(): it takes the
// process-wide export lock, runs start-up on the first call, and turns every
// failure (a bad register index, a null argument, exhausted storage, a result
// too long for a register, anything thrown) into a result code, so no
// exception ever crosses the ABI.
//
// Short bodies keep the lock for the whole call: they resolve their registers
// with reg()/arg(), compute into locals and commit to the destination
// registers last; a failure before the commit leaves every register as it
// was.
//
// Long bodies take a CallLock& and work in three steps:
//   1. with the lock: read the arguments, check every register index
//      (index_of) and copy the input registers;
//   2. call.unlocked(f): compute from the copies into locals, the lock free,
//      so calls on other threads run meanwhile;
//   3. with the lock again: commit() the locals to the destinations, looking
//      their indices up afresh. An index the register file no longer has (it
//      shrank meanwhile) fails the call: -1, nothing written.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <type_traits>
#include <utility>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {

// Thrown by the argument readers; caught by guarded().
struct BadArgument final : std::exception {
    const char* what() const noexcept override { return "bad export argument"; }
};

// The process-wide export lock. Every export takes it: on Linux, where an
// atomic wait is a futex on the word itself, the lock is that word, inline,
// one atomic operation each way when nobody waits and no call into the
// thread library (0 free, 1 held, 2 held with waiters: U. Drepper, "Futexes
// Are Tricky", mutex 3). Elsewhere it is std::mutex: there the standard
// library's atomic waits go through a shared pool of its own, and with
// MinGW's (GCC 12) a contended wait was seen never to return.
#if defined(__linux__) && defined(__cpp_lib_atomic_wait)
class ExportLock {
public:
    void lock() noexcept {
        int c = 0;
        if (word_.compare_exchange_strong(c, 1, std::memory_order_acquire, std::memory_order_relaxed))
            [[likely]]
            return;
        if (c != 2) c = word_.exchange(2, std::memory_order_acquire);
        while (c != 0) {
            word_.wait(2, std::memory_order_relaxed);
            c = word_.exchange(2, std::memory_order_acquire);
        }
    }

    void unlock() noexcept {
        if (word_.exchange(0, std::memory_order_release) == 2) [[unlikely]]
            word_.notify_one();
    }

private:
    std::atomic<int> word_{0};
};
#else
using ExportLock = std::mutex;
#endif

inline ExportLock& export_mutex() {
    static ExportLock m;
    return m;
}

// Start-up: register file of 20, seed of the uniform source, 1500 primes
// (start_up); ensure_started runs it on the first call only. The caller
// holds the export lock.
void start_up();
inline void ensure_started() {
    if (!state().started) [[unlikely]]
        start_up();
}

// Returns the library to its state at load (module unload): registers, prime
// table and error word released, so the next call starts up again.
void release_process_state() noexcept;

// Reads an integer argument through its pointer.
inline int32_t arg(const int32_t* p) {
    if (p == nullptr) throw BadArgument{};
    return *p;
}

// The register of index i.
inline Bytes& reg_at(int32_t i) {
    Bytes* r = state().registers.find(i);
    if (r == nullptr) throw BadArgument{};
    return *r;
}

// The register whose index *p holds.
inline Bytes& reg(const int32_t* p) { return reg_at(arg(p)); }

// The index *p, checked against the register file now.
inline int32_t index_of(const int32_t* p) {
    const int32_t i = arg(p);
    reg_at(i);
    return i;
}

// The export lock of a long call, held when the body starts and when it
// returns.
class CallLock {
public:
    explicit CallLock(std::unique_lock<ExportLock>& lock) noexcept : lock_(lock) {}

    // Runs f() with the lock released. When f throws the lock stays
    // released: the guard only turns the throw into the failed result.
    template <class F>
    decltype(auto) unlocked(F&& f) {
        lock_.unlock();
        decltype(auto) result = f();
        lock_.lock();
        return result;
    }

private:
    std::unique_lock<ExportLock>& lock_;
};

// Register i := *value for each pair, in order, all or none: every index is
// looked up before anything is written. The values are moved out.
inline void commit(std::initializer_list<std::pair<int32_t, Bytes*>> writes) {
    for (const auto& w : writes) reg_at(w.first);
    for (const auto& w : writes) reg_at(w.first).swap(*w.second);  // no allocation: cannot fail
}

// Runs body() (or body(call) for a long body) as an export: returns its
// result, or `failed` when it throws.
template <class Result = int32_t, class Body>
Result guarded(Body&& body, Result failed = Result(-1)) noexcept {
    struct EndOfCall {
        ~EndOfCall() { release_prime_snapshot(); }
    } end;
    try {
        std::unique_lock lock(export_mutex());
        ensure_started();
        if constexpr (std::is_invocable_v<Body&, CallLock&>) {
            CallLock call(lock);
            return body(call);
        } else {
            return body();
        }
    } catch (...) {
        return failed;
    }
}

}  // namespace zelph
