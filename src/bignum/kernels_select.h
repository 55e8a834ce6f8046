// Test-only switch between the kernel engines (kernels_engine.h). Production
// code never switches: the engine is chosen once from the processor's
// features when the library loads, and only reads current_engine() (z_Mul
// calls the fixed-size kernels of the engine in use directly). Not for
// concurrent use with arithmetic.
#pragma once

#include "bignum/kernels_engine.h"

namespace zelph::limbs {

// Runs every dispatched kernel on engine e from now on; false (and nothing
// changed) when this build or this processor does not have it.
bool select_engine(Engine e) noexcept;

// The engine in use.
Engine current_engine() noexcept;

// The fastest engine this processor has (what the library loads with).
Engine best_engine() noexcept;

// true: the fastest engine; false: the portable loops. Returns whether a
// processor-specific engine is now in use.
bool select_product_loops(bool fast) noexcept;

}  // namespace zelph::limbs
