/*
 * Executes one parsed call against the library and prints what it did. Machine::execute() turns
 * the arguments into slots, calls the export through its table entry, and builds a line from the
 * result and the written-back slots. With tracing on, it copies all registers before and after the
 * call and prints those that differ. Error bits are read after each call for its own line and also
 * gathered in pending_, so that a script asking for the global error word still gets them.
 */
#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs:
#include <oleauto.h>  // SysAllocStringByteLen, SysStringByteLen, SysFreeString
#endif

namespace zelph_cli {
namespace {

// error_names() walks this table in order and clears each bit it has named, so a bit without an
// entry here is printed as UNKNOWN.
constexpr ErrorBit kErrorBits[] = {
    {0x1, "DIV_BY_ZERO", "ZP_DIV: the divisor is zero"},
    {0x2, "NO_INVERSE", "ZP_MODINV: no inverse exists"},
    {0x4, "RSA_KEY_SIZE", "ZP_GENERATERSAKEYS: the key size was rounded down to a multiple of 8"},
    {0x8, "SUB_NEGATIVE", "ZP_SUB: the first operand is less than the second"},
    {0x10, "RSA_ENCRYPT", "ZP_ENCRYPT_RSA: input length not a multiple of 4, or modulus below the input"},
    {0x20, "RSA_DECRYPT", "ZP_DECRYPT_RSA: input length not a multiple of 4, or modulus below the input"},
    {0x40, "AES_CBC_ENCRYPT",
     "ZP_ENCRYPT_AES_CBC: key not 16, 24 or 32 bytes, or IV not empty and not 16 bytes"},
    {0x80, "AES_CBC_DECRYPT", "ZP_DECRYPT_AES_CBC: key not 16, 24 or 32 bytes, or input not whole blocks"},
    {0x100, "AES_ECB_ENCRYPT", "ZP_ENCRYPT_AES_ECB: key not 16, 24 or 32 bytes"},
    {0x200, "AES_ECB_DECRYPT", "ZP_DECRYPT_AES_ECB: key not 16, 24 or 32 bytes, or input not whole blocks"},
    {0x400, "AES_1BLOCK_ENCRYPT", "ZP_ENCRYPT_AES_1BLOCK: key not 16, 24 or 32 bytes, or input not 16 bytes"},
    {0x800, "AES_1BLOCK_DECRYPT", "ZP_DECRYPT_AES_1BLOCK: key not 16, 24 or 32 bytes, or input not 16 bytes"},
    {0x1000, "BASE64_LENGTH", "ZP_BASE642HUGE: the kept characters are not a multiple of 4"},
    {0x2000, "DH_PARAMETER", "ZP_DH_STEP1, ZP_DH_STEP2: a parameter is out of range"},
    {0x4000, "BYTE_RANGE", "ZP_REGCONCATBYTE: the byte value is outside 0..255"},
    {0x8000, "ARC4_KEY",
     "ZP_ENCRYPT_ARC4, ZP_DECRYPT_ARC4: key longer than 256 bytes (cut), or empty output"},
};

bool printable(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative; as unsigned they fail the
        // range test and the value is shown in hexadecimal.
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7f) || u == '\t' || u == '\r' || u == '\n';
    });
}

void snapshot(std::vector<std::string>& regs) {
    // upper starts at -1, so if the call leaves it alone the loop does not run and the list is
    // empty. Otherwise the index in regs is the register number.
    int32_t option = 2, upper = -1;
    ZP_GETOPTION(&option, &upper);
    regs.clear();
    for (int32_t r = 0; r <= upper; ++r) regs.push_back(register_bytes(r));
}

}  // namespace

std::span<const ErrorBit> error_bits() { return kErrorBits; }

// Named bits come first, and whatever is left is printed as one number: 0x20001 gives "0x1
// DIV_BY_ZERO, 0x20000 UNKNOWN". Zero gives an empty string.
std::string error_names(uint32_t word) {
    std::string s;
    for (const ErrorBit& b : kErrorBits) {
        if ((word & b.bit) == 0) continue;
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", b.bit);
        s += (s.empty() ? "" : ", ") + std::string(hex) + " " + b.name;
        word &= ~b.bit;
    }
    if (word != 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%X", word);
        s += (s.empty() ? "" : ", ") + std::string(hex) + " UNKNOWN";
    }
    return s;
}

// The size in brackets is that of the whole value, while limit counts source bytes, not printed
// characters. The two bytes 00 ff give [2] 0x00ff, and an empty value gives just [0].
std::string show_bytes(std::string_view bytes, size_t limit) {
    std::string s = "[";
    s += std::to_string(bytes.size());
    s += "]";
    if (bytes.empty()) return s;
    const std::string_view shown = bytes.substr(0, limit);
    // The test covers all bytes, not just the shown ones, so a zero byte beyond the limit still
    // turns the whole value into hexadecimal.
    if (printable(bytes)) {
        s += " \"";
        for (const char c : shown) {
            switch (c) {
                case '\t':
                    s += "\\t";
                    break;
                case '\r':
                    s += "\\r";
                    break;
                case '\n':
                    s += "\\n";
                    break;
                case '"':
                    s += "\\\"";
                    break;
                case '\\':
                    s += "\\\\";
                    break;
                default:
                    s += c;
            }
        }
        s += '"';
    } else {
        static constexpr char kDigits[] = "0123456789abcdef";
        s += " 0x";
        for (const char c : shown) {
            const auto u = static_cast<unsigned char>(c);
            s += kDigits[u >> 4];
            s += kDigits[u & 15];
        }
    }
    // With 100 bytes and a limit of 64, this adds "36 more bytes".
    if (shown.size() < bytes.size())
        s += " ... (" + std::to_string(bytes.size() - shown.size()) + " more bytes)";
    return s;
}

// Returns a copy, so a snapshot keeps its contents when later calls change the register. The
// length is passed on because the bytes may contain zeros. A refused call, a null address and a
// length of zero or less all give an empty string.
std::string register_bytes(int32_t r) {
    intptr_t p = 0;
    int32_t n = 0;
    if (ZP_GETREGADD(&r, &p, &n) != 0 || p == 0 || n <= 0) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// Expects a call with its info set and at most kMaxArgs arguments. The order matters: the first
// snapshot precedes the call, and the error word is read right after it, before the second
// snapshot makes library calls of its own.
Machine::Done Machine::execute(const Call& call) {
    const ExportInfo& info = *call.info;
    Done done;
    // Sized for the maximum, not for the arguments given, so the loop over info.argc below finds a
    // zeroed slot even where an argument is absent.
    done.slots.resize(kMaxArgs);
    // The vector must not grow once slots point into it: a short string keeps its bytes inside the
    // string object, so moving it would leave those pointers dangling.
    std::vector<std::string> storage(call.args.size());
    std::vector<ZP_BSTR> handles;

    // Arguments: literal bytes are kept alive in `storage` for the call.
    for (size_t i = 0; i < call.args.size(); ++i) {
        const Arg& a = call.args[i];
        Slot& s = done.slots[i];
        storage[i] = a.bytes;
        switch (info.kinds[i]) {
            case ArgKind::i32:
            case ArgKind::i32_io:
                s.i32 = a.value;
                break;
            case ArgKind::addr:
            case ArgKind::addr_out:
                // Bytes are passed by the address of their copy in storage; a plain number is
                // itself taken as the address.
                s.addr = a.form == Arg::Form::bytes ? reinterpret_cast<intptr_t>(storage[i].data()) : a.value;
                break;
            case ArgKind::text:
                s.text = a.form == Arg::Form::bytes ? storage[i].c_str() : nullptr;
                break;
            case ArgKind::handle:
                if (a.form == Arg::Form::bytes) {
                    s.handle =
                        SysAllocStringByteLen(storage[i].data(), static_cast<uint32_t>(storage[i].size()));
                    // Handles made here are noted so that they can be freed after the call. An
                    // argument that is not bytes leaves the slot's handle null.
                    handles.push_back(s.handle);
                }
                break;
            case ArgKind::buffer: {
                // The library writes up to min(length, 16 MiB) bytes and a
                // zero; the register is the call's first argument.
                int32_t r = call.args.empty() ? 0 : call.args[0].value;
                const int32_t len = ZP_REGGETLEN(&r);
                // A register of 5 bytes gets 6, the last for the zero. A negative length is
                // clamped to 0 and still leaves room for that zero.
                storage[i].assign(static_cast<size_t>(std::clamp(len, 0, 1 << 24)) + 1, '\0');
                s.buffer = storage[i].data();
                break;
            }
        }
    }

    std::vector<std::string> before;
    if (trace_) snapshot(before);

    watch_.begin(info.name);
    done.outcome = info.call(done.slots.data());
    watch_.end();
    for (const ZP_BSTR h : handles) SysFreeString(h);

    const bool reads_errors = info.name == "ZP_GETGLOBALERROR";
    if (reads_errors) {
        // If earlier calls left 0x1 and 0x8 in pending_, the script sees 9 here even when the
        // library's own word is 0 by now. Clearing pending_ makes the next query start afresh.
        done.outcome.i32 |= static_cast<int32_t>(pending_);
        pending_ = 0;
    } else {
        done.error_word = static_cast<uint32_t>(ZP_GETGLOBALERROR());
        pending_ |= done.error_word;
    }

    // The line: call, result, written-back values, bytes handed out.
    std::string line = echo(call);
    switch (info.result) {
        case ResultKind::i32:
            line += " = " + std::to_string(done.outcome.i32);
            break;
        case ResultKind::addr:
            if (done.outcome.addr == 0) {
                line += " = 0 (null)";
            } else {
                const char* p = reinterpret_cast<const char*>(done.outcome.addr);
                // The result is text up to its zero byte, and the search for that byte stops after
                // 16 MiB.
                line += " -> " + show_bytes(std::string_view(p, strnlen(p, size_t{1} << 24)), limit_);
            }
            break;
        case ResultKind::handle:
            if (done.outcome.handle == nullptr) {
                line += " -> null handle";
            } else {
                // The handle carries its own byte length, so zeros inside the data do not cut it
                // short.
                const uint32_t n = SysStringByteLen(done.outcome.handle);
                line += " -> " +
                        show_bytes(std::string_view(reinterpret_cast<const char*>(done.outcome.handle), n),
                                   limit_);
                // The bytes are already copied into the line. The pointer is then nulled because
                // done goes back to the caller, who must not find a freed handle in it.
                SysFreeString(done.outcome.handle);
                done.outcome.handle = nullptr;
            }
            break;
    }
    for (int i = 0; i < info.argc; ++i) {
        const Slot& s = done.slots[static_cast<size_t>(i)];
        const std::string name(info.arg_names[i]);
        switch (info.kinds[i]) {
            case ArgKind::i32_io:
                line += "  " + name + " := " + std::to_string(s.i32);
                break;
            case ArgKind::addr_out: {
                // An address written back is followed by its length. It is
                // read only after a call that succeeded: after a refusal it
                // is still the value the script gave.
                const bool sized = i + 1 < info.argc && info.kinds[i + 1] == ArgKind::i32_io &&
                                   info.result == ResultKind::i32 && done.outcome.i32 == 0;
                // The length sits in the slot after the address. Without a usable one, the address
                // is printed as a number and not read.
                const int32_t n = sized ? done.slots[static_cast<size_t>(i) + 1].i32 : 0;
                if (s.addr == 0) {
                    line += "  " + name + " := 0 (null)";
                } else if (sized && n >= 0) {
                    line += "  " + name + " -> " +
                            show_bytes(std::string_view(reinterpret_cast<const char*>(s.addr),
                                                        static_cast<size_t>(n)),
                                       limit_);
                } else {
                    line += "  " + name + " := " + std::to_string(s.addr);
                }
                break;
            }
            case ArgKind::buffer:
                line += "  " + name + " -> " +
                        show_bytes(std::string_view(s.buffer, std::strlen(s.buffer)), limit_);
                break;
            default:
                break;
        }
    }
    if (reads_errors && done.outcome.i32 != 0) {
        line += "  [" + error_names(static_cast<uint32_t>(done.outcome.i32)) + "]";
    }
    if (done.error_word != 0) line += "  [error " + error_names(done.error_word) + "]";
    out_ << indent_ << line << '\n';

    if (trace_) {
        std::vector<std::string> after;
        snapshot(after);
        // The comparison is by content, so writing the same bytes again prints nothing. The size
        // test must come first, as it guards before[r] when the call has added registers: going
        // from 17 to 33 prints r16's successors 17 to 32 as new.
        for (size_t r = 0; r < after.size(); ++r) {
            if (r >= before.size() || before[r] != after[r]) {
                out_ << indent_ << "    r" << r << " := ";
                if (concealed_.count(static_cast<int32_t>(r)) != 0)
                    out_ << "[" << after[r].size() << "] (secret, not shown)\n";
                else
                    out_ << show_bytes(after[r], limit_) << '\n';
            }
        }
        if (after.size() != before.size()) {
            // The cast to a signed type comes before the subtraction, so an empty list prints -1
            // and does not wrap to a huge number.
            out_ << indent_ << "    registers 0 to " << static_cast<int64_t>(after.size()) - 1 << '\n';
        }
    }
    return done;
}

}  // namespace zelph_cli
