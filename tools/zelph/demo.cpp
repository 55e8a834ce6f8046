/*
 * Runs two fixed scripts through a Machine: a guided tour of RSA, AES and SHA-256, and the
 * library's self-tests. The tour's calls are written as text, parsed like script lines and
 * executed in order, and they pass data on through numbered registers. Each step returns whether
 * it ran, and later steps take that as their condition, so a missing export skips its dependents
 * too. Register 0 holds the original text to the end, since both round trips are compared with it.
 */
#include "demo.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "machine.h"
#include "script.h"

namespace zelph_cli {
namespace {

// A decimal text (digits of pi) below 2^(bits - 2), so it is below any
// modulus of a key of that size.
std::string message_for(int32_t bits) {
    static constexpr char kPi[] = "3141592653589793238462643383279502884197";
    // A number of d digits is below 10^d, and the factor is just under log10(2), so rounding errs
    // downwards. For 64 bits, 62 * 0.30102999 is 18.66, giving 18 digits, and 10^18 is below 2^62.
    // The upper clamp is the length of kPi.
    const int digits = std::clamp(static_cast<int>((bits - 2) * 0.30102999), 1, 40);
    return std::string(kPi, static_cast<size_t>(digits));
}

class Demo {
public:
    // The 64 is the byte limit per value that run_demo's introduction announces.
    explicit Demo(std::ostream& out) : out_(out), machine_(out, true, 64, "   ") {}

    // A step: its title and its calls, run only when every export it calls
    // is in this build and the steps it builds on ran.
    bool step(const std::string& title, const std::vector<std::string>& calls, bool needs = true) {
        // The number advances for skipped steps too, so a step keeps its number in every build.
        out_ << "\n" << ++number_ << ". " << title << "\n";
        if (!needs) {
            out_ << "   skipped: it needs the results of a skipped step\n";
            return false;
        }
        // All calls are looked up and parsed before the first is executed, so a step runs whole or
        // not at all and leaves no registers half prepared.
        std::vector<Call> parsed;
        for (const std::string& text : calls) {
            const std::string name = text.substr(0, text.find('('));
            if (find_export(name) == nullptr) {
                out_ << "   skipped: " << name << " is not in this build yet\n";
                return false;
            }
            if (auto e = parse_line(text, 1, parsed)) {
                out_ << "   internal error in the demo's call " << text << ": " << e->message << "\n";
                return false;
            }
        }
        for (const Call& c : parsed) machine_.execute(c);
        // True means that the calls were made. What they returned is printed, and same() judges
        // the data.
        return true;
    }

    bool same(int32_t a, int32_t b, const char* what) {
        const bool ok = register_bytes(a) == register_bytes(b);
        out_ << "   " << what << (ok ? ": register " : ": MISMATCH, register ") << a
             << (ok ? " equals" : " differs from") << " register " << b << "\n";
        // A mismatch sticks: a later match does not clear it, and run_demo turns it into the exit
        // status.
        failed_ = failed_ || !ok;
        return ok;
    }

    bool failed() const { return failed_; }

    void conceal(int32_t r) { machine_.conceal(r); }

private:
    std::ostream& out_;
    Machine machine_;
    int number_ = 0;
    bool failed_ = false;
};

}  // namespace

int run_demo(std::ostream& out, int32_t bits, int32_t rounds) {
    out << "zelph demo: RSA encryption of a decimal number, step by step (library version " << ZP_VERSION()
        << ", RSA key of " << bits << " bits).\nEach call is shown with its result; the lines below it show "
        << "the registers it changed (at most 64 bytes each).\n";
    Demo d(out);
    // The private exponent and the AES key are secrets: shown by length only.
    d.conceal(3);
    d.conceal(9);
    const std::string message = message_for(bits);
    const std::string b = std::to_string(bits), k = std::to_string(rounds);

    const bool text =
        d.step("The host puts the decimal text into register 0", {"ZP_PUTREGASCIIZ(\"" + message + "\", 0)"});
    const bool number =
        d.step("Register 1 := the huge integer of that text (32-bit limbs, least significant first)",
               {"ZP_DEC2HUGE(0, 1)"}, text);
    const bool keys =
        d.step("Registers 2, 3, 4 := the RSA key e, d, n (" + b + " bits, " + k + " primality rounds)",
               {"ZP_GENERATERSAKEYS(" + b + ", " + k + ", 2, 3, 4)"});
    const bool cipher =
        d.step("Register 5 := m^e mod n, the ciphertext", {"ZP_ENCRYPT_RSA(1, 2, 4, 5)"}, number && keys);
    d.step("Register 6 := the ciphertext as hexadecimal text, handed to the host as a string handle",
           {"ZP_HUGE2HEX(5, 6)", "ZP_GETREG(6)"}, cipher);
    if (d.step("Register 7 := c^d mod n, the decryption; register 8 := its decimal text",
               {"ZP_DECRYPT_RSA(5, 3, 4, 7)", "ZP_HUGE2DEC(7, 8)"}, cipher)) {
        // The digits start with 3, so no leading zero can get lost on the way through the integer,
        // and the texts can be compared byte for byte.
        d.same(8, 0, "RSA round trip");
    }

    if (d.step(
            "AES-256-CBC: register 9 := a fresh random 256-bit key, register 10 := empty (a random IV), "
            "register 11 := the ciphertext of register 0 with its IV appended, register 12 := its decryption",
            {"ZP_GENERATERANDOM(256, 9)", "ZP_REGCLEAR(10)", "ZP_ENCRYPT_AES_CBC(0, 9, 10, 11)",
             "ZP_DECRYPT_AES_CBC(11, 9, 12)"},
            text)) {
        d.same(12, 0, "AES round trip");
    }
    d.step("Register 13 := the SHA-256 digest of register 0", {"ZP_HASH_SHA_256(0, 13)"}, text);
    // This comes last because it reports the error bits that the machine has gathered from all the
    // calls before it.
    d.step("The global error word: did any step refuse or adjust its input?", {"ZP_GETGLOBALERROR()"});
    return d.failed() ? 1 : 0;
}

int run_selftest(std::ostream& out) {
    static constexpr const char* kTests[] = {"ZP_CHECKTESTVECTORS_AES", "ZP_CHECKTESTVECTORS_ARC4",
                                             "ZP_CHECKTESTVECTORS_MD5", "ZP_CHECKTESTVECTORS_SHA_1",
                                             "ZP_CHECKTESTVECTORS_SHA_256"};
    Machine machine(out, false);
    int failing = 0, missing = 0;
    for (const char* name : kTests) {
        std::vector<Call> calls;
        // The lookup comes first, so a name without an export is never parsed. Either failure
        // counts as missing, not failing.
        if (find_export(name) == nullptr || parse_line(std::string(name) + "()", 1, calls)) {
            out << name << ": skipped, not in this build yet\n";
            ++missing;
            continue;
        }
        const Machine::Done done = machine.execute(calls[0]);
        if (done.outcome.i32 != 0) ++failing;
    }
    // Failures outrank missing tests: one failing and one missing gives 1, not 77. The 5 in these
    // messages is the length of kTests and must change with it.
    if (failing) {
        out << failing << " of 5 self-tests found failures\n";
        return 1;
    }
    if (missing) {
        out << "no failures; " << missing << " of 5 self-tests are not in this build\n";
        return 77;
    }
    out << "all 5 self-tests passed\n";
    return 0;
}

}  // namespace zelph_cli
