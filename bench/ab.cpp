// zelph_ab: before/after of one export from two builds of the shared library
// loaded into one process, GMP beside them. On a shared, noisy machine this
// is the comparison that holds: the three run in alternating order, trial
// after trial, so a disturbance lands on all of them alike.
//
//   [TRIALS=n] [PEER=openssl] zelph_ab BEFORE.so AFTER.so OP BITS [BITS2]
//
// OP is mul, sqr (ZP_MUL(a, a)), div, mod, gcd, inv, powmod (BITS-bit base and exponent,
// BITS-bit odd modulus), dec2huge or huge2dec (BITS is the number of decimal
// digits there). BITS2 is the second operand's size (divisor, modulus of
// inv; defaults to BITS); TRIALS in the environment sets the number of trials
// (31). Prints the medians and the ratios.
//
// PAIRS=k in the environment (1) gives each trial k different operand sets,
// called one after another and timed per call: with one set the branch
// predictor learns the run of branches of that one call (Euclid's quotients,
// say) and the figures show code that branches on the data faster than it
// runs on fresh operands; 64 sets are more than it holds.
//
// PEER=openssl in the environment makes OpenSSL the third column where it has
// the operation: BN_mod_exp for powmod (the operands as BIGNUMs, one BN_CTX
// kept for the run), BN_mul for mul and sqr. Otherwise the peer is GMP.
#include <dlfcn.h>
#include <gmp.h>
#include <openssl/bn.h>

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
using Option = int32_t (*)(const int32_t*, int32_t*);
using Op1 = int32_t (*)(const int32_t*, const int32_t*);
using Op2 = int32_t (*)(const int32_t*, const int32_t*, const int32_t*);
using Op3 = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*);

struct Library {
    Put put;
    Option option;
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
    return {symbol<Put>(h, "ZP_PUTREGADD"), symbol<Option>(h, "ZP_SETOPTION"), symbol<Op2>(h, "ZP_MUL"),
            symbol<Op2>(h, "ZP_MOD"),       symbol<Op2>(h, "ZP_GCD"),          symbol<Op2>(h, "ZP_MODINV"),
            symbol<Op3>(h, "ZP_DIV"),       symbol<Op3>(h, "ZP_POWMOD"),       symbol<Op1>(h, "ZP_DEC2HUGE"),
            symbol<Op1>(h, "ZP_HUGE2DEC")};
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

void import(mpz_ptr z, const std::string& s) { mpz_import(z, s.size(), -1, 1, 0, 0, s.data()); }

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

    const int pairs = std::getenv("PAIRS") ? std::max(1, std::atoi(std::getenv("PAIRS"))) : 1;

    // Operand set k: x, y (and z) as register bytes and as GMP numbers a, b, m.
    std::mt19937_64 rng(42);
    const bool odd = op == "gcd" || op == "inv" || op == "powmod";
    std::vector<std::string> xs(pairs), ys(pairs), zs(pairs);
    std::vector<__mpz_struct> a(pairs), b(pairs), m(pairs);  // mpz_t is an array type
    mpz_t q, r;
    mpz_inits(q, r, nullptr);
    for (int k = 0; k < pairs; ++k) {
        mpz_inits(&a[k], &b[k], &m[k], nullptr);
        if (op == "dec2huge" || op == "huge2dec") {
            xs[k] = decimal(bits, rng);
            mpz_set_str(&a[k], xs[k].c_str(), 10);
        } else {
            xs[k] = operand(bits, rng, odd);
            ys[k] = op == "sqr" ? xs[k] : operand(bits2, rng, odd);
            if (op == "powmod") zs[k] = operand(bits2, rng, true);
            import(&a[k], xs[k]);
            import(&b[k], ys[k]);
            if (!zs[k].empty()) import(&m[k], zs[k]);
        }
    }
    std::string text(xs[0].size() + 2, '\0');

    const char* const peer_env = std::getenv("PEER");
    const bool openssl = peer_env != nullptr && std::string(peer_env) == "openssl";
    if (openssl && op != "powmod" && op != "mul" && op != "sqr") {
        std::fprintf(stderr, "PEER=openssl has powmod, mul and sqr\n");
        return 2;
    }
    const char* const peer = openssl ? "openssl" : "gmp";
    std::vector<BIGNUM*> ba(pairs), bb(pairs), bm(pairs);
    BIGNUM* br = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    for (int k = 0; k < pairs; ++k) {
        const auto bn = [](const std::string& v) {
            return BN_lebin2bn(reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()),
                               nullptr);
        };
        ba[k] = bn(xs[k]);
        bb[k] = bn(ys[k]);
        bm[k] = bn(zs[k]);
    }

    // Registers 1, 2, 3 hold the operands (set k: 10 + 3k, 11 + 3k, 12 + 3k
    // when there are several); results go to 4 and 5.
    const auto reg_of = [&](int k, int j) {
        return static_cast<int32_t>(pairs == 1 ? 1 + j : 10 + 3 * k + j);
    };
    const int32_t rq = 4, rr = 5;
    for (const auto& l : lib) {
        if (pairs > 1) {
            const int32_t which = 2;
            int32_t upper = reg_of(pairs - 1, 2);
            l.option(&which, &upper);
        }
        auto put = [&](int32_t reg, const std::string& v) {
            const intptr_t p = reinterpret_cast<intptr_t>(v.data());
            const auto n = static_cast<int32_t>(v.size());
            l.put(&p, &n, &reg);
        };
        for (int k = 0; k < pairs; ++k) {
            const int32_t ra = reg_of(k, 0);
            put(ra, xs[k]);
            put(reg_of(k, 1), ys[k]);
            put(reg_of(k, 2), zs[k]);
            if (op == "huge2dec") l.dec2huge(&ra, &ra);
        }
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
    auto call = [&](int which, int k) {
        if (which == 2 && openssl) {
            if (kind == Op::powmod) {
                BN_mod_exp(br, ba[k], bb[k], bm[k], ctx);
            } else {
                BN_mul(br, ba[k], kind == Op::sqr ? ba[k] : bb[k], ctx);
            }
            return;
        }
        if (which == 2) {
            switch (kind) {
                case Op::mul:
                    mpz_mul(r, &a[k], &b[k]);
                    break;
                case Op::sqr:
                    mpz_mul(r, &a[k], &a[k]);
                    break;
                case Op::div:
                    mpz_tdiv_qr(q, r, &a[k], &b[k]);
                    break;
                case Op::mod:
                    mpz_tdiv_r(r, &a[k], &b[k]);
                    break;
                case Op::gcd:
                    mpz_gcd(r, &a[k], &b[k]);
                    break;
                case Op::inv:
                    mpz_invert(r, &a[k], &b[k]);
                    break;
                case Op::powmod:
                    mpz_powm(r, &a[k], &b[k], &m[k]);
                    break;
                case Op::dec2huge:
                    mpz_set_str(r, xs[k].c_str(), 10);
                    break;
                case Op::huge2dec:
                    mpz_get_str(text.data(), 10, &a[k]);
                    break;
            }
            return;
        }
        const Library& l = lib[which];
        const int32_t ra = reg_of(k, 0), rb = reg_of(k, 1), rm = reg_of(k, 2);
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

    // Rounds over the sets per trial: enough for about a millisecond each.
    call(2, 0);
    auto t0 = std::chrono::steady_clock::now();
    call(2, 0);
    const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int rounds = std::max(1, static_cast<int>(1e-3 / std::max(once * pairs, 1e-9)));

    std::vector<double> times[3];
    for (int t = 0; t < trials; ++t) {
        for (int w = 0; w < 3; ++w) {
            const int which = (t + w) % 3;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < rounds; ++i)
                for (int k = 0; k < pairs; ++k) call(which, k);
            times[which].push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                (rounds * pairs));
        }
    }
    const double before = median(times[0]), after = median(times[1]), base = median(times[2]);
    std::printf(
        "%-8s %7zu %7zu  before %10.1f ns  after %10.1f ns  %s %10.1f ns  before/%s %.3f  after/%s %.3f  "
        "after/before %.3f\n",
        op.c_str(), bits, bits2, before, after, peer, base, peer, before / base, peer, after / base,
        after / before);
    for (int k = 0; k < pairs; ++k) {
        BN_free(ba[k]);
        BN_free(bb[k]);
        BN_free(bm[k]);
    }
    BN_free(br);
    BN_CTX_free(ctx);
    for (int k = 0; k < pairs; ++k) mpz_clears(&a[k], &b[k], &m[k], nullptr);
    mpz_clears(q, r, nullptr);
    return 0;
}
