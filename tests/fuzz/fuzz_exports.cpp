// Every export, driven by a sequence of calls decoded from the input: any
// register index (in range, just past it, negative, huge, a null pointer), any
// integer argument, any aliasing of sources and destinations. The driver caps
// sizes, bit counts and rounds so that one input runs in milliseconds. After
// each call:
// - the result is one the header documents for that export, and so are the
//   error bits;
// - a bad argument gives -1, and -1 leaves every register and the error word
//   as they were;
// - registers not named as destinations are unchanged;
// - results that are cheap to know agree with a reference: GMP for numbers,
//   OpenSSL and zlib for digests and AES, a plain ARC4 written out here.
//
// Input format (tests/fuzz/exports_seeds.py writes it): a sequence of
// operations, each an opcode byte (the export's position in include/zelph.h,
// modulo the number of operations) followed by its arguments in order. A
// register index is one byte: 0..0xF7 is that value mod 44, 0xF8..0xFD an odd
// index, 0xFE a 32-bit little-endian value, 0xFF a null pointer. An integer
// is one byte: 0..0xDF is that value less 0x40, 0xE0..0xFD an extreme, 0xFE
// a 32-bit little-endian value, 0xFF a null pointer. Bytes for a register are
// a length byte (0xFF: a 16-bit length follows) and then the bytes.
// With FUZZ_TRACE set in the environment every call and its result go to
// standard error.
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "fuzz/fuzz_support.h"
#include "support/break_reference.h"
#include "support/gmp.h"

namespace {

using namespace zelph::fuzz;
using zelph::test::Mpz;
using zelph::test::mpz_of;
using zelph::test::mpz_text;
using zelph::test::trimmed_bytes_of;

// The exports in the order of include/zelph.h, then the driver's own
// operation (the system generator starts or stops failing).
enum Op : uint8_t {
    // Decoding and checking both lean on this order. An opcode byte is reduced to a position here,
    // and the AES and self-test cases in step() subtract an enumerator to index tables or pick a
    // bit. Moving or inserting an entry makes stored inputs decode to other calls.
    kVersion,
    kGetGlobalError,
    kSetOption,
    kGetOption,
    kPutReg,
    kPutRegAdd,
    kPutRegAsciiz,
    kGetReg,
    kGetRegAdd,
    kGetRegAsciiz1,
    kGetRegAsciiz2,
    kGetRegByte,
    kCopyReg,
    kSwapReg,
    kRegClear,
    kRegGetLen,
    kRegReverse,
    kRegChangeEndian,
    kRegConcatByte,
    kRegConcatReg,
    kRegSplit,
    kTrimLZeroes,
    kBreakString,
    kAdd,
    kSub,
    kIncr,
    kDecr,
    kIsZero,
    kIsOdd,
    kIsEqual,
    kIsNotEqual,
    kIsLess,
    kMulBy2,
    kDivBy2,
    kMul,
    kDiv,
    kMod,
    kPow,
    kPowMod,
    kGcd,
    kModInv,
    kDec2Huge,
    kHuge2Dec,
    kHex2Huge,
    kHuge2Hex,
    kBin2Huge,
    kHuge2Bin,
    kBase642Huge,
    kHuge2Base64,
    kReadPrimes,
    kIsPrimeDiv,
    kIsPrimeSlow,
    kIsPrimeF,
    kIsPrimeRb,
    kIsPrimeRbTest,
    kIsRelPrime,
    kGenerateRandom,
    kGeneratePrime,
    kInitBbs,
    kGenerateBbsRandomBits,
    kGenerateRsaRandomBits,
    kGenerateRsaKeys,
    kEncryptRsa,
    kDecryptRsa,
    kDhGenParams,
    kDhGenParamsV1,
    kDhStep1,
    kDhStep2,
    kEncryptAes1Block,
    kDecryptAes1Block,
    kEncryptAesEcb,
    kDecryptAesEcb,
    kEncryptAesCbc,
    kDecryptAesCbc,
    kEncryptArc4,
    kDecryptArc4,
    kHashCrc32,
    kHashMd5,
    kHashSha1,
    kHashSha256,
    kCheckAes,
    kCheckArc4,
    kCheckMd5,
    kCheckSha1,
    kCheckSha256,
    // Not an export: it takes no arguments and flips the random hook for the operations that
    // follow, so one input can mix working and failing generators.
    kRandomFails,
    // The modulus for opcode bytes, 86 here, so byte 86 means kVersion again and byte 255 means
    // opcode 83.
    kOpCount
};
// This catches an entry added or dropped, but not two entries swapped.
static_assert(kRandomFails == 85, "one opcode for each of the 85 exports");

// Every operation copies all registers at least once, so this bound keeps the snapshots cheap.
// reg_arg() reduces by it, and the kSetOption case keeps the live count at or below it.
constexpr size_t kMaxRegisters = 44;  // upper index at most 43
// Cases whose result is longer than their operand use a smaller limit. A product of two 4096-byte
// numbers, or 1024 bytes written as binary digits, both reach 8192 bytes.
constexpr size_t kMaxOperand = 8192;  // bytes of any operand the driver lets through

// A cursor over the fuzz input that never fails. Reads past the end give zeros or short strings,
// so a truncated input still decodes to a complete call.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // Past the end this returns 0 and does not advance, which reg_arg() decodes as register 0 and
    // int_arg() as -64.
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Little-endian: the bytes 2C 01 00 00 give 300. The assembly is done unsigned so that the top
    // byte may set the sign bit without a signed shift.
    int32_t i32() {
        uint32_t v = 0;
        for (int k = 0; k < 32; k += 8) v |= static_cast<uint32_t>(byte()) << k;
        return static_cast<int32_t>(v);
    }
    // Returns as many bytes as the prefix asks for and the input still holds. A length of 0 gives
    // an empty string and is a common case for the callers.
    std::string bytes() {
        size_t n = byte();
        if (n == 0xFF) {
            const size_t low = byte();
            // The modulus keeps a long string to 0..4096 bytes. The bytes FF 01 10 ask for 0x1001
            // = 4097 and so give an empty string.
            n = (low | static_cast<size_t>(byte()) << 8) % 4097;
        }
        // The length is cut to what remains. The inner min keeps the unsigned subtraction from
        // wrapping, whatever pos_ holds.
        n = std::min(n, size_ - std::min(pos_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// An argument: a register index or an integer, possibly a null pointer.
struct Arg {
    // Decides how Driver::valid() judges the argument: a register index must be in range, while an
    // integer is good whenever its pointer is not null.
    bool is_reg = true;
    bool null = false;
    // Stays 0 for a null argument, so code that reads the value of a null integer sees 0 and not
    // leftover data.
    int32_t value = 0;
    // The pointer leads into this Arg, so the Arg has to outlive the call it is passed to.
    const int32_t* ptr() const { return null ? nullptr : &value; }
    // For the exports that write an argument back, such as the option value or the RSA bit count.
    // The caller reads the new number from `value` afterwards.
    int32_t* mut() { return null ? nullptr : &value; }
};

// Most bytes give a small index, so operations often meet on the same registers and aliasing is
// frequent. With the starting 20 registers, byte 0x2D = 45 gives register 1, while byte 0x1E = 30
// gives index 30, which is out of range.
Arg reg_arg(Input& in) {
    // Six entries for the bytes 0xF8 to 0xFD. The entry 44 is out of range at every register count
    // the driver lets through.
    static const int32_t kOdd[] = {-1, INT32_MIN, INT32_MAX, 44, 1000000, 1000001};
    Arg a;
    const uint8_t b = in.byte();
    if (b == 0xFF) {
        a.null = true;
    } else if (b == 0xFE) {
        a.value = in.i32();
    } else if (b >= 0xF8) {
        a.value = kOdd[b - 0xF8];
    } else {
        a.value = b % kMaxRegisters;
    }
    return a;
}

// Small numbers get the most byte values: 0x40 is 0, 0x41 is 1, 0x00 is -64 and 0xDF is 159. The
// extremes sit around limits such as 256, 4096, 10000 and the ends of the 32-bit range.
Arg int_arg(Input& in) {
    static const int32_t kExtreme[] = {
        INT32_MIN, INT32_MIN + 1, -65536,        -1000,     -257,     -256,    -255,          255,
        256,       257,           1000,          1500,      4095,     4096,    4097,          10000,
        10001,     65535,         65536,         1000000,   1000001,  1 << 24, (1 << 27) - 1, 1 << 27,
        1 << 28,   1 << 30,       INT32_MAX - 1, INT32_MAX, 16777216, 16777217};
    // The bytes 0xE0 to 0xFD reach indices 0 to 29, so a shorter table would be read past its end.
    static_assert(sizeof kExtreme / sizeof kExtreme[0] == 30);
    Arg a;
    a.is_reg = false;
    const uint8_t b = in.byte();
    if (b == 0xFF) {
        a.null = true;
    } else if (b == 0xFE) {
        a.value = in.i32();
    } else if (b >= 0xE0) {
        a.value = kExtreme[b - 0xE0];
    } else {
        a.value = static_cast<int32_t>(b) - 0x40;
    }
    return a;
}

// An integer the driver keeps below `cap` (the sign and small values stay).
void cap(Arg& a, int32_t limit) {
    // Reduces by remainder and does not clamp, so large inputs spread over 0..limit. With a limit
    // of 6, 255 becomes 255 % 7 = 3. Negative values pass through, because the exports' handling
    // of them is tested too.
    if (a.value > limit) a.value %= limit + 1;
}

// ---- references ----------------------------------------------------------

const std::vector<uint32_t>& first_primes() {  // the first 10000 primes
    // Built on the first call and kept for the life of the process, so later inputs do not pay for
    // the sieve.
    static const std::vector<uint32_t> primes = [] {
        // The 10000th prime is 104729, so this is just large enough for the loop to find it at the
        // last index.
        std::vector<bool> composite(104730);
        std::vector<uint32_t> p;
        for (uint32_t i = 2; p.size() < 10000; ++i) {
            if (composite[i]) continue;
            p.push_back(i);
            // The index is 64 bits wide because i * i passes 2^32 once i reaches 65536. Starting
            // at the square is enough, since a smaller multiple of i has a smaller prime factor
            // and is already marked.
            for (uint64_t j = uint64_t{i} * i; j < composite.size(); j += i) composite[j] = true;
        }
        return p;
    }();
    return primes;
}

// Returns the raw digest bytes, not hex, which is the form the hash cases compare with a register.
std::string digest(const EVP_MD* md, const std::string& s) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    FUZZ_CHECK(EVP_Digest(s.data(), s.size(), out, &n, md, nullptr) == 1);
    return std::string(reinterpret_cast<char*>(out), n);
}

// Takes the key length in bytes. Any length other than 16 or 24 falls to AES-256, so callers must
// have passed the key through key_ok() first, or the cipher would read 32 bytes from a shorter
// key.
const EVP_CIPHER* aes(size_t key, bool cbc) {
    switch (key) {
        case 16:
            return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
        case 24:
            return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
        default:
            return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
}

// Raw AES (no padding) over whole blocks, ECB or CBC with iv.
std::string aes_raw(bool encrypt, const std::string& key, const std::string& iv, const std::string& data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    FUZZ_CHECK(ctx != nullptr);
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // An empty iv is what selects ECB, here and in the call to aes(). A CBC caller therefore has
    // to pass the 16 bytes explicitly.
    const auto* v = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
    FUZZ_CHECK(EVP_CipherInit_ex(ctx, aes(key.size(), !iv.empty()), nullptr, k, v, encrypt ? 1 : 0) == 1);
    // Padding is off so that the pad bytes stay in the output, where the callers judge them by the
    // exports' own rule. It also means that data which is not whole blocks makes the final call
    // fail the check.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // EVP_CipherUpdate may write up to one block more than it was given, hence the 16 spare bytes.
    // The resize at the end drops them.
    std::string out(data.size() + 16, '\0');
    int n = 0, m = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    FUZZ_CHECK(EVP_CipherUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size())) == 1);
    FUZZ_CHECK(EVP_CipherFinal_ex(ctx, o + n, &m) == 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

// The pad rule of the decryptions: a last byte a of 1 .. length removes a bytes.
std::string unpad(std::string s) {
    // Only the last byte is looked at; the other pad bytes are not compared with it. Sixteen bytes
    // ending in 05 become eleven, while an ending of 00, or of 20 hex (32, more than the length),
    // leaves the text whole.
    if (!s.empty()) {
        const size_t a = static_cast<uint8_t>(s.back());
        if (a >= 1 && a <= s.size()) s.resize(s.size() - a);
    }
    return s;
}

// The precondition of aes(), and the first test in the order of result codes that the AES cases
// expect.
bool key_ok(const std::string& k) { return k.size() == 16 || k.size() == 24 || k.size() == 32; }

// Encrypts and decrypts alike, as the keystream is XORed in. The key must not be empty, since its
// length is a divisor below, and the ARC4 case calls this only when it is not.
std::string arc4(const std::string& data, const std::string& key, int32_t discard) {
    uint8_t S[256];
    for (int i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
    // Key bytes past the 256th are never used, in line with the truncation that the ARC4 case
    // expects of the export.
    const size_t klen = std::min<size_t>(key.size(), 256);
    for (int i = 0, j = 0; i < 256; ++i) {
        // The key byte is made unsigned before the sum; a plain char of 0x80 or more could
        // otherwise be added as a negative number.
        j = (j + S[i] + static_cast<uint8_t>(key[static_cast<size_t>(i) % klen])) & 0xFF;
        std::swap(S[i], S[j]);
    }
    int i = 0, j = 0;
    auto next = [&] {
        i = (i + 1) & 0xFF;
        j = (j + S[i]) & 0xFF;
        std::swap(S[i], S[j]);
        return S[(S[i] + S[j]) & 0xFF];
    };
    // Drops the first `discard` keystream bytes. A zero or negative count drops none.
    for (int32_t n = 0; n < discard; ++n) next();
    std::string out = data;
    for (char& c : out) c = static_cast<char>(c ^ next());
    return out;
}

std::string base64(const std::string& s) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes: 4 bytes need 8 + 1.
    std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
    // The returned length leaves out the terminating NUL, so the resize removes it.
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// The digits of `base` in s (others dropped), as GMP reads them; false when there is none.
bool digits_value(mpz_ptr out, const std::string& s, int base, size_t* count) {
    // Signs, spaces and prefixes are filtered out, so mpz_set_str sees digits alone. In base 10
    // the text "-1x2" is read as 12.
    std::string d;
    for (const char c : s) {
        const bool dec = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if ((base == 10 && dec) || (base == 16 && (dec || hex)) || (base == 2 && (c == '0' || c == '1')))
            d.push_back(c);
    }
    *count = d.size();
    // Without digits `out` is not written, because mpz_set_str refuses an empty string. The count
    // is already set to 0 for the caller's length check.
    if (d.empty()) return false;
    FUZZ_CHECK(mpz_set_str(out, d.c_str(), base) == 0);
    return true;
}

// ---- the driver's state --------------------------------------------------

struct Driver {
    size_t count = 20;          // registers
    int32_t primes = 1500;      // prime-table entries
    bool random_fails = false;  // the system generator refuses
    int messages = 0;           // message boxes since the call began
    uint32_t selftests = 0;     // the self-tests run by this input, one bit each
    bool trace = false;         // FUZZ_TRACE set: every call to stderr
    // The registers on either side of the call. The main loop fills `before` ahead of each
    // operation and done() fills `after`; in() and out() read from these copies, so a check never
    // looks at live registers.
    std::vector<std::string> before, after;
    // The error word as done() read it after the call. Checks on D.err are meaningful only once
    // done() has run.
    uint32_t err = 0;

    // Judges against the current register count, so the same index can be good in one operation
    // and bad in the next once the count changes.
    bool valid(const Arg& a) const {
        if (a.null) return false;
        return !a.is_reg || (a.value >= 0 && static_cast<size_t>(a.value) < count);
    }
    // The operand as it was before the call, even when the call has since overwritten that
    // register as a destination. There is no range check: the argument must be valid() first.
    const std::string& in(const Arg& a) const { return before[static_cast<size_t>(a.value)]; }
    // The register after the call. It holds this call's result only after done() has taken its
    // snapshot, and again the argument must be valid().
    const std::string& out(const Arg& a) const { return after[static_cast<size_t>(a.value)]; }

    // Copies every register in full, so that a stray write to any of them shows up in done().
    std::vector<std::string> snapshot() const {
        std::vector<std::string> s(count);
        for (size_t i = 0; i < count; ++i) s[i] = get(static_cast<int32_t>(i));
        return s;
    }
};

// A global because the message hook and the free helper functions need it without a parameter. It
// is reset at the start of every input.
Driver D;

// The checks every call gets. Returns true when the call had good arguments
// and did its work (a result other than -1), so that its results can be
// compared with a reference. `refusable`: -1 is a documented result of these
// arguments (a size limit); with the system generator failing every export
// may give -1.
bool done(int32_t ret, std::initializer_list<Arg> args, std::initializer_list<Arg> dests, uint32_t bits,
          bool refusable = false) {
    // Read after each call so that bits do not pile up across operations. The kGetGlobalError case
    // relies on this read leaving the word at zero.
    D.err = error_word();
    D.after = D.snapshot();
    bool bad = false;
    // Any single bad argument makes the whole call bad; which one it was does not matter.
    for (const Arg& a : args) bad = bad || !D.valid(a);
    if (D.trace) {
        std::fprintf(stderr, "  result %d, error bits %#x, arguments", ret, D.err);
        for (const Arg& a : args) std::fprintf(stderr, a.null ? " null" : " %d", a.value);
        std::fprintf(stderr, "\n");
    }
    // One direction of the rule: bad arguments must give -1. The block below covers the other: -1
    // needs a reason and must have had no effect.
    if (bad) FUZZ_CHECK(ret == -1);
    if (ret == -1) {
        // With good arguments -1 passes only if the caller called it a possible refusal or the
        // random hook is set to fail.
        FUZZ_CHECK(bad || refusable || D.random_fails);
        FUZZ_CHECK(D.err == 0);
        // The full comparison includes the destinations, so an export that starts writing and then
        // gives up is caught.
        FUZZ_CHECK(D.after == D.before);
        return false;
    }
    // Only bits the caller listed may be set. Whether a listed bit had to be set is left to the
    // case itself, which knows the inputs.
    FUZZ_CHECK((D.err & ~bits) == 0);
    for (size_t i = 0; i < D.count; ++i) {
        bool dest = false;
        // Every destination is also listed in `args`, so on this path its index is known to be in
        // range.
        for (const Arg& d : dests) dest = dest || static_cast<size_t>(d.value) == i;
        if (!dest) FUZZ_CHECK(D.after[i] == D.before[i]);
    }
    return true;
}

// Arguments that are not valid count as fitting, so a call with a bad index is still made and must
// be refused. Only a good register that is too long makes the driver skip.
bool fits(std::initializer_list<Arg> regs, size_t limit) {
    for (const Arg& a : regs)
        if (D.valid(a) && D.in(a).size() > limit) return false;
    return true;
}

// GMP's sign and parity macros want a pointer.
int sgn(mpz_srcptr z) { return mpz_sgn(z); }
bool odd(mpz_srcptr z) { return mpz_odd_p(z); }
int cmp_ui(mpz_srcptr z, unsigned long v) { return mpz_cmp_ui(z, v); }

// Loads a register's bytes into z through mpz_of and hands z back.
Mpz& value(Mpz& z, const std::string& s) {
    mpz_of(z, s);
    return z;
}

// Tells whether two arguments name one register. When two destinations do, only the value written
// last can be seen, so cases use this to skip the check on the other.
bool same(const Arg& a, const Arg& b) { return D.valid(a) && D.valid(b) && a.value == b.value; }

// One operation; false when the driver skipped it (over its caps).
bool step(Input& in, uint8_t op) {
    int32_t ret = 0;
    // Fresh for each operation. In the two-operand group below, x and y are the operands, z is the
    // export's result and w the expected one.
    Mpz x, y, z, w;
    // Each case decodes all its arguments before it may return false, so a skipped operation still
    // consumes its bytes and the next opcode is read from the right place.
    switch (op) {
        case kVersion:
            FUZZ_CHECK(ZP_VERSION() == ZP_VERSION_NUMBER);
            // The return value here is not a status, so 0 is passed instead. What remains is the
            // check that no error bit was set and no register changed.
            done(0, {}, {}, 0);
            return true;
        case kGetGlobalError:
            FUZZ_CHECK(ZP_GETGLOBALERROR() == 0);  // the driver reads it after every call
            done(0, {}, {}, 0);
            return true;
        case kSetOption: {
            Arg o = int_arg(in), v = int_arg(in);
            // Brings a legal but large upper index under the driver's bound: 1000 becomes 1000 %
            // 44 = 32. Negative values and those above 1000000 are left alone so that the export's
            // own handling of them is exercised.
            if (!o.null && o.value == 2 && v.value > static_cast<int32_t>(kMaxRegisters) - 1 &&
                v.value <= 1000000)
                v.value %= static_cast<int32_t>(kMaxRegisters);
            // Kept because the export may write the value it settled on back through the pointer.
            const int32_t v0 = v.value;
            ret = ZP_SETOPTION(o.ptr(), v.mut());
            const bool known = !o.null && (o.value == 1 || o.value == 2);
            // Only a known option insists on a value pointer. For an unknown option with a null
            // value both -1 and 1 pass.
            if (known && v.null) FUZZ_CHECK(ret == -1);
            if (o.null) FUZZ_CHECK(ret == -1);
            if (ret == -1) {
                FUZZ_CHECK(v.value == v0);
                done(ret, {o, v}, {}, 0);
                return true;
            }
            FUZZ_CHECK(ret == (known ? 0 : 1));
            if (known && o.value == 1) {
                // The prime count after the option is set: zero and negatives give 1500, and
                // anything above 10000 gives 10000. The export also writes this number back.
                const int32_t want = v0 <= 0 ? 1500 : std::min(v0, 10000);
                FUZZ_CHECK(v.value == want);
                D.primes = want;
            } else {
                FUZZ_CHECK(v.value == v0);
            }
            // The option holds the upper index, so the count is one more. A value outside this
            // range must leave the count as it was, which the main loop verifies after the step.
            if (known && o.value == 2 && v0 >= 0 && v0 <= 1000000) {
                const size_t n = static_cast<size_t>(v0) + 1;
                // Has to come before done(), whose snapshot takes D.count registers and compares
                // them with `before`. Growing adds empty strings, so new registers are expected to
                // be empty; shrinking drops the tail.
                D.before.resize(n);
                D.count = n;
            }
            done(ret, {}, {}, 0);
            return true;
        }
        case kGetOption: {
            Arg o = int_arg(in), v = int_arg(in);
            const int32_t v0 = v.value;
            ret = ZP_GETOPTION(o.ptr(), v.mut());
            const bool known = !o.null && (o.value == 1 || o.value == 2);
            // For an unknown option the value pointer is left out of the arguments, so a null
            // there must not lead to -1.
            if (done(ret, known ? std::initializer_list<Arg>{o, v} : std::initializer_list<Arg>{o}, {}, 0)) {
                FUZZ_CHECK(ret == (known ? 0 : 1));
                if (!known) FUZZ_CHECK(v.value == v0);
                if (known && o.value == 1) FUZZ_CHECK(v.value == D.primes);
                // The option reports the highest index, not the number of registers.
                if (known && o.value == 2) FUZZ_CHECK(v.value == static_cast<int32_t>(D.count) - 1);
            }
            return true;
        }
        case kPutReg: {
            const uint8_t how = in.byte();
            const std::string s = in.bytes();
            Arg r = reg_arg(in);
            // Bit 0 of `how` passes a null string and bit 1 a null pointer to the string. The
            // byte-length allocator keeps embedded NULs and odd lengths intact.
            ZP_BSTR h = how & 1 ? nullptr : SysAllocStringByteLen(s.data(), static_cast<uint32_t>(s.size()));
            ret = ZP_PUTREG(how & 2 ? nullptr : &h, r.ptr());
            // The driver owns the string and frees it before done() looks at the registers, so the
            // register must hold its own copy for the comparison to pass.
            SysFreeString(h);
            Arg hp;
            hp.is_reg = false;
            hp.null = how & 2;
            if (done(ret, {hp, r}, {r}, 0)) FUZZ_CHECK(ret == 0 && D.out(r) == (how & 1 ? "" : s));
            return true;
        }
        case kPutRegAdd: {
            // The bytes: from the input, or from a register's own storage.
            const uint8_t how = in.byte();
            const std::string s = in.bytes();
            Arg src = reg_arg(in), r = reg_arg(in), n = int_arg(in);
            std::string want;
            intptr_t p = reinterpret_cast<intptr_t>(s.data());
            size_t avail = s.size();
            // The low two bits of `how` pick the source: 1 is the storage of register src, 2 is
            // address zero, anything else the input bytes. If src and r are the same register, the
            // export copies from the storage it is about to replace.
            if ((how & 3) == 1 && D.valid(src)) {
                int32_t len = 0;
                FUZZ_CHECK(ZP_GETREGADD(&src.value, &p, &len) == 0);
                avail = static_cast<size_t>(len);
            } else if ((how & 3) == 2) {
                p = 0;
            }
            // Keeps the export from reading past the source. With 4 bytes available, 8 becomes 8 %
            // 5 = 3. Zero and negative lengths go through as they are and must give an empty
            // register.
            if (n.value > 0 && p != 0 && static_cast<size_t>(n.value) > avail)
                n.value %= static_cast<int32_t>(avail + 1);
            // Copied before the call, since the call may overwrite or move the storage that p
            // points into.
            if (n.value > 0 && p != 0)
                want.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n.value));
            ret = ZP_PUTREGADD(how & 4 ? nullptr : &p, n.ptr(), r.ptr());
            Arg pp;
            pp.is_reg = false;
            pp.null = how & 4;
            // A positive length from address zero must be refused, while a length of zero or less
            // from there is accepted and empties the register.
            const bool refused = !n.null && n.value > 0 && p == 0;
            if (refused) FUZZ_CHECK(ret == -1);
            if (done(ret, {pp, n, r}, {r}, 0, refused)) FUZZ_CHECK(ret == 0 && D.out(r) == want);
            return true;
        }
        case kPutRegAsciiz: {
            const uint8_t how = in.byte();
            const std::string s = in.bytes();
            Arg r = reg_arg(in);
            // A null text is not a bad argument here: it empties the register. That is why the
            // pointer does not appear in the argument list below.
            ret = ZP_PUTREGASCIIZ(how & 1 ? nullptr : s.c_str(), r.ptr());
            if (done(ret, {r}, {r}, 0))
                FUZZ_CHECK(ret == 0 && D.out(r) == (how & 1 ? "" : s.substr(0, s.find('\0'))));
            return true;
        }
        case kGetReg: {
            Arg r = reg_arg(in);
            ZP_BSTR h = ZP_GETREG(r.ptr());
            // The string belongs to the caller, so its bytes are copied out before it is freed.
            // SysStringByteLen gives 0 for a null string.
            const std::string got(h == nullptr ? "" : reinterpret_cast<const char*>(h), SysStringByteLen(h));
            SysFreeString(h);
            done(0, {}, {}, 0);
            // A null result has two meanings, a bad register or an empty one, so both checks are
            // needed to tell which was due.
            if (!D.valid(r)) FUZZ_CHECK(h == nullptr);
            if (D.valid(r)) FUZZ_CHECK(got == D.in(r) && (h == nullptr) == D.in(r).empty());
            return true;
        }
        case kGetRegAdd: {
            Arg r = reg_arg(in);
            const uint8_t how = in.byte();
            // Arbitrary start values: if the call fails, both must still be there, which shows
            // that nothing was written through either pointer.
            intptr_t p = 12345;
            int32_t n = 7;
            ret = ZP_GETREGADD(r.ptr(), how & 1 ? nullptr : &p, how & 2 ? nullptr : &n);
            Arg pp, np;
            pp.is_reg = np.is_reg = false;
            pp.null = how & 1;
            np.null = how & 2;
            if (done(ret, {r, pp, np}, {}, 0)) {
                FUZZ_CHECK(ret == 0 && n == static_cast<int32_t>(D.in(r).size()));
                // Reads one byte more than the reported length, so the register's storage must
                // carry a NUL after its data.
                FUZZ_CHECK(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n) + 1) ==
                           D.in(r) + '\0');
            } else {
                FUZZ_CHECK(p == 12345 && n == 7);
            }
            return true;
        }
        case kGetRegAsciiz1: {
            Arg r = reg_arg(in);
            const intptr_t p = ZP_GETREGASCIIZ1(r.ptr());
            done(0, {}, {}, 0);
            // Zero is the answer for a bad register alone; an empty register still gives an
            // address, that of a NUL.
            FUZZ_CHECK((p == 0) == !D.valid(r));
            if (p != 0) {
                const std::string& s = D.in(r);
                // The terminator is part of the comparison, and memcmp does not stop at NULs
                // inside the data.
                FUZZ_CHECK(std::memcmp(reinterpret_cast<const char*>(p), s.c_str(), s.size() + 1) == 0);
            }
            return true;
        }
        case kGetRegAsciiz2: {
            Arg r = reg_arg(in);
            const bool null = in.byte() & 1;
            const size_t len = D.valid(r) ? D.in(r).size() : 0;
            // The longest legal write is the register plus its NUL, which leaves at least eight
            // filler bytes to show an overrun.
            std::string buf(len + 9, '\x55');
            ret = ZP_GETREGASCIIZ2(r.ptr(), null ? nullptr : buf.data());
            Arg bp;
            bp.is_reg = false;
            bp.null = null;
            if (done(ret, {r, bp}, {}, 0)) {
                // The copied text ends at the first NUL in the register, so bytes behind an
                // embedded NUL must not reach the buffer.
                const std::string text = D.in(r).substr(0, D.in(r).find('\0'));
                FUZZ_CHECK(ret == 0 && buf.substr(0, text.size() + 1) == text + '\0');
                FUZZ_CHECK(buf.find_first_not_of('\x55', text.size() + 1) == std::string::npos);
            }
            return true;
        }
        case kGetRegByte: {
            Arg r = reg_arg(in), i = int_arg(in);
            ret = ZP_GETREGBYTE(r.ptr(), i.ptr());
            int32_t want = -1;
            if (D.valid(r) && !i.null) {
                const std::string& s = D.in(r);
                const auto L = static_cast<int64_t>(s.size());
                // Positions count from 1 at the front and from -1 at the back. In a 5-byte
                // register, 1 is index 0, -1 is index 4 and -6 falls outside. The 64-bit type
                // keeps INT32_MIN from overflowing.
                const int64_t pos = i.value > 0 ? int64_t{i.value} - 1 : L + i.value;
                if (i.value != 0 && pos >= 0 && pos < L)
                    want = static_cast<uint8_t>(s[static_cast<size_t>(pos)]);
            }
            FUZZ_CHECK(ret == want);
            // Declared refusable because -1 is also the answer for a position outside the
            // register.
            done(ret, {r, i}, {}, 0, true);
            return true;
        }
        case kCopyReg: {
            Arg a = reg_arg(in), b = reg_arg(in);
            ret = ZP_COPYREG(a.ptr(), b.ptr());
            if (done(ret, {a, b}, {b}, 0)) FUZZ_CHECK(ret == 0 && D.out(b) == D.in(a));
            return true;
        }
        case kSwapReg: {
            Arg a = reg_arg(in), b = reg_arg(in);
            ret = ZP_SWAPREG(a.ptr(), b.ptr());
            // Both comparisons use the old contents, so they also hold when a register is swapped
            // with itself.
            if (done(ret, {a, b}, {a, b}, 0))
                FUZZ_CHECK(ret == 0 && D.out(b) == D.in(a) && D.out(a) == D.in(b));
            return true;
        }
        case kRegClear: {
            Arg a = reg_arg(in);
            ret = ZP_REGCLEAR(a.ptr());
            if (done(ret, {a}, {a}, 0)) FUZZ_CHECK(ret == 0 && D.out(a).empty());
            return true;
        }
        case kRegGetLen: {
            Arg a = reg_arg(in);
            ret = ZP_REGGETLEN(a.ptr());
            if (done(ret, {a}, {}, 0)) FUZZ_CHECK(ret == static_cast<int32_t>(D.in(a).size()));
            return true;
        }
        case kRegReverse: {
            Arg a = reg_arg(in), r = reg_arg(in);
            ret = ZP_REGREVERSE(a.ptr(), r.ptr());
            if (done(ret, {a, r}, {r}, 0))
                FUZZ_CHECK(ret == 0 && D.out(r) == std::string(D.in(a).rbegin(), D.in(a).rend()));
            return true;
        }
        case kRegChangeEndian: {
            Arg a = reg_arg(in), r = reg_arg(in);
            ret = ZP_REGCHANGEENDIAN(a.ptr(), r.ptr());
            if (done(ret, {a, r}, {r}, 0)) {
                std::string s = D.in(a);
                // A length that is not a multiple of 4 gives 1 and leaves the destination alone.
                // Otherwise each group of four bytes is reversed: 01 02 03 04 becomes 04 03 02 01.
                FUZZ_CHECK(ret == (s.size() % 4 ? 1 : 0));
                for (size_t i = 0; ret == 0 && i < s.size(); i += 4)
                    std::reverse(s.begin() + i, s.begin() + i + 4);
                FUZZ_CHECK(D.out(r) == (ret == 0 ? s : D.in(r)));
            }
            return true;
        }
        case kRegConcatByte: {
            Arg r = reg_arg(in), b = int_arg(in);
            ret = ZP_REGCONCATBYTE(r.ptr(), b.ptr());
            if (done(ret, {r, b}, {r}, 0x4000)) {
                // Values outside a byte are reported with 1 and an error bit, not with -1, and the
                // register keeps its contents.
                const bool out_of_range = b.value < 0 || b.value > 255;
                FUZZ_CHECK(ret == (out_of_range ? 1 : 0) && D.err == (out_of_range ? 0x4000u : 0u));
                FUZZ_CHECK(D.out(r) == (out_of_range ? D.in(r) : D.in(r) + static_cast<char>(b.value)));
            }
            return true;
        }
        case kRegConcatReg: {
            Arg a = reg_arg(in), b = reg_arg(in), r = reg_arg(in);
            // Without this limit, joining a register to itself would double it at each step and
            // soon make every later operation slow.
            if (D.valid(a) && D.valid(b) && D.in(a).size() + D.in(b).size() > kMaxOperand) return false;
            ret = ZP_REGCONCATREG(a.ptr(), b.ptr(), r.ptr());
            if (done(ret, {a, b, r}, {r}, 0)) FUZZ_CHECK(ret == 0 && D.out(r) == D.in(a) + D.in(b));
            return true;
        }
        case kRegSplit: {
            Arg a = reg_arg(in), n = int_arg(in), r1 = reg_arg(in), r2 = reg_arg(in);
            ret = ZP_REGSPLIT(a.ptr(), n.ptr(), r1.ptr(), r2.ptr());
            if (done(ret, {a, n, r1, r2}, {r1, r2}, 0)) {
                const std::string& s = D.in(a);
                // The split point is clamped, not refused: a negative one puts everything in r2,
                // one past the end puts everything in r1.
                const size_t k = n.value < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n.value), s.size());
                FUZZ_CHECK(ret == 0 && D.out(r2) == s.substr(k));
                // When both halves go to one register, the check above demands the second half
                // there, so r1 has to be written first.
                if (!same(r1, r2)) FUZZ_CHECK(D.out(r1) == s.substr(0, k));
            }
            return true;
        }
        case kTrimLZeroes: {
            Arg a = reg_arg(in), r = reg_arg(in);
            ret = ZP_TRIMLZEROES(a.ptr(), r.ptr());
            if (done(ret, {a, r}, {r}, 0)) {
                // Strips the character '0', not zero bytes. "007" becomes "7"; an empty register
                // or one of zeros alone becomes "0".
                const size_t first = D.in(a).find_first_not_of('0');
                FUZZ_CHECK(ret == 0 &&
                           D.out(r) == (first == std::string::npos ? "0" : D.in(a).substr(first)));
            }
            return true;
        }
        case kBreakString: {
            Arg a = reg_arg(in), w = int_arg(in), s = int_arg(in), g = int_arg(in), r = reg_arg(in);
            int64_t length = 0;
            // A width of 0 is taken as 1, and a successful call must write that 1 back.
            const int32_t width = w.value == 0 ? 1 : w.value;
            if (D.valid(a)) {
                length =
                    zelph::test::break_length(static_cast<int64_t>(D.in(a).size()), width, s.value, g.value);
                // The length is worked out before the call. Results over 2^28 bytes are not
                // skipped, since the export must refuse those without building them.
                if (length > 8192 && length <= (int64_t{1} << 28))
                    return false;  // legal, but slow to compare
            }
            const int32_t w0 = w.value;
            ret = ZP_BREAKSTRING(a.ptr(), w.mut(), s.ptr(), g.ptr(), r.ptr());
            // A refusal is accepted only for this reason, and the next check turns a success at
            // such a length into a failure.
            const bool too_long = length > (int64_t{1} << 28);
            if (done(ret, {a, w, s, g, r}, {r}, 0, too_long)) {
                FUZZ_CHECK(!too_long && ret == 0 && w.value == width);
                FUZZ_CHECK(D.out(r) == zelph::test::reference_break(D.in(a), width, s.value, g.value));
            } else {
                FUZZ_CHECK(w.value == w0);
            }
            return true;
        }
        case kAdd:
        case kSub:
        case kMul:
        case kGcd:
        case kModInv:
        case kIsRelPrime:
        case kIsEqual:
        case kIsNotEqual:
        case kIsLess: {
            // The three comparisons and the relative-prime test answer in the return value and
            // take no destination.
            const bool has_r = !(op == kIsEqual || op == kIsNotEqual || op == kIsLess || op == kIsRelPrime);
            Arg a = reg_arg(in), b = reg_arg(in);
            // For operations without a result this default names register 0, but it is never
            // passed to the export or to done().
            Arg r = has_r ? reg_arg(in) : Arg{};
            // The gcd family gets shorter operands, 512 bytes against 4096, to keep its cost down.
            const size_t limit = op == kGcd || op == kModInv || op == kIsRelPrime ? 512 : kMaxOperand / 2;
            if (!fits({a, b}, limit)) return false;
            switch (op) {
                case kAdd:
                    ret = ZP_ADD(a.ptr(), b.ptr(), r.ptr());
                    break;
                case kSub:
                    ret = ZP_SUB(a.ptr(), b.ptr(), r.ptr());
                    break;
                case kMul:
                    ret = ZP_MUL(a.ptr(), b.ptr(), r.ptr());
                    break;
                case kGcd:
                    ret = ZP_GCD(a.ptr(), b.ptr(), r.ptr());
                    break;
                case kModInv:
                    ret = ZP_MODINV(a.ptr(), b.ptr(), r.ptr());
                    break;
                case kIsRelPrime:
                    ret = ZP_ISRELPRIME(a.ptr(), b.ptr());
                    break;
                case kIsEqual:
                    ret = ZP_ISEQUAL(a.ptr(), b.ptr());
                    break;
                case kIsNotEqual:
                    ret = ZP_ISNOTEQUAL(a.ptr(), b.ptr());
                    break;
                default:
                    ret = ZP_ISLESS(a.ptr(), b.ptr());
                    break;
            }
            const uint32_t bits = op == kSub ? 0x8 : op == kModInv ? 0x2 : 0;
            const bool ok = has_r ? done(ret, {a, b, r}, {r}, bits) : done(ret, {a, b}, {}, 0);
            // After a -1 there is nothing to compare, but the operation did run, so the result is
            // true and not a skip.
            if (!ok) return true;
            value(x, D.in(a));
            value(y, D.in(b));
            if (has_r) value(z, D.out(r));
            switch (op) {
                case kAdd:
                    mpz_add(w, x, y);
                    // Only the number is compared, so the stored length of a sum is left open.
                    // Subtraction and multiplication must match the trimmed bytes exactly.
                    FUZZ_CHECK(ret == 0 && mpz_cmp(z, w) == 0);
                    break;
                case kSub: {
                    // A negative difference is stored as its absolute value and flagged: 3 - 5
                    // stores 2, returns 1 and sets bit 0x8.
                    const bool below = mpz_cmp(x, y) < 0;
                    mpz_sub(w, x, y);
                    mpz_abs(w, w);
                    FUZZ_CHECK(ret == (below ? 1 : 0) && D.err == (below ? 0x8u : 0u));
                    FUZZ_CHECK(D.out(r) == trimmed_bytes_of(w));
                    break;
                }
                case kMul:
                    mpz_mul(w, x, y);
                    FUZZ_CHECK(ret == 0 && D.out(r) == trimmed_bytes_of(w));
                    break;
                case kGcd:
                    mpz_gcd(w, x, y);
                    FUZZ_CHECK(ret == 0 && mpz_cmp(z, w) == 0);
                    break;
                case kModInv:
                    mpz_gcd(w, x, y);
                    if (ret == 1) {
                        // When no inverse is reported, the destination must still be written, with
                        // a single zero limb.
                        FUZZ_CHECK(D.err == 0x2 && D.out(r) == one_limb(0));
                    } else {
                        FUZZ_CHECK(ret == 0 && D.err == 0 && cmp_ui(w, 1) == 0);
                        // The product test needs a modulus of at least 2: modulo 1 each product is
                        // 0 and never 1, and modulo 0 GMP would divide by zero.
                        if (cmp_ui(y, 1) > 0) {
                            FUZZ_CHECK(mpz_cmp(z, y) < 0);
                            mpz_mul(w, z, x);
                            mpz_mod(w, w, y);
                            FUZZ_CHECK(cmp_ui(w, 1) == 0);
                        }
                    }
                    break;
                case kIsRelPrime:
                    mpz_gcd(w, x, y);
                    // One-sided: an answer of 1 needs a gcd of 1, but an answer of 0 is accepted
                    // whatever the gcd.
                    FUZZ_CHECK(ret == 0 || (ret == 1 && cmp_ui(w, 1) == 0));
                    break;
                case kIsEqual:
                    // Compares bytes, not numbers, so a zero stored in 4 bytes differs from a zero
                    // stored in 8.
                    FUZZ_CHECK(ret == (D.in(a) == D.in(b) ? 1 : 0));
                    break;
                case kIsNotEqual:
                    FUZZ_CHECK(ret == (D.in(a) == D.in(b) ? 0 : 1));
                    break;
                default:
                    FUZZ_CHECK(ret == (mpz_cmp(x, y) < 0 ? 1 : 0));
                    break;
            }
            return true;
        }
        case kIncr:
        case kDecr:
        case kMulBy2:
        case kIsZero:
        case kIsOdd: {
            Arg a = reg_arg(in);
            const bool has_r = op == kIncr || op == kDecr || op == kMulBy2;
            Arg r = has_r ? reg_arg(in) : Arg{};
            if (!fits({a}, kMaxOperand)) return false;
            switch (op) {
                case kIncr:
                    ret = ZP_INCR(a.ptr(), r.ptr());
                    break;
                case kDecr:
                    ret = ZP_DECR(a.ptr(), r.ptr());
                    break;
                case kMulBy2:
                    ret = ZP_MULBY2(a.ptr(), r.ptr());
                    break;
                case kIsZero:
                    ret = ZP_ISZERO(a.ptr());
                    break;
                default:
                    ret = ZP_ISODD(a.ptr());
                    break;
            }
            if (!(has_r ? done(ret, {a, r}, {r}, 0) : done(ret, {a}, {}, 0))) return true;
            value(x, D.in(a));
            if (has_r) value(z, D.out(r));
            // An empty register counts as one limb, which matters when zero is decremented.
            const size_t limbs = std::max<size_t>(D.in(a).size() / 4, 1);
            switch (op) {
                case kIncr:
                    mpz_add_ui(w, x, 1);
                    break;
                case kDecr:
                    if (sgn(x) == 0) {
                        // Zero wraps around at its own width: 8 zero bytes become 8 bytes of FF,
                        // and an empty register becomes 4.
                        FUZZ_CHECK(D.out(r) == std::string(4 * limbs, '\xFF'));
                        // The bytes are already checked, so the expected value is set to the
                        // result and the shared comparison below then tests only the return code.
                        mpz_set(w, z);
                    } else {
                        mpz_sub_ui(w, x, 1);
                        FUZZ_CHECK(D.out(r) == trimmed_bytes_of(w));
                    }
                    break;
                case kMulBy2:
                    mpz_mul_2exp(w, x, 1);
                    break;
                case kIsZero:
                    FUZZ_CHECK(ret == (sgn(x) == 0 ? 1 : 0));
                    return true;
                default:
                    // An empty register must be reported as odd, unlike its numeric value. For the
                    // others the lowest bit of the first byte decides, so the first byte is the
                    // least significant.
                    FUZZ_CHECK(ret == (D.in(a).empty() ? 1 : (static_cast<unsigned char>(D.in(a)[0]) & 1)));
                    return true;
            }
            FUZZ_CHECK(ret == 0 && mpz_cmp(z, w) == 0);
            return true;
        }
        case kDivBy2: {
            Arg a = reg_arg(in), q = reg_arg(in), r = reg_arg(in);
            if (!fits({a}, kMaxOperand)) return false;
            ret = ZP_DIVBY2(a.ptr(), q.ptr(), r.ptr());
            if (!done(ret, {a, q, r}, {q, r}, 0)) return true;
            value(x, D.in(a));
            mpz_tdiv_q_2exp(w, x, 1);
            FUZZ_CHECK(ret == 0 && D.out(q) == trimmed_bytes_of(w));
            // The remainder is one limb holding 0 or 1. If q and r name one register, only the
            // quotient is checked, so it must be what remains there.
            if (!same(q, r)) FUZZ_CHECK(D.out(r) == one_limb(odd(x) ? 1 : 0));
            return true;
        }
        case kDiv:
        case kMod: {
            Arg a = reg_arg(in), b = reg_arg(in), q = op == kDiv ? reg_arg(in) : Arg{}, r = reg_arg(in);
            if (!fits({a, b}, kMaxOperand)) return false;
            ret = op == kDiv ? ZP_DIV(a.ptr(), b.ptr(), q.ptr(), r.ptr()) : ZP_MOD(a.ptr(), b.ptr(), r.ptr());
            const bool ok = op == kDiv ? done(ret, {a, b, q, r}, {q, r}, 0x1) : done(ret, {a, b, r}, {r}, 0);
            if (!ok) return true;
            value(x, D.in(a));
            value(y, D.in(b));
            if (sgn(y) == 0) {
                // Both exports return 1 for a zero divisor and change nothing, but only the
                // division sets an error bit.
                FUZZ_CHECK(ret == 1 && D.err == (op == kDiv ? 0x1u : 0u) && D.after == D.before);
                return true;
            }
            FUZZ_CHECK(ret == 0 && D.err == 0);
            mpz_tdiv_qr(z, w, x, y);
            if (op == kDiv && !same(q, r)) FUZZ_CHECK(D.out(q) == trimmed_bytes_of(z));
            // For kMod, q is a default Arg and names register 0. Without the first condition a
            // result in register 0 would look like an alias and go unchecked.
            if (op == kMod || !same(q, r)) {
                // When the dividend is already smaller than the divisor, the remainder is the
                // operand in its stored form, so leading zero limbs may survive. Otherwise it is
                // trimmed.
                FUZZ_CHECK(D.out(r) == (mpz_cmp(x, y) < 0 ? as_stored(D.in(a)) : trimmed_bytes_of(w)));
            }
            return true;
        }
        case kPow: {
            Arg a = reg_arg(in), e = reg_arg(in), r = reg_arg(in);
            // With a bad base or exponent there is no register to estimate the size from, so the
            // call is made at once and must be refused.
            if (!D.valid(a) || !D.valid(e)) {
                ret = ZP_POW(a.ptr(), e.ptr(), r.ptr());
                done(ret, {a, e, r}, {r}, 0);
                return true;
            }
            value(x, D.in(a));
            value(y, D.in(e));
            const size_t bits = mpz_sizeinbase(x, 2);
            // Base 0 or 1, or exponent 0: the result is 0 or 1 for any exponent, so the size
            // limits do not apply.
            const bool trivial = cmp_ui(x, 1) <= 0 || sgn(y) == 0;
            // The exponent is bounded first, so the product cannot overflow. Base 3 has 2 bits, so
            // an exponent of 1000 estimates 2000 bits and is well inside the 65536 allowed.
            const bool small = cmp_ui(y, 1u << 16) <= 0 && mpz_get_ui(y) * bits <= 1u << 16;
            const bool huge = !trivial && mpz_sizeinbase(y, 2) >= 36;  // at least 2^34 bits
            // What lies between small and huge might be computed for real and take too long, so it
            // is skipped.
            if (!trivial && !small && !huge) return false;
            ret = ZP_POW(a.ptr(), e.ptr(), r.ptr());
            if (huge) FUZZ_CHECK(ret == -1);
            if (!done(ret, {a, e, r}, {r}, 0, huge)) return true;
            if (sgn(y) == 0) {
                mpz_set_ui(w, 1);
            } else {
                // For base 0 or 1 any positive power equals the base, so 1 is used in place of an
                // exponent that might not fit an unsigned long.
                mpz_pow_ui(w, x, trivial ? 1 : mpz_get_ui(y));
            }
            FUZZ_CHECK(ret == 0 && D.out(r) == trimmed_bytes_of(w));
            return true;
        }
        case kPowMod: {
            Arg a = reg_arg(in), e = reg_arg(in), m = reg_arg(in), r = reg_arg(in);
            // The exponent is held to 64 bytes and the modulus to 256, as these two set the cost.
            // The base may be long, since it is reduced first in any case.
            if (!fits({a}, kMaxOperand) || !fits({e}, 64) || !fits({m}, 256)) return false;
            ret = ZP_POWMOD(a.ptr(), e.ptr(), m.ptr(), r.ptr());
            if (!done(ret, {a, e, m, r}, {r}, 0)) return true;
            value(x, D.in(a));
            value(y, D.in(e));
            value(z, D.in(m));
            // Tested before the reference runs, since mpz_powm would divide by zero.
            if (sgn(z) == 0) {
                FUZZ_CHECK(ret == 1 && D.after == D.before);
                return true;
            }
            // An exponent of 0 must give 1 even for modulus 1, where mpz_powm would return 0.
            if (sgn(y) == 0) {
                mpz_set_ui(w, 1);
            } else {
                mpz_powm(w, x, y, z);
            }
            FUZZ_CHECK(ret == 0 && D.out(r) == trimmed_bytes_of(w));
            return true;
        }
        case kDec2Huge:
        case kHex2Huge:
        case kBin2Huge: {
            Arg s = reg_arg(in), r = reg_arg(in);
            if (!fits({s}, kMaxOperand)) return false;
            ret = op == kDec2Huge   ? ZP_DEC2HUGE(s.ptr(), r.ptr())
                  : op == kHex2Huge ? ZP_HEX2HUGE(s.ptr(), r.ptr())
                                    : ZP_BIN2HUGE(s.ptr(), r.ptr());
            if (!done(ret, {s, r}, {r}, 0)) return true;
            const int base = op == kDec2Huge ? 10 : op == kHex2Huge ? 16 : 2;
            size_t digits = 0;
            const bool any = digits_value(w, D.in(s), base, &digits);
            value(z, D.out(r));
            FUZZ_CHECK(ret == 0 && mpz_cmp(z, w) == 0);
            if (base == 10) {
                FUZZ_CHECK(D.out(r).size() % 4 == 0 && !D.out(r).empty());
            } else {
                // The result length follows the number of digits, leading zeros included: nine hex
                // digits take two limbs, 8 bytes, even if the first is 0. Text without digits
                // gives an empty register. Decimal text only has to give whole limbs, at least
                // one.
                const size_t per_limb = base == 16 ? 8 : 32;
                FUZZ_CHECK(D.out(r).size() == (any ? 4 * ((digits + per_limb - 1) / per_limb) : 0));
            }
            return true;
        }
        case kHuge2Dec:
        case kHuge2Hex:
        case kHuge2Bin: {
            Arg a = reg_arg(in), r = reg_arg(in);
            // The caps keep the text near 8192 characters: 4096 bytes give 8192 hex digits and
            // 1024 bytes give 8192 binary ones.
            if (!fits({a}, op == kHuge2Hex ? kMaxOperand / 2 : 1024)) return false;
            ret = op == kHuge2Dec   ? ZP_HUGE2DEC(a.ptr(), r.ptr())
                  : op == kHuge2Hex ? ZP_HUGE2HEX(a.ptr(), r.ptr())
                                    : ZP_HUGE2BIN(a.ptr(), r.ptr());
            if (!done(ret, {a, r}, {r}, 0)) return true;
            value(x, D.in(a));
            const std::string& t = D.out(r);
            FUZZ_CHECK(ret == 0);
            if (op == kHuge2Dec) {
                FUZZ_CHECK(t == mpz_text(x, 10));
            } else {
                const size_t per_limb = op == kHuge2Hex ? 8 : 32;
                // Hex and binary text is full width: 8 or 32 digits for each whole limb, so a
                // 4-byte register holding 1 gives "00000001". Decimal text has to match GMP's own.
                FUZZ_CHECK(t.size() == D.in(a).size() / 4 * per_limb);
                FUZZ_CHECK(t.find_first_not_of(op == kHuge2Hex ? "0123456789ABCDEF" : "01") ==
                           std::string::npos);
                // An empty register gives empty text, which mpz_set_str would refuse.
                if (!t.empty()) {
                    FUZZ_CHECK(mpz_set_str(w, t.c_str(), op == kHuge2Hex ? 16 : 2) == 0);
                    FUZZ_CHECK(mpz_cmp(w, x) == 0);
                }
            }
            return true;
        }
        case kBase642Huge: {
            Arg s = reg_arg(in), r = reg_arg(in);
            if (!fits({s}, kMaxOperand)) return false;
            ret = ZP_BASE642HUGE(s.ptr(), r.ptr());
            if (!done(ret, {s, r}, {r}, 0x1000)) return true;
            std::string kept;
            for (const char c : D.in(s))
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')
                    kept.push_back(c);
            // The count is taken after foreign characters are dropped, so line breaks in the text
            // do not make it ragged. For ragged text only the code and the error bit are checked,
            // not the output.
            const bool ragged = kept.size() % 4 != 0;
            FUZZ_CHECK(ret == (ragged ? 1 : 0) && D.err == (ragged ? 0x1000u : 0u));
            // Text with '=' is left out of the comparison because EVP_DecodeBlock counts padding
            // as extra zero bytes in its length.
            if (!ragged && kept.find('=') == std::string::npos) {
                std::string want(kept.size() / 4 * 3 + 1, '\0');
                const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(want.data()),
                                              reinterpret_cast<const unsigned char*>(kept.data()),
                                              static_cast<int>(kept.size()));
                want.resize(static_cast<size_t>(n));
                FUZZ_CHECK(D.out(r) == want);
            }
            return true;
        }
        case kHuge2Base64: {
            Arg a = reg_arg(in), r = reg_arg(in);
            if (!fits({a}, kMaxOperand / 2)) return false;
            ret = ZP_HUGE2BASE64(a.ptr(), r.ptr());
            if (done(ret, {a, r}, {r}, 0)) FUZZ_CHECK(ret == 0 && D.out(r) == base64(D.in(a)));
            return true;
        }
        case kReadPrimes: {
            Arg n = int_arg(in);
            const int32_t n0 = n.value;
            ret = ZP_READPRIMES(n.mut());
            if (done(ret, {n}, {}, 0)) {
                // The export returns the size the table had before, so this check must come before
                // D.primes is updated.
                FUZZ_CHECK(ret == D.primes);
                D.primes = n0 <= 0 ? 1500 : std::min(n0, 10000);
                FUZZ_CHECK(n.value == D.primes);
            } else {
                FUZZ_CHECK(n.value == n0);
            }
            return true;
        }
        case kIsPrimeDiv:
        case kIsPrimeSlow:
        case kIsPrimeF:
        case kIsPrimeRb:
        case kIsPrimeRbTest: {
            // The two exports without a rounds argument get a valid integer 0 here, so done() can
            // be given the same list in every case.
            Arg rounds = op == kIsPrimeDiv || op == kIsPrimeSlow ? Arg{false, false, 0} : int_arg(in);
            Arg a = reg_arg(in);
            cap(rounds, 6);
            if (!fits({a}, 128)) return false;
            const bool known = D.valid(a);
            // For a bad register x stays unset. That does no harm, as done() returns false before
            // x is used.
            if (known) value(x, D.in(a));
            const bool small = known && mpz_sizeinbase(x, 2) <= 64;
            if (op == kIsPrimeSlow && known && !small && odd(x)) {
                // Past 2^64 a prime would take ages: only numbers with a small factor.
                bool factor = false;
                // Trying odd divisors is enough, because only odd numbers get here.
                for (uint32_t p = 3; p < 1000 && !factor; p += 2) factor = mpz_divisible_ui_p(x, p) != 0;
                if (!factor) return false;
            }
            switch (op) {
                case kIsPrimeDiv:
                    ret = ZP_ISPRIME_DIV(a.ptr());
                    break;
                case kIsPrimeSlow:
                    ret = ZP_ISPRIME_SLOW(a.ptr());
                    break;
                case kIsPrimeF:
                    ret = ZP_ISPRIME_F(rounds.ptr(), a.ptr());
                    break;
                case kIsPrimeRb:
                    ret = ZP_ISPRIME_RB(rounds.ptr(), a.ptr());
                    break;
                default:
                    ret = ZP_ISPRIME_RB_TEST(rounds.ptr(), a.ptr());
                    break;
            }
            if (!done(ret, {rounds, a}, {}, 0)) return true;
            FUZZ_CHECK(ret == 0 || ret == 1);
            const bool prime = mpz_probab_prime_p(x, 30) != 0;
            // Two is kept apart because these tests do not treat it as the other primes: the
            // kIsPrimeSlow and kIsPrimeF checks expect 0 for every even number.
            const bool odd_prime = prime && cmp_ui(x, 2) != 0;
            switch (op) {
                case kIsPrimeDiv: {
                    // A table of fewer than two entries was reloaded with 1500.
                    const size_t entries = static_cast<size_t>(D.primes < 2 ? 1500 : D.primes);
                    const uint32_t last = first_primes()[entries - 1];
                    // Beyond the last table prime, 1 only means that no table prime divides x.
                    // With a table of 2 and 3, 25 gives 1 although it is composite, and 9 gives 0.
                    if (cmp_ui(x, last) > 0) {
                        bool divides = false;
                        for (size_t k = 0; k < entries && !divides; ++k)
                            divides = mpz_divisible_ui_p(x, first_primes()[k]) != 0;
                        FUZZ_CHECK(ret == (divides ? 0 : 1));
                    } else if (!prime) {
                        FUZZ_CHECK(ret == 0);
                    } else if (D.in(a).size() == 4 || D.in(a).size() >= 8) {
                        // Equal to its entry only in the one-limb form.
                        FUZZ_CHECK(ret == (D.in(a).size() == 4 ? 1 : 0));
                    }
                    break;
                }
                case kIsPrimeSlow:
                    // The checks expect 0 for every even number, 2 among them, and 1 for the
                    // number 1. An odd number above 64 bits got here only because it has a small
                    // factor, so it must give 0.
                    if (!odd(x))
                        FUZZ_CHECK(ret == 0);
                    else if (small || cmp_ui(x, 1) == 0)
                        FUZZ_CHECK(ret == (prime || cmp_ui(x, 1) == 0 ? 1 : 0));
                    else
                        FUZZ_CHECK(ret == 0);
                    break;
                case kIsPrimeF:
                    if (!odd(x)) FUZZ_CHECK(ret == 0);
                    // An odd prime must pass at any round count, and with no rounds every odd
                    // number passes. An odd composite with rounds is not checked, since a
                    // probabilistic test may let it through.
                    if (odd_prime || (odd(x) && rounds.value <= 0)) FUZZ_CHECK(ret == 1);
                    break;
                case kIsPrimeRb:
                    // With one round or fewer every number above 1 must pass, even an even one.
                    // With more rounds only odd primes have a fixed answer.
                    if (cmp_ui(x, 1) <= 0)
                        FUZZ_CHECK(ret == 0);
                    else if (rounds.value <= 1 || odd_prime)
                        FUZZ_CHECK(ret == 1);
                    break;
                default:
                    // Here the round count excuses nothing: 0 and 1 must fail and odd primes must
                    // pass, while 2 and the composites are left open.
                    if (cmp_ui(x, 1) <= 0) FUZZ_CHECK(ret == 0);
                    if (odd_prime) FUZZ_CHECK(ret == 1);
                    break;
            }
            return true;
        }
        case kGenerateRandom: {
            Arg bits = int_arg(in), r = reg_arg(in);
            cap(bits, 2048);
            ret = ZP_GENERATERANDOM(bits.ptr(), r.ptr());
            if (!done(ret, {bits, r}, {r}, 0)) return true;
            const std::string& s = D.out(r);
            FUZZ_CHECK(ret == 0);
            if (bits.value <= 0) {
                FUZZ_CHECK(s.empty());
            } else {
                // 33 bits need two limbs. A result one limb shorter is accepted as well, for when
                // the top limb came out as zero and was trimmed.
                const size_t limbs = (static_cast<size_t>(bits.value) + 31) / 32;
                FUZZ_CHECK(s.size() == 4 * limbs || s.size() == 4 * limbs - 4);
                value(x, s);
                FUZZ_CHECK(mpz_sizeinbase(x, 2) <= static_cast<size_t>(bits.value));
            }
            return true;
        }
        case kGeneratePrime: {
            Arg bits = int_arg(in), rounds = int_arg(in), r = reg_arg(in);
            cap(bits, 96);
            cap(rounds, 3);
            ret = ZP_GENERATEPRIME(bits.ptr(), rounds.ptr(), r.ptr());
            if (!done(ret, {bits, rounds, r}, {r}, 0)) return true;
            value(x, D.out(r));
            const size_t b = static_cast<size_t>(std::max(bits.value, 1));
            FUZZ_CHECK(ret == 0 && odd(x));
            // One bit more than asked is accepted. Below 3 bits the size is not checked at all.
            if (b >= 3) FUZZ_CHECK(mpz_sizeinbase(x, 2) == b || mpz_sizeinbase(x, 2) == b + 1);
            // A composite below the square of the last table prime has a factor in the table.
            // Results in that range must therefore be prime however few rounds ran; with 1500
            // entries that covers all small sizes. The product needs 64 bits.
            const uint64_t last = first_primes()[static_cast<size_t>(D.primes) - 1];
            if (mpz_sizeinbase(x, 2) <= 62 && cmp_ui(x, last * last) < 0)
                FUZZ_CHECK(mpz_probab_prime_p(x, 30));
            return true;
        }
        case kInitBbs: {
            Arg bits = int_arg(in), rounds = int_arg(in), n = reg_arg(in), seed = reg_arg(in);
            cap(bits, 64);
            cap(rounds, 3);
            ret = ZP_INITBBS(bits.ptr(), rounds.ptr(), n.ptr(), seed.ptr());
            if (!done(ret, {bits, rounds, n, seed}, {n, seed}, 0)) return true;
            FUZZ_CHECK(ret == 0);
            if (!same(n, seed)) {
                value(x, D.out(n));
                value(y, D.out(seed));
                // A product of two primes that are each 3 modulo 4 is 1 modulo 4, as with 3 * 3 =
                // 9, the modulus expected for sizes under 4 bits.
                FUZZ_CHECK(mpz_fdiv_ui(x, 4) == 1);
                mpz_gcd(w, x, y);
                FUZZ_CHECK(cmp_ui(w, 1) == 0);
                if (bits.value < 4) FUZZ_CHECK(cmp_ui(x, 9) == 0);
            }
            return true;
        }
        case kGenerateBbsRandomBits: {
            Arg bytes = int_arg(in), mode = int_arg(in), seed = reg_arg(in), n = reg_arg(in),
                out = reg_arg(in), state = reg_arg(in);
            cap(bytes, 32);
            if (!fits({seed}, kMaxOperand) || !fits({n}, 128)) return false;
            // Cleared right before the call, because the count afterwards tells an empty seed or
            // modulus, with one message, from every other outcome, with none.
            D.messages = 0;
            ret = ZP_GENERATEBBSRANDOMBITS(bytes.ptr(), mode.ptr(), seed.ptr(), n.ptr(), out.ptr(),
                                           state.ptr());
            if (!done(ret, {bytes, mode, seed, n, out, state}, {out, state}, 0)) return true;
            if (D.in(seed).empty() || D.in(n).empty()) {
                // The return code is 0 although nothing was generated; the message and the
                // untouched registers are the only signs.
                FUZZ_CHECK(ret == 0 && D.messages == 1 && D.after == D.before);
                return true;
            }
            FUZZ_CHECK(D.messages == 0);
            value(z, D.in(n));
            if (sgn(z) == 0) {
                FUZZ_CHECK(ret == 1 && D.after == D.before);
                return true;
            }
            FUZZ_CHECK(ret == 0);
            // x := seed^2 mod n, then a squaring a step: its parity (mode 0),
            // or its floor(log2(bit length)) lowest bits, at least one.
            const size_t count = bytes.value <= 0 ? 0 : 32 * ((static_cast<size_t>(bytes.value) + 3) / 4);
            std::string bits(count / 8, '\0');
            value(x, D.in(seed));
            // The seed is squared once before the first output step, so even a request for no bits
            // in mode 0 changes the state.
            mpz_powm_ui(x, x, 2, z);
            size_t i = 0;
            // In a nonzero mode one step runs even when no bits are wanted, and the break at the
            // end of the body stops it there. The state compared below depends on that extra
            // squaring.
            while (i < count || (i == 0 && mode.value != 0)) {
                mpz_powm_ui(x, x, 2, z);
                size_t take = 1;
                if (mode.value != 0) {
                    const size_t length = sgn(x) == 0 ? 1 : mpz_sizeinbase(x, 2);
                    // Finds floor(log2(length)) by doubling: for a 20-bit x, 2, 4, 8 and 16 fit
                    // and 32 does not, so four bits are taken.
                    for (take = 0; (size_t{2} << take) <= length;) ++take;
                    take = std::max<size_t>(take, 1);
                }
                // Bits fill each byte from its lowest bit up. The last step may hold more bits
                // than are still needed, and the surplus is dropped.
                for (size_t t = 0; t < take && i < count; ++t, ++i)
                    if (mpz_tstbit(x, t)) bits[i / 8] = static_cast<char>(bits[i / 8] | 1 << (i % 8));
                if (count == 0) break;
            }
            // If out and state are one register, only the state is checked, so it must be the
            // value left there.
            if (!same(out, state)) FUZZ_CHECK(D.out(out) == bits);
            value(w, D.out(state));
            FUZZ_CHECK(mpz_cmp(w, x) == 0);
            return true;
        }
        case kGenerateRsaRandomBits: {
            Arg bytes = int_arg(in), seed = reg_arg(in), e = reg_arg(in), n = reg_arg(in), out = reg_arg(in),
                state = reg_arg(in);
            cap(bytes, 8);
            if (!fits({seed}, kMaxOperand) || !fits({e}, 16) || !fits({n}, 64)) return false;
            ret = ZP_GENERATERSARANDOMBITS(bytes.ptr(), seed.ptr(), e.ptr(), n.ptr(), out.ptr(), state.ptr());
            if (!done(ret, {bytes, seed, e, n, out, state}, {out, state}, 0)) return true;
            value(x, D.in(seed));
            value(y, D.in(e));
            value(z, D.in(n));
            if (sgn(z) == 0) {
                FUZZ_CHECK(ret == 1 && D.after == D.before);
                return true;
            }
            FUZZ_CHECK(ret == 0);
            const size_t nbytes = bytes.value <= 0 ? 0 : static_cast<size_t>(bytes.value);
            // The length is rounded up to whole limbs but only 8 * nbytes bits are drawn: 5 bytes
            // give an 8-byte result whose last three bytes are zero. The BBS export above fills
            // the rounded length instead.
            std::string bits((nbytes + 3) / 4 * 4, '\0');
            for (size_t i = 0; i < 8 * nbytes; ++i) {
                // An exponent of 0 gives a state of 1, set here directly so that modulus 1 does
                // not turn it into 0.
                if (sgn(y) == 0) {
                    mpz_set_ui(x, 1);
                } else {
                    mpz_powm(x, x, y, z);
                }
                if (odd(x)) bits[i / 8] = static_cast<char>(bits[i / 8] | 1 << (i % 8));
            }
            if (!same(out, state)) FUZZ_CHECK(D.out(out) == bits);
            // With no bytes requested the loop does not run, and the state must equal the seed,
            // not reduced modulo n.
            value(w, D.out(state));
            FUZZ_CHECK(mpz_cmp(w, x) == 0);
            return true;
        }
        case kGenerateRsaKeys: {
            Arg bits = int_arg(in), rounds = int_arg(in), e = reg_arg(in), d = reg_arg(in), n = reg_arg(in);
            cap(bits, 128);
            cap(rounds, 3);
            const int32_t b0 = bits.value;
            ret = ZP_GENERATERSAKEYS(bits.mut(), rounds.ptr(), e.ptr(), d.ptr(), n.ptr());
            if (!done(ret, {bits, rounds, e, d, n}, {e, d, n}, 0x4)) {
                FUZZ_CHECK(bits.value == b0);
                return true;
            }
            // Sizes that are not a positive multiple of 8 are adjusted and reported with 1: 20
            // becomes 16, and 5, 0 or -3 become 8. The adjusted size is written back through the
            // pointer.
            const bool rounded = b0 <= 0 || b0 % 8 != 0;
            FUZZ_CHECK(ret == (rounded ? 1 : 0) && D.err == (rounded ? 0x4u : 0u));
            FUZZ_CHECK(bits.value == (rounded ? (b0 <= 8 ? 8 : b0 & ~7) : b0));
            // If any two of the three registers coincide, one part of the key is lost, so none of
            // the key checks below is made.
            if (!same(e, d) && !same(e, n) && !same(d, n)) {
                value(x, D.out(e));
                value(y, D.out(d));
                value(z, D.out(n));
                FUZZ_CHECK(odd(x) && cmp_ui(x, 3) >= 0 && cmp_ui(x, 1u << 24) < 0);
                FUZZ_CHECK(mpz_cmp(y, z) < 0);
                // The modulus may fall one bit short of the size asked for. Below 32 bits its size
                // is not checked.
                if (bits.value >= 32) FUZZ_CHECK(mpz_sizeinbase(z, 2) + 1 >= static_cast<size_t>(bits.value));
            }
            return true;
        }
        case kEncryptRsa:
        case kDecryptRsa: {
            Arg m = reg_arg(in), e = reg_arg(in), n = reg_arg(in), c = reg_arg(in);
            if (!fits({m, n}, 256) || !fits({e}, 256)) return false;
            ret = op == kEncryptRsa ? ZP_ENCRYPT_RSA(m.ptr(), e.ptr(), n.ptr(), c.ptr())
                                    : ZP_DECRYPT_RSA(m.ptr(), e.ptr(), n.ptr(), c.ptr());
            const uint32_t bit = op == kEncryptRsa ? 0x10 : 0x20;
            if (!done(ret, {m, e, n, c}, {c}, bit)) return true;
            value(x, D.in(m));
            value(y, D.in(e));
            value(z, D.in(n));
            // The order matters when both faults are present: a length that is not a multiple of 4
            // comes before a message that is not below the modulus. A zero modulus always ends in
            // one of these codes, so the reference never divides by it.
            const int32_t want = D.in(m).size() % 4 ? 1 : mpz_cmp(x, z) >= 0 ? 2 : 0;
            FUZZ_CHECK(ret == want && D.err == (want ? bit : 0u));
            if (want) {
                FUZZ_CHECK(D.after == D.before);
                return true;
            }
            value(w, D.out(c));
            if (sgn(y) == 0) {
                // With an exponent of 0 and modulus 1, either 1 or 0 is accepted; for any other
                // modulus the result must be 1.
                FUZZ_CHECK(cmp_ui(w, 1) == 0 || (cmp_ui(z, 1) == 0 && sgn(w) == 0));
            } else {
                mpz_powm(x, x, y, z);
                FUZZ_CHECK(mpz_cmp(w, x) == 0);
            }
            return true;
        }
        case kDhGenParams:
        case kDhGenParamsV1: {
            Arg bits = int_arg(in), p = reg_arg(in), g = reg_arg(in);
            cap(bits, 40);
            ret = op == kDhGenParams ? ZP_DH_GENPARAMS(bits.ptr(), p.ptr(), g.ptr())
                                     : ZP_DH_GENPARAMS_V1(bits.ptr(), p.ptr(), g.ptr());
            if (!done(ret, {bits, p, g}, {p, g}, 0)) return true;
            // The smallest accepted size differs between the two exports. Below it they return 1
            // and change nothing, and no error bit is set.
            const int32_t least = op == kDhGenParams ? 3 : 2;
            if (bits.value < least) {
                FUZZ_CHECK(ret == 1 && D.after == D.before);
                return true;
            }
            FUZZ_CHECK(ret == 0);
            if (same(p, g)) return true;
            value(x, D.out(p));
            value(y, D.out(g));
            // p = 2q + 1 with an odd q is 3 modulo 4. This is also why halving p gives q below.
            FUZZ_CHECK(mpz_fdiv_ui(x, 4) == 3);
            const size_t pbits = mpz_sizeinbase(x, 2);
            const auto want_bits = static_cast<size_t>(std::max(bits.value, 3));
            if (op == kDhGenParams) FUZZ_CHECK(pbits <= want_bits);
            // q's search may pass 2^(bits - 1) at small sizes.
            else
                FUZZ_CHECK(pbits == want_bits || (bits.value < 32 && pbits == want_bits + 1));
            // g: the smallest h >= 2 with h^2 and h^q both not 1.
            Mpz q;
            mpz_tdiv_q_2exp(q, x, 1);
            FUZZ_CHECK(cmp_ui(y, 2) >= 0 && mpz_cmp(y, x) < 0);
            // Walks all candidates up to g and demands that g is the first good one. For p = 7 and
            // q = 3: 2^3 mod 7 = 1 rules out 2, while 3^2 = 2 and 3^3 = 6 are both not 1, so g
            // must be 3.
            for (unsigned long h = 2; cmp_ui(y, h) >= 0; ++h) {
                mpz_set_ui(z, h);
                mpz_powm_ui(w, z, 2, x);
                const bool square_one = cmp_ui(w, 1) == 0;
                mpz_powm(w, z, q, x);
                const bool good = !square_one && cmp_ui(w, 1) != 0;
                FUZZ_CHECK(good == (cmp_ui(y, h) == 0));
            }
            return true;
        }
        case kDhStep1:
        case kDhStep2: {
            Arg p = reg_arg(in), g = reg_arg(in), x_ = reg_arg(in), y_ = reg_arg(in);
            if (!fits({p, g, x_}, 128)) return false;
            ret = op == kDhStep1 ? ZP_DH_STEP1(p.ptr(), g.ptr(), x_.ptr(), y_.ptr())
                                 : ZP_DH_STEP2(p.ptr(), g.ptr(), x_.ptr(), y_.ptr());
            // x is a destination in step 1 only, as that export may replace a private value it
            // cannot use. Step 2 must leave it alone.
            if (!done(ret, {p, g, x_, y_},
                      op == kDhStep1 ? std::initializer_list<Arg>{x_, y_} : std::initializer_list<Arg>{y_},
                      0x2000))
                return true;
            Mpz P, G, X, pm1;
            value(P, D.in(p));
            value(G, D.in(g));
            value(X, D.in(x_));
            mpz_sub_ui(pm1, P, 1);
            int32_t want = 0;
            if (op == kDhStep1) {
                // The first failing test decides the code. Step 2 has the stricter second test,
                // since g is there the value from the other side: p - 1 and anything from p up are
                // turned down too.
                want = cmp_ui(P, 2) <= 0                     ? 1
                       : cmp_ui(G, 1) <= 0                   ? 2
                       : sgn(X) == 0 || mpz_cmp(X, pm1) >= 0 ? 3
                                                             : 0;
            } else {
                want = sgn(P) == 0                                                       ? 1
                       : cmp_ui(G, 1) <= 0 || mpz_cmp(G, pm1) == 0 || mpz_cmp(G, P) >= 0 ? 2
                       : sgn(X) == 0 || mpz_cmp(X, pm1) >= 0                             ? 3
                                                                                         : 0;
            }
            FUZZ_CHECK(ret == want && D.err == (want ? 0x2000u : 0u));
            // Code 3 in step 1 is the exception among the nonzero codes: the work is done, with a
            // new x, so it goes on to the checks below.
            if (want != 0 && (op == kDhStep2 || want != 3)) {
                FUZZ_CHECK(D.after == D.before);
                return true;
            }
            if (op == kDhStep1 && want == 3) {
                // With x and y in one register the new x is overwritten by y, so there is nothing
                // to recompute from.
                if (same(x_, y_)) return true;
                value(X, D.out(x_));
                FUZZ_CHECK(sgn(X) > 0 && mpz_cmp(X, pm1) < 0);
                if (same(p, x_) || same(g, x_)) return true;  // they read the new x as well
            }
            value(w, D.out(y_));
            // Uses the x that the export actually used: the one given, or the replacement read
            // back above.
            mpz_powm(z, G, X, P);
            FUZZ_CHECK(mpz_cmp(w, z) == 0);
            return true;
        }
        case kEncryptAes1Block:
        case kDecryptAes1Block:
        case kEncryptAesEcb:
        case kDecryptAesEcb:
        case kDecryptAesCbc: {
            Arg d = reg_arg(in), k = reg_arg(in), r = reg_arg(in);
            if (!fits({d}, 4096)) return false;
            int32_t (*const fn[])(const int32_t*, const int32_t*, const int32_t*) = {
                ZP_ENCRYPT_AES_1BLOCK, ZP_DECRYPT_AES_1BLOCK, ZP_ENCRYPT_AES_ECB, ZP_DECRYPT_AES_ECB};
            // Indexed by distance from kEncryptAes1Block. The zero is the slot of kEncryptAesCbc,
            // which has its own case, so that kDecryptAesCbc lands on the last entry.
            static const uint32_t kBit[] = {0x400, 0x800, 0x100, 0x200, 0, 0x80};
            // Runs from 0 to 3, or is 5 for the CBC decryption. The function table has only four
            // entries, so that one is called by name.
            const int idx = op - kEncryptAes1Block;
            ret = op == kDecryptAesCbc ? ZP_DECRYPT_AES_CBC(d.ptr(), k.ptr(), r.ptr())
                                       : fn[idx](d.ptr(), k.ptr(), r.ptr());
            const uint32_t bit = kBit[idx];
            if (!done(ret, {d, k, r}, {r}, bit)) return true;
            const std::string& data = D.in(d);
            const std::string& key = D.in(k);
            const bool single = op == kEncryptAes1Block || op == kDecryptAes1Block;
            // A bad key wins over a bad length. ECB encryption has no length rule, because it
            // pads; both decryptions need whole blocks and the single-block pair exactly 16 bytes.
            const int32_t want = !key_ok(key)                                          ? 1
                                 : single && data.size() != 16                         ? 2
                                 : op != kEncryptAesEcb && !single && data.size() % 16 ? 2
                                                                                       : 0;
            FUZZ_CHECK(ret == want && D.err == (want ? bit : 0u));
            if (want) {
                FUZZ_CHECK(D.after == D.before);
                return true;
            }
            const std::string& got = D.out(r);
            switch (op) {
                case kEncryptAes1Block:
                    FUZZ_CHECK(got == aes_raw(true, key, "", data));
                    break;
                case kDecryptAes1Block:
                    FUZZ_CHECK(got == aes_raw(false, key, "", data));
                    break;
                case kEncryptAesEcb: {
                    // Between 1 and 16, never 0: 16 bytes of data grow to 32.
                    const size_t pad = 16 - data.size() % 16;
                    FUZZ_CHECK(got.size() == data.size() + pad);
                    // The result is decrypted and not compared with a reference ciphertext,
                    // because only the last pad byte is fixed here, as the pad length; the other
                    // pad bytes may be anything.
                    const std::string plain = aes_raw(false, key, "", got);
                    FUZZ_CHECK(plain.compare(0, data.size(), data) == 0 &&
                               static_cast<uint8_t>(plain.back()) == pad);
                    break;
                }
                case kDecryptAesEcb:
                    FUZZ_CHECK(got == unpad(aes_raw(false, key, "", data)));
                    break;
                default:
                    // The last 16 bytes of the input are the IV, so up to 16 bytes hold no
                    // ciphertext and give an empty result. From 48 bytes, 32 are decrypted.
                    if (data.size() <= 16) {
                        FUZZ_CHECK(got.empty());
                    } else {
                        const std::string iv = data.substr(data.size() - 16);
                        FUZZ_CHECK(got == unpad(aes_raw(false, key, iv, data.substr(0, data.size() - 16))));
                    }
                    break;
            }
            return true;
        }
        case kEncryptAesCbc: {
            Arg d = reg_arg(in), k = reg_arg(in), v = reg_arg(in), r = reg_arg(in);
            if (!fits({d}, 4096)) return false;
            ret = ZP_ENCRYPT_AES_CBC(d.ptr(), k.ptr(), v.ptr(), r.ptr());
            if (!done(ret, {d, k, v, r}, {r}, 0x40)) return true;
            const std::string& data = D.in(d);
            const std::string& key = D.in(k);
            const std::string& iv = D.in(v);
            // An empty IV register is legal; any other length than 16 gives code 2, but only once
            // the key has passed.
            const int32_t want = !key_ok(key) ? 1 : iv.size() != 0 && iv.size() != 16 ? 2 : 0;
            FUZZ_CHECK(ret == want && D.err == (want ? 0x40u : 0u));
            if (want) {
                FUZZ_CHECK(D.after == D.before);
                return true;
            }
            const std::string& got = D.out(r);
            const size_t pad = 16 - data.size() % 16;
            FUZZ_CHECK(got.size() == data.size() + pad + 16);
            // The IV is stored after the ciphertext, where the CBC decryption looks for it. With
            // an empty IV register this is the only place to learn which one was used.
            const std::string used = got.substr(got.size() - 16);
            if (!iv.empty()) FUZZ_CHECK(used == iv);
            const std::string plain = aes_raw(false, key, used, got.substr(0, got.size() - 16));
            FUZZ_CHECK(plain.compare(0, data.size(), data) == 0 && static_cast<uint8_t>(plain.back()) == pad);
            return true;
        }
        case kEncryptArc4:
        case kDecryptArc4: {
            Arg d = reg_arg(in), k = reg_arg(in), r = reg_arg(in), n = int_arg(in);
            cap(n, 4096);
            if (!fits({d, k}, 4096)) return false;
            ret = op == kEncryptArc4 ? ZP_ENCRYPT_ARC4(d.ptr(), k.ptr(), r.ptr(), n.ptr())
                                     : ZP_DECRYPT_ARC4(d.ptr(), k.ptr(), r.ptr(), n.ptr());
            // The key register is a destination too, since a key longer than 256 bytes is cut in
            // place.
            if (!done(ret, {d, k, r, n}, {r, k}, 0x8000)) return true;
            const std::string& data = D.in(d);
            const std::string& key = D.in(k);
            const bool long_key = key.size() > 256;
            // An empty key, or no data and nothing to discard. Empty data with a positive discard
            // count is not in this class and can return 0, with an empty result.
            const bool nothing = key.empty() || (data.empty() && n.value <= 0);
            const int32_t want = nothing ? 1 : long_key ? 2 : 0;
            FUZZ_CHECK(ret == want && D.err == (want ? 0x8000u : 0u));
            // The cut applies even when the call reports nothing to do. If k and r are one
            // register, the result replaces the key and only the result is checked.
            if (!same(k, r)) FUZZ_CHECK(D.out(k) == (long_key ? key.substr(0, 256) : key));
            // The `nothing` test comes first and keeps an empty key away from arc4(). Unlike the
            // AES exports, a call with a nonzero code still writes its result: empty for code 1,
            // the encrypted data for code 2.
            const std::string expect = nothing || data.empty() ? std::string() : arc4(data, key, n.value);
            FUZZ_CHECK(D.out(r) == expect);
            return true;
        }
        case kHashCrc32:
        case kHashMd5:
        case kHashSha1:
        case kHashSha256: {
            Arg a = reg_arg(in), r = reg_arg(in);
            switch (op) {
                case kHashCrc32:
                    ret = ZP_HASH_CRC32(a.ptr(), r.ptr());
                    break;
                case kHashMd5:
                    ret = ZP_HASH_MD5(a.ptr(), r.ptr());
                    break;
                case kHashSha1:
                    ret = ZP_HASH_SHA_1(a.ptr(), r.ptr());
                    break;
                default:
                    ret = ZP_HASH_SHA_256(a.ptr(), r.ptr());
                    break;
            }
            if (!done(ret, {a, r}, {r}, 0)) return true;
            const std::string& s = D.in(a);
            std::string want;
            if (op == kHashCrc32) {
                const uLong c =
                    crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
                // The checksum is stored high byte first: 0xCBF43926, the CRC-32 of "123456789",
                // becomes CB F4 39 26.
                for (int k = 24; k >= 0; k -= 8) want.push_back(static_cast<char>((c >> k) & 0xFF));
            } else {
                want = digest(op == kHashMd5 ? EVP_md5() : op == kHashSha1 ? EVP_sha1() : EVP_sha256(), s);
            }
            FUZZ_CHECK(ret == 0 && D.out(r) == want);
            return true;
        }
        case kCheckAes:
        case kCheckArc4:
        case kCheckMd5:
        case kCheckSha1:
        case kCheckSha256: {
            // Pure, and the long ones take a while: once an input.
            const uint32_t bit = 1u << (op - kCheckAes);
            // The bits live in the Driver, which is reset for each input, so every self-test can
            // run again in the next one.
            if (D.selftests & bit) return false;
            D.selftests |= bit;
            switch (op) {
                case kCheckAes:
                    ret = ZP_CHECKTESTVECTORS_AES();
                    break;
                case kCheckArc4:
                    ret = ZP_CHECKTESTVECTORS_ARC4();
                    break;
                case kCheckMd5:
                    ret = ZP_CHECKTESTVECTORS_MD5();
                    break;
                case kCheckSha1:
                    ret = ZP_CHECKTESTVECTORS_SHA_1();
                    break;
                default:
                    ret = ZP_CHECKTESTVECTORS_SHA_256();
                    break;
            }
            FUZZ_CHECK(ret == 0);
            done(ret, {}, {}, 0);
            return true;
        }
        case kRandomFails:
            D.random_fails = !D.random_fails;
            // The hook returns false to report that no random bytes could be had. From then on
            // done() accepts -1 from any export, still on condition that nothing changed; a second
            // toggle removes the hook.
            if (D.random_fails) {
                zelph::platform::set_system_random_hook([](void*, size_t) { return false; });
            } else {
                zelph::platform::set_system_random_hook(nullptr);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

// Runs one input from a fixed start. The library keeps its registers, options and error word
// between calls in a process, so they are reset through the exports first; otherwise a result
// would depend on earlier inputs and could not be reproduced. Then up to 48 operations run, each
// between two looks at the state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The hook stands in for a message box, so the run does not stop for one, and counts the calls
    // for the check after each step.
    zelph::platform::set_message_hook([](std::string_view, std::string_view caption) {
        FUZZ_CHECK(caption == "ZELPH");
        ++D.messages;
    });
    zelph::platform::set_system_random_hook(nullptr);
    // A known start: 20 empty registers, 1500 primes, no error bit.
    int32_t option = 2, value = 19;
    // Sets the upper index, so 19 gives the 20 registers that a fresh Driver assumes.
    FUZZ_CHECK(ZP_SETOPTION(&option, &value) == 0);
    // Setting the count alone may leave contents from the previous input in registers that stay in
    // range, so each one is emptied.
    for (int32_t r = 0; r <= 19; ++r) FUZZ_CHECK(ZP_REGCLEAR(&r) == 0);
    option = 1;
    value = 1500;
    FUZZ_CHECK(ZP_SETOPTION(&option, &value) == 0);
    // Read only to discard bits left by an earlier input.
    error_word();
    // Must agree with the state just set: 20 registers, 1500 primes and a working generator are
    // the defaults of its fields.
    D = Driver{};
    D.trace = std::getenv("FUZZ_TRACE") != nullptr;
    Input in(data, size);
    // The operation limit bounds the time of a long input; whatever bytes remain after it are
    // ignored.
    for (int n = 0; n < 48 && !in.empty(); ++n) {
        const uint8_t op = in.byte() % kOpCount;
        // Taken before the arguments are decoded, as the cases consult the old contents through
        // fits() and in() to decide whether to make the call.
        D.before = D.snapshot();
        D.messages = 0;
        if (D.trace) std::fprintf(stderr, "operation %d (the export %d of zelph.h)\n", op, op + 1);
        // A skipped operation has called no export, so the state cannot have changed and the
        // checks below are not needed.
        if (!step(in, op)) continue;
        // Only an uninitialised BBS generator shows a message (the AES
        // exports refuse in silence).
        FUZZ_CHECK(D.messages == 0 || op == kGenerateBbsRandomBits);
        // The prime table keeps its size, except that a table of fewer than
        // two entries is reloaded with 1500 before a trial division.
        int32_t which = 1, count = 0;
        // Asks the library itself, so an export that changes an option without being meant to is
        // caught right after the call and not operations later.
        FUZZ_CHECK(ZP_GETOPTION(&which, &count) == 0);
        FUZZ_CHECK(count == D.primes || (D.primes < 2 && count == 1500));
        // Takes over a reload to 1500, so that the next operation is checked against the real
        // table size.
        D.primes = count;
        which = 2;
        FUZZ_CHECK(ZP_GETOPTION(&which, &count) == 0 && count + 1 == static_cast<int32_t>(D.count));
    }
    // An input may end while the generator is set to fail; this leaves the default in place for
    // whatever runs next.
    zelph::platform::set_system_random_hook(nullptr);
    return 0;
}
