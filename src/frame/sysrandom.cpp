#include "frame/sysrandom.h"

#include <cstring>
#include <mutex>

#include "frame/platform.h"
#include "frame/secure.h"
#include "frame/state.h"

namespace zelph {

namespace {

// The block read ahead; wiped when the library unloads and as bytes are
// handed out, so no byte given to a caller stays in the pool.
struct RandomPool final : SubsystemState {
    static constexpr size_t kBlock = 256;
    unsigned char bytes[kBlock] = {};
    size_t next = kBlock;  // bytes[next..kBlock) are still unused
    ~RandomPool() override { secure_wipe_object(bytes); }
};

}  // namespace

uint8_t system_random_byte() {
    static std::mutex pool_mutex;
    RandomPool& pool = subsystem<RandomPool>();
    std::lock_guard lock(pool_mutex);
    if (pool.next == RandomPool::kBlock) {
        if (!platform::system_random(pool.bytes, RandomPool::kBlock)) {
            secure_wipe_object(pool.bytes);
            throw SystemRandomFailure{};
        }
        pool.next = 0;
    }
    const uint8_t b = pool.bytes[pool.next];
    pool.bytes[pool.next++] = 0;
    return b;
}

void system_random_bytes(void* out, size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < n; ++i) p[i] = system_random_byte();
}

}  // namespace zelph
