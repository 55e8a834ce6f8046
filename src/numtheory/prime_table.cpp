#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "frame/state.h"
#include "numtheory/numtheory.h"

namespace zelph {

// One table: its entries, the grouping of the divisibility tests (made on
// first use), and the count of its holders (the process-wide table and the
// threads that pinned it); the last one to let go deletes it.
struct PrimeTableSnapshot {
    explicit PrimeTableSnapshot(std::vector<Bytes> e) : entries(std::move(e)) {}
    const std::vector<Bytes> entries;
    std::atomic<int> holders{1};
    std::mutex grouping_mutex;
    std::unique_ptr<const TablePrimes> grouping;
};

namespace {

// 104729 is the 10,000th prime.
constexpr uint32_t kLastBuiltinPrime = 104729;

void let_go(PrimeTableSnapshot* t) noexcept {
    if (t != nullptr && t->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}

// Each instance (a fresh one after every unload) has its own number, so a
// snapshot pinned from an earlier instance is not mistaken for the current.
std::atomic<uint64_t> g_instances{0};

struct PrimeTable final : SubsystemState {
    PrimeTableSnapshot* current = new PrimeTableSnapshot({});
    const uint64_t instance = ++g_instances;
    ~PrimeTable() override { let_go(current); }
};

// The calling thread's view: a scoped table of its own, or the pinned
// snapshot of the process-wide one (null until first read in a call).
thread_local PrimeTableSnapshot* t_scoped = nullptr;
thread_local PrimeTableSnapshot* t_pinned = nullptr;
thread_local uint64_t t_pinned_instance = 0;

// Drops the calling thread's pin, if any.
void unpin() noexcept {
    if (PrimeTableSnapshot* t = std::exchange(t_pinned, nullptr)) {
        detail::held_prime_pins.fetch_sub(1, std::memory_order_relaxed);
        let_go(t);
    }
}

PrimeTableSnapshot& snapshot() {
    if (t_scoped != nullptr) return *t_scoped;
    PrimeTable& t = subsystem<PrimeTable>();
    if (t_pinned == nullptr || t_pinned_instance != t.instance) {
        unpin();
        std::lock_guard lock(table_mutex());
        t.current->holders.fetch_add(1, std::memory_order_relaxed);
        detail::held_prime_pins.fetch_add(1, std::memory_order_relaxed);
        t_pinned = t.current;
        t_pinned_instance = t.instance;
    }
    return *t_pinned;
}

const std::vector<Bytes>& table() { return snapshot().entries; }

std::vector<Bytes> first_primes(int32_t& count) {
    if (count <= 0) count = kDefaultPrimeCount;
    if (count > kMaxPrimeCount) count = kMaxPrimeCount;
    const auto& list = builtin_primes();
    std::vector<Bytes> fresh;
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
    auto* fresh = new PrimeTableSnapshot(first_primes(count));
    PrimeTable& t = subsystem<PrimeTable>();
    {
        std::lock_guard lock(table_mutex());
        std::swap(t.current, fresh);
    }
    let_go(fresh);  // the table before
    // The caller sees its own reload at once.
    release_prime_snapshot();
}

namespace detail {
constinit std::atomic<int> held_prime_pins{0};
void release_pinned_prime_snapshot() noexcept { unpin(); }
}  // namespace detail

ScopedPrimeTable::ScopedPrimeTable(int32_t count)
    : outer_(t_scoped), own_(new PrimeTableSnapshot(first_primes(count))) {
    t_scoped = own_;
}

ScopedPrimeTable::~ScopedPrimeTable() {
    end();
    let_go(own_);
}

void ScopedPrimeTable::end() noexcept {
    if (ended_) return;
    ended_ = true;
    t_scoped = outer_;
}

const TablePrimes& table_primes() {
    PrimeTableSnapshot& t = snapshot();
    std::lock_guard lock(t.grouping_mutex);
    if (!t.grouping) t.grouping = std::make_unique<const TablePrimes>(group_table_primes(t.entries));
    return *t.grouping;
}

int32_t prime_table_size() { return static_cast<int32_t>(table().size()); }

const Bytes& prime_entry(int32_t i) { return table().at(static_cast<size_t>(i) - 1); }

uint32_t prime_value(int32_t i) { return load_le32(prime_entry(i).data()); }

}  // namespace zelph
