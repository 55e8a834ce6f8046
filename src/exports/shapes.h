// The body of an export whose every argument is a register index, as one call:
//
//     return on_registers(a, b, r, z_Add);
//
// resolves every index first (a bad one: -1, nothing read or written), then
// runs the routine on the registers themselves, in argument order: sources
// bind to views, destinations to strings. The routines compute into locals and
// write each destination whole as their last step, so any destination may be
// any source. A routine returns the export's result code, or nothing for 0.
#pragma once

#include <cstdint>
#include <type_traits>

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

}  // namespace detail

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
