// The layout of ZP_BREAKSTRING written out as the insertion loops it is
// defined by, for tests to compare the real code with. Only small texts:
// this is quadratic.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace zelph::test {

// floor(a / b) for b > 0.
inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Insert at 1-based position c means before the byte at c; past the end
// appends. First the spaces every w bytes, then "\r\n" every g * (s + w)
// bytes of the spaced text.
inline std::string reference_break(std::string t, int64_t w, int64_t s, int64_t g) {
    auto insert_at = [&t](int64_t c, const std::string& what) {
        const auto at = static_cast<size_t>(c - 1);
        t.insert(std::min(at, t.size()), what);
    };
    const auto L = static_cast<int64_t>(t.size());
    if (w > 0 && w < L) {  // a negative width inserts nothing
        const std::string sep = s > 0 ? std::string(static_cast<size_t>(s), ' ') : std::string();
        for (int64_t c = floor_div(L, w) * w + 1; c >= w; c -= w) insert_at(c, sep);
    }
    if (g > 0) {
        const auto C = static_cast<int64_t>(t.size());
        const int64_t d = g * (s + w);
        if (d > 0 && d < C) {  // d <= 0: no line breaks
            for (int64_t e = floor_div(C, d) * d + 1; e >= d; e -= d) insert_at(e, "\r\n");
        }
    }
    return t;
}

// Number of insertions of the loop "c from floor(n / step) * step + 1 down
// to step, by step".
inline int64_t insertions(int64_t n, int64_t step) {
    const int64_t start = floor_div(n, step) * step + 1;
    return start >= step ? (start - step) / step + 1 : 0;
}

// The length ZP_BREAKSTRING's layout has (without building it).
inline int64_t break_length(int64_t L, int64_t w, int64_t s, int64_t g) {
    int64_t n = L;
    if (w > 0 && w < L) n += insertions(L, w) * std::max<int64_t>(s, 0);
    if (g > 0) {
        const int64_t d = g * (s + w);
        if (d > 0 && d < n) n += 2 * insertions(n, d);
    }
    return n;
}

}  // namespace zelph::test
