// Start-up and the library-state exports.
#include "exports/guard.h"
#include "frame/platform.h"
#include "numtheory/numtheory.h"
#include "zelph.h"

namespace zelph {

void start_up() {
    LibraryState& s = state();
    if (s.started) return;
    try {
        if (!s.registers.resize(kStartUpperIndex)) throw std::bad_alloc{};
        const platform::TimeOfDay t = platform::local_time_of_day();
        uniform_seed_from_time(t.hours, t.minutes, t.seconds, t.milliseconds);
        int32_t count = kDefaultPrimeCount;
        z_ReadPrimes(count);
    } catch (...) {
        // Nothing half-made stays behind: the next call starts up afresh.
        release_state();
        throw;
    }
    // Set only once every step has succeeded. The loader above is the
    // internal routine, not the export, so nothing re-enters start-up.
    s.started = true;
}

// Returns the library to its state at load: called when the module unloads.
void release_process_state() noexcept {
    std::lock_guard lock(export_mutex());
    release_state();
}

}  // namespace zelph

using namespace zelph;

namespace {

// Loads the first *value primes and writes back the count loaded.
void reload_primes(int32_t* value) {
    int32_t count = arg(value);
    z_ReadPrimes(count);
    *value = count;
}

}  // namespace

extern "C" {

int32_t ZP_API ZP_VERSION(void) {
    return guarded([] { return int32_t{ZP_VERSION_NUMBER}; });
}

int32_t ZP_API ZP_GETGLOBALERROR(void) {
    return guarded([] { return static_cast<int32_t>(state().error_word.exchange(0)); });
}

int32_t ZP_API ZP_SETOPTION(const int32_t* option, int32_t* value) {
    return guarded([&] {
        const int32_t opt = arg(option);
        if (opt == 1) {
            reload_primes(value);
            return 0;
        }
        if (opt == 2) {
            state().registers.resize(arg(value));
            return 0;
        }
        return 1;
    });
}

int32_t ZP_API ZP_GETOPTION(const int32_t* option, int32_t* value) {
    return guarded([&] {
        const int32_t opt = arg(option);
        if (opt != 1 && opt != 2) return 1;
        if (value == nullptr) throw BadArgument{};
        *value = opt == 1 ? prime_table_size() : state().registers.upper_index();
        return 0;
    });
}

int32_t ZP_API ZP_READPRIMES(int32_t* n) {
    return guarded([&] {
        const int32_t before = prime_table_size();
        reload_primes(n);
        return before;
    });
}

}  // extern "C"
