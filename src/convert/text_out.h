// Output buffers of the text writers.
#pragma once

#include <functional>

#include "frame/bytes.h"

namespace zelph {

// dest := the `size` bytes that write(char*) produces. When dest already has
// that length and does not hold src's bytes, they are written into its
// storage in place (a repeated conversion into the same register allocates
// nothing); otherwise into a new string that replaces dest whole at the end,
// so dest may be the string src looks at. write must not throw.
template <class Write>
void write_text(BytesView src, Bytes& dest, size_t size, Write write) {
    const std::less<const char*> before;
    const char* d = dest.data();
    const bool overlaps =
        !src.empty() && before(src.data(), d + dest.size()) && before(d, src.data() + src.size());
    if (dest.size() == size && !overlaps) {
        write(dest.data());
        return;
    }
    Bytes out(size, '\0');
    write(out.data());
    dest = std::move(out);
}

}  // namespace zelph
