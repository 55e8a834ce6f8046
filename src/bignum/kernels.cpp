// Dispatch of the limb kernels that have processor-specific engines
// (kernels_engine.h).
//
// The engine is chosen once, when the library loads, from cpu_features():
// x86_64_adx where the processor has BMI2 and ADX, else x86_64 on x86-64
// builds with 64-bit limbs, else portable. Until that choice has run (calls
// from other static initialisers) the portable loops answer, with the same
// results. Each entry point is one indirect call through the chosen set.
#include "bignum/kernels_engine.h"
#include "bignum/kernels_select.h"
#include "bignum/limbs.h"
#include "frame/cpu.h"

namespace zelph::limbs {

namespace {

struct KernelSet {
    Engine engine;
    limb_t (*add_n)(limb_t*, const limb_t*, const limb_t*, size_t) noexcept;
    limb_t (*sub_n)(limb_t*, const limb_t*, const limb_t*, size_t) noexcept;
    limb_t (*mul_1)(limb_t*, const limb_t*, size_t, limb_t) noexcept;
    limb_t (*addmul_1)(limb_t*, const limb_t*, size_t, limb_t) noexcept;
    limb_t (*submul_1)(limb_t*, const limb_t*, size_t, limb_t) noexcept;
};

constexpr KernelSet kPortable{Engine::portable, portable::add_n,    portable::sub_n,
                              portable::mul_1,  portable::addmul_1, portable::submul_1};
#ifdef ZELPH_KERNELS_X86_64
constexpr KernelSet kX86{Engine::x86_64,  x86::add_n,         x86::sub_n,
                         portable::mul_1, portable::addmul_1, portable::submul_1};
constexpr KernelSet kX86Adx{Engine::x86_64_adx, x86::add_n,        x86::sub_n,
                            x86::mul_1_adx,     x86::addmul_1_adx, x86::submul_1_adx};
#endif

// The set for e, or nullptr when this build or processor lacks it.
const KernelSet* set_for(Engine e) noexcept {
    switch (e) {
        case Engine::portable:
            return &kPortable;
#ifdef ZELPH_KERNELS_X86_64
        case Engine::x86_64:
            return &kX86;
        case Engine::x86_64_adx:
            return cpu_features().bmi2 && cpu_features().adx ? &kX86Adx : nullptr;
#else
        case Engine::x86_64:
        case Engine::x86_64_adx:
            return nullptr;
#endif
    }
    return nullptr;
}

const KernelSet* fastest() noexcept {
    for (const Engine e : {Engine::x86_64_adx, Engine::x86_64})
        if (const KernelSet* s = set_for(e)) return s;
    return &kPortable;
}

constinit const KernelSet* active = &kPortable;
[[maybe_unused]] const bool chosen = (active = fastest(), true);

}  // namespace

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    return active->add_n(r, a, b, n);
}
limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, size_t n) noexcept {
    return active->sub_n(r, a, b, n);
}
limb_t mul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept { return active->mul_1(r, a, n, b); }
limb_t addmul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    return active->addmul_1(r, a, n, b);
}
limb_t submul_1(limb_t* r, const limb_t* a, size_t n, limb_t b) noexcept {
    return active->submul_1(r, a, n, b);
}

// ---- Test switch (kernels_select.h) ------------------------------------------------

bool select_engine(Engine e) noexcept {
    const KernelSet* s = set_for(e);
    if (s == nullptr) return false;
    active = s;
    return true;
}

Engine current_engine() noexcept { return active->engine; }

Engine best_engine() noexcept { return fastest()->engine; }

bool select_product_loops(bool fast) noexcept {
    active = fast ? fastest() : &kPortable;
    return active->engine != Engine::portable;
}

}  // namespace zelph::limbs
