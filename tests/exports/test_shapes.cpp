// The export shapes: every register index is resolved before the routine
// runs, so a bad index or a null pointer in any position runs nothing; the
// routine gets the registers in argument order; a routine without a result
// gives 0; reported() sets its bit exactly when the code is not 0.
#include <gtest/gtest.h>

#include <array>

#include "exports/shapes.h"

namespace zelph {
namespace {

// Calls the shape of arity N with indices idx (a null pointer where
// null_at names the position); the routine records the registers it got.
template <size_t N>
int32_t call_shape(const std::array<int32_t, N>& idx, int null_at, std::array<const Bytes*, N>& got,
                   int& runs) {
    std::array<const int32_t*, N> p;
    for (size_t i = 0; i < N; ++i) p[i] = static_cast<int>(i) == null_at ? nullptr : &idx[i];
    auto f = [&](auto&... regs) {
        ++runs;
        size_t i = 0;
        ((got[i++] = &regs), ...);
        return int32_t{7};
    };
    if constexpr (N == 1) return on_registers(p[0], f);
    if constexpr (N == 2) return on_registers(p[0], p[1], f);
    if constexpr (N == 3) return on_registers(p[0], p[1], p[2], f);
    if constexpr (N == 4) return on_registers(p[0], p[1], p[2], p[3], f);
}

template <size_t N>
void check_arity() {
    SCOPED_TRACE(testing::Message() << N << " registers");
    std::array<int32_t, N> good;
    for (size_t i = 0; i < N; ++i) good[i] = static_cast<int32_t>(19 - 3 * i);
    std::array<const Bytes*, N> got{};
    int runs = 0;
    ASSERT_EQ(call_shape<N>(good, -1, got, runs), 7);
    ASSERT_EQ(runs, 1);
    for (size_t i = 0; i < N; ++i) EXPECT_EQ(got[i], state().registers.find(good[i])) << "position " << i;

    for (size_t pos = 0; pos < N; ++pos) {
        for (const int32_t bad : {-1, 20, INT32_MIN, INT32_MAX}) {
            std::array<int32_t, N> idx = good;
            idx[pos] = bad;
            EXPECT_EQ(call_shape<N>(idx, -1, got, runs), -1) << "index " << bad << " at " << pos;
        }
        EXPECT_EQ(call_shape<N>(good, static_cast<int>(pos), got, runs), -1) << "null at " << pos;
    }
    EXPECT_EQ(runs, 1);  // no refused call ran the routine
}

TEST(Shapes, EveryIndexResolvedBeforeTheRoutineRuns) {
    check_arity<1>();
    check_arity<2>();
    check_arity<3>();
    check_arity<4>();
}

TEST(Shapes, ResultCodesAndReports) {
    const int32_t a = 0, r = 1;
    EXPECT_EQ(on_registers(&a, &r, [](BytesView, Bytes& d) { d = one_limb(5); }), 0);
    EXPECT_EQ(on_registers(&a, [](BytesView) { return 3; }), 3);
    EXPECT_EQ(state().error_word, 0u);
    EXPECT_EQ(reported(0, kErrModInv), 0);
    EXPECT_EQ(state().error_word, 0u);
    EXPECT_EQ(reported(2, kErrDhRange), 2);
    EXPECT_EQ(reported(1, kErrSubNegative), 1);
    EXPECT_EQ(state().error_word, uint32_t{kErrDhRange | kErrSubNegative});
    // A routine that throws: -1, and the lock is free for the next call.
    EXPECT_EQ(on_registers(&a, [](BytesView) -> int32_t { throw std::bad_alloc{}; }), -1);
    EXPECT_EQ(on_registers(&r, [](BytesView v) { return v == one_limb(5) ? 1 : 0; }), 1);
}

}  // namespace
}  // namespace zelph
