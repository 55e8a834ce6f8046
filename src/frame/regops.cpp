#include "frame/regops.h"

#include <algorithm>

namespace zelph {

int32_t byte_at_position(BytesView s, int32_t i) noexcept {
    const int64_t len = static_cast<int64_t>(s.size());
    const int64_t pos = i;
    if (pos >= 1 && pos <= len) return byte_at(s, static_cast<size_t>(pos - 1));
    if (pos <= -1 && pos >= -len) return byte_at(s, static_cast<size_t>(len + pos));
    return -1;
}

Bytes reversed(BytesView s) { return Bytes(s.rbegin(), s.rend()); }

std::optional<Bytes> change_endian(BytesView s) {
    if (s.size() % 4 != 0) return std::nullopt;
    Bytes out(s);
    for (size_t i = 0; i < out.size(); i += 4) store_be32(out.data() + i, load_le32(out.data() + i));
    return out;
}

Bytes trim_leading_zeroes(BytesView s) {
    const size_t first = s.find_first_not_of('0');
    if (first == BytesView::npos) return Bytes("0");
    return Bytes(s.substr(first));
}

namespace {

// Inserting `sep` before every 1-based position c = start, start - step, ...
// while c >= step, walking from the back so later positions stay valid, is
// the same as cutting the text after every multiple of `step` up to `start-1`
// and, for step = 1, also before the first byte. This builds the result in one
// forward pass: the cut points are the multiples k*step with k >= 1 (k >= 0
// when step == 1) and k*step <= start - 1.
std::optional<Bytes> insert_every(BytesView t, uint64_t step, BytesView sep) {
    const uint64_t len = t.size();
    if (step >= len || sep.empty()) return Bytes(t);
    const uint64_t last = (len / step) * step;  // highest cut point
    const uint64_t first = step == 1 ? 0 : step;
    const uint64_t cuts = (last - first) / step + 1;
    const uint64_t total = len + cuts * sep.size();
    if (total > kBreakStringLimit) return std::nullopt;
    Bytes out;
    out.reserve(static_cast<size_t>(total));
    uint64_t pos = 0;
    for (uint64_t cut = first; cut <= last; cut += step) {
        out.append(t.substr(static_cast<size_t>(pos), static_cast<size_t>(cut - pos)));
        out.append(sep);
        pos = cut;
    }
    out.append(t.substr(static_cast<size_t>(pos)));
    return out;
}

}  // namespace

std::optional<Bytes> break_string(BytesView text, int32_t w, int32_t s, int32_t g) {
    if (s > 0 && static_cast<uint64_t>(s) > kBreakStringLimit) return std::nullopt;
    const Bytes sep(s > 0 ? static_cast<size_t>(s) : 0, ' ');
    Bytes t;
    if (w > 0) {
        auto grouped = insert_every(text, static_cast<uint64_t>(w), sep);
        if (!grouped) return std::nullopt;
        t = std::move(*grouped);
    } else {
        t = Bytes(text);
    }
    if (g > 0) {
        // d = g * (s + w), the length of one line of groups, in 64 bits so
        // that large arguments cannot overflow.
        const int64_t d = int64_t{g} * (int64_t{s} + int64_t{w});
        if (d > 0) {
            auto lines = insert_every(t, static_cast<uint64_t>(d), "\r\n");
            if (!lines) return std::nullopt;
            t = std::move(*lines);
        }
    }
    return t;
}

}  // namespace zelph
