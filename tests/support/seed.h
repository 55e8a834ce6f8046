// The seed of every randomised test: 20261222 unless the environment variable
// ZELPH_SEED gives another (decimal), printed so that a failure can be rerun.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zelph::test {

inline uint64_t test_seed() {
    uint64_t seed = 20261222;
    if (const char* env = std::getenv("ZELPH_SEED")) seed = std::strtoull(env, nullptr, 10);
    std::printf("ZELPH_SEED=%llu\n", static_cast<unsigned long long>(seed));
    return seed;
}

}  // namespace zelph::test
