// Running a call with the process's address space capped, to meet storage
// that cannot be had. Only where the limit is reliable: Linux, and no
// address or thread sanitizer (their shadow memory does not fit under a tight
// limit).
// Tests check ZELPH_TEST_ADDRESS_LIMIT and skip without it.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELPH_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELPH_TEST_UNDER_SANITIZER 1
#endif
#endif

#if defined(__linux__) && !defined(ZELPH_TEST_UNDER_SANITIZER)
#define ZELPH_TEST_ADDRESS_LIMIT 1

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace zelph::test {

// Calls fn with the address space limited to what the process maps now plus
// `headroom` bytes; the old limit is back before this returns. Use it inside
// ASSERT_NO_FATAL_FAILURE: a failure to read or set the limit is fatal.
template <class Fn>
void with_address_limit(size_t headroom, Fn&& fn) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + rlim_t(headroom);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    fn();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
}

}  // namespace zelph::test
#endif
