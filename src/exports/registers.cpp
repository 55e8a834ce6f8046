// Register transfers and byte-string operations.
#include <cstring>
#include <limits>

#include "exports/shapes.h"
#include "frame/length_limit.h"
#include "frame/platform.h"
#include "frame/regops.h"
#include "zelph.h"

using namespace zelph;

namespace {

// Handed out for an empty register: a readable zero byte that never moves.
const char kStaticZero = '\0';

// The address points into the register's own storage, so it stays good only until that register is
// next changed, and it is used by callers after the export lock is gone. An empty register yields
// the shared zero byte, so the result is not null merely because there is no content.
const char* register_address(const Bytes& r) { return r.empty() ? &kStaticZero : r.data(); }

// Exports report lengths as int32_t: 2147483647 still passes, while 2147483648 would come out
// negative and is refused by the throw.
int32_t checked_length(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw BadArgument{};
    return static_cast<int32_t>(n);
}

}  // namespace

extern "C" {

// ---- Transfers ---------------------------------------------------------------

int32_t ZP_API ZP_PUTREG(const ZP_BSTR* s, const int32_t* r) {
    return guarded([&] {
        Bytes& dest = reg(r);
        if (s == nullptr) throw BadArgument{};
        const ZP_BSTR h = *s;
        // The size is checked before the bytes are copied, so an oversized string is refused
        // without building a second copy.
        require_fits(platform::handle_len(h));
        Bytes value(platform::handle_bytes(h), platform::handle_len(h));
        dest = std::move(value);
        return 0;
    });
}

// p points to a variable that holds the source address; it is not the source itself.
int32_t ZP_API ZP_PUTREGADD(const intptr_t* p, const int32_t* n, const int32_t* r) {
    return guarded([&] {
        Bytes& dest = reg(r);
        const int32_t count = arg(n);
        if (p == nullptr) throw BadArgument{};
        // A count of zero or less empties the register without looking at the address held in *p,
        // though p itself must still be non-null.
        if (count <= 0) {
            dest.clear();
            return 0;
        }
        const auto* src = reinterpret_cast<const char*>(*p);
        if (src == nullptr) throw BadArgument{};
        require_fits(static_cast<uint64_t>(count));
        // The bytes are copied out before the register is replaced, so the source may lie inside
        // that same register, for instance at an address from ZP_GETREGADD.
        Bytes value(src, static_cast<size_t>(count));
        dest = std::move(value);
        return 0;
    });
}

int32_t ZP_API ZP_PUTREGASCIIZ(const char* t, const int32_t* r) {
    return guarded([&] {
        Bytes& dest = reg(r);
        // Null text counts as empty and clears the register, whereas ZP_PUTREG refuses a null
        // argument.
        if (t == nullptr) {
            dest.clear();
            return 0;
        }
        const void* zero = std::memchr(t, 0, kAsciizLimit);
        // Text with no zero byte within kAsciizLimit is cut at that length rather than refused.
        const size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - t) : kAsciizLimit;
        require_fits(len);
        Bytes value(t, len);
        dest = std::move(value);
        return 0;
    });
}

// An empty register gives a null handle, the same value that is passed to guarded as the result
// for a failure.
ZP_BSTR ZP_API ZP_GETREG(const int32_t* r) {
    return guarded<ZP_BSTR>(
        [&]() -> ZP_BSTR {
            const Bytes& src = reg(r);
            if (src.empty()) return nullptr;
            if (src.size() > std::numeric_limits<uint32_t>::max()) throw BadArgument{};
            return platform::alloc_handle(src.data(), static_cast<uint32_t>(src.size()));
        },
        nullptr);
}

int32_t ZP_API ZP_GETREGADD(const int32_t* r, intptr_t* p, int32_t* n) {
    return guarded([&] {
        const Bytes& src = reg(r);
        if (p == nullptr || n == nullptr) throw BadArgument{};
        // The length is checked before either output is written, so a register that is too long
        // leaves both *p and *n as they were.
        const int32_t len = checked_length(src.size());
        *p = reinterpret_cast<intptr_t>(register_address(src));
        *n = len;
        return 0;
    });
}

intptr_t ZP_API ZP_GETREGASCIIZ1(const int32_t* r) {
    return guarded<intptr_t>([&] { return reinterpret_cast<intptr_t>(register_address(reg(r))); }, 0);
}

// The buffer at t must have room for the text and its terminator, at most kAsciizLimit + 1 bytes.
int32_t ZP_API ZP_GETREGASCIIZ2(const int32_t* r, char* t) {
    return guarded([&] {
        const Bytes& src = reg(r);
        if (t == nullptr) throw BadArgument{};
        const size_t n = std::min(src.size(), kAsciizLimit);
        const void* zero = std::memchr(src.data(), 0, n);
        if (zero != nullptr) {
            // The + 1 takes the zero byte along: a register holding 'a', 'b', 0, 'c' copies three
            // bytes and drops the rest.
            std::memcpy(t, src.data(), static_cast<size_t>(static_cast<const char*>(zero) - src.data()) + 1);
        } else {
            std::memcpy(t, src.data(), n);
            t[n] = '\0';
        }
        return 0;
    });
}

int32_t ZP_API ZP_GETREGBYTE(const int32_t* r, const int32_t* i) {
    return guarded([&] { return byte_at_position(reg(r), arg(i)); });
}

int32_t ZP_API ZP_COPYREG(const int32_t* a, const int32_t* b) {
    return on_registers(a, b, [](const Bytes& src, Bytes& dest) {
        // Both indices may name one register; the copy is then skipped.
        if (&src != &dest) dest = src;
    });
}

int32_t ZP_API ZP_SWAPREG(const int32_t* a, const int32_t* b) {
    return on_registers(a, b, [](Bytes& x, Bytes& y) { x.swap(y); });
}

int32_t ZP_API ZP_REGCLEAR(const int32_t* r) {
    // Swapping with a fresh string releases the storage, not just the length.
    return on_registers(r, [](Bytes& x) { Bytes().swap(x); });
}

int32_t ZP_API ZP_REGGETLEN(const int32_t* r) {
    return on_registers(r, [](BytesView x) { return checked_length(x.size()); });
}

// ---- Byte-string operations --------------------------------------------------

int32_t ZP_API ZP_REGREVERSE(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView src, Bytes& dest) { dest = reversed(src); });
}

int32_t ZP_API ZP_REGCHANGEENDIAN(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView src, Bytes& dest) {
        auto swapped = change_endian(src);
        // Result 1 means the bytes could not be reordered, and the destination keeps its contents.
        if (!swapped) return 1;
        dest = std::move(*swapped);
        return 0;
    });
}

int32_t ZP_API ZP_REGCONCATBYTE(const int32_t* r, const int32_t* b) {
    return guarded([&] {
        Bytes& dest = reg(r);
        const int32_t value = arg(b);
        if (value < 0 || value > 255) {
            raise_error(kErrConcatByte);
            return 1;
        }
        // The sum is made in 64 bits so that it cannot wrap where size_t is 32 bits wide.
        require_fits(uint64_t{dest.size()} + 1);
        dest.push_back(static_cast<char>(value));
        return 0;
    });
}

int32_t ZP_API ZP_REGCONCATREG(const int32_t* a, const int32_t* b, const int32_t* r) {
    return on_registers(a, b, r, [](BytesView x, BytesView y, Bytes& dest) {
        require_fits(uint64_t{x.size()} + y.size());
        // The result is joined in a separate string because the destination may also be a source:
        // with "ab" in a and "cd" in b, r naming b still gives "abcd".
        Bytes joined;
        joined.reserve(x.size() + y.size());
        joined.append(x).append(y);
        dest = std::move(joined);
    });
}

int32_t ZP_API ZP_REGSPLIT(const int32_t* a, const int32_t* n, const int32_t* r1, const int32_t* r2) {
    return guarded([&] {
        const Bytes& src = reg(a);
        const int32_t count = arg(n);
        Bytes& first = reg(r1);
        Bytes& second = reg(r2);
        // The split point is clamped to the register: for 5 bytes, a count of 2 gives 2 and 3, -1
        // gives 0 and 5, and 9 gives 5 and 0.
        const size_t k = count < 0 ? 0 : std::min(static_cast<size_t>(count), src.size());
        // Both parts are copied out before either destination is written, since r1 or r2 may name
        // the source register.
        Bytes head = src.substr(0, k);
        Bytes tail = src.substr(k);
        // First destination first: when both name one register it keeps the tail.
        first = std::move(head);
        second = std::move(tail);
        return 0;
    });
}

int32_t ZP_API ZP_TRIMLZEROES(const int32_t* a, const int32_t* r) {
    return on_registers(a, r, [](BytesView src, Bytes& dest) { dest = trim_leading_zeroes(src); });
}

// w is read and written: its value goes into a local, a 0 there becomes 1, and the local is stored
// back once the layout has succeeded.
int32_t ZP_API ZP_BREAKSTRING(const int32_t* a, int32_t* w, const int32_t* s, const int32_t* g,
                              const int32_t* r) {
    return guarded([&] {
        const Bytes& src = reg(a);
        Bytes& dest = reg(r);
        int32_t width = arg(w);
        const int32_t spaces = arg(s);
        const int32_t groups = arg(g);
        if (width == 0) width = 1;
        auto laid_out = break_string(src, width, spaces, groups);
        if (!laid_out) return -1;
        // A refused layout writes nothing, not even the adjusted width.
        *w = width;
        dest = std::move(*laid_out);
        return 0;
    });
}

}  // extern "C"
