// Many threads calling the exports at once (run under ThreadSanitizer in CI):
// work on disjoint registers gives exactly what the same calls give made one
// after another, while other threads resize the register file, reload the
// prime table and draw from the uniform source; threads sharing registers
// only ever see whole values that some call wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes.h"
#include "support/registers.h"
#include "support/seed.h"
#include "zelph.h"

namespace zelph {
namespace {

// Register access that reports instead of asserting, for worker threads.
bool put(int32_t r, const std::string& v) {
    const intptr_t p = reinterpret_cast<intptr_t>(v.data());
    const int32_t n = static_cast<int32_t>(v.size());
    return ZP_PUTREGADD(&p, &n, &r) == 0;
}

// The register's bytes, or "<-1>" when the export refused.
std::string get(int32_t r) {
    const ZP_BSTR h = ZP_GETREG(&r);
    if (h == nullptr) return ZP_REGGETLEN(&r) == 0 ? "" : "<-1>";
    std::string s(h, SysStringByteLen(h));
    SysFreeString(h);
    return s;
}

int32_t call(int32_t (*f)(const int32_t*, const int32_t*), int32_t a, int32_t b) { return f(&a, &b); }
int32_t call(int32_t (*f)(const int32_t*, const int32_t*, const int32_t*), int32_t a, int32_t b, int32_t c) {
    return f(&a, &b, &c);
}
int32_t call(int32_t (*f)(const int32_t*, const int32_t*, const int32_t*, const int32_t*), int32_t a,
             int32_t b, int32_t c, int32_t d) {
    return f(&a, &b, &c, &d);
}

constexpr int32_t kPerThread = 8;  // registers base .. base + 7 belong to one worker
constexpr int kWorkers = 6;
constexpr int32_t kFirstShared = kPerThread * kWorkers;  // 48: shared registers from here
constexpr int32_t kUpper = kFirstShared + 8;             // 56: the file never shrinks below this

// One worker's deterministic program on its own registers, from its seed:
// long and short exports, every result folded into a transcript.
std::string program(int32_t base, uint64_t seed, int rounds) {
    std::mt19937_64 rng(seed);
    const int32_t a = base, b = base + 1, m = base + 2, r = base + 3, q = base + 4, t = base + 5,
                  k = base + 6;
    std::string out;
    auto note = [&](int32_t ret, int32_t reg) {
        out += std::to_string(ret) + ":" + test::hex(get(reg)) + ";";
    };
    put(k, std::string(16, static_cast<char>(base)));  // an AES key
    for (int i = 0; i < rounds; ++i) {
        put(a, test::random_bytes(rng, 4 * (1 + rng() % 40)));
        put(b, test::random_bytes(rng, 4 * (1 + rng() % 20)));
        put(m, test::random_bytes(rng, 4 * (1 + rng() % 16)) + std::string("\x01\0\0\0", 4));
        note(call(ZP_MUL, a, b, r), r);
        note(call(ZP_DIV, r, m, q, t), q);
        note(0, t);
        note(call(ZP_POWMOD, a, b, m, r), r);
        note(call(ZP_GCD, a, m, r), r);
        note(call(ZP_MODINV, b, m, r), r);
        note(call(ZP_HUGE2DEC, a, t), t);
        note(call(ZP_DEC2HUGE, t, r), r);
        note(call(ZP_ADD, a, b, r), r);
        note(call(ZP_HASH_SHA_256, a, r), r);
        note(call(ZP_ENCRYPT_ARC4, a, k, r, t), r);  // t holds the decimal text: no discard
        note(call(ZP_REGCONCATREG, a, b, r), r);
        // The primality answers of these do not depend on the table size.
        put(t, regio::limbs_le({7}));
        note(ZP_ISPRIME_DIV(&t), t);
        put(t, regio::limbs_le({6u << 20}));
        note(ZP_ISPRIME_DIV(&t), t);
    }
    return out;
}

// Threads that disturb the workers: the register file grows and shrinks
// (never below kUpper), registers above kUpper are used while they come and
// go (their calls may fail with -1, nothing else), the prime table is
// reloaded, and the uniform source is drawn from.
class Disturbers {
public:
    explicit Disturbers(uint64_t seed) {
        threads_.emplace_back([this, seed] {
            std::mt19937_64 rng(seed);
            while (!stop_) {
                int32_t opt = 2, upper = kUpper + static_cast<int32_t>(rng() % 64);
                if (ZP_SETOPTION(&opt, &upper) != 0) failures_++;
                opt = 1;
                int32_t count = static_cast<int32_t>(rng() % 10001);
                if (ZP_SETOPTION(&opt, &count) != 0) failures_++;
                count = static_cast<int32_t>(rng() % 3000);
                if (ZP_READPRIMES(&count) < 0) failures_++;
            }
        });
        threads_.emplace_back([this, seed] {
            std::mt19937_64 rng(seed + 1);
            const int32_t a = kUpper + 1, b = kUpper + 2, r = kUpper + 3;
            while (!stop_) {
                // Each call either works or finds its register gone.
                const int32_t bits = 32 + static_cast<int32_t>(rng() % 200);
                for (const int32_t ret : {call(ZP_GENERATERANDOM, bits, a), call(ZP_GENERATERANDOM, bits, b),
                                          call(ZP_MUL, a, b, r), call(ZP_GCD, a, b, r), call(ZP_INCR, a, r)})
                    if (ret != 0 && ret != -1) failures_++;
            }
        });
        threads_.emplace_back([this] {
            const int32_t r = kFirstShared + 7, rounds = 3, bits = 64;
            while (!stop_) {
                if (ZP_GENERATEPRIME(&bits, &rounds, &r) != 0) failures_++;
                if (ZP_ISPRIME_RB(&rounds, &r) != 1) failures_++;
            }
        });
    }
    // Stops them; the count of results outside those documented.
    int stop() {
        stop_ = true;
        for (auto& t : threads_) t.join();
        threads_.clear();
        return failures_;
    }
    ~Disturbers() {
        if (!threads_.empty()) stop();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> failures_{0};
    std::vector<std::thread> threads_;
};

void set_upper(int32_t upper) {
    int32_t opt = 2;
    ASSERT_EQ(ZP_SETOPTION(&opt, &upper), 0);
}

TEST(Concurrency, DisjointRegistersGiveTheSerialResults) {
    const uint64_t seed = test::test_seed();
    constexpr int kRounds = 6;
    set_upper(kUpper);
    std::vector<std::string> serial(kWorkers), parallel(kWorkers);
    for (int w = 0; w < kWorkers; ++w) serial[w] = program(w * kPerThread, seed + w, kRounds);
    Disturbers disturbers(seed);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] { parallel[w] = program(w * kPerThread, seed + w, kRounds); });
    for (auto& t : workers) t.join();
    EXPECT_EQ(disturbers.stop(), 0);
    for (int w = 0; w < kWorkers; ++w) {
        // The first call whose result differs.
        size_t i = 0, call_no = 0;
        while (i < serial[w].size() && i < parallel[w].size() && serial[w][i] == parallel[w][i])
            call_no += serial[w][i++] == ';';
        const size_t end = serial[w].find(';', i);
        EXPECT_EQ(parallel[w].substr(i, 80), serial[w].substr(i, std::min(end - i, size_t{80})))
            << "worker " << w << ", call " << call_no;
    }
}

// Writers replace shared registers with whole values (transfers, copies,
// swaps, and long exports whose results are known); readers copy them out
// and must find one of those values, never a mixture.
TEST(Concurrency, SharedRegistersHoldWholeValues) {
    const uint64_t seed = test::test_seed();
    set_upper(kUpper);
    std::mt19937_64 rng(seed);
    constexpr int kWriters = 4, kReaders = kWorkers - kWriters, kIterations = 150;
    const int32_t shared[] = {kFirstShared, kFirstShared + 1, kFirstShared + 2};
    // Writer w owns registers 8w .. 8w + 7: two operands and their product
    // and digest, worked out alone first.
    std::vector<std::string> allowed;
    for (int w = 0; w < kWriters; ++w) {
        const int32_t a = w * kPerThread, b = a + 1, r = a + 2;
        ASSERT_TRUE(put(a, test::random_bytes(rng, 4 * (8 + w))));
        ASSERT_TRUE(put(b, test::random_bytes(rng, 4 * (3 + w))));
        allowed.push_back(get(a));
        ASSERT_EQ(call(ZP_MUL, a, b, r), 0);
        allowed.push_back(get(r));
        ASSERT_EQ(call(ZP_HASH_SHA_256, a, r), 0);
        allowed.push_back(get(r));
    }
    for (const int32_t s : shared) ASSERT_TRUE(put(s, allowed[0]));
    std::atomic<int> torn{0}, failed{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            const int32_t a = w * kPerThread, b = a + 1;
            for (int i = 0; i < kIterations; ++i) {
                const int32_t s = shared[i % 3], s2 = shared[(i + 1) % 3];
                int32_t ret = 0;
                switch (i % 5) {
                    case 0:
                        ret = call(ZP_MUL, a, b, s);
                        break;
                    case 1:
                        ret = call(ZP_HASH_SHA_256, a, s);
                        break;
                    case 2:
                        ret = call(ZP_COPYREG, a, s);
                        break;
                    case 3:
                        ret = call(ZP_SWAPREG, s, s2);
                        break;
                    case 4:
                        ret = call(ZP_COPYREG, s2, s);
                        break;
                }
                if (ret != 0) failed++;
            }
        });
    for (int k = 0; k < kReaders; ++k)
        threads.emplace_back([&, k] {
            const int32_t mine = kPerThread * (kWriters + k), r = mine + 1;
            for (int i = 0; i < kIterations; ++i) {
                const int32_t s = shared[(i + k) % 3];
                // A long export reading a shared register gives the digest
                // of a whole value.
                if (call(ZP_HASH_SHA_256, s, r) != 0 || call(ZP_COPYREG, s, mine) != 0) failed++;
                const std::string v = get(mine);
                if (std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
                    if (torn++ == 0) std::fprintf(stderr, "torn %s\n", test::hex(v).c_str());
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
    for (const int32_t s : shared)
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), get(s)), allowed.end()) << "register " << s;
}

// The generators draw from the shared random sources on several threads at
// once; each thread's keys and parameters still work together.
TEST(Concurrency, GeneratorsOnSeveralThreads) {
    const uint64_t seed = test::test_seed();
    set_upper(kUpper);
    Disturbers disturbers(seed);
    std::atomic<int> wrong{0};  // a bit per failed check
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            const int32_t e = w * kPerThread, d = e + 1, n = e + 2, m = e + 3, c = e + 4, back = e + 5;
            int32_t bits = 256;
            const int32_t rounds = 5;
            if (ZP_GENERATERSAKEYS(&bits, &rounds, &e, &d, &n) != 0) wrong |= 2;
            put(m, regio::limbs_le({0x12345678u, static_cast<uint32_t>(w + 1)}));  // trimmed, below n
            if (call(ZP_ENCRYPT_RSA, m, e, n, c) != 0 || call(ZP_DECRYPT_RSA, c, d, n, back) != 0) wrong |= 4;
            if (get(back) != get(m)) wrong |= 8;
            // Diffie-Hellman: parameters (its sieve uses a table of its own),
            // two parties, one shared value.
            const int32_t p = e, g = e + 1, x1 = e + 2, y1 = e + 3, x2 = e + 4, y2 = e + 5, k1 = e + 6,
                          k2 = e + 7;
            const int32_t dh_bits = 64;
            if (ZP_DH_GENPARAMS(&dh_bits, &p, &g) != 0) wrong |= 16;
            put(x1, "");
            put(x2, "");
            if (ZP_DH_STEP1(&p, &g, &x1, &y1) != 3 || ZP_DH_STEP1(&p, &g, &x2, &y2) != 3) wrong |= 32;
            if (ZP_DH_STEP2(&p, &y2, &x1, &k1) != 0 || ZP_DH_STEP2(&p, &y1, &x2, &k2) != 0) wrong |= 64;
            if (get(k1) != get(k2)) wrong |= 128;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(disturbers.stop(), 0);
    EXPECT_EQ(wrong, 0);
    ZP_GETGLOBALERROR();  // the DH steps' code 3 bits
}

}  // namespace
}  // namespace zelph
