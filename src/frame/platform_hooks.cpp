// The test hooks in front of the native platform services (the same on every
// system): a hook, while set, takes the call instead of the system.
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

}  // namespace

void message_box(std::string_view text, std::string_view caption) {
    {
        std::lock_guard lock(hook_mutex());
        if (message_hook()) {
            message_hook()(text, caption);
            return;
        }
    }
    native_message_box(text, caption);
}

void set_message_hook(MessageHook hook) {
    std::lock_guard lock(hook_mutex());
    message_hook() = std::move(hook);
}

bool system_random(void* out, size_t n) noexcept {
    {
        std::lock_guard lock(hook_mutex());
        if (random_hook()) {
            try {
                return random_hook()(out, n);
            } catch (...) {
                return false;
            }
        }
    }
    return native_system_random(out, n);
}

void set_system_random_hook(RandomHook hook) {
    std::lock_guard lock(hook_mutex());
    random_hook() = std::move(hook);
}

}  // namespace zelph::platform
