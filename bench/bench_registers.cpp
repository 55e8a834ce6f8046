// Cost of the register machine itself: moving bytes in and out of registers
// through the exports, against a bare memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "zelph.h"

namespace {

void BM_PutRegAdd(benchmark::State& st) {
    std::vector<char> buf(static_cast<size_t>(st.range(0)), 'x');
    const intptr_t addr = reinterpret_cast<intptr_t>(buf.data());
    const int32_t n = static_cast<int32_t>(buf.size()), r = 0;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_PUTREGADD(&addr, &n, &r));
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void BM_GetRegAscii2(benchmark::State& st) {
    std::vector<char> buf(static_cast<size_t>(st.range(0)), 'x');
    const intptr_t addr = reinterpret_cast<intptr_t>(buf.data());
    const int32_t n = static_cast<int32_t>(buf.size()), r = 0;
    ZP_PUTREGADD(&addr, &n, &r);
    std::vector<char> out(buf.size() + 1);
    for (auto _ : st) benchmark::DoNotOptimize(ZP_GETREGASCIIZ2(&r, out.data()));
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void BM_CopyReg(benchmark::State& st) {
    std::vector<char> buf(static_cast<size_t>(st.range(0)), 'x');
    const intptr_t addr = reinterpret_cast<intptr_t>(buf.data());
    const int32_t n = static_cast<int32_t>(buf.size()), a = 0, b = 1;
    ZP_PUTREGADD(&addr, &n, &a);
    for (auto _ : st) benchmark::DoNotOptimize(ZP_COPYREG(&a, &b));
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

void BM_GetLen(benchmark::State& st) {
    const int32_t r = 0;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_REGGETLEN(&r));
}

void BM_Memcpy(benchmark::State& st) {
    std::vector<char> src(static_cast<size_t>(st.range(0)), 'x'), dst(src.size());
    for (auto _ : st) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}

}  // namespace

BENCHMARK(BM_PutRegAdd)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_GetRegAscii2)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CopyReg)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Memcpy)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_GetLen);
