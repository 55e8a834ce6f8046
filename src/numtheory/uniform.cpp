#include <bit>
#include <mutex>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

struct UniformSource final : SubsystemState {
    uint32_t state = 0;
};

uint32_t& g_state_ref() { return subsystem<UniformSource>().state; }

std::mutex& uniform_mutex() {
    static std::mutex m;
    return m;
}

int64_t draw_held(int64_t a, int64_t b);

}  // namespace

UniformDraws::UniformDraws() { uniform_mutex().lock(); }

UniformDraws::~UniformDraws() { uniform_mutex().unlock(); }

int64_t UniformDraws::draw(int64_t a, int64_t b) { return draw_held(a, b); }

void uniform_set_state(uint32_t s) {
    UniformDraws held;
    g_state_ref() = s;
}

uint32_t uniform_state() {
    UniformDraws held;
    return g_state_ref();
}

int64_t uniform_draw(int64_t a, int64_t b) { return UniformDraws().draw(a, b); }

void uniform_seed_from_time(int hours, int minutes, int seconds, int milliseconds) {
    const int32_t ms = hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds;
    // ms / 1000 in double is within 2^-37 of the exact quotient, while any
    // two-way tie of single precision below 86400 lies at least 1/32000 away
    // from every k / 1000: the float is the exact quotient rounded once.
    const auto secs = static_cast<float>(static_cast<double>(ms) / 1000.0);
    uniform_set_state(std::bit_cast<uint32_t>(secs));
}

// The draw is computed exactly, in integers. With k = state >> 1 (u = k /
// 2^31) and span S = hi - lo + 1:
//
//   lo - 0.5 + u * S = lo - 1 + (k * S + 2^30) / 2^31,
//
// so q = (k*S + 2^30) >> 31 and the remainder below 2^31 give the integer
// and fractional parts directly; the fraction is compared with one half
// (2^30) for round-half-even. Floating point would lose the low bits of k * S
// once S exceeds 2^22 and misround near the halfway points.
//
// k * S has up to 31 + 64 bits: S - 1 = m_hi * 2^32 + m_lo, and
//   k * S + 2^30 = (k * m_hi) * 2^32 + (k * m_lo + k + 2^30),
// where the second term stays below 2^64 and 2^32 = 2 * 2^31.
namespace {

int64_t draw_held(int64_t a, int64_t b) {
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    uint32_t& g_state = g_state_ref();
    g_state = g_state * 134775813u + 1u;
    const uint64_t k = g_state >> 1;
    const uint64_t m = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);  // S - 1
    const uint64_t low = k * (m & 0xFFFFFFFFu) + k + (uint64_t{1} << 30);
    const uint64_t q = 2 * k * (m >> 32) + (low >> 31);  // < S + 1
    const uint64_t frac = low & 0x7FFFFFFFu;
    // Result = lo - 1 + q + up; `off` = q - 1 + up is its offset from lo.
    // lo - 1 + q and lo + q differ in parity; on a tie take the even one.
    const bool base_odd = ((static_cast<uint64_t>(lo) + q - 1) & 1u) != 0;
    const bool up = frac > (uint64_t{1} << 30) || (frac == (uint64_t{1} << 30) && base_odd);
    if (q == 0 && !up) {
        // lo - 1: the tie at u = 0 with lo odd. Kept inside the bounds.
        return lo;
    }
    const uint64_t off = q - 1 + (up ? 1u : 0u);
    if (off > m) return hi;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + off);
}

}  // namespace

}  // namespace zelph
