/*
 * Holds the process-wide length limit that require_fits() checks bounds against.
 */
#include "frame/length_limit.h"

#include <atomic>

namespace zelph {

namespace {
std::atomic<uint64_t> g_limit{kMaxRegisterBytes};
}  // namespace

// Relaxed order suffices: the limit publishes no other data.
uint64_t register_limit() noexcept { return g_limit.load(std::memory_order_relaxed); }

void testing::set_register_limit(uint64_t bytes) noexcept { g_limit.store(bytes, std::memory_order_relaxed); }

}  // namespace zelph
