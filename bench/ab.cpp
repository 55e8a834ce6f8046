// zelph_ab: before/after of one export from two builds of the shared library
// loaded into one process, GMP beside them. On a shared, noisy machine this
// is the comparison that holds: the three run in alternating order, trial
// after trial, so a disturbance lands on all of them alike.
//
//   [TRIALS=n] zelph_ab BEFORE.so AFTER.so OP BITS [BITS2]
//
// OP is mul, sqr (ZP_MUL(a, a)), div, mod, gcd, inv, powmod (BITS-bit base and exponent,
// BITS-bit odd modulus), dec2huge or huge2dec (BITS is the number of decimal
// digits there). BITS2 is the second operand's size (divisor, modulus of
// inv; defaults to BITS); TRIALS in the environment sets the number of trials
// (31). Prints the medians and the ratios.
#include <dlfcn.h>
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Put = int32_t (*)(const intptr_t*, const int32_t*, const int32_t*);
using Op1 = int32_t (*)(const int32_t*, const int32_t*);
using Op2 = int32_t (*)(const int32_t*, const int32_t*, const int32_t*);
using Op3 = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*);

struct Library {
    Put put;
    Op2 mul, mod, gcd, inv;
    Op3 div, powmod;
    Op1 dec2huge, huge2dec;
};

template <class F>
F symbol(void* handle, const char* name) {
    void* p = dlsym(handle, name);
    if (!p) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(p);
}

Library load(const char* path) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(2);
    }
    return {symbol<Put>(h, "ZP_PUTREGADD"), symbol<Op2>(h, "ZP_MUL"),      symbol<Op2>(h, "ZP_MOD"),
            symbol<Op2>(h, "ZP_GCD"),       symbol<Op2>(h, "ZP_MODINV"),   symbol<Op3>(h, "ZP_DIV"),
            symbol<Op3>(h, "ZP_POWMOD"),    symbol<Op1>(h, "ZP_DEC2HUGE"), symbol<Op1>(h, "ZP_HUGE2DEC")};
}

// A little-endian operand of exactly `bits` bits (top bit set), odd if asked.
std::string operand(size_t bits, std::mt19937_64& rng, bool odd) {
    std::string s((bits + 7) / 8, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    if (bits % 8)
        s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) & ((1u << (bits % 8)) - 1));
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) | (1u << ((bits + 7) % 8)));
    if (odd) s[0] = static_cast<char>(s[0] | 1);
    return s;
}

std::string decimal(size_t digits, std::mt19937_64& rng) {
    std::string s(digits, '0');
    for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
    s[0] = static_cast<char>('1' + rng() % 9);
    return s;
}

void import(mpz_t z, const std::string& s) { mpz_import(z, s.size(), -1, 1, 0, 0, s.data()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: [TRIALS=n] %s BEFORE.so AFTER.so OP BITS [BITS2]\n", argv[0]);
        return 2;
    }
    const Library lib[2] = {load(argv[1]), load(argv[2])};
    const std::string op = argv[3];
    const size_t bits = std::strtoul(argv[4], nullptr, 10);
    const size_t bits2 = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : bits;
    const int trials = std::getenv("TRIALS") ? std::max(1, std::atoi(std::getenv("TRIALS"))) : 31;

    std::mt19937_64 rng(42);
    const bool odd = op == "gcd" || op == "inv" || op == "powmod";
    std::string x, y, z;
    if (op == "dec2huge" || op == "huge2dec") {
        x = decimal(bits, rng);
    } else {
        x = operand(bits, rng, odd);
        y = op == "sqr" ? x : operand(bits2, rng, odd);
        if (op == "powmod") z = operand(bits2, rng, true);
    }

    mpz_t a, b, m, q, r;
    mpz_inits(a, b, m, q, r, nullptr);
    std::string text(x.size() + 2, '\0');
    if (op == "dec2huge" || op == "huge2dec") {
        mpz_set_str(a, x.c_str(), 10);
    } else {
        import(a, x);
        import(b, y);
        if (!z.empty()) import(m, z);
    }

    // Registers 1, 2, 3 hold the operands; results go to 4 and 5.
    const int32_t ra = 1, rb = 2, rm = 3, rq = 4, rr = 5;
    for (const auto& l : lib) {
        auto put = [&](int32_t reg, const std::string& v) {
            const intptr_t p = reinterpret_cast<intptr_t>(v.data());
            const auto n = static_cast<int32_t>(v.size());
            l.put(&p, &n, &reg);
        };
        put(ra, x);
        put(rb, y);
        put(rm, z);
        if (op == "huge2dec") l.dec2huge(&ra, &ra);
    }

    // The operation resolved once: comparing op's text in every timed call
    // would add string comparisons (memcmp) to every row alike.
    enum class Op { mul, sqr, div, mod, gcd, inv, powmod, dec2huge, huge2dec };
    const char* const names[] = {"mul", "sqr", "div", "mod", "gcd", "inv", "powmod", "dec2huge", "huge2dec"};
    const auto found = std::find(std::begin(names), std::end(names), op);
    if (found == std::end(names)) {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
    }
    const auto kind = static_cast<Op>(found - std::begin(names));
    auto call = [&](int which) {
        if (which == 2) {
            switch (kind) {
                case Op::mul:
                    mpz_mul(r, a, b);
                    break;
                case Op::sqr:
                    mpz_mul(r, a, a);
                    break;
                case Op::div:
                    mpz_tdiv_qr(q, r, a, b);
                    break;
                case Op::mod:
                    mpz_tdiv_r(r, a, b);
                    break;
                case Op::gcd:
                    mpz_gcd(r, a, b);
                    break;
                case Op::inv:
                    mpz_invert(r, a, b);
                    break;
                case Op::powmod:
                    mpz_powm(r, a, b, m);
                    break;
                case Op::dec2huge:
                    mpz_set_str(r, x.c_str(), 10);
                    break;
                case Op::huge2dec:
                    mpz_get_str(text.data(), 10, a);
                    break;
            }
            return;
        }
        const Library& l = lib[which];
        switch (kind) {
            case Op::mul:
                l.mul(&ra, &rb, &rr);
                break;
            case Op::sqr:
                l.mul(&ra, &ra, &rr);
                break;
            case Op::div:
                l.div(&ra, &rb, &rq, &rr);
                break;
            case Op::mod:
                l.mod(&ra, &rb, &rr);
                break;
            case Op::gcd:
                l.gcd(&ra, &rb, &rr);
                break;
            case Op::inv:
                l.inv(&ra, &rb, &rr);
                break;
            case Op::powmod:
                l.powmod(&ra, &rb, &rm, &rr);
                break;
            case Op::dec2huge:
                l.dec2huge(&ra, &rr);
                break;
            case Op::huge2dec:
                l.huge2dec(&ra, &rr);
                break;
        }
    };

    // Calls per trial: enough for about a millisecond each.
    call(2);
    auto t0 = std::chrono::steady_clock::now();
    call(2);
    const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int calls = std::max(1, static_cast<int>(1e-3 / std::max(once, 1e-9)));

    std::vector<double> times[3];
    for (int t = 0; t < trials; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int which = (t + k) % 3;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i) call(which);
            times[which].push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                calls);
        }
    }
    const double before = median(times[0]), after = median(times[1]), gmp = median(times[2]);
    std::printf(
        "%-8s %7zu %7zu  before %10.1f ns  after %10.1f ns  gmp %10.1f ns  before/gmp %.3f  after/gmp %.3f  "
        "after/before %.3f\n",
        op.c_str(), bits, bits2, before, after, gmp, before / gmp, after / gmp, after / before);
    mpz_clears(a, b, m, q, r, nullptr);
    return 0;
}
