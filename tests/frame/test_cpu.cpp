// The processor features read by CPUID, against the flags the Linux kernel
// reports for the same processor in /proc/cpuinfo.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "frame/cpu.h"

namespace zelph {
namespace {

// Compares each feature in a table with the words of the first "flags" line of /proc/cpuinfo,
// gathered into a set so that only whole names match. On other platforms, or when no flags were
// found, the test is skipped.
TEST(Cpu, FeaturesAgreeWithTheKernelsFlags) {
#if !defined(__linux__) || !(defined(__i386__) || defined(__x86_64__))
    GTEST_SKIP() << "needs /proc/cpuinfo of an x86 processor";
#else
    std::ifstream in("/proc/cpuinfo");
    std::set<std::string> flags;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        for (std::string w; words >> w;) flags.insert(w);
        break;
    }
    // A file that could not be opened also ends here, since it leaves the set empty.
    if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";

    const CpuFeatures& f = cpu_features();
    const struct {
        const char* flag;
        bool CpuFeatures::*feature;
    } table[] = {
        {"sse2", &CpuFeatures::sse2},  {"ssse3", &CpuFeatures::ssse3}, {"sse4_1", &CpuFeatures::sse41},
        {"avx", &CpuFeatures::avx},    {"avx2", &CpuFeatures::avx2},   {"bmi2", &CpuFeatures::bmi2},
        {"adx", &CpuFeatures::adx},    {"aes", &CpuFeatures::aesni},   {"pclmulqdq", &CpuFeatures::pclmul},
        {"sha_ni", &CpuFeatures::sha},
    };
    // Equality catches both errors: a feature reported without its flag, and a flag whose feature
    // is false.
    for (const auto& row : table) EXPECT_EQ(f.*row.feature, flags.count(row.flag) == 1) << row.flag;
#endif
}

}  // namespace
}  // namespace zelph
