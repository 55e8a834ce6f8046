// Runs parsed calls against the library and prints what each did: the call,
// its result, the values it wrote back, the bytes it handed out, the error
// bits it set and, with tracing, every register it changed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"
#include "script.h"

namespace zelph_cli {

struct ErrorBit {
    uint32_t bit;
    const char* name;
    const char* meaning;
};

// The bits of the global error word, lowest first.
std::span<const ErrorBit> error_bits();

// "0x1 DIV_BY_ZERO, 0x8 SUB_NEGATIVE" for the word 9.
std::string error_names(uint32_t word);

// Bytes as the host shows them: [length] "text" when every byte is printable
// (with C escapes for tab, CR, LF, quote and backslash), else [length] 0xhex;
// at most `limit` bytes are shown.
std::string show_bytes(std::string_view bytes, size_t limit = 1024);

// Register r's bytes (empty for a bad index).
std::string register_bytes(int32_t r);

class Machine {
public:
    // trace: print every register a call changed; limit: bytes shown of each;
    // indent: put before every line.
    Machine(std::ostream& out, bool trace, size_t limit = 1024, std::string indent = {})
        : out_(out), trace_(trace), limit_(limit), indent_(std::move(indent)) {}

    struct Done {
        Outcome outcome;
        std::vector<Slot> slots;
        uint32_t error_word = 0;  // the bits this call set
    };

    // Calls and prints; returns what the call gave.
    Done execute(const Call& call);

    // The error bits collected from the calls so far and not yet read by a
    // ZP_GETGLOBALERROR of the script.
    uint32_t pending_errors() const { return pending_; }

    // Register r holds secret material (a private exponent, a key): the trace
    // shows its length, never its bytes.
    void conceal(int32_t r) { concealed_.insert(r); }

private:
    std::ostream& out_;
    bool trace_;
    size_t limit_;
    std::string indent_;
    uint32_t pending_ = 0;
    CallWatch watch_;
    std::set<int32_t> concealed_;
};

}  // namespace zelph_cli
