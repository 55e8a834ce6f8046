// Prime generation: a random odd start with its top bit set, then candidates
// in steps of 2, each through trial division by the prime table and the
// Rabin-Miller test, until one passes or five hours have gone by.
//
// Once the candidate is at least 2^32 every table entry is below it, and
// trial division only asks whether some entry divides it. The residues of
// the candidate modulo the table primes are then computed once and moved
// along by 2 with each step, so a candidate costs one pass over small
// numbers instead of a big division per entry; the candidates tested, the
// answers and the uniform draws of the Rabin-Miller rounds are the same.
#include <vector>

#include "bignum/bignum.h"
#include "frame/platform.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

constexpr int64_t kTimeLimitSeconds = 18000;

// The time of day in seconds, rounded to the nearest integer (ties to even).
int64_t seconds_of_day() {
    const platform::TimeOfDay t = platform::local_time_of_day();
    const int64_t ms =
        int64_t(t.hours) * 3600000 + int64_t(t.minutes) * 60000 + int64_t(t.seconds) * 1000 + t.milliseconds;
    int64_t q = ms / 1000;
    const int64_t r = ms % 1000;
    if (r > 500 || (r == 500 && (q & 1) != 0)) ++q;
    return q;
}

// c := c + 2 as z_Add does it: the limb count kept, one limb holding 1
// appended when the carry leaves the top.
void add_two(Bytes& c) {
    uint32_t add = 2;
    for (size_t i = 0; i + 4 <= c.size() && add != 0; i += 4) {
        const uint32_t v = load_le32(c.data() + i);
        const uint32_t sum = v + add;
        store_le32(c.data() + i, sum);
        add = sum < v ? 1 : 0;
    }
    if (add != 0) c += one_limb(1);
}

void set_bit(Bytes& c, int32_t bit) {
    const size_t i = static_cast<size_t>(bit) / 8;
    c[i] = static_cast<char>(byte_at(c, i) | (1u << (bit % 8)));
}

}  // namespace

Bytes z_GeneratePrime(int32_t bits, int32_t rounds) {
    if (bits < 1) bits = 1;  // the smallest size there is
    if (prime_table_size() < 2) {
        int32_t count = 0;
        z_ReadPrimes(count);
    }
    Bytes c = random_limbs(bits);
    set_bit(c, bits - 1);
    set_bit(c, 0);
    const int64_t t0 = seconds_of_day();
    if (bits <= 32) {
        for (;;) {
            add_two(c);
            if (z_IsPrimeDiv(c) == 1 && z_IsPrimeRB(c, rounds) == 1) return c;
            if (seconds_of_day() - t0 > kTimeLimitSeconds) return c;
        }
    }
    const TablePrimes& table = table_primes();
    const std::vector<uint32_t> primes = table.primes;
    std::vector<uint32_t> residues;
    table_residues(table, c, residues);
    const size_t count = primes.size();
    for (;;) {
        add_two(c);
        bool divisible = false;
        for (size_t i = 0; i < count; ++i) {
            uint32_t r = residues[i] + 2;
            if (r >= primes[i]) r -= primes[i];
            residues[i] = r;
            divisible |= r == 0;
        }
        if (!divisible && z_IsPrimeRB(c, rounds) == 1) return c;
        if (seconds_of_day() - t0 > kTimeLimitSeconds) return c;
    }
}

}  // namespace zelph
