#include <bit>
#include <cmath>

#include "numtheory/numtheory.h"

namespace zelph {

namespace {

uint32_t g_state = 0;

// Round half to even without consulting the floating-point environment,
// which a host may have changed.
double round_half_even(double x) noexcept {
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5) return f + 1.0;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

}  // namespace

void uniform_set_state(uint32_t state) noexcept { g_state = state; }

uint32_t uniform_state() noexcept { return g_state; }

void uniform_seed_from_time(int hours, int minutes, int seconds, int milliseconds) noexcept {
    const int32_t ms = hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds;
    // One rounding, of the exact quotient, to single precision.
    const auto secs = static_cast<float>(static_cast<double>(ms) / 1000.0);
    g_state = std::bit_cast<uint32_t>(secs);
}

int64_t uniform_draw(int64_t a, int64_t b) noexcept {
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    g_state = g_state * 134775813u + 1u;
    const double u = static_cast<double>(g_state >> 1) * 0x1p-31;
    const double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
    const double x = static_cast<double>(lo) - 0.5 + u * span;
    const double r = round_half_even(x);
    // With lo odd and u = 0 the tie lo - 0.5 rounds to lo - 1; keep the
    // result inside the bounds it promises.
    if (r < static_cast<double>(lo)) return lo;
    if (r > static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(r);
}

}  // namespace zelph
