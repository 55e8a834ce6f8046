// Shared pieces of the arithmetic tests: a seeded generator of awkward
// operands, and GMP as the independent oracle for values and
// representations.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bignum/limbs.h"
#include "frame/bytes.h"
#include "support/gmp.h"
#include "support/seed.h"

namespace zelph::testing {

using test::test_seed;

using test::bytes_of;
using test::Mpz;
using test::mpz_of;
using test::trimmed_bytes_of;
using test::trimmed_words;

// The value of a machine-limb array.
inline void mpz_of_limbs(mpz_ptr out, const limbs::limb_t* a, size_t n) {
    mpz_import(out, n, -1, sizeof(limbs::limb_t), 0, 0, a);
}

inline std::string hex(mpz_srcptr x) {
    char* s = mpz_get_str(nullptr, 16, x);
    std::string out(s);
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, out.size() + 1);
    return out;
}

class OperandSource {
public:
    explicit OperandSource(uint64_t seed) : rng_(seed) {}

    uint64_t next() { return rng_(); }
    size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }

    // Random 32-bit limbs with long runs of zero and one bits: random words,
    // all-ones or all-zero stretches, single set bits.
    std::vector<uint32_t> words(size_t n) {
        std::vector<uint32_t> w(n);
        const unsigned kind = static_cast<unsigned>(rng_() % 6);
        size_t i = 0;
        while (i < n) {
            const size_t run = 1 + below(std::min<size_t>(n - i, kind < 2 ? 4 : 64));
            const unsigned fill = kind == 0 ? 0 : static_cast<unsigned>(rng_() % 4);
            for (size_t k = 0; k < run; ++k, ++i) {
                switch (fill) {
                    case 0:
                        w[i] = static_cast<uint32_t>(rng_());
                        break;
                    case 1:
                        w[i] = 0xFFFFFFFFu;
                        break;
                    case 2:
                        w[i] = 0;
                        break;
                    default:
                        w[i] = uint32_t(1) << (rng_() % 32);
                        break;
                }
            }
        }
        return w;
    }

    // A register operand of `n` significant-or-not limbs: sometimes high zero
    // limbs, sometimes 1 to 3 ragged bytes after the last whole limb.
    Bytes operand(size_t n) {
        std::vector<uint32_t> w = words(n);
        if (n != 0 && rng_() % 4 == 0) {
            const size_t zeros = 1 + below(std::min<size_t>(n, 3));
            for (size_t k = 0; k < zeros; ++k) w[n - 1 - k] = 0;
        }
        Bytes s(4 * n, '\0');
        for (size_t i = 0; i < n; ++i) store_le32(s.data() + 4 * i, w[i]);
        if (rng_() % 5 == 0) {
            const size_t extra = 1 + below(3);
            for (size_t k = 0; k < extra; ++k) s.push_back(static_cast<char>(rng_()));
        }
        return s;
    }

    // A limb count from 1 to max, biased towards small ones.
    size_t size(size_t max) {
        const size_t cap = rng_() % 3 == 0 ? max : std::min<size_t>(max, 40);
        return 1 + below(cap);
    }

    // Machine limbs with the same kinds of runs.
    limbs::Limbs machine_limbs(size_t n) {
        const std::vector<uint32_t> w = words(n * limbs::kWordsPerLimb);
        limbs::Limbs out(n);
        for (size_t i = 0; i < w.size(); ++i)
            out[i / limbs::kWordsPerLimb] |= limbs::limb_t(w[i]) << (32 * (i % limbs::kWordsPerLimb));
        return out;
    }

private:
    std::mt19937_64 rng_;
};

}  // namespace zelph::testing
