// Number theory: the prime table and the uniform source (shared with the AES
// modes), the primality tests, random bytes and numbers, prime generation,
// the two bit generators, RSA and Diffie-Hellman. All state is process-wide;
// callers hold the export lock.
//
// Routines that fill registers take the registers themselves: inputs are read
// first, results are computed into locals and written last, so any
// destination may also be a source and a failure (a throw) writes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "frame/bytes.h"

namespace zelph {

// ---- Prime table -----------------------------------------------------------

constexpr int32_t kDefaultPrimeCount = 1500;
constexpr int32_t kMaxPrimeCount = 10000;

// The built-in list: the first 10,000 primes, 2 .. 104729, ascending.
const std::vector<uint32_t>& builtin_primes();

// Loads the table with the first `count` primes. count 0 (and, as a guard, any
// negative count) becomes 1500, more than 10000 becomes 10000; the adjusted
// value is stored back.
void z_ReadPrimes(int32_t& count);

// Threads and the table. The table is a constant, reference-counted
// snapshot: a reload (z_ReadPrimes) makes a new one and swaps it in under a
// short lock. Each thread pins the snapshot it first reads during a call and
// keeps it until release_prime_snapshot() (the end of every export), so a
// call sees one table from start to end even while another thread reloads.
// (The thread-local pins are plain pointers: a thread-local with a destructor
// would keep the module from unloading.)
//
// Every export ends with release_prime_snapshot(), and most never read the
// table: the count of pins held by all threads lets them skip the
// thread-local lookup (a call of its own in a shared library). A thread that
// holds a pin made the count nonzero itself and sees that, whatever other
// threads do meanwhile, until it lets go.
namespace detail {
extern constinit std::atomic<int> held_prime_pins;
void release_pinned_prime_snapshot() noexcept;
}  // namespace detail

inline void release_prime_snapshot() noexcept {
    if (detail::held_prime_pins.load(std::memory_order_relaxed) != 0) [[unlikely]]
        detail::release_pinned_prime_snapshot();
}

// For the life of the scope the calling thread sees the first `count`
// primes (adjusted as by z_ReadPrimes) instead of the table; nobody else
// sees them and the process-wide table is not touched.
struct PrimeTableSnapshot;

class ScopedPrimeTable {
public:
    explicit ScopedPrimeTable(int32_t count);
    ScopedPrimeTable(const ScopedPrimeTable&) = delete;
    ScopedPrimeTable& operator=(const ScopedPrimeTable&) = delete;
    ~ScopedPrimeTable();
    // Back to the table before the scope ends.
    void end() noexcept;

private:
    PrimeTableSnapshot* outer_;
    PrimeTableSnapshot* own_;
    bool ended_ = false;
};

// Number of entries (the table's upper bound); 0 before the first load.
int32_t prime_table_size();

// Entry i, 1 <= i <= prime_table_size(): the i-th prime as a one-limb huge
// integer.
const Bytes& prime_entry(int32_t i);
uint32_t prime_value(int32_t i);

// ---- Uniform source --------------------------------------------------------

// The 32-bit LCG state := state * 134775813 + 1 (mod 2^32).
void uniform_set_state(uint32_t state);
uint32_t uniform_state();

// Seeds the state with the bit pattern of the single-precision number of
// seconds since local midnight (millisecond resolution).
void uniform_seed_from_time(int hours, int minutes, int seconds, int milliseconds);

// One draw between two bounds given in either order: advances the state once
// and returns lo - 0.5 + u * (hi - lo + 1) rounded to nearest (ties to even),
// clamped into [lo, hi], with u = (state >> 1) * 2^-31. The value is exact
// for every pair of bounds (integer arithmetic, no floating point).
int64_t uniform_draw(int64_t a, int64_t b);

// The source is one sequence for the whole process, advanced under a short
// lock: each draw is taken whole by one caller. A scope that needs several
// consecutive draws (a random byte's) holds the lock for its life and draws
// through draw(); the random-byte shift register is kept under it too.
class UniformDraws {
public:
    UniformDraws();
    UniformDraws(const UniformDraws&) = delete;
    UniformDraws& operator=(const UniformDraws&) = delete;
    ~UniformDraws();
    int64_t draw(int64_t a, int64_t b);
};

// ---- Primality tests ---------------------------------------------------------
// Truth values 1 or 0. Operands follow the byte rules of src/bignum (whole
// limbs count, an operand without one is zero); an input without a whole
// limb is zero for every test.

// Trial division by every table entry below n; for n not above the last
// entry, 1 exactly when n equals an entry byte for byte (so 7 stored in two
// limbs gives 0). Reloads 1500 entries first when the table has fewer than 2.
int z_IsPrimeDiv(BytesView n);
// Trial division by odd numbers: 1 for 1 and the odd primes, else 0.
int z_IsPrimeSlow(BytesView n);
// Fermat test a^n == a (mod n), `rounds` bases from 2..min(2000, n - 1).
int z_IsPrimeF(BytesView n, int32_t rounds);
// Rabin-Miller, rounds - 1 bases from 2..min(8000, n - 1), each prime to n;
// 0 for n < 2.
int z_IsPrimeRB(BytesView n, int32_t rounds);
// Rabin-Miller, max(1, rounds) bases, no gcd check, squaring by z_PowMod; 0
// for n < 2.
int z_IsPrimeRBTest(BytesView n, int32_t rounds);
// 1 when z_Gcd(a, b) is byte for byte the one-limb 1.
int z_IsRelPrime(BytesView a, BytesView b);

// Table primes grouped so that each group's product fits in 32 bits: one
// pass over a number's limbs per group gives its residues modulo all the
// primes of the group. Built from the current table.
struct TablePrimes {
    std::vector<uint32_t> primes;
    std::vector<uint32_t> group_end;  // groups [group_end[k-1], group_end[k])
    std::vector<uint32_t> group_product;
};
const TablePrimes& table_primes();
// The grouping of a table's entries (table_primes() caches it per table).
TablePrimes group_table_primes(const std::vector<Bytes>& table);
// residues[i] := n mod primes[i] (the whole limbs of n).
void table_residues(const TablePrimes& t, BytesView n, std::vector<uint32_t>& residues);

// ---- Random bytes, numbers and primes -----------------------------------------

// One byte of the shift register mixed with two uniform draws (three when the
// register is reseeded), XORed with a byte of the system generator; throws
// SystemRandomFailure when the system generator fails.
uint8_t z_RandomByte();
// Steps 1-3 of a random number: ceil(bits / 32) limbs of random bytes, the
// bits from `bits` up cleared; empty for bits <= 0.
Bytes random_limbs(int32_t bits);
// A random number below 2^bits: random_limbs with a zero top limb removed
// once (a one-limb zero becomes empty); empty for bits <= 0.
Bytes z_GenerateRandom(int32_t bits);
// A probable prime of `bits` bits (at least 1): the first candidate from a
// random odd start + 2, stepping by 2, that passes z_IsPrimeDiv and
// z_IsPrimeRB(rounds); after 5 hours the last candidate.
Bytes z_GeneratePrime(int32_t bits, int32_t rounds);

// Blum modulus of about `bits` bits (at least 4) into n, a seed prime to it
// into seed (seed written last).
void z_InitBBS(int32_t bits, int32_t rounds, Bytes& n, Bytes& seed);

enum class BitsStatus {
    kDone,            // out and state written
    kNotInitialised,  // empty seed or modulus: message shown, nothing written
    kZeroModulus,     // nothing written
    kTooLong,         // the output could not be held by a register; nothing written
};
// Blum-Blum-Shub bits: mode 0 one parity bit per squaring, any other mode
// floor(log2(bit length)) low bits (at least one) per squaring. `bytes` is
// rounded up to whole limbs (negative: 0). out is written before state.
BitsStatus z_GenerateBBSRandomBits(int32_t bytes, int32_t mode, const Bytes& seed, const Bytes& n, Bytes& out,
                                   Bytes& state);
// RSA-iteration bits: bytes * 8 steps x := x^e mod n, one parity bit each; e
// and n as they are on entry. out is written before state.
BitsStatus z_GenerateRSARandomBits(int32_t bytes, const Bytes& seed, const Bytes& e, const Bytes& n,
                                   Bytes& out, Bytes& state);

// ---- RSA ----------------------------------------------------------------------

// Keys of `bits` bits (a multiple of 8, at least 8) written in the order n,
// e, d; p != q and e != 1.
void z_GenerateRSAKeys(int32_t bits, int32_t rounds, Bytes& e, Bytes& d, Bytes& n);
// dest := m^e mod n after the checks: 1 when m is not whole limbs, 2 when m
// is not below n (a zero modulus included); 0 when done.
int z_RsaPower(const Bytes& m, const Bytes& e, const Bytes& n, Bytes& dest);

// ---- Diffie-Hellman -------------------------------------------------------------

// Safe-prime parameters P < 2^bits by the sieved search (bits >= 3), or P of
// exactly bits bits from a generated prime (bits >= 2); result 1 and nothing
// written for smaller bits.
int z_DhGenParams(int32_t bits, Bytes& p, Bytes& g);
int z_DhGenParamsV1(int32_t bits, Bytes& p, Bytes& g);
// y := g^x mod P, making x when it is missing or out of range (result 3);
// 1 for P below 3, 2 for g below 2, nothing written on 1 and 2.
int z_DhStep1(const Bytes& p, const Bytes& g, Bytes& x, Bytes& y);
// k := y^x mod P; 1 for a zero P, 2 for y outside 2..P-2, 3 for x outside
// 1..P-2; nothing written unless 0.
int z_DhStep2(const Bytes& p, const Bytes& y, const Bytes& x, Bytes& k);

// ---- Small helpers ----------------------------------------------------------------

// Number of whole limbs of s below its top zero limbs.
size_t significant_words(BytesView s) noexcept;
// True when the value of s's whole limbs is v.
bool value_is(BytesView s, uint32_t v) noexcept;
// The value of s's whole limbs modulo d (d > 0).
uint32_t mod_word(BytesView s, uint32_t d) noexcept;

// Wipes the listed strings when the scope ends (key material held in
// temporaries).
class WipeBytesOnExit {
public:
    WipeBytesOnExit(std::initializer_list<Bytes*> list) : list_(list) {}
    WipeBytesOnExit(const WipeBytesOnExit&) = delete;
    WipeBytesOnExit& operator=(const WipeBytesOnExit&) = delete;
    ~WipeBytesOnExit();

private:
    std::vector<Bytes*> list_;
};
// Wipes s, then empties it.
void wipe_bytes(Bytes& s) noexcept;

}  // namespace zelph
