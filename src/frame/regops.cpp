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

// Inserting a separator before every 1-based position c = start, start - step,
// ... while c >= step, walking from the back so later positions stay valid,
// is the same as cutting the text after every multiple of `step` up to
// `start - 1` and, for step = 1, also before the first byte. The cut points
// are the multiples k * step with k >= 1 (k >= 0 when step == 1) and
// k * step <= len; there are none when step >= len.
uint64_t cut_count(uint64_t len, uint64_t step) noexcept {
    if (step == 0 || step >= len) return 0;
    return len / step + (step == 1 ? 1 : 0);
}

// Length of `len` bytes with `cuts` separators of `sep_len` bytes, or
// nullopt when that exceeds kBreakStringLimit. No overflow: both factors are
// checked against the limit before they are multiplied.
std::optional<uint64_t> laid_out_length(uint64_t len, uint64_t cuts, uint64_t sep_len) noexcept {
    if (len > kBreakStringLimit) return std::nullopt;
    if (cuts == 0 || sep_len == 0) return len;
    if (cuts > kBreakStringLimit || sep_len > kBreakStringLimit) return std::nullopt;
    const uint64_t total = len + cuts * sep_len;
    if (total > kBreakStringLimit) return std::nullopt;
    return total;
}

// One forward pass: the text with `sep` at every cut point of `step`; `total`
// is the length laid_out_length() gave.
Bytes insert_every(BytesView t, uint64_t step, BytesView sep, uint64_t total) {
    const uint64_t cuts = cut_count(t.size(), step);
    if (cuts == 0 || sep.empty()) return Bytes(t);
    const uint64_t first = step == 1 ? 0 : step;
    const uint64_t last = (t.size() / step) * step;  // highest cut point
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
    // Every length is worked out before anything is allocated, so a huge
    // space count or a result over the limit costs nothing.
    const uint64_t sep_len = s > 0 ? static_cast<uint64_t>(s) : 0;
    const uint64_t group_cuts = w > 0 ? cut_count(text.size(), static_cast<uint64_t>(w)) : 0;
    const auto grouped_len = laid_out_length(text.size(), group_cuts, sep_len);
    if (!grouped_len) return std::nullopt;

    // d = g * (s + w), the length of one line of groups with their separators,
    // in 64 bits: |g| < 2^31 and |s + w| <= 2^32, so the product cannot
    // overflow. d <= 0 (possible with negative s or w) makes no lines.
    uint64_t line_cuts = 0;
    uint64_t d = 0;
    if (g > 0) {
        const int64_t line = int64_t{g} * (int64_t{s} + int64_t{w});
        if (line > 0) {
            d = static_cast<uint64_t>(line);
            line_cuts = cut_count(*grouped_len, d);
        }
    }
    const auto total = laid_out_length(*grouped_len, line_cuts, 2);
    if (!total) return std::nullopt;

    Bytes t = group_cuts != 0 && sep_len != 0
                  ? insert_every(text, static_cast<uint64_t>(w), Bytes(static_cast<size_t>(sep_len), ' '),
                                 *grouped_len)
                  : Bytes(text);
    if (line_cuts != 0) t = insert_every(t, d, "\r\n", *total);
    return t;
}

}  // namespace zelph
