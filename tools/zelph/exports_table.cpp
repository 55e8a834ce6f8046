/*
 * Looks up exports by name in a generated table, by linear search.
 */
#include "exports_table.h"

#include <cctype>
#include <string>

namespace zelph_cli {
namespace {

#include "zelph_exports.inc"

}  // namespace

std::span<const ExportInfo> exports() { return kExports; }

const ExportInfo* find_export(std::string_view name) {
    std::string upper;
    // toupper is undefined for negative values other than EOF, so the char goes through unsigned
    // char first.
    for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.starts_with("ZP_")) upper.insert(0, "ZP_");
    for (const ExportInfo& e : kExports) {
        if (e.name == upper) return &e;
    }
    return nullptr;
}

}  // namespace zelph_cli
