/*
 * Turns script text into checked calls without running any of them. parse_script cuts the text at
 * newlines and gives each piece to parse_line, which pulls tokens from a Lexer, looks up the name
 * that opens each statement in the export table, and has make_arg convert the remaining tokens by
 * the kind the table gives for their position. The lexer's read position is what carries over from
 * one statement of a line to the next. The first error ends the parse and travels back as a
 * ScriptError with line and column. echo goes the other way and prints a parsed call.
 */
#include "script.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace zelph_cli {
namespace {

// The cast matters for bytes above 127: where char is signed they are negative, and passing such a
// value to isalnum is undefined.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Gives -1 for anything that is not a hex digit, so callers use the result >= 0 as the test.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A fresh token is of type end, which lets the lexer report the end of a statement by simply
// returning. Columns count from 1, and bytes is filled only for quoted strings and hex literals.
struct Token {
    enum class Type : uint8_t { name, integer, bytes, placeholder, open, close, end };
    Type type = Type::end;
    int column = 0;
    std::string text;   // the token as written
    std::string bytes;  // decoded literal
};

// Splits one line into tokens. It keeps a view and no copy, so the text must outlive it.
class Lexer {
public:
    Lexer(std::string_view text, int line) : text_(text), line_(line) {}

    // The next token of the current statement: end at ';', '#' or the end of
    // the line (a ';' is consumed, so the next call starts the next statement).
    std::optional<ScriptError> next(Token& t) {
        // Commas count as blanks, so '0 1' and '0, 1' read the same. The carriage return is
        // skipped for lines that end in CRLF.
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == ',' || text_[pos_] == '\r'))
            ++pos_;
        // The caller reuses one token, so the reset keeps bytes of an earlier literal from leaking
        // into this one.
        t = Token{};
        t.column = static_cast<int>(pos_) + 1;
        // A '#' inside quotes does not get here, because string_literal consumes the whole string.
        if (pos_ >= text_.size() || text_[pos_] == '#') {
            pos_ = text_.size();
            return std::nullopt;
        }
        const char c = text_[pos_];
        if (c == ';') {
            ++pos_;
            return std::nullopt;
        }
        if (c == '(' || c == ')') {
            t.type = c == '(' ? Token::Type::open : Token::Type::close;
            t.text = std::string(1, c);
            ++pos_;
            return std::nullopt;
        }
        if (c == '"') return string_literal(t);
        const size_t start = pos_;
        // Takes the longest run first and classifies it afterwards, so '12ab' becomes one
        // malformed integer and not the number 12 followed by a name.
        while (pos_ < text_.size() && (is_name_char(text_[pos_]) || text_[pos_] == '-' || text_[pos_] == '+'))
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        if (t.text.empty()) {
            return error(t.column, "unexpected character '" + std::string(1, c) + "'");
        }
        if (t.text == "_") {
            t.type = Token::Type::placeholder;
        } else if (t.text.size() > 1 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X')) {
            // Has to be tested before the digit case, since a hex literal also starts with a
            // digit.
            return hex_literal(t);
        } else if (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-' ||
                   t.text[0] == '+') {
            // Only the first character has been looked at; input such as '-' or '1-2' passes here
            // and is rejected by make_arg.
            t.type = Token::Type::integer;
        } else {
            t.type = Token::Type::name;
            // The run may contain signs, which a name may not, so 'AB-1' is refused here.
            for (const char n : t.text) {
                if (!is_name_char(n)) return error(t.column, "malformed name '" + t.text + "'");
            }
        }
        return std::nullopt;
    }

    bool at_end() const { return pos_ >= text_.size(); }
    size_t position() const { return pos_; }

    ScriptError error(int column, std::string message) const { return {line_, column, std::move(message)}; }

private:
    std::optional<ScriptError> string_literal(Token& t) {
        // Remembers the opening quote, so that the token's text includes both quotes and echo can
        // repeat it as written.
        const size_t start = pos_++;
        while (true) {
            if (pos_ >= text_.size()) return error(t.column, "unterminated string");
            const char c = text_[pos_];
            if (c == '"') break;
            if (c != '\\') {
                t.bytes += c;
                ++pos_;
                continue;
            }
            // Column of the backslash, for errors about the escape itself. An unterminated string
            // is reported at its opening quote instead.
            const int col = static_cast<int>(pos_) + 1;
            if (++pos_ >= text_.size()) return error(t.column, "unterminated string");
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    t.bytes += '\n';
                    break;
                case 'r':
                    t.bytes += '\r';
                    break;
                case 't':
                    t.bytes += '\t';
                    break;
                case 'a':
                    t.bytes += '\a';
                    break;
                case 'b':
                    t.bytes += '\b';
                    break;
                case 'f':
                    t.bytes += '\f';
                    break;
                case 'v':
                    t.bytes += '\v';
                    break;
                case 'e':
                    t.bytes += '\x1b';
                    break;
                case '\\':
                    t.bytes += '\\';
                    break;
                case '"':
                    t.bytes += '"';
                    break;
                case '\'':
                    t.bytes += '\'';
                    break;
                case '?':
                    t.bytes += '?';
                    break;
                case 'x': {
                    int v = 0, digits = 0;
                    // Stops after two digits, unlike C, so "\x41B" is the byte 0x41 followed by
                    // the letter B.
                    while (digits < 2 && pos_ < text_.size() && hex_value(text_[pos_]) >= 0) {
                        v = v * 16 + hex_value(text_[pos_++]);
                        ++digits;
                    }
                    if (digits == 0) return error(col, "\\x needs one or two hex digits");
                    t.bytes += static_cast<char>(v);
                    break;
                }
                default:
                    // Up to three octal digits: \101 is 1 * 64 + 0 * 8 + 1 = 65.
                    if (e >= '0' && e <= '7') {
                        int v = e - '0', digits = 1;
                        while (digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' &&
                               text_[pos_] <= '7') {
                            v = v * 8 + (text_[pos_++] - '0');
                            ++digits;
                        }
                        // Three digits can reach 511, which does not fit a byte; \400 is 256 and
                        // is refused.
                        if (v > 255) return error(col, "octal escape above \\377");
                        t.bytes += static_cast<char>(v);
                        break;
                    }
                    return error(col, "unknown escape '\\" + std::string(1, e) + "'");
            }
        }
        ++pos_;
        t.type = Token::Type::bytes;
        t.text = std::string(text_.substr(start, pos_ - start));
        return std::nullopt;
    }

    // Needs whole bytes: 0x0102ff gives the three bytes 1, 2 and 255, while 0x123 is an error. A
    // bare 0x has no digits and gives zero bytes.
    std::optional<ScriptError> hex_literal(Token& t) {
        const std::string_view digits = std::string_view(t.text).substr(2);
        bool ok = digits.size() % 2 == 0;
        for (const char d : digits) ok = ok && hex_value(d) >= 0;
        if (!ok) {
            return error(t.column,
                         "malformed hex literal '" + t.text + "' (an even number of hex digits, two a byte)");
        }
        for (size_t i = 0; i < digits.size(); i += 2)
            t.bytes += static_cast<char>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1]));
        t.type = Token::Type::bytes;
        return std::nullopt;
    }

    std::string_view text_;
    int line_;
    size_t pos_ = 0;
};

std::string arg_title(const ExportInfo& info, size_t i) {
    return "argument " + std::to_string(i + 1) + " (" + std::string(info.arg_names[i]) + ") of " +
           std::string(info.name);
}

// Checks one argument against its kind and turns the token into an Arg.
std::optional<std::string> make_arg(const ExportInfo& info, size_t i, const Token& t, Arg& a) {
    const ArgKind kind = info.kinds[i];
    // The two groups do not overlap, and a plain i32 is in neither, so it accepts an integer only.
    const bool takes_bytes = kind == ArgKind::text || kind == ArgKind::handle || kind == ArgKind::addr;
    const bool written = kind == ArgKind::i32_io || kind == ArgKind::addr_out || kind == ArgKind::buffer;
    a.source = t.text;
    switch (t.type) {
        case Token::Type::placeholder:
            if (!written) return arg_title(info, i) + " is read by the export: give a value, not '_'";
            a.form = Arg::Form::placeholder;
            return std::nullopt;
        case Token::Type::bytes:
            if (!takes_bytes) return arg_title(info, i) + " is an integer, not a literal";
            a.form = Arg::Form::bytes;
            a.bytes = t.bytes;
            return std::nullopt;
        case Token::Type::integer: {
            if (kind == ArgKind::buffer)
                return arg_title(info, i) + " is a buffer the host provides: write '_'";
            // Parsed in 64 bits so that 2147483648 is read in full and reported as out of range.
            // Numbers too long even for 64 bits come back as result_out_of_range and get the same
            // message.
            int64_t v = 0;
            // from_chars understands a leading minus but not a plus, so the plus is stepped over.
            const char* first = t.text.data() + (t.text[0] == '+' ? 1 : 0);
            const char* last = t.text.data() + t.text.size();
            const auto [end, ec] = std::from_chars(first, last, v);
            if (ec == std::errc::result_out_of_range ||
                (ec == std::errc{} && end == last &&
                 (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())))
                return "integer " + t.text + " is outside the 32-bit range";
            if (ec != std::errc{} || end != last) return "malformed integer '" + t.text + "'";
            // Where bytes are expected, the only integer allowed is 0, which stands for a null
            // pointer.
            if (takes_bytes && v != 0)
                return arg_title(info, i) + " takes a quoted string or 0x literal (or 0 for a null pointer)";
            a.form = Arg::Form::integer;
            a.value = static_cast<int32_t>(v);
            return std::nullopt;
        }
        // parse_line filters out names, parentheses and end tokens before it calls this, so the
        // case only completes the switch.
        default:
            return "expected an argument";
    }
}

}  // namespace

std::optional<ScriptError> parse_line(std::string_view text, int line, std::vector<Call>& out) {
    Lexer lex(text, line);
    // Calls gather here and move to out after the whole line has parsed, so an error in the third
    // call also holds back the first two.
    std::vector<Call> calls;
    while (!lex.at_end()) {
        Token t;
        if (auto e = lex.next(t)) return e;
        if (t.type == Token::Type::end) continue;  // empty statement
        if (t.type != Token::Type::name)
            return lex.error(t.column, "expected an export name, not '" + t.text + "'");
        Call call;
        call.line = line;
        call.column = t.column;
        call.info = find_export(t.text);
        if (call.info == nullptr) {
            return lex.error(t.column,
                             "unknown export '" + t.text + "' (zelph list shows the exports of this build)");
        }
        const ExportInfo& info = *call.info;
        // At most one pair of parentheses per call: '(' has to come before the first argument, and
        // after ')' only the end of the statement may follow.
        bool parens = false, closed = false;
        std::vector<Token> tokens;
        while (true) {
            if (auto e = lex.next(t)) return e;
            if (t.type == Token::Type::end) break;
            if (t.type == Token::Type::open) {
                if (parens || !tokens.empty()) return lex.error(t.column, "unexpected '('");
                parens = true;
                continue;
            }
            if (t.type == Token::Type::close) {
                if (!parens || closed) return lex.error(t.column, "unexpected ')'");
                closed = true;
                continue;
            }
            if (closed) return lex.error(t.column, "unexpected '" + t.text + "' after ')'");
            if (t.type == Token::Type::name) {
                return lex.error(t.column,
                                 "expected an argument, not '" + t.text + "' (separate calls with ';')");
            }
            // Tokens are kept until the statement ends, because the count is checked before any is
            // converted and their columns are needed for later errors.
            tokens.push_back(t);
        }
        // A ';' ends the statement even inside parentheses. The column lies just past the text
        // read: DEC2HUGE(0,1 has 12 characters, so the error points at column 13.
        if (parens && !closed) return lex.error(static_cast<int>(lex.position()) + 1, "missing ')'");
        // Must come before the conversion below, since make_arg uses the token's index to look up
        // the export's kinds and argument names.
        if (static_cast<int>(tokens.size()) != info.argc) {
            std::string names;
            for (int i = 0; i < info.argc; ++i) names += (i ? ", " : "") + std::string(info.arg_names[i]);
            return lex.error(call.column, std::string(info.name) + " takes " + std::to_string(info.argc) +
                                              (info.argc == 1 ? " argument" : " arguments") +
                                              (info.argc ? " (" + names + ")" : "") + ", not " +
                                              std::to_string(tokens.size()));
        }
        for (size_t i = 0; i < tokens.size(); ++i) {
            Arg a;
            if (auto msg = make_arg(info, i, tokens[i], a)) return lex.error(tokens[i].column, *msg);
            call.args.push_back(std::move(a));
        }
        // An address given as a literal points at the literal's bytes: the
        // count after it may not reach past them.
        for (size_t i = 0; i + 1 < call.args.size(); ++i) {
            const Arg& p = call.args[i];
            const Arg& n = call.args[i + 1];
            // The size is cast to a signed type because comparing with an unsigned one could turn
            // a negative count into a huge number. After the literal 0x0102ff a count of 3 passes
            // and 4 is refused. A null address has the integer form and is not compared.
            if (info.kinds[i] == ArgKind::addr && p.form == Arg::Form::bytes &&
                n.form == Arg::Form::integer && n.value > static_cast<int64_t>(p.bytes.size())) {
                return lex.error(tokens[i + 1].column,
                                 "count " + std::to_string(n.value) + " reaches past the " +
                                     std::to_string(p.bytes.size()) + " bytes of the literal");
            }
        }
        calls.push_back(std::move(call));
    }
    for (Call& c : calls) out.push_back(std::move(c));
    return std::nullopt;
}

// Calls of the lines before a faulty one are already in out when the error is returned, so a
// caller that wants all or nothing must discard them.
std::optional<ScriptError> parse_script(std::string_view text, std::vector<Call>& out) {
    int line = 1;
    while (true) {
        const size_t nl = text.find('\n');
        // On the last line nl is npos and substr takes all that is left. Text that ends in a
        // newline gives one more empty line, which adds no call.
        if (auto e = parse_line(text.substr(0, nl), line, out)) return e;
        if (nl == std::string_view::npos) return std::nullopt;
        text.remove_prefix(nl + 1);
        ++line;
    }
}

// Needs a call whose info is set, as parse_line guarantees. Integers are printed from their value,
// so +5 appears as 5, while literals and '_' appear as they were written.
std::string echo(const Call& call) {
    std::string s(call.info->name);
    s += '(';
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (i) s += ", ";
        const Arg& a = call.args[i];
        s += a.form == Arg::Form::integer ? std::to_string(a.value) : a.source;
    }
    s += ')';
    return s;
}

}  // namespace zelph_cli
