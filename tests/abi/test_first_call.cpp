// Start-up on the first call, whatever export that is, and when several
// threads make their first calls at once.
//
// Every case runs in a fresh process: the test program runs itself again
// (fork and exec of /proc/self/exe, filtered to the same TEST) with
// ZELPH_FRESH_CASE naming the case, so the case meets a library that has not
// started, however the program was invoked.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <latch>
#include <set>
#include <thread>

#include "abi/host.h"

namespace {

using host::Bytes;

// Case number when this process is a fresh run of one case, else -1.
int fresh_case() {
    const char* c = std::getenv("ZELPH_FRESH_CASE");
    return c ? std::atoi(c) : -1;
}

// Runs case `id` of the current TEST in a fresh process; returns its exit
// status (0 = passed).
int in_fresh_process(int id) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string id_text = std::to_string(id);
        setenv("ZELPH_FRESH_CASE", id_text.c_str(), 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int32_t opt_value(int32_t opt) {
    int32_t v = -7;
    return ZP_GETOPTION(&opt, &v) == 0 ? v : -99;
}

struct FirstCall {
    const char* name;
    std::function<bool()> call;         // the first call and its own expected outcome
    int32_t upper = 19, primes = 1500;  // state expected afterwards
};

TEST(StartUp, AnyExportAsTheFirstCall) {
    int32_t r0 = 0, r1 = 1, r2 = 2, r19 = 19, bad = 20;
    const std::vector<FirstCall> cases = {
        {"ZP_VERSION", [] { return ZP_VERSION() == 103; }},
        {"ZP_GETGLOBALERROR", [] { return ZP_GETGLOBALERROR() == 0; }},
        {"ZP_GETOPTION(2)", [] { return opt_value(2) == 19; }},
        {"ZP_GETOPTION(1)", [] { return opt_value(1) == 1500; }},
        {"ZP_GETOPTION(0)",
         [] {
             int32_t o = 0, v = 77;
             return ZP_GETOPTION(&o, &v) == 1 && v == 77;
         }},
        {"ZP_SETOPTION(2, 40)",
         [] {
             int32_t o = 2, v = 40;
             return ZP_SETOPTION(&o, &v) == 0 && v == 40;
         },
         40},
        {"ZP_SETOPTION(1, 25)",
         [] {
             int32_t o = 1, v = 25;
             return ZP_SETOPTION(&o, &v) == 0 && v == 25;
         },
         19, 25},
        {"ZP_SETOPTION(3)",
         [] {
             int32_t o = 3, v = 5;
             return ZP_SETOPTION(&o, &v) == 1 && v == 5;
         }},
        {"ZP_READPRIMES(25)",
         [] {
             int32_t n = 25;
             return ZP_READPRIMES(&n) == 1500 && n == 25;
         },
         19, 25},
        {"ZP_READPRIMES(0)",
         [] {
             int32_t n = 0;
             return ZP_READPRIMES(&n) == 1500 && n == 1500;
         }},
        {"ZP_PUTREG",
         [&] {
             ZP_BSTR h = SysAllocStringByteLen("A\0B", 3);
             const bool ok = ZP_PUTREG(&h, &r19) == 0 && host::get(19) == Bytes("A\0B", 3);
             SysFreeString(h);
             return ok;
         }},
        {"ZP_PUTREGADD",
         [&] {
             const char d[] = "xyz";
             intptr_t p = reinterpret_cast<intptr_t>(d);
             int32_t n = 3;
             return ZP_PUTREGADD(&p, &n, &r19) == 0 && host::get(19) == "xyz";
         }},
        {"ZP_PUTREGASCIIZ", [&] { return ZP_PUTREGASCIIZ("abc", &r19) == 0 && host::get(19) == "abc"; }},
        {"ZP_GETREG", [&] { return ZP_GETREG(&r19) == nullptr; }},
        {"ZP_GETREGADD",
         [&] {
             intptr_t p = 0;
             int32_t n = 5;
             return ZP_GETREGADD(&r19, &p, &n) == 0 && p != 0 && n == 0 && *reinterpret_cast<char*>(p) == 0;
         }},
        {"ZP_GETREGASCIIZ1",
         [&] {
             const intptr_t p = ZP_GETREGASCIIZ1(&r0);
             return p != 0 && *reinterpret_cast<char*>(p) == 0;
         }},
        {"ZP_GETREGASCIIZ2",
         [&] {
             char b[2] = {'x', 'y'};
             return ZP_GETREGASCIIZ2(&r0, b) == 0 && b[0] == 0 && b[1] == 'y';
         }},
        {"ZP_GETREGBYTE",
         [&] {
             int32_t i = 1;
             return ZP_GETREGBYTE(&r0, &i) == -1;
         }},
        {"ZP_COPYREG", [&] { return ZP_COPYREG(&r0, &r19) == 0; }},
        {"ZP_SWAPREG", [&] { return ZP_SWAPREG(&r0, &r19) == 0; }},
        {"ZP_REGCLEAR", [&] { return ZP_REGCLEAR(&r19) == 0; }},
        {"ZP_REGGETLEN", [&] { return ZP_REGGETLEN(&r19) == 0; }},
        {"ZP_REGGETLEN(20)", [&] { return ZP_REGGETLEN(&bad) == -1; }},
        {"ZP_REGREVERSE", [&] { return ZP_REGREVERSE(&r0, &r1) == 0; }},
        {"ZP_REGCHANGEENDIAN", [&] { return ZP_REGCHANGEENDIAN(&r0, &r1) == 0; }},
        {"ZP_REGCONCATBYTE",
         [&] {
             int32_t b = 65;
             return ZP_REGCONCATBYTE(&r19, &b) == 0 && host::get(19) == "A";
         }},
        {"ZP_REGCONCATBYTE(256)",
         [&] {
             int32_t b = 256;
             return ZP_REGCONCATBYTE(&r19, &b) == 1 && ZP_GETGLOBALERROR() == 0x4000;
         }},
        {"ZP_REGCONCATREG", [&] { return ZP_REGCONCATREG(&r0, &r1, &r2) == 0; }},
        {"ZP_REGSPLIT",
         [&] {
             int32_t n = 3;
             return ZP_REGSPLIT(&r0, &n, &r1, &r2) == 0;
         }},
        {"ZP_TRIMLZEROES", [&] { return ZP_TRIMLZEROES(&r0, &r19) == 0 && host::get(19) == "0"; }},
        {"ZP_BREAKSTRING",
         [&] {
             int32_t w = 0, s = 1, g = 0;
             return ZP_BREAKSTRING(&r0, &w, &s, &g, &r19) == 0 && w == 1;
         }},
        {"ZP_MUL", [&] { return ZP_MUL(&r0, &r1, &r2) >= 0; }},
    };
    auto run_case = [&](const FirstCall& c) {
        if (!c.call()) return 1;
        if (opt_value(2) != c.upper) return 2;
        if (opt_value(1) != c.primes) return 3;
        if (ZP_GETGLOBALERROR() != 0) return 4;
        // The registers of the started file start empty (0 to 2 and 19 may
        // have been written by the call itself).
        for (int32_t r = 3; r <= 18; ++r)
            if (host::len(r) != 0) return 5;
        int32_t top = c.upper, over = c.upper + 1;
        if (ZP_REGGETLEN(&top) < 0 || ZP_REGGETLEN(&over) != -1) return 6;
        return 0;
    };
    if (const int id = fresh_case(); id >= 0) _exit(run_case(cases.at(static_cast<size_t>(id))));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(in_fresh_process(static_cast<int>(i)), 0) << cases[i].name << " as the first call";
}

// Threads make their first calls together. Start-up must run once: each
// thread loads a table of its own size and gets back the size before, so the
// sizes returned are 1500 (start-up's table) once and otherwise the sizes the
// other threads loaded, in some order; the table ends with the one size
// nobody saw. A second start-up would show 1500 twice or lose a size.
TEST(StartUp, ConcurrentFirstCallsStartOnce) {
    constexpr int kThreads = 8;
    auto run_case = [] {
        std::latch go(kThreads);
        std::vector<int32_t> before(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                go.arrive_and_wait();
                int32_t n = 100 + t;
                before[static_cast<size_t>(t)] = ZP_READPRIMES(&n);
                // Another first-call path at the same time: bytes into this
                // thread's own register.
                const Bytes mine(static_cast<size_t>(t) + 1, static_cast<char>('a' + t));
                intptr_t p = reinterpret_cast<intptr_t>(mine.data());
                int32_t len = static_cast<int32_t>(mine.size()), r = 10 + t;
                ZP_PUTREGADD(&p, &len, &r);
            });
        }
        for (auto& th : threads) th.join();
        if (std::count(before.begin(), before.end(), 1500) != 1) return 1;
        std::set<int32_t> seen(before.begin(), before.end());
        if (seen.size() != kThreads) return 2;
        const int32_t final_size = opt_value(1);
        for (int t = 0; t < kThreads; ++t) {
            const int32_t size = 100 + t;
            if ((seen.count(size) == 1) == (size == final_size)) return 3;
            if (host::get(10 + t) != Bytes(static_cast<size_t>(t) + 1, static_cast<char>('a' + t))) return 4;
        }
        if (opt_value(2) != 19) return 5;
        return 0;
    };
    if (fresh_case() >= 0) _exit(run_case());
    for (int round = 0; round < 12; ++round) ASSERT_EQ(in_fresh_process(round), 0) << "round " << round;
}

// The export lock serialises calls: appends from several threads to one
// register all arrive.
TEST(StartUp, ConcurrentCallsAreSerialised) {
    constexpr int kThreads = 4, kEach = 5000;
    int32_t r0 = 0;
    ASSERT_EQ(ZP_REGCLEAR(&r0), 0);
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            int32_t r = 0, b = 'a' + t, r1 = 1;
            for (int i = 0; i < kEach; ++i) {
                ZP_REGCONCATBYTE(&r, &b);
                ZP_REGREVERSE(&r1, &r1);
            }
        });
    }
    for (auto& th : threads) th.join();
    const Bytes all = host::get(0);
    ASSERT_EQ(all.size(), size_t{kThreads * kEach});
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(std::count(all.begin(), all.end(), 'a' + t), kEach);
}

}  // namespace
