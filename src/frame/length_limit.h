// The one length limit of every register: 2^31 - 1 bytes, the most the
// 32-bit length results (ZP_REGGETLEN, ZP_GETREGADD) can report. Every export
// that could make a register longer works out an exact or safe upper bound of
// each result's length before any work and refuses (-1, nothing written)
// through require_fits() when the bound is over the limit.
#pragma once

#include <cstdint>
#include <exception>

namespace zelph {

constexpr uint64_t kMaxRegisterBytes = 2'147'483'647;

// Thrown by require_fits(); the export guard turns it into -1.
struct RegisterTooLong final : std::exception {
    const char* what() const noexcept override { return "result too long for a register"; }
};

// The limit in force: kMaxRegisterBytes, unless a test lowered it.
uint64_t register_limit() noexcept;

// Refuses a result whose length may reach `bound` bytes when that is over
// the limit.
inline void require_fits(uint64_t bound) {
    if (bound > register_limit()) throw RegisterTooLong{};
}

// Safe upper bounds of result lengths, in bytes, for operand lengths up to
// 2^32 (no overflow in 64 bits). `limbs_of(n)` is the whole limbs of n bytes.
constexpr uint64_t limbs_of(uint64_t n) noexcept { return n / 4; }
// z_Add: the longer operand's whole limbs, one more for a carry.
constexpr uint64_t sum_bound(uint64_t a, uint64_t b) noexcept { return 4 * (limbs_of(a > b ? a : b) + 1); }
// z_MulBy2: the whole limbs, one more when the top bit is set.
constexpr uint64_t double_bound(uint64_t a) noexcept { return 4 * (limbs_of(a) + 1); }
// z_Mul: the limbs of both operands, trimmed, at least one limb.
constexpr uint64_t product_bound(uint64_t a, uint64_t b) noexcept {
    return limbs_of(a) + limbs_of(b) == 0 ? 4 : 4 * (limbs_of(a) + limbs_of(b));
}
// Decimal digits of a value of n bytes: 8n bits times log10(2) < 0.30103,
// plus one digit.
constexpr uint64_t decimal_bound(uint64_t n) noexcept { return 4 * limbs_of(n) * 8 * 30103 / 100000 + 2; }
// Hexadecimal and binary text: 8 (resp. 32) digits per whole limb.
constexpr uint64_t hex_bound(uint64_t n) noexcept { return 8 * limbs_of(n); }
constexpr uint64_t bin_bound(uint64_t n) noexcept { return 32 * limbs_of(n); }
// Base64 text of n bytes: four characters per started group of three.
constexpr uint64_t base64_bound(uint64_t n) noexcept { return (n + 2) / 3 * 4; }

namespace testing {
// Test seam: lowers (or restores, with kMaxRegisterBytes) the limit, so the
// refusals can be seen without gigabytes. Not reachable from any export.
void set_register_limit(uint64_t bytes) noexcept;
}  // namespace testing

}  // namespace zelph
