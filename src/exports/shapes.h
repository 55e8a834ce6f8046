// The body of an export whose every argument is a register index, as one call:
//
//     return on_registers(a, b, r, z_Add);
//
// resolves every index first (a bad one: -1, nothing read or written), then
// runs the routine on the registers themselves, in argument order: sources
// bind to views, destinations to strings. The routines compute into locals and
// write each destination whole as their last step, so any destination may be
// any source. A routine returns the export's result code, or nothing for 0.
//
// The long routines (products, divisions, powers, conversions to and from
// decimal) run as
//
//     return on_copies<2>(z_Mul, a, b, r);
//
// the first In registers being the sources: their copies are taken under
// the export lock, the routine runs without it into fresh destination
// strings, and these are committed under the lock again (exports/guard.h).
// When the routine's result is not 0 nothing is committed, unless When is
// Commit::kAlways (a result code that still writes).
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "exports/guard.h"

namespace zelph {

// Returns code, ORing bit into the global error word when code is not 0.
inline int32_t reported(int32_t code, uint32_t bit) noexcept {
    if (code != 0) raise_error(bit);
    return code;
}

namespace detail {

template <class F, class... Regs>
int32_t run_on_registers(F& f, Regs&... regs) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, Regs&...>>) {
        f(regs...);
        return 0;
    } else {
        return static_cast<int32_t>(f(regs...));
    }
}

template <class F, size_t N, size_t... I>
int32_t run_in_place(F& f, const std::array<Bytes*, N>& at, std::index_sequence<I...>) {
    return run_on_registers(f, *at[I]...);
}

template <class F, size_t In, size_t Out, size_t... I, size_t... O>
int32_t run_on_copies(F& f, const std::array<Bytes, In>& in, const std::array<Bytes*, Out>& out,
                      std::index_sequence<I...>, std::index_sequence<O...>) {
    return run_on_registers(f, in[I]..., *out[O]...);
}

}  // namespace detail

enum class Commit { kOnSuccess, kAlways };

// KeepLockUpTo: when the sources have at most this many bytes in all, the
// routine is quick and runs on the registers themselves with the lock held,
// as on_registers does, saving the copies and the second lock (0: never).
template <size_t In, Commit When = Commit::kOnSuccess, size_t KeepLockUpTo = 0, class F, class... P>
int32_t on_copies(F&& f, const P*... p) {
    static_assert((std::is_same_v<P, int32_t> && ...));
    constexpr size_t N = sizeof...(P);
    static_assert(In < N, "at least one destination");
    constexpr size_t Out = N - In;
    return guarded([&](CallLock& call) {
        // Every index checked before any copy; the registers looked up once
        // while the lock is held.
        const std::array<int32_t, N> idx{arg(p)...};
        RegisterFile& file = state().registers;
        std::array<Bytes*, N> at;
        for (size_t i = 0; i < N; ++i) {
            at[i] = file.find(idx[i]);
            if (at[i] == nullptr) throw BadArgument{};
        }
        if constexpr (KeepLockUpTo > 0) {
            size_t total = 0;
            for (size_t i = 0; i < In; ++i) total += at[i]->size();
            if (total <= KeepLockUpTo) return detail::run_in_place(f, at, std::make_index_sequence<N>{});
        }
        std::array<Bytes, In> in;
        for (size_t i = 0; i < In; ++i) in[i] = *at[i];
        // Destinations that name one register share one string, so the
        // routine's own order of writes decides what that register gets.
        std::array<Bytes, Out> out;
        std::array<Bytes*, Out> bound;
        for (size_t j = 0; j < Out; ++j) {
            bound[j] = &out[j];
            for (size_t k = 0; k < j; ++k)
                if (idx[In + k] == idx[In + j]) bound[j] = bound[k];
        }
        const int32_t code = call.unlocked([&] {
            return detail::run_on_copies(f, in, bound, std::make_index_sequence<In>{},
                                         std::make_index_sequence<Out>{});
        });
        if (When == Commit::kOnSuccess && code != 0) return code;
        for (size_t j = 0; j < Out; ++j) reg_at(idx[In + j]);
        for (size_t j = 0; j < Out; ++j)
            if (bound[j] == &out[j]) reg_at(idx[In + j]).swap(out[j]);
        return code;
    });
}

template <class F>
int32_t on_registers(const int32_t* a, F&& f) {
    return guarded([&] { return detail::run_on_registers(f, reg(a)); });
}

template <class F>
int32_t on_registers(const int32_t* a, const int32_t* b, F&& f) {
    return guarded([&] { return detail::run_on_registers(f, reg(a), reg(b)); });
}

template <class F>
int32_t on_registers(const int32_t* a, const int32_t* b, const int32_t* c, F&& f) {
    return guarded([&] { return detail::run_on_registers(f, reg(a), reg(b), reg(c)); });
}

template <class F>
int32_t on_registers(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d, F&& f) {
    return guarded([&] { return detail::run_on_registers(f, reg(a), reg(b), reg(c), reg(d)); });
}

}  // namespace zelph
