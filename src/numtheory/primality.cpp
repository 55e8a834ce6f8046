// Primality tests: trial division by the prime table and by odd numbers, the
// Fermat test, two Rabin-Miller tests (Knuth 4.5.4 P), relative primality.
//
// The tests give exactly the answers of the plain big-number steps (a big
// division per table entry, a halving per bit of n - 1) but work with
// single-limb residues where the divisors are small: table primes are
// grouped into 32-bit products, so one pass over n's limbs per group gives
// the residues modulo every prime of the group.
#include <algorithm>

#include "bignum/bignum.h"
#include "frame/secure.h"
#include "numtheory/numtheory.h"

namespace zelph {

size_t significant_words(BytesView s) noexcept {
    size_t n = s.size() / 4;
    while (n != 0 && load_le32(s.data() + 4 * (n - 1)) == 0) --n;
    return n;
}

bool value_is(BytesView s, uint32_t v) noexcept {
    const size_t n = significant_words(s);
    if (n == 0) return v == 0;
    return n == 1 && load_le32(s.data()) == v;
}

uint32_t mod_word(BytesView s, uint32_t d) noexcept {
    uint64_t r = 0;
    for (size_t i = significant_words(s); i-- > 0;) r = ((r << 32) | load_le32(s.data() + 4 * i)) % d;
    return static_cast<uint32_t>(r);
}

void wipe_bytes(Bytes& s) noexcept {
    secure_wipe(s.data(), s.size());
    s.clear();
}

WipeBytesOnExit::~WipeBytesOnExit() {
    for (Bytes* b : list_) wipe_bytes(*b);
}

namespace {

// The parity of the value, read by whole limbs as the arithmetic reads it:
// a register of 1 to 3 bytes is zero, hence even, whatever its first byte
// (z_IsOdd, the host's parity test, reads the first byte alone).
bool odd_value(BytesView n) noexcept { return n.size() >= 4 && (n[0] & 1) != 0; }

const Bytes& one_value() {
    static const Bytes one = one_limb(1);
    return one;
}

// The value of the whole limbs of s when it has at most two significant
// limbs.
uint64_t value64(BytesView s) noexcept {
    const size_t n = significant_words(s);
    uint64_t v = 0;
    if (n >= 1) v = load_le32(s.data());
    if (n >= 2) v |= uint64_t(load_le32(s.data() + 4)) << 32;
    return v;
}

uint32_t gcd32(uint32_t a, uint32_t b) noexcept {
    while (b != 0) {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// a * b mod m for m < 2^64.
uint64_t mulmod64(uint64_t a, uint64_t b, uint64_t m) noexcept {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 u128;
    return static_cast<uint64_t>(u128(a) * b % m);
#else
    if (m <= 0xFFFFFFFFu) return (a % m) * (b % m) % m;
    // Double and add: every intermediate stays below 2m < 2^65, handled by
    // comparing before subtracting.
    uint64_t r = 0;
    a %= m;
    for (int i = 63; i >= 0; --i) {
        r = r >= m - r ? r - (m - r) : r + r;
        if ((b >> i) & 1) r = r >= m - a ? r - (m - a) : r + a;
    }
    return r;
#endif
}

uint64_t powmod64(uint64_t a, uint64_t e, uint64_t m) noexcept {
    uint64_t r = 1 % m;
    a %= m;
    while (e != 0) {
        if (e & 1) r = mulmod64(r, a, m);
        a = mulmod64(a, a, m);
        e >>= 1;
    }
    return r;
}

// Exact primality of an odd v >= 3 below 2^64: strong probable prime to the
// first twelve prime bases, which no composite below 2^64 is (Sorenson and
// Webster 2015, bound 3.18e23).
bool odd_prime64(uint64_t v) noexcept {
    static constexpr uint32_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (const uint32_t p : kBases) {
        if (v == p) return true;
        if (v % p == 0) return false;
    }
    uint64_t d = v - 1;
    int s = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (const uint32_t a : kBases) {
        uint64_t x = powmod64(a, d, v);
        if (x == 1 || x == v - 1) continue;
        bool passed = false;
        for (int r = 1; r < s && !passed; ++r) {
            x = mulmod64(x, x, v);
            passed = x == v - 1;
        }
        if (!passed) return false;
    }
    return true;
}

// n - 1 = 2^s d with d odd, for n >= 2 (by value). nm1 := n - 1, trimmed.
struct OddPart {
    Bytes nm1;
    Bytes d;
    size_t s = 0;
};

OddPart odd_part(BytesView n) {
    OddPart r;
    z_Sub(n, one_value(), r.nm1);
    // Halving while the remainder is 0 is a shift by the number of trailing
    // zero bits; n - 1 is not zero here.
    size_t limb = 0;
    while (load_le32(r.nm1.data() + 4 * limb) == 0) ++limb;
    uint32_t w = load_le32(r.nm1.data() + 4 * limb);
    unsigned bits = 0;
    while ((w & 1) == 0) {
        w >>= 1;
        ++bits;
    }
    r.s = 32 * limb + bits;
    const size_t words = r.nm1.size() / 4 - limb;
    r.d.assign(4 * words, '\0');
    for (size_t i = 0; i < words; ++i) {
        uint32_t v = load_le32(r.nm1.data() + 4 * (limb + i));
        if (bits != 0) {
            v >>= bits;
            if (i + 1 < words) v |= load_le32(r.nm1.data() + 4 * (limb + i + 1)) << (32 - bits);
        }
        store_le32(r.d.data() + 4 * i, v);
    }
    if (words > 1 && load_le32(r.d.data() + 4 * (words - 1)) == 0) r.d.resize(4 * (words - 1));
    return r;
}

// Bound of the base draws: `cap`, or n - 1 when n < cap (n >= 1).
int64_t base_limit(BytesView n, uint32_t cap) noexcept {
    const size_t w = significant_words(n);
    if (w <= 1) {
        const uint32_t v = w == 0 ? 0 : load_le32(n.data());
        if (v < cap) return int64_t(v) - 1;
    }
    return cap;
}

}  // namespace

// ---- The table's primes in 32-bit groups --------------------------------------

TablePrimes group_table_primes(const std::vector<Bytes>& table) {
    TablePrimes t;
    t.primes.reserve(table.size());
    uint64_t product = 1;
    for (const Bytes& entry : table) {
        const uint32_t p = load_le32(entry.data());
        if (!t.primes.empty() && product * p > 0xFFFFFFFFu) {
            t.group_end.push_back(static_cast<uint32_t>(t.primes.size()));
            t.group_product.push_back(static_cast<uint32_t>(product));
            product = 1;
        }
        t.primes.push_back(p);
        product *= p;
    }
    if (!t.primes.empty()) {
        t.group_end.push_back(static_cast<uint32_t>(t.primes.size()));
        t.group_product.push_back(static_cast<uint32_t>(product));
    }
    return t;
}

void table_residues(const TablePrimes& t, BytesView n, std::vector<uint32_t>& residues) {
    residues.resize(t.primes.size());
    size_t begin = 0;
    for (size_t k = 0; k < t.group_end.size(); ++k) {
        const uint32_t r = mod_word(n, t.group_product[k]);
        const size_t end = t.group_end[k];
        for (size_t i = begin; i < end; ++i) residues[i] = r % t.primes[i];
        begin = end;
    }
}

// ---- The tests ---------------------------------------------------------------

int z_IsPrimeDiv(BytesView n) {
    if (prime_table_size() < 2) {
        int32_t count = 0;
        z_ReadPrimes(count);
    }
    const TablePrimes& t = table_primes();
    const size_t w = significant_words(n);
    if (w <= 1) {
        // Entries run upward: divide while they are below n, then the first
        // entry at or above n decides by byte equality.
        const uint32_t v = w == 0 ? 0 : load_le32(n.data());
        for (const uint32_t p : t.primes) {
            if (p < v) {
                if (v % p == 0) return 0;
                continue;
            }
            return n.size() == 4 && p == v ? 1 : 0;
        }
        return 1;
    }
    // n >= 2^32: every entry is below n.
    size_t begin = 0;
    for (size_t k = 0; k < t.group_end.size(); ++k) {
        const uint32_t r = mod_word(n, t.group_product[k]);
        const size_t end = t.group_end[k];
        for (size_t i = begin; i < end; ++i)
            if (r % t.primes[i] == 0) return 0;
        begin = end;
    }
    return 1;
}

int z_IsPrimeSlow(BytesView n) {
    if (!odd_value(n)) return 0;
    const size_t w = significant_words(n);
    if (w <= 2) {
        // Trial division up to the square root is exact; so is this.
        const uint64_t v = value64(n);
        return v == 1 || odd_prime64(v) ? 1 : 0;
    }
    // n >= 2^64: every odd d below 2^32 satisfies d < n div (d - 2), so the
    // loop tries them all; beyond that the quotient bound is kept by value.
    for (uint64_t d = 3; d <= 0xFFFFFFFFu; d += 2)
        if (mod_word(n, static_cast<uint32_t>(d)) == 0) return 0;
    Bytes d = one_limb(0xFFFFFFFFu);
    Bytes two = one_limb(2);
    Bytes prev, m, r, next;
    z_Sub(d, two, prev);
    z_Add(d, two, next);
    d = next;
    z_DivMod(n, prev, m, r);
    while (z_IsLess(d, m)) {
        z_DivMod(n, d, m, r);
        if (z_IsZero(r)) return 0;
        z_Add(d, two, next);
        d = next;
    }
    return 1;
}

int z_IsPrimeF(BytesView n, int32_t rounds) {
    if (!odd_value(n)) return 0;
    const int64_t limit = base_limit(n, 2000);
    for (int32_t j = 0; j < rounds; ++j) {
        const auto a = static_cast<uint32_t>(uniform_draw(2, limit));
        Bytes x;
        z_PowMod(one_limb(a), n, n, x);
        if (!value_is(x, a)) return 0;
    }
    return 1;
}

int z_IsPrimeRB(BytesView n, int32_t rounds) {
    if (significant_words(n) <= 1 && value64(n) < 2) return 0;
    const OddPart od = odd_part(n);
    const int64_t limit = base_limit(n, 8000);
    Bytes x, sq;
    for (int32_t j = 2; j <= rounds; ++j) {
        const auto a = static_cast<uint32_t>(uniform_draw(2, limit));
        // gcd(n, a) = 1 by value: the byte rule of z_Gcd can only hand back
        // an operand whose value is 1 when that operand is a itself.
        if (gcd32(a, mod_word(n, a)) != 1) return 0;
        z_PowMod(one_limb(a), od.d, n, x);
        if (x == one_value() || x == od.nm1) continue;
        bool passed = false;
        for (size_t r = 1; r < od.s; ++r) {
            z_Mul(x, x, sq);
            z_Mod(sq, n, x);
            if (x == one_value()) return 0;
            if (x == od.nm1) {
                passed = true;
                break;
            }
        }
        if (!passed) return 0;
    }
    return 1;
}

int z_IsPrimeRBTest(BytesView n, int32_t rounds) {
    if (significant_words(n) <= 1 && value64(n) < 2) return 0;
    const OddPart od = odd_part(n);
    const int64_t limit = base_limit(n, 8000);
    const Bytes two = one_limb(2);
    const int32_t count = std::max<int32_t>(1, rounds);
    Bytes x, next;
    for (int32_t j = 1; j <= count; ++j) {
        const auto a = static_cast<uint32_t>(uniform_draw(2, limit));
        z_PowMod(one_limb(a), od.d, n, x);
        for (size_t k = 0;; ++k) {
            if ((k == 0 && x == one_value()) || x == od.nm1) break;  // round passed
            if (k > 0 && x == one_value()) return 0;
            if (k + 1 >= od.s) return 0;
            z_PowMod(x, two, n, next);
            x.swap(next);
        }
    }
    return 1;
}

int z_IsRelPrime(BytesView a, BytesView b) {
    Bytes g;
    z_Gcd(a, b, g);
    return g == one_value() ? 1 : 0;
}

}  // namespace zelph
