// Byte strings in tests: random contents from the seeded generator, and hex
// text both ways (lowercase out; either case in, pairs of digits).
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace zelph::test {

inline std::string random_bytes(std::mt19937_64& rng, size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

inline std::string hex(std::string_view s) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (const unsigned char c : s) {
        h.push_back(d[c >> 4]);
        h.push_back(d[c & 15]);
    }
    return h;
}

inline std::string unhex(std::string_view h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return s;
}

}  // namespace zelph::test
