// The export wrapper: failures become result codes and leave the lock free;
// a module unload returns the library to its state at load.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "exports/guard.h"
#include "numtheory/numtheory.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

TEST(Guard, EveryFailureBecomesTheFailedResult) {
    EXPECT_EQ(guarded([]() -> int32_t { throw std::bad_alloc{}; }), -1);
    EXPECT_EQ(guarded([]() -> int32_t { throw std::runtime_error("x"); }), -1);
    EXPECT_EQ(guarded([]() -> int32_t { throw 42; }), -1);
    EXPECT_EQ(guarded([]() -> int32_t { throw BadArgument{}; }), -1);
    EXPECT_EQ(guarded<intptr_t>([]() -> intptr_t { throw std::bad_alloc{}; }, 0), 0);
    EXPECT_EQ(guarded([]() -> int32_t { return 7; }), 7);
    // The lock was released on every path: an export still runs.
    EXPECT_EQ(ZP_VERSION(), 103);
    EXPECT_THROW(arg(nullptr), BadArgument);
    const int32_t bad = 20;
    EXPECT_EQ(guarded([&] { return static_cast<int32_t>(reg(&bad).size()); }), -1);
}

TEST(Guard, UnloadReturnsToTheStateAtLoad) {
    int32_t r = 3, opt = 2, upper = 40, n = 25, byte = 999;
    const char text[] = "held";
    ASSERT_EQ(ZP_PUTREGASCIIZ(text, &r), 0);
    ASSERT_EQ(ZP_SETOPTION(&opt, &upper), 0);
    ASSERT_EQ(ZP_READPRIMES(&n), 1500);
    ASSERT_EQ(ZP_REGCONCATBYTE(&r, &byte), 1);
    release_process_state();
    EXPECT_FALSE(state().started);
    EXPECT_EQ(prime_table_size(), 0);
    EXPECT_EQ(state().registers.upper_index(), -1);
    // The next call starts up afresh.
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
    int32_t v = 0;
    opt = 2;
    ASSERT_EQ(ZP_GETOPTION(&opt, &v), 0);
    EXPECT_EQ(v, 19);
    opt = 1;
    ASSERT_EQ(ZP_GETOPTION(&opt, &v), 0);
    EXPECT_EQ(v, 1500);
    EXPECT_EQ(ZP_REGGETLEN(&r), 0);
}

// A long body computes with the lock free: an export on the same thread runs
// meanwhile (it would deadlock otherwise), a throw there still gives -1 and
// leaves the lock free, and the commit looks the destinations up afresh.
TEST(Guard, LongBodyComputesWithoutTheLock) {
    EXPECT_EQ(guarded([](CallLock& call) { return call.unlocked([] { return ZP_VERSION(); }); }), 103);
    EXPECT_EQ(
        guarded([](CallLock& call) { return call.unlocked([]() -> int32_t { throw std::bad_alloc{}; }); }),
        -1);
    EXPECT_EQ(ZP_VERSION(), 103);

    // Registers 3 and 10 as destinations; the file shrinks to 0..5 while the
    // body computes: neither is written (all or none), the call fails.
    regio::put(3, "three");
    regio::put(10, "ten");
    const int32_t three = 3, ten = 10;
    int32_t opt = 2, upper = 5;
    const int32_t ret = guarded([&](CallLock& call) {
        const int32_t a = index_of(&three), b = index_of(&ten);
        Bytes x = "new3", y = "new10";
        call.unlocked([&] { return ZP_SETOPTION(&opt, &upper); });
        commit({{a, &x}, {b, &y}});
        return 0;
    });
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(regio::get(3), "three");
    upper = 19;
    ASSERT_EQ(ZP_SETOPTION(&opt, &upper), 0);
    EXPECT_EQ(regio::get(10), "");
}

// The end of every export lets the calling thread's pin of the prime table
// go, and only that thread's: a pin held elsewhere, or released meanwhile,
// changes neither what an export releases nor what a pinned thread sees.
TEST(Guard, ExportEndReleasesOnlyTheCallersPin) {
    int32_t n = 100, one = 1;
    ZP_READPRIMES(&n);
    const auto reload_elsewhere = [](int32_t count) {
        std::thread([count] {
            int32_t c = count;
            ZP_READPRIMES(&c);
        }).join();
    };
    // Pinned outside an export (as a long call's body does): a reload
    // elsewhere is not seen until an export of this thread ends.
    ASSERT_EQ(prime_table_size(), 100);
    reload_elsewhere(200);
    EXPECT_EQ(prime_table_size(), 100);
    EXPECT_GE(ZP_ISODD(&one), 0);
    EXPECT_EQ(prime_table_size(), 200);
    // Two threads pinned: exports on the other thread, before and after it
    // releases its own pin, leave this thread's pin alone.
    std::thread other([&] {
        EXPECT_EQ(prime_table_size(), 200);
        reload_elsewhere(300);
        EXPECT_GE(ZP_ISODD(&one), 0);
        EXPECT_EQ(prime_table_size(), 300);
        release_prime_snapshot();
        EXPECT_GE(ZP_ISODD(&one), 0);
        EXPECT_EQ(prime_table_size(), 300);
        release_prime_snapshot();
    });
    other.join();
    EXPECT_EQ(prime_table_size(), 200);
    EXPECT_GE(ZP_ISODD(&one), 0);
    EXPECT_EQ(prime_table_size(), 300);
    release_prime_snapshot();
    // Nothing pinned anywhere: an export and a release change nothing.
    EXPECT_GE(ZP_ISODD(&one), 0);
    release_prime_snapshot();
    EXPECT_EQ(prime_table_size(), 300);
    release_prime_snapshot();
}

// The export lock under contention: threads that sleep in it are woken, and
// the sections it guards never overlap.
TEST(Guard, ExportLockExcludesAndWakesWaiters) {
    constexpr int kThreads = 6, kRounds = 20000;
    int inside = 0, overlaps = 0;
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard lock(export_mutex());
                if (++inside != 1) ++overlaps;
                total += 1;
                // Now and then a long hold, so that the others sleep.
                if ((i + t) % 4096 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                --inside;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(total, long{kThreads} * kRounds);
    // Free again: an export takes it.
    EXPECT_EQ(ZP_VERSION(), 103);
}

}  // namespace
}  // namespace zelph
