// zelph: the command-line host of the library. Drives the register machine
// from scripts, one export call per line, and shows the typical request.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "demo.h"
#include "exports_table.h"
#include "machine.h"
#include "script.h"

#ifndef ZELPH_CLI_VERSION
// Used when the build defines no version. A definition from the build must be a string literal,
// because the macro is pasted between other literals in the banner and in the --version output.
#define ZELPH_CLI_VERSION "unknown"
#endif

namespace zelph_cli {
namespace {

// Returned for a bad command line by usage_error and for a script that does not parse by run_text.
constexpr int kUsageError = 2;

// A raw string, so the escapes and quotes in the examples reach the user as typed. The argument
// forms and exit statuses stated here repeat rules kept by the parser and by main_impl; change
// them together.
constexpr const char* kMainHelp =
    R"(usage: zelph [--trace] [run [FILE|-]]       run calls from FILE, standard input or the prompt
       zelph [--trace] -e 'CALLS'            run calls given on the command line
       zelph demo [--bits N] [--rounds N]    the typical request, step by step
       zelph selftest                        the known-answer self-tests
       zelph list                            the exports of this build and their arguments
       zelph errors                          the bits of the global error word
       zelph --version | --help | COMMAND --help

A call is an export's name, with or without ZP_, and its arguments, one call a
line or separated by ';':  DEC2HUGE 0 1   or   ZP_DEC2HUGE(0, 1)
Arguments: decimal integers (register indices, counts), '_' for a value the
export writes back, and for text, handle and address arguments a quoted string
with C escapes ("12\n\x00") or a 0x hex literal (0x0102ff). '#' starts a comment.

Exit status: 0 done, 2 an error in the script or the command line (reported
as FILE:LINE:COLUMN, nothing is run), 130 interrupted by Ctrl-C.
)";

constexpr const char* kRunHelp = R"(usage: zelph [--trace] run [FILE|-]
       zelph [--trace] -e 'CALLS' [-e 'CALLS' ...]

Runs export calls, one a line (or separated by ';'). Without FILE, or with '-',
the calls come from standard input; on a terminal an interactive prompt reads
them line by line (Ctrl-D ends it). A whole script is checked before any call
runs: an unknown name, a wrong argument count or a malformed literal stops it
with FILE:LINE:COLUMN and status 2.

Each call prints one line: the call, '= result', every value written back
('n := 25'), and the bytes a call hands out ('-> [3] "abc"', text when it is
printable, otherwise 0x hex). Error bits a call sets follow in brackets; a
ZP_GETGLOBALERROR in the script reports the bits gathered since the last one.
--trace adds a line for every register the call changed.

Arguments: decimal integers; '_' for a value written back (it starts at 0);
for text, handle and address arguments "C string" or 0x hex bytes, or 0 for a
null pointer. The buffer of ZP_GETREGASCIIZ2 is '_' (the host sizes it).
)";

// The defaults 1024 and 10 are repeated from the initial values in main_impl, which also sets the
// accepted ranges.
constexpr const char* kDemoHelp = R"(usage: zelph demo [--bits N] [--rounds N]

RSA encryption of a decimal number as a host does it: the text into register 0,
ZP_DEC2HUGE, ZP_GENERATERSAKEYS (N bits, default 1024; --rounds primality
rounds, default 10), ZP_ENCRYPT_RSA, ZP_HUGE2HEX and ZP_GETREG, ZP_DECRYPT_RSA
back to the decimal text, an AES-256-CBC round trip, a SHA-256 digest and the
global error word. A step whose export is not in this build is skipped.
Status 1 when a round trip does not give the text back.
)";

constexpr const char* kSelftestHelp = R"(usage: zelph selftest

Runs ZP_CHECKTESTVECTORS_AES, _ARC4, _MD5, _SHA_1 and _SHA_256 and prints each
failure count. Status 0 when all five ran and found no failure, 1 when one
found a failure, 77 when none failed but some are not in this build.
)";

// Gives back status 0 so that a caller can print a help text and leave in one return statement.
// Requested help goes to standard output, while usage_error writes to standard error.
int print(const char* text) {
    std::cout << text;
    return 0;
}

int usage_error(const std::string& message) {
    std::cerr << "zelph: " << message << "\n(zelph --help shows the usage)\n";
    return kUsageError;
}

// Looks at every position, and main_impl calls it before it checks the options, so 'demo --bits
// --help' shows the help instead of complaining about the value.
bool wants_help(const std::vector<std::string_view>& args) {
    for (const std::string_view a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

// How `zelph list` shows an argument: its name, and what the script gives.
std::string shown_arg(std::string_view name, ArgKind k) {
    const std::string n(name);
    // There is no default case, so a compiler can warn when a new kind is added. A kind without a
    // case falls through to the plain name at the end.
    switch (k) {
        case ArgKind::i32:
            return n;
        case ArgKind::i32_io:
            return n + " (in/out)";
        case ArgKind::addr:
            return n + " (address: \"bytes\" or 0x..)";
        case ArgKind::addr_out:
            return n + " (out: _)";
        case ArgKind::text:
            return n + " (text: \"bytes\" or 0x..)";
        case ArgKind::buffer:
            return n + " (out buffer: _)";
        case ArgKind::handle:
            return n + " (handle: \"bytes\" or 0x..)";
    }
    return n;
}

int list_exports() {
    for (const ExportInfo& e : exports()) {
        std::cout << e.name << '(';
        for (int i = 0; i < e.argc; ++i)
            std::cout << (i ? ", " : "") << shown_arg(e.arg_names[i], e.kinds[i]);
        // Only handle and address results are marked; an export with another result kind ends at
        // the closing parenthesis.
        std::cout << ")"
                  << (e.result == ResultKind::handle ? " -> handle"
                      : e.result == ResultKind::addr ? " -> address"
                                                     : "")
                  << '\n';
    }
    return 0;
}

int list_errors() {
    for (const ErrorBit& b : error_bits()) {
        // "0x", at most eight digits for 32 bits and the terminator need 11 characters, so 16 is
        // enough.
        char hex[16];
        // Formatted on its own first, so that the padding below applies to prefix and digits
        // together and the names line up.
        std::snprintf(hex, sizeof hex, "0x%X", b.bit);
        std::printf("%-7s %-18s %s\n", hex, b.name, b.meaning);
    }
    return 0;
}

void report(const std::string& where, const ScriptError& e) {
    std::cerr << where << ':' << e.line << ':' << e.column << ": error: " << e.message << '\n';
}

// Parses the whole text before the first call runs, so a mistake on the last line stops the first
// line too. Calls already collected when the parse fails are dropped. Error bits set by the calls
// do not change the status, which is 0 once the script has parsed.
int run_text(const std::string& where, const std::string& text, bool trace) {
    std::vector<Call> calls;
    if (auto e = parse_script(text, calls)) {
        report(where, *e);
        return kUsageError;
    }
    // One machine serves the whole script, because the pending error bits have to survive from
    // call to call.
    Machine machine(std::cout, trace);
    for (const Call& c : calls) machine.execute(c);
    return 0;
}

int interactive(bool trace) {
    std::cout << "zelph " ZELPH_CLI_VERSION " (library version " << ZP_VERSION()
              << "): one export call a line, for example DEC2HUGE 0 1; 'zelph list' shows the exports, "
                 "Ctrl-D ends.\n";
    // Lives outside the loop, so state gathered on one line is still there for the next.
    Machine machine(std::cout, trace);
    int line = 0;
    while (const auto text = read_line("zelph> ")) {
        std::vector<Call> calls;
        // The counter goes up for blank and faulty lines as well, so the reported number is the
        // count of lines entered. An error drops the whole line, and the session goes on.
        if (auto e = parse_line(*text, ++line, calls)) {
            // Puts the caret under the faulty character: 7 is the length of the prompt "zelph> "
            // and columns start at 1, so column 5 gives 7 + 5 - 1 = 11 spaces. Changing the prompt
            // means changing the 7.
            std::cerr << std::string(7 + static_cast<size_t>(e->column) - 1, ' ') << "^\n";
            report("input", *e);
            continue;
        }
        for (const Call& c : calls) machine.execute(c);
    }
    // Ending the input leaves the cursor behind the prompt, so start a fresh line for the shell.
    std::cout << '\n';
    return 0;
}

// Replaces the old content of text. Reaching the end is normal and only bad() counts as a failure,
// so empty input succeeds and becomes a script without calls.
bool read_all(std::istream& in, std::string& text) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Accepts s only if all of it is one decimal number from lo to hi, both included. Empty text,
// "12x", "+5" and values too big for 32 bits are refused, and out then keeps its old value.
bool parse_count(std::string_view s, int32_t lo, int32_t hi, int32_t& out) {
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Works in two passes. The loop picks out the options valid anywhere, so --trace may also follow
// the command; what is left over is the command and its own options. An unknown option such as
// --foo is left over too and ends as an unknown command when it comes first.
int main_impl(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool trace = false;
    std::vector<std::string> inline_calls;
    std::vector<std::string_view> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--trace") {
            trace = true;
        } else if (args[i] == "-e") {
            // The argument after -e is taken as call text whatever it looks like, so it has to
            // exist before the index moves on.
            if (i + 1 == args.size()) return usage_error("-e needs the calls to run");
            inline_calls.emplace_back(args[++i]);
        } else if (args[i] == "--version") {
            std::cout << "zelph " ZELPH_CLI_VERSION " (library version " << ZP_VERSION() << ")\n";
            return 0;
        } else {
            rest.push_back(args[i]);
        }
    }
    const std::string_view command = rest.empty() ? std::string_view("run") : rest[0];
    // With no leftover arguments begin() + 1 would lie beyond the end, so both iterators are then
    // end() and the list is empty.
    const std::vector<std::string_view> options(rest.empty() ? rest.end() : rest.begin() + 1, rest.end());

    if (!inline_calls.empty()) {
        if (wants_help(rest)) return print(kRunHelp);
        if (!rest.empty())
            return usage_error("-e runs the calls given; it takes no command ('" + std::string(rest[0]) +
                               "')");
        std::string text;
        // The newline makes each -e a line of its own: an error in the second is reported as
        // -e:2:COLUMN, and a '#' comment in one does not swallow the next.
        for (const std::string& c : inline_calls) text += c + "\n";
        return run_text("-e", text, trace);
    }
    if (command == "--help" || command == "-h" || command == "help") return print(kMainHelp);
    if (command == "run") {
        if (wants_help(options)) return print(kRunHelp);
        if (options.size() > 1) return usage_error("run takes one FILE");
        const std::string file = options.empty() ? "-" : std::string(options[0]);
        std::string text;
        if (file == "-") {
            // Only a terminal gets the prompt, where each line runs as it is entered. Piped input
            // is read to its end and checked as a whole first.
            if (stdin_is_terminal()) return interactive(trace);
            if (!read_all(std::cin, text)) return usage_error("cannot read standard input");
            return run_text("-", text, trace);
        }
        // Binary mode hands the bytes over unchanged; the lexer skips the carriage returns of CRLF
        // files itself.
        std::ifstream in(file, std::ios::binary);
        if (!in || !read_all(in, text)) return usage_error("cannot read " + file);
        return run_text(file, text, trace);
    }
    if (command == "demo") {
        if (wants_help(options)) return print(kDemoHelp);
        int32_t bits = 1024, rounds = 10;
        for (size_t i = 0; i < options.size(); ++i) {
            // Guards the ++i below, which would otherwise step past the last option. When an
            // option is repeated, the later value replaces the earlier one.
            const bool has_value = i + 1 < options.size();
            if (options[i] == "--bits" && has_value) {
                if (!parse_count(options[++i], 16, 16384, bits))
                    return usage_error("--bits takes 16 to 16384");
            } else if (options[i] == "--rounds" && has_value) {
                if (!parse_count(options[++i], 1, 1000, rounds))
                    return usage_error("--rounds takes 1 to 1000");
            } else {
                return usage_error("demo: unknown option '" + std::string(options[i]) + "'");
            }
        }
        return run_demo(std::cout, bits, rounds);
    }
    if (command == "selftest" || command == "list" || command == "errors") {
        if (wants_help(options)) {
            if (command == "selftest") return print(kSelftestHelp);
            std::cout << "usage: zelph " << command << "\n";
            return 0;
        }
        if (!options.empty()) return usage_error(std::string(command) + " takes no arguments");
        if (command == "selftest") return run_selftest(std::cout);
        // The enclosing test and the selftest return leave only list and errors here.
        return command == "list" ? list_exports() : list_errors();
    }
    return usage_error("unknown command '" + std::string(command) + "'");
}

}  // namespace
}  // namespace zelph_cli

int main(int argc, char** argv) { return zelph_cli::main_impl(argc, argv); }
