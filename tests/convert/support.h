// Shared helpers of the conversion tests: the seeded generator, random
// register contents, and GMP as the oracle for number values.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>

#include "frame/bytes.h"
#include "support/bytes.h"
#include "support/gmp.h"
#include "support/registers.h"
#include "support/seed.h"

namespace zelph::test {

// The generator of every randomised test, from the printed seed.
inline std::mt19937_64 seeded_rng() { return std::mt19937_64(test_seed()); }

// `words` random limbs with long runs of 0 and 1 bits in the mix, and
// sometimes zero limbs on top.
inline Bytes random_limbs(std::mt19937_64& rng, size_t words) {
    Bytes s = random_bytes(rng, 4 * words);
    switch (rng() % 4) {
        case 0:  // runs: every byte 00 or FF
            for (auto& c : s) c = static_cast<char>(rng() & 1 ? 0xFF : 0x00);
            break;
        case 1:  // high zero limbs
            for (size_t i = s.size() / 2 / 4 * 4; i < s.size(); ++i) s[i] = 0;
            break;
        default:
            break;
    }
    return s;
}

// A random text of `n` characters drawn from `alphabet`.
inline std::string random_text(std::mt19937_64& rng, size_t n, std::string_view alphabet) {
    std::string s(n, '\0');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

using regio::limbs_le;

// What conversion fn writes for s into a destination that held something.
inline Bytes converted(void (*fn)(BytesView, Bytes&), BytesView s) {
    Bytes out = "untouched";
    fn(s, out);
    return out;
}

// The value of the limbs of s, as GMP writes it in `base`.
inline std::string limbs_text(BytesView s, int base) {
    Mpz v;
    mpz_of(v, s);
    return mpz_text(v, base);
}

}  // namespace zelph::test
