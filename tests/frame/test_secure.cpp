// Secret buffers, the system generator behind its hook, the read-ahead pool,
// and subsystem state released with the library state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/platform.h"
#include "frame/secure.h"
#include "frame/state.h"
#include "frame/sysrandom.h"

namespace zelph {
namespace {

// Records what the allocator is handed back, so the test can see that a block
// was wiped before its release without reading freed memory.
TEST(Secure, WipeClearsEveryByte) {
    unsigned char buf[37];
    std::memset(buf, 0xA5, sizeof buf);
    secure_wipe(buf + 1, 35);
    EXPECT_EQ(buf[0], 0xA5);
    for (int i = 1; i < 36; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[36], 0xA5);
    secure_wipe(nullptr, 5);  // no-op
}

template <class Buffer>
class SecretBuffers : public testing::Test {};
using SecretBufferTypes = testing::Types<SecretBytes, SecretWords>;
TYPED_TEST_SUITE(SecretBuffers, SecretBufferTypes);

TYPED_TEST(SecretBuffers, WipeWhatTheyDrop) {
    using T = typename TypeParam::value_type;
    TypeParam s(16);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<T>(0x41 + i);
    const T* p = s.data();
    s.resize(4);
    // The dropped tail is zero at once, while the block is still ours.
    for (int i = 4; i < 16; ++i) EXPECT_EQ(p[i], T{0}) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i], static_cast<T>(0x41 + i)) << i;
    s.clear();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], T{0}) << i;
}

TEST(Secure, SecretBytesViewsItsBytes) {
    const SecretBytes s(
        std::string_view("0123\0"
                         "56",
                         7));
    EXPECT_EQ(s.view(), std::string_view("0123\0"
                                         "56",
                                         7));
    const std::string_view v = s;
    EXPECT_EQ(v.data(), s.data());
}

TEST(SystemRandom, DeliversAndFailsThroughTheHook) {
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(platform::system_random(a, sizeof a));
    ASSERT_TRUE(platform::system_random(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);

    platform::set_system_random_hook([](void*, size_t) { return false; });
    EXPECT_FALSE(platform::system_random(a, sizeof a));
    platform::set_system_random_hook({});
    EXPECT_TRUE(platform::system_random(a, sizeof a));
}

TEST(SystemRandom, PoolReadsBlocksAndRefusesOnFailure) {
    int calls = 0;
    platform::set_system_random_hook([&](void* out, size_t n) {
        ++calls;
        auto* p = static_cast<unsigned char*>(out);
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i);
        return true;
    });
    for (int i = 0; i < 300; ++i) ASSERT_EQ(system_random_byte(), static_cast<uint8_t>(i % 256)) << i;
    EXPECT_EQ(calls, 2);  // 256-byte blocks, not a call per byte

    platform::set_system_random_hook([](void*, size_t) { return false; });
    release_state();  // a fresh pool must read again
    EXPECT_THROW(system_random_byte(), SystemRandomFailure);
    platform::set_system_random_hook({});
    EXPECT_NO_THROW(system_random_byte());
    release_state();
}

struct Counted final : SubsystemState {
    static inline int alive = 0;
    int value = 7;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

TEST(SubsystemState, CreatedOnFirstUseReleasedWithTheLibrary) {
    EXPECT_EQ(Counted::alive, 0);
    subsystem<Counted>().value = 11;
    EXPECT_EQ(subsystem<Counted>().value, 11);
    EXPECT_EQ(Counted::alive, 1);
    release_state();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(subsystem<Counted>().value, 7);  // fresh after a release
    release_state();
}

}  // namespace
}  // namespace zelph
