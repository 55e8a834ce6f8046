#include <algorithm>
#include <utility>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

// 104729 is the 10,000th prime.
constexpr uint32_t kLastBuiltinPrime = 104729;

struct PrimeTable final : SubsystemState {
    std::vector<Bytes> entries;
};

std::vector<Bytes>& table() { return subsystem<PrimeTable>().entries; }

}  // namespace

const std::vector<uint32_t>& builtin_primes() {
    // Sieve of Eratosthenes once, on first use; the list is constant after.
    static const std::vector<uint32_t> primes = [] {
        std::vector<bool> composite(kLastBuiltinPrime + 1, false);
        std::vector<uint32_t> out;
        out.reserve(kMaxPrimeCount);
        for (uint32_t i = 2; i <= kLastBuiltinPrime; ++i) {
            if (composite[i]) continue;
            out.push_back(i);
            for (uint64_t j = uint64_t(i) * i; j <= kLastBuiltinPrime; j += i) composite[j] = true;
        }
        return out;
    }();
    return primes;
}

void z_ReadPrimes(int32_t& count) {
    if (count <= 0) count = kDefaultPrimeCount;
    if (count > kMaxPrimeCount) count = kMaxPrimeCount;
    const auto& list = builtin_primes();
    std::vector<Bytes> fresh;
    fresh.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) fresh.push_back(one_limb(list[static_cast<size_t>(i)]));
    table().swap(fresh);
}

std::vector<Bytes> take_prime_table() { return std::exchange(table(), {}); }

void put_prime_table(std::vector<Bytes>&& entries) noexcept { table().swap(entries); }

int32_t prime_table_size() { return static_cast<int32_t>(table().size()); }

const Bytes& prime_entry(int32_t i) { return table().at(static_cast<size_t>(i) - 1); }

uint32_t prime_value(int32_t i) { return load_le32(prime_entry(i).data()); }

}  // namespace zelph
