// The call language of `zelph run` and `zelph -e`: one export call per line or
// per ';', the export's name with or without "ZP_", then its arguments,
// optionally in parentheses, separated by blanks or commas; '#' starts a
// comment. An argument is a decimal integer, '_' (an out-value the export
// writes back, starting at 0), a quoted string with C escapes or a 0x hex
// literal (bytes, for the arguments that take text, a handle or an address).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exports_table.h"

namespace zelph_cli {

struct Arg {
    enum class Form : uint8_t { integer, bytes, placeholder };
    Form form = Form::integer;
    int32_t value = 0;
    std::string bytes;
    std::string source;  // as written, for the echo of the call
};

struct Call {
    const ExportInfo* info = nullptr;
    std::vector<Arg> args;
    int line = 0;
    int column = 0;
};

struct ScriptError {
    int line = 0;
    int column = 0;
    std::string message;
};

// Parses one line (numbered `line`) and appends its calls to `out`. On the
// first error nothing of the line is appended and the error is returned.
std::optional<ScriptError> parse_line(std::string_view text, int line, std::vector<Call>& out);

// Parses a whole script; stops at the first error.
std::optional<ScriptError> parse_script(std::string_view text, std::vector<Call>& out);

// A call's echo: ZP_NAME(arg, ...).
std::string echo(const Call& call);

}  // namespace zelph_cli
