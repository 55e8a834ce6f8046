// The exports this build of the library declares, as a table generated from
// include/zelph.h (tools/hostgen.py): name, argument kinds and names, result
// kind, and a thunk that calls the export with pointers into an argument array.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zelph.h"

namespace zelph_cli {

// How an argument crosses the ABI (see tools/hostgen.py).
enum class ArgKind : uint8_t { i32, i32_io, addr, addr_out, text, buffer, handle };
enum class ResultKind : uint8_t { i32, addr, handle };

inline constexpr int kMaxArgs = 8;

// One argument's storage; the thunk passes the address of the member its kind
// names (or, for text and buffer, the pointer itself).
struct Slot {
    int32_t i32 = 0;
    intptr_t addr = 0;
    const char* text = nullptr;
    char* buffer = nullptr;
    ZP_BSTR handle = nullptr;
};

struct Outcome {
    int32_t i32 = 0;
    intptr_t addr = 0;
    ZP_BSTR handle = nullptr;
};

struct ExportInfo {
    std::string_view name;
    ResultKind result;
    int argc;
    ArgKind kinds[kMaxArgs];
    std::string_view arg_names[kMaxArgs];
    Outcome (*call)(Slot* slots);
};

std::span<const ExportInfo> exports();

// The export called `name`, with or without "ZP_", in any case; null when this
// build does not have it.
const ExportInfo* find_export(std::string_view name);

}  // namespace zelph_cli
