// Text conversions through the exports (register copies included).
//
// Decimal runs against GMP's mpz_set_str / mpz_get_str on the same digits.
// Hexadecimal, binary and Base64 run against a plain table-driven loop over
// the bytes into a ready buffer (implementation "loop"): the bytes-per-second
// figure of each pair is the comparison. Bytes processed are the register's
// number bytes in both directions.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "zelph.h"

namespace {

using namespace zelph::bench;

// Seeding with the length gives the same digits for the same n, so the export and GMP rows of one
// size convert identical text. The leading 9 rules out a leading zero, which would shorten the
// number; n must be at least 1.
std::string random_digits(size_t n) {
    std::mt19937_64 rng(n);
    std::string s(n, '0');
    for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
    s[0] = '9';
    return s;
}

std::string random_bytes(size_t n) { return random_fill(n, n + 1); }

using Export = int32_t (*)(const int32_t*, const int32_t*);

// Runs export(0, 1) on register 0 holding `input`; `bytes` (if not 0) is
// the number bytes of one run.
void run_export(benchmark::State& st, Export fn, const std::string& input, int64_t bytes) {
    // Loaded once, outside the timing. The result goes to register 1, so the input stays intact
    // and each iteration converts the same value.
    put(0, input);
    const int32_t a = 0, r = 1;
    for (auto _ : st) benchmark::DoNotOptimize(fn(&a, &r));
    // The decimal rows pass 0 and so report time only, without a rate.
    if (bytes != 0) st.SetBytesProcessed(int64_t(st.iterations()) * bytes);
}

// ---- Decimal ---------------------------------------------------------------------

void BM_Dec2Huge(benchmark::State& st) { run_export(st, ZP_DEC2HUGE, random_digits(size_t(st.range(0))), 0); }

// Setup converts the digits to a number in register 2; get(2) then takes its bytes out, and
// run_export loads them into register 0 as the input to be timed.
void BM_Huge2Dec(benchmark::State& st) {
    put(0, random_digits(size_t(st.range(0))));
    const int32_t a = 0, b = 2;
    ZP_DEC2HUGE(&a, &b);
    run_export(st, ZP_HUGE2DEC, get(2), 0);
}

void BM_Gmp_SetStr(benchmark::State& st) {
    const std::string text = random_digits(size_t(st.range(0)));
    mpz_t v;
    mpz_init(v);
    // The same variable is reused, so once it has grown to the size of the number, later
    // iterations need no larger allocation.
    for (auto _ : st) benchmark::DoNotOptimize(mpz_set_str(v, text.c_str(), 10));
    mpz_clear(v);
}

void BM_Gmp_GetStr(benchmark::State& st) {
    const std::string text = random_digits(size_t(st.range(0)));
    mpz_t v;
    mpz_init_set_str(v, text.c_str(), 10);
    // GMP asks for two bytes beyond the digits, for a sign and the terminating null. Passing a
    // ready buffer keeps it from allocating one per call.
    std::string out(text.size() + 2, '\0');
    for (auto _ : st) benchmark::DoNotOptimize(mpz_get_str(out.data(), 10, v));
    mpz_clear(v);
}

// ---- Linear conversions -------------------------------------------------------

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lookup tables for the plain loops, filled once. The value tables start out zeroed, so a
// character outside the alphabet, a lowercase hex digit included, reads as 0 instead of being
// rejected.
struct Tables {
    std::array<std::array<char, 2>, 256> hex_pair{};
    std::array<std::array<char, 8>, 256> bin_octet{};
    std::array<unsigned char, 256> hex_value{};
    std::array<unsigned char, 256> b64_value{};
    Tables() {
        for (int b = 0; b < 256; ++b) {
            hex_pair[b] = {"0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 15]};
            // Most significant bit first: b = 5 gives "00000101".
            for (int k = 0; k < 8; ++k) bin_octet[b][k] = char('0' + ((b >> (7 - k)) & 1));
        }
        // The inverse of hex_pair, one digit at a time; the loop after it does the same for
        // Base64, so 'B' maps to 1.
        for (int c = 0; c < 16; ++c) hex_value["0123456789ABCDEF"[c]] = static_cast<unsigned char>(c);
        for (int c = 0; c < 64; ++c)
            b64_value[static_cast<unsigned char>(kAlphabet[c])] = static_cast<unsigned char>(c);
    }
};
const Tables kT;

// Number bytes (little-endian) to hex text, most significant byte first.
void baseline_huge2hex(const std::string& in, std::string& out) {
    // Expects out to hold 2 * n characters already. Bytes 34 12 (hex) show the reversal: i = 0
    // writes "34" at offset 2, i = 1 writes "12" at offset 0, and the text reads "1234".
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&out[2 * (n - 1 - i)], kT.hex_pair[(unsigned char)in[i]].data(), 2);
}

void baseline_hex2huge(const std::string& in, std::string& out) {
    // The length comes from out, and in must hold two digits for each of its bytes. From "1234", i
    // = 0 reads the last pair and stores 34 (hex) as the lowest byte.
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
        out[i] = char(kT.hex_value[(unsigned char)in[2 * (n - 1 - i)]] << 4 |
                      kT.hex_value[(unsigned char)in[2 * (n - 1 - i) + 1]]);
}

void baseline_huge2bin(const std::string& in, std::string& out) {
    // Same reversal as for hex, with eight characters per byte, so out must hold 8 * n.
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&out[8 * (n - 1 - i)], kT.bin_octet[(unsigned char)in[i]].data(), 8);
}

void baseline_bin2huge(const std::string& in, std::string& out) {
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const char* p = &in[8 * (n - 1 - i)];
        unsigned v = 0;
        // Shifts the digits in from the left, so "00000101" ends as 5. Only '0' and '1' are
        // expected.
        for (int k = 0; k < 8; ++k) v = v << 1 | (p[k] - '0');
        out[i] = char(v);
    }
}

void baseline_base64_encode(const std::string& in, std::string& out) {
    // Only whole groups of three are encoded; one or two bytes left over would be ignored, and no
    // '=' is written. Unlike hex and binary, the bytes are taken in order, not reversed.
    const size_t n = in.size() / 3 * 3;
    char* o = out.data();
    for (size_t i = 0; i < n; i += 3, o += 4) {
        // Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The bytes of "Man"
        // give 4D616E (hex), indexes 19, 22, 5 and 46, and the text "TWFu".
        const unsigned v = unsigned((unsigned char)in[i]) << 16 | unsigned((unsigned char)in[i + 1]) << 8 |
                           (unsigned char)in[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[v >> 12 & 63];
        o[2] = kAlphabet[v >> 6 & 63];
        o[3] = kAlphabet[v & 63];
    }
}

void baseline_base64_decode(const std::string& in, std::string& out) {
    // Whole groups of four only. "TWFu" puts 19, 22, 5 and 46 back into 4D616E (hex) and so yields
    // "Man"; padding characters get no special treatment.
    const size_t n = in.size() / 4 * 4;
    char* o = out.data();
    for (size_t i = 0; i < n; i += 4, o += 3) {
        const unsigned v = unsigned(kT.b64_value[(unsigned char)in[i]]) << 18 |
                           unsigned(kT.b64_value[(unsigned char)in[i + 1]]) << 12 |
                           unsigned(kT.b64_value[(unsigned char)in[i + 2]]) << 6 |
                           kT.b64_value[(unsigned char)in[i + 3]];
        o[0] = char(v >> 16);
        o[1] = char(v >> 8);
        o[2] = char(v);
    }
}

// One text form: its two exports, the two plain loops, and its text length
// for n number bytes.
struct Form {
    // The exports and the loops have matching signatures across all forms, which lets one set of
    // templates below serve the three.
    Export encode, decode;
    void (*loop_encode)(const std::string&, std::string&);
    void (*loop_decode)(const std::string&, std::string&);
    // Counted per three bytes because Base64 has no whole number of characters per byte. 4092
    // number bytes make 4092 / 3 * 4 = 5456 characters of Base64.
    size_t text_per_3_bytes;
};

// The benchmarks take these objects as reference template arguments, so they must remain at
// namespace scope with static storage.
const Form kHex{ZP_HUGE2HEX, ZP_HEX2HUGE, baseline_huge2hex, baseline_hex2huge, 6};
const Form kBin{ZP_HUGE2BIN, ZP_BIN2HUGE, baseline_huge2bin, baseline_bin2huge, 24};
const Form kBase64{ZP_HUGE2BASE64, ZP_BASE642HUGE, baseline_base64_encode, baseline_base64_decode, 4};

// The number bytes of each case: a multiple of 12 so that every form is whole.
size_t number_bytes(benchmark::State& st) { return size_t(st.range(0)) / 12 * 12; }

void run_loop(benchmark::State& st, void (*loop)(const std::string&, std::string&), const std::string& in,
              size_t out_size, size_t n) {
    // Allocated once before the timing, so the loops are measured without allocation.
    std::string out(out_size, '\0');
    for (auto _ : st) {
        loop(in, out);
        // Exposes the buffer's address; together with the clobber after it, this forces the stored
        // bytes to be really written in every iteration.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // n is the number side in both directions, not the text length, so encode and decode rates can
    // be compared.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

template <const Form& F>
void BM_Encode(benchmark::State& st) {
    // The registered sizes 4096 and 1 << 20 become 4092 and 1048572 here.
    const size_t n = number_bytes(st);
    run_export(st, F.encode, random_bytes(n), int64_t(n));
}

template <const Form& F>
void BM_Decode(benchmark::State& st) {
    const size_t n = number_bytes(st);
    put(0, random_bytes(n));
    const int32_t a = 0, b = 2;
    // The text to decode comes from the matching export, outside the timing, and reaches register
    // 0 through get(2).
    F.encode(&a, &b);
    run_export(st, F.decode, get(2), int64_t(n));
}

template <const Form& F>
void BM_LoopEncode(benchmark::State& st) {
    const size_t n = number_bytes(st);
    // The output size must be exact: the loops write by index and never resize.
    run_loop(st, F.loop_encode, random_bytes(n), n / 3 * F.text_per_3_bytes, n);
}

template <const Form& F>
void BM_LoopDecode(benchmark::State& st) {
    const size_t n = number_bytes(st);
    std::string text(n / 3 * F.text_per_3_bytes, '\0');
    // Prepares the text with the plain encoder, so this row involves no register at all.
    F.loop_encode(random_bytes(n), text);
    run_loop(st, F.loop_decode, text, n, n);
}

}  // namespace

void decimal_sizes(benchmark::internal::Benchmark* b) {
    // Steps of ten show how the cost grows: a linear method takes about ten times longer per step,
    // a quadratic one about a hundred.
    for (int64_t n : {100, 1000, 10000, 100000, 1000000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

void linear_sizes(benchmark::internal::Benchmark* b) {
    b->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

// The part before the slash names the conversion and is shared by the rows to be compared; the
// part after it names the implementation.
BENCHMARK(BM_Dec2Huge)->Name("dec2huge/ZP_DEC2HUGE")->Apply(decimal_sizes);
BENCHMARK(BM_Gmp_SetStr)->Name("dec2huge/gmp")->Apply(decimal_sizes);
BENCHMARK(BM_Huge2Dec)->Name("huge2dec/ZP_HUGE2DEC")->Apply(decimal_sizes);
BENCHMARK(BM_Gmp_GetStr)->Name("huge2dec/gmp")->Apply(decimal_sizes);

// Each conversion has its export row followed by its loop row, on the same sizes.
BENCHMARK(BM_Encode<kHex>)->Name("huge2hex/ZP_HUGE2HEX")->Apply(linear_sizes);
BENCHMARK(BM_LoopEncode<kHex>)->Name("huge2hex/loop")->Apply(linear_sizes);
BENCHMARK(BM_Decode<kHex>)->Name("hex2huge/ZP_HEX2HUGE")->Apply(linear_sizes);
BENCHMARK(BM_LoopDecode<kHex>)->Name("hex2huge/loop")->Apply(linear_sizes);
BENCHMARK(BM_Encode<kBin>)->Name("huge2bin/ZP_HUGE2BIN")->Apply(linear_sizes);
BENCHMARK(BM_LoopEncode<kBin>)->Name("huge2bin/loop")->Apply(linear_sizes);
BENCHMARK(BM_Decode<kBin>)->Name("bin2huge/ZP_BIN2HUGE")->Apply(linear_sizes);
BENCHMARK(BM_LoopDecode<kBin>)->Name("bin2huge/loop")->Apply(linear_sizes);
BENCHMARK(BM_Encode<kBase64>)->Name("huge2base64/ZP_HUGE2BASE64")->Apply(linear_sizes);
BENCHMARK(BM_LoopEncode<kBase64>)->Name("huge2base64/loop")->Apply(linear_sizes);
BENCHMARK(BM_Decode<kBase64>)->Name("base642huge/ZP_BASE642HUGE")->Apply(linear_sizes);
BENCHMARK(BM_LoopDecode<kBase64>)->Name("base642huge/loop")->Apply(linear_sizes);
