// Calls on several threads. "keygen2048/threads": N threads generating
// RSA-2048 keys on registers of their own (ZP_GENERATERSAKEYS, 10 rounds)
// for two seconds; the time is N times the wall time per key made, i.e. the
// time one thread takes per key while N run, so N threads scale perfectly
// when a row equals the one-thread row (a key's time varies a lot: the
// window amortises it). "version_latency": the
// time of one ZP_VERSION call, alone ("idle") and while another thread runs
// a GCD of two 256 KiB operands ("gcd256k"); the counters give the worst and
// the 99th-percentile call of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "zelph.h"

namespace {

using namespace zelph::bench;
using Clock = std::chrono::steady_clock;

void set_upper(int32_t upper) {
    int32_t opt = 2;
    ZP_SETOPTION(&opt, &upper);
}

void BM_KeygenThreads(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    set_upper(3 * n + 3);
    for (auto _ : st) {
        // Every thread makes keys until the window closes; a key under way
        // then is finished and counted, and the time runs until the last.
        std::atomic<bool> open{true};
        std::atomic<int> keys{0};
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < n; ++t)
            threads.emplace_back([&, t] {
                const int32_t rounds = 10, e = 3 * t, d = e + 1, m = e + 2;
                while (open) {
                    int32_t bits = 2048;
                    ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &m);
                    keys++;
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        open = false;
        for (auto& th : threads) th.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(elapsed * n / keys);
    }
    st.counters["threads"] = n;
}
BENCHMARK(BM_KeygenThreads)
    ->Name("keygen2048/threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void version_latency(benchmark::State& st, bool busy) {
    set_upper(19);
    put(0, random_number(256 * 1024 * 8, 1, Low::odd));
    put(1, random_number(256 * 1024 * 8, 2, Low::odd));
    std::atomic<bool> stop{false}, running{false};
    std::thread gcd;
    if (busy) {
        gcd = std::thread([&] {
            const int32_t a = 0, b = 1, r = 2;
            while (!stop) {
                running = true;
                ZP_GCD(&a, &b, &r);
            }
        });
        while (!running) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the GCD is past its copies
    }
    std::vector<double> times;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ZP_VERSION());
        const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(dt);
        times.push_back(dt);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    if (gcd.joinable()) gcd.join();
    std::sort(times.begin(), times.end());
    st.counters["max_us"] = times.back() * 1e6;
    st.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
}

void BM_VersionIdle(benchmark::State& st) { version_latency(st, false); }
void BM_VersionBusy(benchmark::State& st) { version_latency(st, true); }
BENCHMARK(BM_VersionIdle)->Name("version_latency/idle")->Iterations(2000)->UseManualTime();
BENCHMARK(BM_VersionBusy)->Name("version_latency/gcd256k")->Iterations(2000)->UseManualTime();

}  // namespace
