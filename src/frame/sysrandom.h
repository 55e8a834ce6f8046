// Bytes from the operating system's cryptographic generator, read ahead in
// blocks so that a byte costs no system call. Key material (random bytes,
// hence primes, exponents, private values, seeds) and random CBC IVs mix
// these into the specified sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

namespace zelph {

// Thrown when the system generator cannot deliver. The export guard turns it
// into the result -1 with nothing written, so no caller falls back silently
// to predictable bytes.
struct SystemRandomFailure final : std::exception {
    const char* what() const noexcept override { return "system random generator failed"; }
};

// One byte from the system generator. The caller holds the export lock.
uint8_t system_random_byte();

// n bytes from the system generator.
void system_random_bytes(void* out, size_t n);

}  // namespace zelph
