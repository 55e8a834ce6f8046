// `zelph demo` and `zelph selftest`.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace zelph_cli {

// The typical request step by step: decimal text in, RSA keys, encryption,
// hexadecimal text out, decryption back to the text, an AES-CBC round trip,
// a SHA-256 digest and the global error word. Steps whose export this build
// lacks are reported as skipped. Status 0, or 1 when a round trip fails.
int run_demo(std::ostream& out, int32_t bits, int32_t rounds);

// The five known-answer self-tests: status 0 when all five ran and each
// found 0 failures, 1 when one found a failure, 77 when none failed but some
// are not in this build.
int run_selftest(std::ostream& out);

}  // namespace zelph_cli
