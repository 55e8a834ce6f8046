// The register file and its byte operations driven by a sequence of
// commands with arbitrary integer arguments (bad register indices, null
// pointers, huge and negative counts), against a model kept here: after every
// command each register must hold what the model says, and each result code
// must be the model's. ZP_BREAKSTRING is compared with the insertion loops
// that define it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/break_reference.h"

namespace {

using namespace zelph::fuzz;
using zelph::test::break_length;
using zelph::test::reference_break;

// Each input becomes a sequence of at most 64 commands. A command draws two register arguments and
// whatever else it needs, calls one export, and applies the same effect to Model, a vector of
// strings standing for the register file. The result code and then the whole register file are
// compared before the next command. Registers outlive one call of the entry point, so the library
// is reset before the model is built, and from then on both must be resized together. kBreakLimit,
// 268435456 bytes, is the longest layout the model expects ZP_BREAKSTRING to accept.
constexpr int64_t kBreakLimit = int64_t{1} << 28;

struct Model {
    std::vector<std::string> regs;
    // The null test must come before the dereference, and the sign test before the cast, which
    // would turn -1 into a huge size_t. With 20 registers, 19 is valid and 20 is not.
    bool valid(const int32_t* r) const {
        return r != nullptr && *r >= 0 && static_cast<size_t>(*r) < regs.size();
    }
    // Unchecked: call it only after valid() has accepted the same pointer. The reference dies when
    // regs is resized.
    std::string& at(const int32_t* r) { return regs[static_cast<size_t>(*r)]; }
};

// A register index argument: mostly in or just past the register file,
// sometimes any integer, now and then a null pointer.
struct Index {
    int32_t value = 0;
    bool null = false;
    // The pointer leads into this object, so the Index must be a named local that outlives the
    // call it is passed to.
    const int32_t* ptr() const { return null ? nullptr : &value; }
};

// First bytes 0xF0 to 0xFE give any integer, 0xFF a null pointer, and the rest an index from 0 to
// count + 2: with 20 registers, 20, 21 and 22 fall just past the end.
Index index_arg(FuzzedDataProvider& in, size_t count) {
    Index x;
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick == 0xFF) {
        x.null = true;
    } else if (pick >= 0xF0) {
        x.value = in.ConsumeIntegral<int32_t>();
    } else {
        x.value = static_cast<int32_t>(pick % (count + 3));
    }
    return x;
}

// A count argument: small values around the interesting edges, or extremes.
int32_t count_arg(FuzzedDataProvider& in) {
    static const int32_t kExtreme[] = {INT32_MIN,     INT32_MIN + 1, -65536,        65536,    1 << 27,
                                       (1 << 27) - 1, 1 << 28,       INT32_MAX - 1, INT32_MAX};
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    // Gives -3 to 12.
    if (pick < 0x80) return static_cast<int32_t>(pick % 16) - 3;
    // Gives -8 to 39.
    if (pick < 0xE0) return static_cast<int32_t>(pick % 48) - 8;
    // The 16 values 0xE0 to 0xEF are consecutive, so modulo the 9 entries they reach every
    // extreme.
    if (pick < 0xF0) return kExtreme[pick % (sizeof kExtreme / sizeof kExtreme[0])];
    return in.ConsumeIntegral<int32_t>();
}

// Reads the highest index back through option 2, then every register. The starting -1 makes a call
// that writes nothing fail the size check, since the model never has fewer than one register.
void check_registers(const Model& m) {
    int32_t option = 2, upper = -1;
    FUZZ_CHECK(ZP_GETOPTION(&option, &upper) == 0);
    FUZZ_CHECK(upper + 1 == static_cast<int32_t>(m.regs.size()));
    for (size_t i = 0; i < m.regs.size(); ++i) {
        const auto r = static_cast<int32_t>(i);
        FUZZ_CHECK(get(r) == m.regs[i]);
        FUZZ_CHECK(ZP_REGGETLEN(&r) == static_cast<int32_t>(m.regs[i].size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // A known start: 20 empty registers.
    int32_t option = 2, upper = 19;
    FUZZ_CHECK(ZP_SETOPTION(&option, &upper) == 0);
    Model m;
    m.regs.assign(20, std::string());
    // Contents left by the previous input would otherwise disagree with the empty model.
    for (int32_t r = 0; r < 20; ++r) FUZZ_CHECK(ZP_REGCLEAR(&r) == 0);
    // Discards error bits from before this input; command 6 requires the word to hold its own bit
    // or nothing.
    error_word();

    // Once the bytes run out the provider returns zeros, so a command cut short still runs to its
    // end.
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        // The modulus must equal the number of cases below. Changing it also changes what
        // previously saved inputs do.
        const uint8_t cmd = in.ConsumeIntegral<uint8_t>() % 15;
        const size_t n = m.regs.size();
        // Both indices are drawn for every command, even those using only a, so decoding starts
        // the same way whatever the command.
        const Index a = index_arg(in, n), b = index_arg(in, n);
        const bool ok2 = m.valid(a.ptr()) && m.valid(b.ptr());
        int32_t ret = 0, want = 0;
        switch (cmd) {
            case 0: {  // put bytes
                const std::string v = in.ConsumeRandomLengthString(48);
                const intptr_t p = reinterpret_cast<intptr_t>(v.data());
                const auto len = static_cast<int32_t>(v.size());
                ret = ZP_PUTREGADD(&p, &len, a.ptr());
                want = m.valid(a.ptr()) ? 0 : -1;
                if (want == 0) m.at(a.ptr()) = v;
                break;
            }
            case 1: {  // byte at a position
                const int32_t i = count_arg(in);
                ret = ZP_GETREGBYTE(a.ptr(), &i);
                want = -1;
                if (m.valid(a.ptr())) {
                    const std::string& s = m.at(a.ptr());
                    const auto L = static_cast<int64_t>(s.size());
                    // Positions count from 1, or back from the end when negative. For length 5, 1
                    // gives offset 0, -1 gives 4, -5 gives 0, and -6 gives -1, which is out of
                    // range. The 64-bit sum cannot overflow even for INT32_MIN.
                    const int64_t pos = i > 0 ? i - 1 : L + i;
                    // The unsigned cast makes byte 0xFF expect 255; as a signed char it would look
                    // like the failure code -1.
                    if (i != 0 && pos >= 0 && pos < L) want = static_cast<uint8_t>(s[pos]);
                }
                break;
            }
            case 2: {  // split
                const int32_t k = count_arg(in);
                const Index c = index_arg(in, n);
                ret = ZP_REGSPLIT(a.ptr(), &k, b.ptr(), c.ptr());
                want = ok2 && m.valid(c.ptr()) ? 0 : -1;
                if (want == 0) {
                    // A copy, because b or c may be the same register as a. If b and c coincide,
                    // the tail is written last and stays: "hello" split at 2 leaves "llo".
                    const std::string src = m.at(a.ptr());
                    // A negative count puts everything in c, and one past the end puts everything
                    // in b.
                    const size_t cut = k < 0 ? 0 : std::min<size_t>(static_cast<size_t>(k), src.size());
                    m.at(b.ptr()) = src.substr(0, cut);
                    m.at(c.ptr()) = src.substr(cut);
                }
                break;
            }
            case 3: {  // lay out
                int32_t w = count_arg(in);
                const int32_t s = count_arg(in), g = count_arg(in);
                if (!ok2) {
                    const int32_t w0 = w;
                    ret = ZP_BREAKSTRING(a.ptr(), &w, &s, &g, b.ptr());
                    want = -1;
                    // w is both input and output; a refused call must leave it alone.
                    FUZZ_CHECK(w == w0);
                    break;
                }
                const std::string src = m.at(a.ptr());
                // A width of 0 is laid out as 1, and the export must write that 1 back, as checked
                // after the call.
                const int32_t width = w == 0 ? 1 : w;
                // The length is computed before anything is laid out, in 64 bits, so extreme
                // arguments can be sorted into run, skipped or refused.
                const int64_t length = break_length(static_cast<int64_t>(src.size()), width, s, g);
                // Legal but slow (the reference is quadratic): not run.
                if (length > (1 << 13) && length <= kBreakLimit) continue;
                const int32_t w0 = w;
                ret = ZP_BREAKSTRING(a.ptr(), &w, &s, &g, b.ptr());
                if (length > kBreakLimit) {
                    want = -1;
                    FUZZ_CHECK(w == w0);
                } else {
                    const std::string laid = reference_break(src, width, s, g);
                    // Checks the two references against each other, so that a wrong length formula
                    // is not blamed on the export.
                    FUZZ_CHECK(static_cast<int64_t>(laid.size()) == length);
                    m.at(b.ptr()) = laid;
                    FUZZ_CHECK(w == width);
                }
                break;
            }
            case 4: {  // reverse
                ret = ZP_REGREVERSE(a.ptr(), b.ptr());
                want = ok2 ? 0 : -1;
                if (ok2) {
                    std::string s = m.at(a.ptr());
                    std::reverse(s.begin(), s.end());
                    m.at(b.ptr()) = s;
                }
                break;
            }
            case 5: {  // change endian
                ret = ZP_REGCHANGEENDIAN(a.ptr(), b.ptr());
                // Validity comes first because at() dereferences the pointers. A length of 6
                // expects 1 and leaves b as it was; 8 or 0 expects 0.
                want = !ok2 ? -1 : m.at(a.ptr()).size() % 4 ? 1 : 0;
                if (want == 0) {
                    std::string s = m.at(a.ptr());
                    // Each group of four is reversed in itself: "ABCDEFGH" becomes "DCBAHGFE".
                    for (size_t i = 0; i < s.size(); i += 4) std::reverse(s.begin() + i, s.begin() + i + 4);
                    m.at(b.ptr()) = s;
                }
                break;
            }
            case 6: {  // append a byte
                const int32_t v = in.ConsumeBool() ? in.ConsumeIntegral<uint8_t>() : count_arg(in);
                ret = ZP_REGCONCATBYTE(a.ptr(), &v);
                // A bad register takes precedence over a bad value: with both, the result is -1
                // and no error bit is expected.
                want = !m.valid(a.ptr()) ? -1 : (v < 0 || v > 255) ? 1 : 0;
                if (want == 0) m.at(a.ptr()).push_back(static_cast<char>(v));
                FUZZ_CHECK(error_word() == (want == 1 ? 0x4000u : 0u));
                break;
            }
            case 7: {  // concatenate
                const Index c = index_arg(in, n);
                // Doubling a register at every step would soon fill memory.
                if (ok2 && m.at(a.ptr()).size() + m.at(b.ptr()).size() > (1 << 12)) continue;
                ret = ZP_REGCONCATREG(a.ptr(), b.ptr(), c.ptr());
                want = ok2 && m.valid(c.ptr()) ? 0 : -1;
                // The sum is a complete temporary before the assignment, so c may be a or b.
                if (want == 0) m.at(c.ptr()) = m.at(a.ptr()) + m.at(b.ptr());
                break;
            }
            case 8:
                ret = ZP_COPYREG(a.ptr(), b.ptr());
                want = ok2 ? 0 : -1;
                if (ok2) m.at(b.ptr()) = m.at(a.ptr());
                break;
            case 9:
                ret = ZP_SWAPREG(a.ptr(), b.ptr());
                want = ok2 ? 0 : -1;
                if (ok2) std::swap(m.at(a.ptr()), m.at(b.ptr()));
                break;
            case 10:
                ret = ZP_REGCLEAR(a.ptr());
                want = m.valid(a.ptr()) ? 0 : -1;
                if (want == 0) m.at(a.ptr()).clear();
                break;
            case 11: {  // trim leading "0" characters
                ret = ZP_TRIMLZEROES(a.ptr(), b.ptr());
                want = ok2 ? 0 : -1;
                if (ok2) {
                    const std::string& s = m.at(a.ptr());
                    const size_t first = s.find_first_not_of('0');
                    // An empty register and one holding only zeros both give "0"; "0070" gives
                    // "70".
                    m.at(b.ptr()) = first == std::string::npos ? "0" : s.substr(first);
                }
                break;
            }
            case 12:
                ret = ZP_ISEQUAL(a.ptr(), b.ptr());
                want = !ok2 ? -1 : m.at(a.ptr()) == m.at(b.ptr()) ? 1 : 0;
                break;
            case 13: {  // resize the register file
                int32_t v = a.value % 40;
                if (in.ConsumeBool()) v = count_arg(in);
                const int32_t set = 2;
                ret = ZP_SETOPTION(&set, &v);
                // An upper index out of range still expects 0, but the size must stay as it was,
                // which check_registers confirms.
                want = 0;
                if (v >= 0 && v <= 1000000) {
                    // The large size has been accepted by now; shrinking at once keeps later
                    // checks short. ret still holds the first call's result.
                    if (v > 64) {  // keep the model small: go back to 20
                        int32_t back = 19;
                        FUZZ_CHECK(ZP_SETOPTION(&set, &back) == 0);
                        v = 19;
                    }
                    // v is the highest index, hence the + 1. Registers gained start empty and
                    // those cut off lose their contents.
                    m.regs.resize(static_cast<size_t>(v) + 1);
                }
                break;
            }
            case 14: {  // text out of a register and back in
                if (!ok2) {
                    // The null buffer makes this call fail even when a is valid and only b is bad.
                    ret = ZP_GETREGASCIIZ2(a.ptr(), nullptr);
                    want = -1;
                    break;
                }
                const std::string& s = m.at(a.ptr());
                // Room for the terminator, filled with a nonzero byte so that a missing terminator
                // shows.
                std::string buf(s.size() + 1, '\x55');
                ret = ZP_GETREGASCIIZ2(a.ptr(), buf.data());
                want = 0;
                // Text ends at the first zero byte: "ab\0cd" yields "ab". Without one, find
                // returns npos and the whole string is taken.
                const std::string text = s.substr(0, s.find('\0'));
                // The extra byte compared is the terminator.
                FUZZ_CHECK(buf.compare(0, text.size() + 1, text.c_str(), text.size() + 1) == 0);
                FUZZ_CHECK(ZP_PUTREGASCIIZ(buf.data(), b.ptr()) == 0);
                m.at(b.ptr()) = text;
                break;
            }
        }
        FUZZ_CHECK(ret == want);
        // Comparing every register, not just the destination, ties a stray write to the command
        // that made it.
        check_registers(m);
    }
    return 0;
}
