// Straightforward reference versions of division, powers, the greatest common
// divisor and the inverse, on plain vectors of 32-bit limbs: bit-serial
// restoring division, right-to-left square-and-multiply with a full division
// after every product, Euclid with remainders and the extended Euclid that
// carries the coefficient of a modulo m. They follow the library's
// representation rules step by step (which results are trimmed, which are an
// operand as stored), so the fast routines must produce the same bytes.
//
// Slow on purpose; keep operands small.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/bytes.h"

namespace zelph::reference {

using Words = std::vector<uint32_t>;

inline Words words_of(BytesView s) {
    Words w(s.size() / 4);
    for (size_t i = 0; i < w.size(); ++i) w[i] = load_le32(s.data() + 4 * i);
    return w;
}

inline Bytes bytes_of(const Words& w) {
    Bytes s(4 * w.size(), '\0');
    for (size_t i = 0; i < w.size(); ++i) store_le32(s.data() + 4 * i, w[i]);
    return s;
}

inline Words trimmed(Words w) {
    while (w.size() > 1 && w.back() == 0) w.pop_back();
    if (w.empty()) w.push_back(0);
    return w;
}

inline size_t top_words(const Words& w) {
    size_t n = w.size();
    while (n != 0 && w[n - 1] == 0) --n;
    return n;
}

inline bool is_zero(const Words& w) { return top_words(w) == 0; }

inline bool is_less(const Words& a, const Words& b) {
    const size_t an = top_words(a), bn = top_words(b);
    if (an != bn) return an < bn;
    for (size_t i = an; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

inline bool is_odd(const Words& w) { return !w.empty() && (w[0] & 1) != 0; }

// a - b (a >= b), trimmed.
inline Words sub(const Words& a, const Words& b) {
    Words r(std::max(a.size(), b.size()), 0);
    uint64_t borrow = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        const uint64_t d = x - y - borrow;
        r[i] = static_cast<uint32_t>(d);
        borrow = (d >> 32) & 1;
    }
    return trimmed(r);
}

// Schoolbook product, trimmed.
inline Words mul(const Words& a, const Words& b) {
    Words r(a.size() + b.size() + 1, 0);
    for (size_t j = 0; j < b.size(); ++j) {
        uint64_t carry = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const uint64_t t = uint64_t(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        for (size_t k = j + a.size(); carry != 0; ++k) {
            const uint64_t t = uint64_t(r[k]) + carry;
            r[k] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    return trimmed(r);
}

// Quotient by 2, trimmed.
inline Words half(const Words& x) {
    Words q(x.size(), 0);
    for (size_t i = 0; i < x.size(); ++i) q[i] = (x[i] >> 1) | (i + 1 < x.size() ? x[i + 1] << 31 : 0);
    return trimmed(q);
}

// An operand as stored: its whole limbs, the one-limb 0 when it has none.
inline Words stored(const Words& w) { return w.empty() ? Words{0} : w; }

inline bool bit(const Words& w, size_t k) { return (w[k / 32] >> (k % 32)) & 1; }

// Bit-serial restoring division; b must not be zero.
inline void divmod(const Words& a, const Words& b, Words& q, Words& r) {
    if (is_less(a, b)) {
        q = Words{0};
        r = stored(a);
        return;
    }
    const size_t la = a.size(), lb = b.size();
    const size_t rl = std::min(la, lb + 1);
    Words d(rl, 0);
    for (size_t i = 0; i < std::min(lb, rl); ++i) d[i] = b[i];
    size_t ta = 32 * la - 1;
    while (!bit(a, ta)) --ta;
    size_t tb = 32 * lb - 1;
    while (!bit(b, tb)) --tb;
    const size_t s = ta - tb;
    Words rem(rl, 0), t(rl, 0), quo(s / 32 + 1, 0);
    for (size_t k = 0; k <= tb; ++k)
        if (bit(a, s + k)) rem[k / 32] |= 1u << (k % 32);
    for (size_t k = s;; --k) {
        uint64_t borrow = 0;
        for (size_t i = 0; i < rl; ++i) {
            const uint64_t x = uint64_t(rem[i]) - d[i] - borrow;
            t[i] = static_cast<uint32_t>(x);
            borrow = (x >> 32) & 1;
        }
        if (borrow == 0) {
            rem.swap(t);
            quo[k / 32] |= 1u << (k % 32);
        }
        if (k == 0) break;
        uint32_t in = bit(a, k - 1) ? 1 : 0;
        for (size_t i = 0; i < rl; ++i) {
            const uint32_t out = rem[i] >> 31;
            rem[i] = (rem[i] << 1) | in;
            in = out;
        }
    }
    r = trimmed(rem);
    q = trimmed(quo);
}

inline Words mod(const Words& a, const Words& b) {
    Words q, r;
    divmod(a, b, q, r);
    return r;
}

inline Words pow(Words a, Words e) {
    Words r{1};
    if (is_zero(e)) return r;
    do {
        if (is_odd(e)) r = mul(r, a);
        if (!is_zero(half(e))) a = mul(a, a);  // the last square is never used
        e = half(e);
    } while (!is_zero(e));
    return r;
}

inline Words powmod(Words a, Words e, const Words& m) {
    Words r{1};
    do {
        if (is_odd(e)) r = mod(mul(r, a), m);
        a = mod(mul(a, a), m);
        e = half(e);
    } while (!is_zero(e));
    return r;
}

inline Words gcd(Words a, Words b) {
    if (is_less(b, a)) std::swap(a, b);
    while (!is_zero(a)) {
        Words t = mod(b, a);
        b = std::move(a);
        a = std::move(t);
    }
    return stored(b);
}

// The extended Euclid; a and m must not be zero. Returns found.
inline bool modinv(const Words& a, const Words& m, Words& r) {
    Words A = a, B = m, T0{0}, T1{1}, Q, R;
    divmod(B, A, Q, R);
    while (!is_zero(R)) {
        const Words P = mul(Q, T1);
        Words N = is_less(T0, P) ? sub(m, mod(sub(P, T0), m)) : mod(sub(T0, P), m);
        T0 = std::move(T1);
        T1 = std::move(N);
        B = std::move(A);
        A = std::move(R);
        divmod(B, A, Q, R);
    }
    if (A != Words{1}) return false;
    r = mod(T1, m);
    return true;
}

}  // namespace zelph::reference
