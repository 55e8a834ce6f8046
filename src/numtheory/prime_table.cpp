#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

// 104729 is the 10,000th prime.
constexpr uint32_t kLastBuiltinPrime = 104729;

using Table = std::vector<Bytes>;

// Each instance (a fresh one after every unload) has its own number, so a
// snapshot pinned from an earlier instance is not mistaken for the current.
std::atomic<uint64_t> g_instances{0};

struct PrimeTable final : SubsystemState {
    std::shared_ptr<const Table> entries = std::make_shared<const Table>();
    const uint64_t instance = ++g_instances;
};

std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}

// The calling thread's view: a scoped table of its own, or the pinned
// snapshot of the process-wide one (null until first read in a call).
thread_local const Table* t_scoped = nullptr;
thread_local std::shared_ptr<const Table> t_pinned;
thread_local uint64_t t_pinned_instance = 0;

const Table& table() {
    if (t_scoped != nullptr) return *t_scoped;
    PrimeTable& t = subsystem<PrimeTable>();
    if (!t_pinned || t_pinned_instance != t.instance) {
        std::lock_guard lock(table_mutex());
        t_pinned = t.entries;
        t_pinned_instance = t.instance;
    }
    return *t_pinned;
}

Table first_primes(int32_t& count) {
    if (count <= 0) count = kDefaultPrimeCount;
    if (count > kMaxPrimeCount) count = kMaxPrimeCount;
    const auto& list = builtin_primes();
    Table fresh;
    fresh.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) fresh.push_back(one_limb(list[static_cast<size_t>(i)]));
    return fresh;
}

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
    auto fresh = std::make_shared<const Table>(first_primes(count));
    PrimeTable& t = subsystem<PrimeTable>();
    {
        std::lock_guard lock(table_mutex());
        t.entries.swap(fresh);
    }
    // The caller sees its own reload at once.
    t_pinned.reset();
}

void release_prime_snapshot() noexcept { t_pinned.reset(); }

ScopedPrimeTable::ScopedPrimeTable(int32_t count) : outer_(t_scoped), own_(first_primes(count)) {
    t_scoped = &own_;
}

ScopedPrimeTable::~ScopedPrimeTable() { end(); }

void ScopedPrimeTable::end() noexcept {
    if (ended_) return;
    ended_ = true;
    t_scoped = outer_;
}

int32_t prime_table_size() { return static_cast<int32_t>(table().size()); }

const Bytes& prime_entry(int32_t i) { return table().at(static_cast<size_t>(i) - 1); }

uint32_t prime_value(int32_t i) { return load_le32(prime_entry(i).data()); }

}  // namespace zelph
