// Secret material: a wipe the optimiser cannot remove, and owning buffers
// that wipe their storage before it goes back to the allocator.
//
// Keys, round keys, cipher states, private exponents and Diffie-Hellman
// private values live in these types (or are wiped by hand when they live in
// a fixed local array). A std::string is no place for them: a short one sits
// in the object itself and a long one leaves a copy behind on every
// reallocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace zelph {

// Overwrites n bytes at p with zeros. The stores go through a volatile
// pointer and a compiler barrier, so they survive dead-store elimination even
// when the object dies right after.
void secure_wipe(void* p, size_t n) noexcept;

template <class T>
void secure_wipe_object(T& obj) noexcept {
    secure_wipe(static_cast<void*>(std::addressof(obj)), sizeof(T));
}

// An allocator that wipes every block before releasing it. std::vector never
// keeps elements inside the object, so a vector with this allocator leaves
// nothing behind: growing moves the elements and wipes the old block,
// destruction wipes the last one.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, size_t n) noexcept {
        secure_wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// An owning buffer for secret elements. Shrinking by resize() or clear()
// wipes the dropped elements at once; whatever other operations drop stays in
// the block until it is released, and is wiped then.
template <class T>
class SecretBuffer : public std::vector<T, WipingAllocator<T>> {
    using Base = std::vector<T, WipingAllocator<T>>;

public:
    using Base::Base;
    void resize(size_t n) {
        if (n < this->size()) secure_wipe(this->data() + n, (this->size() - n) * sizeof(T));
        Base::resize(n);
    }
    void clear() noexcept {
        secure_wipe(this->data(), this->size() * sizeof(T));
        Base::clear();
    }
};

class SecretBytes : public SecretBuffer<char> {
public:
    using SecretBuffer<char>::SecretBuffer;
    explicit SecretBytes(std::string_view s) : SecretBuffer<char>(s.begin(), s.end()) {}
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
};

using SecretWords = SecretBuffer<uint32_t>;

// Wipes an object (a fixed-size local array, a context record) when the
// scope ends, whichever way it ends.
template <class T>
class WipeOnExit {
public:
    explicit WipeOnExit(T& obj) noexcept : obj_(obj) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { secure_wipe_object(obj_); }

private:
    T& obj_;
};

}  // namespace zelph
