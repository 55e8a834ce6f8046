// Start-up and the register-file option when storage runs out: the call
// fails with -1 and leaves the library as it was, and a later call with the
// storage back behaves as in a freshly started library.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exports/guard.h"
#include "numtheory/numtheory.h"
#include "support/address_limit.h"
#include "support/registers.h"
#include "zelph.h"

namespace zelph {
namespace {

using regio::get;
using regio::put;

#if defined(ZELPH_TEST_ADDRESS_LIMIT)
// Takes every block of `size` bytes the heap can still give, so that a larger
// allocation made while it lives cannot be had, wherever the heap has room
// left under the address limit. The blocks are chained through their first
// bytes: holding them needs no allocation of its own.
class HeapHog {
public:
    explicit HeapHog(size_t size) {
        while (void* p = std::malloc(size)) {
            *static_cast<void**>(p) = head_;
            head_ = p;
        }
    }
    HeapHog(const HeapHog&) = delete;
    HeapHog& operator=(const HeapHog&) = delete;
    ~HeapHog() {
        while (head_ != nullptr) {
            void* next = *static_cast<void**>(head_);
            std::free(head_);
            head_ = next;
        }
    }

private:
    void* head_ = nullptr;
};

int32_t option(int32_t opt) {
    int32_t v = -7;
    EXPECT_EQ(ZP_GETOPTION(&opt, &v), 0) << "option " << opt;
    return v;
}
#endif

TEST(StartUp, ExhaustedStorageFailsTheCallAndTheNextCallStartsUp) {
#if !defined(ZELPH_TEST_ADDRESS_LIMIT)
    GTEST_SKIP() << "needs an address-space limit (Linux, no sanitizer)";
#else
    release_process_state();  // the state at load, whatever ran before
    int32_t version = 0, getreg_null = 0;
    ASSERT_NO_FATAL_FAILURE(test::with_address_limit(size_t(256) << 10, [&] {
        const HeapHog hog(1024);  // the prime table needs far more than a block
        version = ZP_VERSION();
        const int32_t r = 0;
        getreg_null = ZP_GETREG(&r) == nullptr;
    }));
    EXPECT_EQ(version, -1);
    EXPECT_TRUE(getreg_null);
    // Nothing half-made stays: not started, no registers, no table.
    EXPECT_FALSE(state().started);
    EXPECT_EQ(state().registers.upper_index(), -1);

    // With the storage back the next call starts up in full.
    EXPECT_EQ(ZP_VERSION(), 103);
    EXPECT_EQ(option(1), 1500);
    EXPECT_EQ(option(2), 19);
    EXPECT_EQ(prime_value(1), 2u);
    EXPECT_EQ(prime_value(1500), 12553u);  // the 1500th prime
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
    put(19, "top");
    EXPECT_EQ(get(19), "top");
#endif
}

TEST(SetOption, RegisterFileThatCannotBeHadChangesNothing) {
#if !defined(ZELPH_TEST_ADDRESS_LIMIT)
    GTEST_SKIP() << "needs an address-space limit (Linux, no sanitizer)";
#else
    put(0, "low");
    put(19, "top");
    const int32_t opt = 2;
    int32_t value = 1'000'000;  // a million registers: tens of megabytes
    int32_t rc = 0;
    ASSERT_NO_FATAL_FAILURE(
        test::with_address_limit(size_t(1) << 20, [&] { rc = ZP_SETOPTION(&opt, &value); }));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(value, 1'000'000);
    EXPECT_EQ(option(2), 19);
    EXPECT_EQ(get(0), "low");
    EXPECT_EQ(get(19), "top");

    // The same request with the storage back.
    EXPECT_EQ(ZP_SETOPTION(&opt, &value), 0);
    EXPECT_EQ(option(2), 1'000'000);
    EXPECT_EQ(get(0), "low");
    EXPECT_EQ(get(19), "top");
    EXPECT_EQ(get(1'000'000), "");
#endif
}

}  // namespace
}  // namespace zelph
