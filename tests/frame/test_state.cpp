// The register file's resizing and lookup, the release of subsystem states,
// and the platform test hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "frame/state.h"

namespace zelph {
namespace {

TEST(RegisterFile, ResizeKeepsLowRegistersAndRefusesBadSizes) {
    RegisterFile f;
    EXPECT_EQ(f.upper_index(), -1);
    EXPECT_EQ(f.find(0), nullptr);
    ASSERT_TRUE(f.resize(19));
    for (int32_t i = 0; i <= 19; ++i) *f.find(i) = "reg" + std::to_string(i) + std::string(i * 7, 'x');

    struct Step {
        int32_t n;
        bool ok;
        int32_t upper_after;
    };
    // Refused sizes change nothing; shrinking drops the top registers; growing
    // adds empty ones.
    const Step steps[] = {{-1, false, 19},        {INT32_MIN, false, 19}, {1'000'001, false, 19},
                          {INT32_MAX, false, 19}, {40, true, 40},         {5, true, 5},
                          {19, true, 19},         {0, true, 0},           {1'000'000, true, 1'000'000},
                          {19, true, 19}};
    int32_t kept = 19;  // registers 0..kept still hold their original text
    for (const Step& s : steps) {
        EXPECT_EQ(f.resize(s.n), s.ok) << s.n;
        ASSERT_EQ(f.upper_index(), s.upper_after) << s.n;
        if (s.ok) kept = std::min(kept, s.n);
        for (int32_t i = 0; i <= f.upper_index() && i <= 60; ++i) {
            const Bytes want = i <= kept ? "reg" + std::to_string(i) + std::string(i * 7, 'x') : "";
            EXPECT_EQ(*f.find(i), want) << "register " << i << " after resize(" << s.n << ")";
        }
        EXPECT_EQ(f.find(-1), nullptr);
        EXPECT_EQ(f.find(INT32_MIN), nullptr);
        EXPECT_EQ(f.find(f.upper_index() + 1), nullptr);
        EXPECT_EQ(f.find(INT32_MAX), nullptr);
        EXPECT_NE(f.find(f.upper_index()), nullptr);
    }
    f.release();
    EXPECT_EQ(f.upper_index(), -1);
}

std::vector<std::string>& destroyed() {
    static std::vector<std::string> names;
    return names;
}

struct Base final : SubsystemState {
    ~Base() override { destroyed().push_back("base"); }
};

struct BuiltOnBase final : SubsystemState {
    Base& base = subsystem<Base>();  // made while this one is being made
    ~BuiltOnBase() override { destroyed().push_back("built on base"); }
};

struct Other final : SubsystemState {
    ~Other() override { destroyed().push_back("other"); }
};

// Release goes newest first, by completion, whatever order the kinds took
// their slots in.
TEST(SubsystemState, ReleasedNewestFirst) {
    // BuiltOnBase takes its slot before Base does, but Base is complete first.
    EXPECT_EQ(&subsystem<BuiltOnBase>().base, &subsystem<Base>());
    release_state();
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"built on base", "base"}));

    // A later life that makes them in the reverse order of their slots.
    destroyed().clear();
    subsystem<Other>();
    subsystem<Base>();
    release_state();
    EXPECT_EQ(destroyed(), (std::vector<std::string>{"base", "other"}));
}

TEST(Platform, MessageHookCapturesAndUnhookedBoxesGoToStderr) {
    std::vector<std::pair<std::string, std::string>> seen;
    platform::set_message_hook(
        [&](std::string_view text, std::string_view caption) { seen.emplace_back(text, caption); });
    testing::internal::CaptureStderr();
    platform::message_box("key length\r\nwrong", "AES_Encrypt_ECB");
    platform::message_box("", "");
    const std::string hooked_err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "key length\r\nwrong");
    EXPECT_EQ(seen[0].second, "AES_Encrypt_ECB");
    EXPECT_EQ(seen[1].first, "");
    EXPECT_EQ(hooked_err, "");

    platform::set_message_hook(nullptr);
    testing::internal::CaptureStderr();
    platform::message_box("key length\r\nwrong", "AES_Encrypt_ECB");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.size(), 2u);
    // One line: caption, text, line breaks inside the text flattened.
    EXPECT_EQ(err, "AES_Encrypt_ECB: key length  wrong\n");
}

// A hook runs outside the hooks' lock: it may remove itself or show a box of
// its own (under the lock both calls would deadlock).
TEST(Platform, HooksMayReenterTheHooks) {
    int calls = 0;
    platform::set_system_random_hook([&](void* out, size_t n) {
        ++calls;
        platform::set_system_random_hook({});  // one shot
        std::memset(out, 0, n);
        return true;
    });
    unsigned char a[32], b[32];
    std::memset(a, 0xFF, sizeof a);
    ASSERT_TRUE(platform::system_random(a, sizeof a));
    EXPECT_EQ(std::count(a, a + sizeof a, 0), 32);
    ASSERT_TRUE(platform::system_random(a, sizeof a));
    ASSERT_TRUE(platform::system_random(b, sizeof b));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);  // the system's bytes again

    std::vector<std::string> seen;
    platform::set_message_hook([&](std::string_view text, std::string_view caption) {
        seen.emplace_back(text);
        if (text == "outer") platform::message_box("inner", caption);
    });
    platform::message_box("outer", "ZELPH");
    platform::set_message_hook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

TEST(Platform, HandlesHaveTheByteStringLayout) {
    const char data[] = {'A', '\0', 'B', 'C', 'D'};
    for (uint32_t len : {0u, 1u, 3u, 5u}) {
        ZP_BSTR h = platform::alloc_handle(data, len);
        ASSERT_NE(h, nullptr);
        const char* p = platform::handle_bytes(h);
        uint32_t stored;
        std::memcpy(&stored, p - 4, 4);
        EXPECT_EQ(stored, len);
        EXPECT_EQ(platform::handle_len(h), len);
        EXPECT_EQ(std::string(p, len), std::string(data, len));
        EXPECT_EQ(p[len], '\0');
        SysFreeString(h);
    }
    ZP_BSTR zeros = platform::alloc_handle(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(std::string(platform::handle_bytes(zeros), 4), std::string(4, '\0'));
    SysFreeString(zeros);
    EXPECT_EQ(platform::handle_len(nullptr), 0u);
    SysFreeString(nullptr);
}

}  // namespace
}  // namespace zelph
