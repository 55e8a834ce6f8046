// Number-theory services shared by the primality tests, prime generation,
// Diffie-Hellman and the AES modes: the prime table and the uniform source.
// Both are process-wide; callers hold the export lock.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/bytes.h"

namespace zelph {

// ---- Prime table -----------------------------------------------------------

constexpr int32_t kDefaultPrimeCount = 1500;
constexpr int32_t kMaxPrimeCount = 10000;

// The built-in list: the first 10,000 primes, 2 .. 104729, ascending.
const std::vector<uint32_t>& builtin_primes();

// Loads the table with the first `count` primes. count 0 (and, as a guard, any
// negative count) becomes 1500, more than 10000 becomes 10000; the adjusted
// value is stored back.
void z_ReadPrimes(int32_t& count);

// Number of entries (the table's upper bound); 0 before the first load.
int32_t prime_table_size();

// Entry i, 1 <= i <= prime_table_size(): the i-th prime as a one-limb huge
// integer.
const Bytes& prime_entry(int32_t i);
uint32_t prime_value(int32_t i);

// ---- Uniform source --------------------------------------------------------

// The 32-bit LCG state := state * 134775813 + 1 (mod 2^32).
void uniform_set_state(uint32_t state);
uint32_t uniform_state();

// Seeds the state with the bit pattern of the single-precision number of
// seconds since local midnight (millisecond resolution).
void uniform_seed_from_time(int hours, int minutes, int seconds, int milliseconds);

// One draw between two bounds given in either order: advances the state once
// and returns lo - 0.5 + u * (hi - lo + 1) rounded to nearest (ties to even),
// clamped into [lo, hi], with u = (state >> 1) * 2^-31. The value is exact
// for every pair of bounds (integer arithmetic, no floating point).
int64_t uniform_draw(int64_t a, int64_t b);

}  // namespace zelph
