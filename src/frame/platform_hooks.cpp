// The test hooks in front of the native platform services (the same on every
// system): a hook, while set, takes the call instead of the system. The hook
// is called on a copy taken under the lock, not under the lock itself, so a
// hook may replace or remove itself, or reach the other hook.
#include <mutex>
#include <utility>

#include "frame/platform.h"

namespace zelph::platform {

namespace {

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

MessageHook& message_hook() {
    static MessageHook hook;
    return hook;
}

RandomHook& random_hook() {
    static RandomHook hook;
    return hook;
}

template <class Hook>
Hook copy_of(const Hook& hook) {
    std::lock_guard lock(hook_mutex());
    return hook;
}

}  // namespace

void message_box(std::string_view text, std::string_view caption) {
    if (const MessageHook hook = copy_of(message_hook())) return hook(text, caption);
    native_message_box(text, caption);
}

void set_message_hook(MessageHook hook) {
    std::lock_guard lock(hook_mutex());
    message_hook() = std::move(hook);
}

bool system_random(void* out, size_t n) noexcept {
    try {
        if (const RandomHook hook = copy_of(random_hook())) return hook(out, n);
    } catch (...) {
        return false;  // the hook threw, or its copy could not be made
    }
    return native_system_random(out, n);
}

void set_system_random_hook(RandomHook hook) {
    std::lock_guard lock(hook_mutex());
    random_hook() = std::move(hook);
}

}  // namespace zelph::platform
